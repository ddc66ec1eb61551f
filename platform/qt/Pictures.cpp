#include "platform/qt/Pictures.h"

#include <QDir>
#include <QPainter>
#include <QSvgRenderer>
#include <map>
#include <memory>

// Outside any namespace, as the resource initialiser requires.
static void InitPictureResources() {
  Q_INIT_RESOURCE(pictures);
}

namespace plat::qt {
namespace {

void InitResources() {
  static const bool done = [] {
    InitPictureResources();
    return true;
  }();
  (void)done;
}

QString PathOf(const QString& name) {
  return QStringLiteral(":/pictures/") + name + ".svg";
}

// Parsed drawings, kept per thread of use (the UI thread): parsing is the slow part.
QSvgRenderer* Renderer(const QString& name) {
  InitResources();
  thread_local std::map<QString, std::unique_ptr<QSvgRenderer>> cache;
  auto it = cache.find(name);
  if (it == cache.end()) {
    auto r = std::make_unique<QSvgRenderer>(PathOf(name));
    if (!r->isValid()) r.reset();
    it = cache.emplace(name, std::move(r)).first;
  }
  return it->second.get();
}

}  // namespace

bool HasPicture(const QString& name) {
  return !name.isEmpty() && Renderer(name) != nullptr;
}

QStringList PictureNames() {
  InitResources();
  QStringList names;
  for (const QString& f : QDir(QStringLiteral(":/pictures")).entryList({"*.svg"}, QDir::Files))
    names << f.chopped(4);
  return names;
}

bool DrawPicture(QPainter& p, const QString& name, const QRectF& rect) {
  QSvgRenderer* r = name.isEmpty() ? nullptr : Renderer(name);
  if (!r) return false;
  QSizeF s = r->defaultSize();
  if (s.isEmpty()) s = rect.size();
  s.scale(rect.size(), Qt::KeepAspectRatio);
  QRectF target(QPointF(), s);
  target.moveCenter(rect.center());
  r->render(&p, target);
  return true;
}

bool DrawPictureStretched(QPainter& p, const QString& name, const QRectF& rect) {
  QSvgRenderer* r = name.isEmpty() ? nullptr : Renderer(name);
  if (!r) return false;
  r->render(&p, rect);
  return true;
}

QSizeF PictureSize(const QString& name) {
  QSvgRenderer* r = name.isEmpty() ? nullptr : Renderer(name);
  return r ? QSizeF(r->defaultSize()) : QSizeF();
}

QPixmap PicturePixmap(const QString& name, const QSize& size, qreal devicePixelRatio) {
  if (!HasPicture(name) || size.isEmpty()) return {};
  QPixmap pm(size * devicePixelRatio);
  pm.setDevicePixelRatio(devicePixelRatio);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  DrawPicture(p, name, QRectF(QPointF(), QSizeF(size)));
  return pm;
}

}  // namespace plat::qt
