#pragma once
// Drawing helpers shared by the form and chart painters: colours, fonts, brushes, rounded shapes,
// aligned text, and a canvas for the string grid's cell painting.

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRectF>
#include <QString>
#include <string>

#include "platform/Graphics.h"
#include "platform/qt/TextCache.h"

namespace plat::qt {

inline QColor ToQColor(TAlphaColor c) {
  return QColor::fromRgba(c);
}
inline QString ToQString(const std::string& s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}
inline QRectF ToQRect(const TRectF& r) {
  return QRectF(r.Left, r.Top, r.Width(), r.Height());
}

// Font families the resources name but the machine may lack map to fonts that cover Cyrillic,
// Greek and arrows. Call once after the application object exists.
void InstallFontSubstitutes();
QFont ToQFont(const TFont& f);

// A brush for a fill over rect (gradients are laid over the rect); Bitmap fills give NoBrush,
// draw them with DrawBitmapFill.
QBrush ToQBrush(const TBrush& b, const QRectF& rect);
// Draws a bitmap fill's picture into rect according to its wrap mode.
void DrawPictureWrapped(QPainter& p, const std::string& picture, const QRectF& rect,
                        TWrapMode wrap);

// Whether the painter puts at on a whole device pixel, moved without turning or scaling.
bool OnWholePixels(const QPainter& p, const QPointF& at);

// Draws image with its top left at at. Landing on whole pixels it is copied with the smoothing
// hint off (nothing to smooth there): with it the raster engine leaves its fast copy and hands
// tall images to worker threads.
void DrawImageAt(QPainter& p, const QPointF& at, const QImage& image);

// A rectangle with some corners rounded (corners: a TCorner set).
QPainterPath RoundedPath(const QRectF& r, float rx, float ry, unsigned corners);

// Text laid out in rect by the text settings (the font from the cache); colour: the settings'
// font colour unless given.
void DrawText(QPainter& p, const QRectF& rect, const QString& text, const TTextSettings& ts,
              TextCache& cache);
void DrawText(QPainter& p, const QRectF& rect, const QString& text, const QFont& font,
              const QColor& color, TTextAlign horz, TTextAlign vert, bool wordWrap,
              bool trim = false);

// The grid's cell canvas drawing through a QPainter.
class QtCanvas : public TCanvas {
 public:
  explicit QtCanvas(QPainter& p) : p_(p) {}
  void FillRect(const TRectF& r, float xRadius, float yRadius, unsigned corners,
                float opacity) override;
  void FillText(const TRectF& r, const std::string& text, bool wordWrap, float opacity,
                unsigned flags, TTextAlign horz, TTextAlign vert) override;

 private:
  QPainter& p_;
};

}  // namespace plat::qt
