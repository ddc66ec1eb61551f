#pragma once
// The program's pictures: our own SVG drawings, built into the program, drawn at any size.

#include <QPixmap>
#include <QString>
#include <QStringList>

class QPainter;
class QRectF;

namespace plat::qt {

// Names are the file names without ".svg" (e.g. "bluetooth", "page_log").
bool HasPicture(const QString& name);
QStringList PictureNames();
// Draws the picture scaled into rect, keeping its aspect ratio, centred. False when unknown.
bool DrawPicture(QPainter& p, const QString& name, const QRectF& rect);
// Draws the picture filling rect exactly (aspect ratio not kept). False when unknown.
bool DrawPictureStretched(QPainter& p, const QString& name, const QRectF& rect);
// The drawing's own size; empty when unknown.
QSizeF PictureSize(const QString& name);
// A pixmap of the given logical size (for icons of widgets); null when unknown.
QPixmap PicturePixmap(const QString& name, const QSize& size, qreal devicePixelRatio = 1.0);

}  // namespace plat::qt
