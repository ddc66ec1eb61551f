#include "platform/qt/Pictures.h"

#include <QDir>
#include <QPainter>
#include <QSvgRenderer>
#include <cmath>
#include <map>
#include <memory>
#include <tuple>

#include "platform/qt/QtPaint.h"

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

// Kept pictures are told apart by size and place within a pixel in these steps of a pixel.
constexpr int kImageKeySteps = 64;
// The kept pictures' pixels are forgotten together once they would pass this many (16 MB).
constexpr qint64 kKeptImagePixels = 4 << 20;

// Name, size, place within a pixel and pixel ratio, in key steps.
using ImageKey = std::tuple<QString, int, int, int, int, int>;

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

// Draws r into target. Drawn whole pixels apart from where it was drawn before at the same size,
// a picture is copied from a kept image of it: its shapes cost far more to draw than one image,
// and a picture beside a live value repaints with it.
void Render(QPainter& p, const QString& name, QSvgRenderer& r, const QRectF& target) {
  const QPaintDevice* device = p.device();
  if (!device || p.worldTransform().type() > QTransform::TxTranslate || p.opacity() < 1.0 ||
      target.isEmpty())
    return r.render(&p, target);
  const qreal dpr = device->devicePixelRatioF();
  const QRectF placed = p.worldTransform().mapRect(target);
  const QPointF at = placed.topLeft() * dpr;
  const QPoint pixel(static_cast<int>(std::floor(at.x())), static_cast<int>(std::floor(at.y())));
  const QPointF within = at - QPointF(pixel);
  const QSizeF size = placed.size() * dpr;
  auto step = [](qreal v) { return static_cast<int>(std::lround(v * kImageKeySteps)); };
  const ImageKey key{
      name, step(size.width()), step(size.height()), step(within.x()), step(within.y()), step(dpr)};
  thread_local std::map<ImageKey, QImage> images;
  thread_local qint64 keptPixels = 0;
  auto it = images.find(key);
  if (it == images.end()) {
    QImage image(QSize(static_cast<int>(std::ceil(within.x() + size.width())),
                       static_cast<int>(std::ceil(within.y() + size.height()))),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter ip(&image);
    ip.setRenderHints(p.renderHints());
    r.render(&ip, QRectF(within, size));
    ip.end();
    image.setDevicePixelRatio(dpr);
    const qint64 pixels = qint64{image.width()} * image.height();
    if (keptPixels + pixels > kKeptImagePixels) images.clear(), keptPixels = 0;
    keptPixels += pixels;
    it = images.emplace(key, std::move(image)).first;
  }
  p.save();
  p.setWorldTransform(QTransform());
  DrawImageAt(p, QPointF(pixel) / dpr, it->second);
  p.restore();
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
  Render(p, name, *r, target);
  return true;
}

bool DrawPictureStretched(QPainter& p, const QString& name, const QRectF& rect) {
  QSvgRenderer* r = name.isEmpty() ? nullptr : Renderer(name);
  if (!r) return false;
  Render(p, name, *r, rect);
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
