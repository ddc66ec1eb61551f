#include "platform/qt/TextCache.h"

#include "platform/qt/QtPaint.h"

namespace plat::qt {
namespace {

// A window shows a few hundred texts; more than this means texts that keep changing (counters,
// live values), whose old measurements are of no further use.
constexpr std::size_t kMaxBounds = 4096;
constexpr std::size_t kMaxFonts = 256;

}  // namespace

const TextCache::Entry& TextCache::Find(const TFont& f) {
  FontKey key{f.Family(), f.Size(), f.Style()};
  if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;
  if (fonts_.size() >= kMaxFonts) {
    fonts_.clear();
    bounds_.clear();
  }
  QFont font = ToQFont(f);
  QFontMetricsF metrics(font);
  return fonts_.emplace(std::move(key), Entry{std::move(font), std::move(metrics)}).first->second;
}

const QFont& TextCache::Font(const TFont& f) {
  return Find(f).font;
}

const QFontMetricsF& TextCache::Metrics(const TFont& f) {
  return Find(f).metrics;
}

QRectF TextCache::BoundingRect(const TFont& f, const QRectF& box, int flags, const QString& text) {
  BoundsKey key{FontKey{f.Family(), f.Size(), f.Style()}, box.width(), box.height(), flags, text};
  if (auto it = bounds_.find(key); it != bounds_.end()) return it->second.translated(box.topLeft());
  if (bounds_.size() >= kMaxBounds) bounds_.clear();
  const QRectF local = Metrics(f).boundingRect(QRectF(QPointF(), box.size()), flags, text);
  bounds_.emplace(std::move(key), local);
  return local.translated(box.topLeft());
}

}  // namespace plat::qt
