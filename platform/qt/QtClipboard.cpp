/*
 * Reads and writes the system clipboard's plain text through Qt, converting between UTF-8
 * std::string and QString.
 */
#include "platform/qt/QtClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QString>

namespace plat::qt {

std::string QtClipboard::Text() const {
  return QGuiApplication::clipboard()->text().toStdString();
}

void QtClipboard::SetText(const std::string& text) {
  QGuiApplication::clipboard()->setText(QString::fromStdString(text));
}

}  // namespace plat::qt
