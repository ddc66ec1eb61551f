// The painter's memory of what it painted where (for repainting only what changed), changes painted
// over kept images of what lies beneath them, charts over their kept frames, and the busy
// indicator's looks.

#include <QPaintEngine>
#include <QtMath>
#include <algorithm>
#include <cmath>

#include "platform/qt/ChartPainter.h"
#include "platform/qt/FormDamage.h"
#include "platform/qt/FormPainter.h"
#include "platform/qt/QtPaint.h"

namespace plat::qt {

// ---- what was painted where ----

bool FormPainter::RecordPainted(const QPainter& p, const TControl& c) {
  const QTransform& t = p.worldTransform();
  PaintedArea area;
  area.box = t.mapRect(QRectF(0, 0, c.Width(), c.Height()));
  // Text is measured only when the control is drawn: a control outside the exposed area kept
  // its look, so its last ink still holds.
  auto before = previous_.find(&c);
  const QRectF lastInk = before != previous_.end() && before->second.box == area.box
                             ? before->second.ink
                             : area.box.adjusted(-kInkEdge, -kInkEdge, kInkEdge, kInkEdge);
  const bool draw = lastInk.intersects(exposed_) || area.box.intersects(exposed_);
  area.ink = draw ? t.mapRect(InkRect(c, text_)) : lastInk;
  area.subtree = area.ink;
  area.order = paintOrder_++;
  area.look = PlainLook(c);
  painted_[&c] = area;
  if (const auto* a = dynamic_cast<const TAniIndicator*>(&c); a && a->Enabled()) {
    animating = true;
    spinning_.push_back({&c, area.ink.toAlignedRect()});
  }
  return draw;
}

void FormPainter::RecordSubtree(const TControl& c, const QRectF& subtree) {
  if (auto it = painted_.find(&c); it != painted_.end()) it->second.subtree |= subtree;
}

std::optional<QRect> FormPainter::Damage(const TFmxObject& what) const {
  const TControl* c = PaintedOwner(what);
  if (!c) return std::nullopt;
  QRectF r;
  if (auto it = painted_.find(c); it != painted_.end()) {
    if (&what == c)
      if (auto strip = MovedEdgeStrip(*c, it->second)) return strip;
    r = it->second.subtree;
  }
  if (c->IsVisibleInTree()) r |= SubtreeWindowRect(*c, text_);
  return r.toAlignedRect();
}

QRect FormPainter::DamageIn(const TControl& c, const TRectF& area) {
  // Antialiased edges reach a pixel past the area; rounding another.
  return WindowTransform(c).mapRect(ToQRect(area)).toAlignedRect().adjusted(-1, -1, 1, 1);
}

// ---- changes painted over kept images of what lies beneath ----

std::vector<FormPainter::Change> FormPainter::SpinningChanges() const {
  return spinning_;
}

void FormPainter::BackdropsChanged(const QRect& area) {
  std::erase_if(backdrops_, [&](const Backdrop& b) { return b.rect.intersects(area); });
}

QImage FormPainter::PaintBeneath(const QPainter& p, const TForm& form, const TControl* control,
                                 const QRect& rect) {
  const QPaintDevice* device = p.device();
  const qreal dpr = device ? device->devicePixelRatioF() : 1.0;
  // In the window's own format when that has no alpha (what lies beneath is then opaque), so
  // that putting it back is a plain copy.
  QImage::Format format = QImage::Format_ARGB32_Premultiplied;
  if (const QPaintDevice* target = p.paintEngine() ? p.paintEngine()->paintDevice() : nullptr;
      target && target->devType() == QInternal::Image) {
    const auto* window = static_cast<const QImage*>(target);
    if (!window->hasAlphaChannel()) format = window->format();
  }
  // Painted past the rectangle and cut to it: the raster engine rounds an edge it cuts at the
  // image's border differently from one it paints whole, and the window holds the whole one.
  const QRect padded =
      rect.adjusted(-kBeneathMargin, -kBeneathMargin, kBeneathMargin, kBeneathMargin);
  QImage image(padded.size() * dpr, format);
  image.setDevicePixelRatio(dpr);
  image.fill(Qt::transparent);
  QPainter ip(&image);
  ip.translate(-padded.topLeft());
  // The window's own records stay those of its last paint.
  PaintedAreas painted = painted_;
  const std::vector<Change> spinning = spinning_;
  const bool wasAnimating = animating;
  pass_ = Pass::Beneath, passAt_ = control, passReached_ = false;
  PaintForm(ip, form, padded);
  ip.end();
  pass_ = Pass::All, passAt_ = nullptr;
  painted_ = std::move(painted);
  spinning_ = spinning;
  animating = wasAnimating;
  const int margin = qRound(kBeneathMargin * dpr);
  QImage cut = image.copy(QRect(QPoint(margin, margin), (QSizeF(rect.size()) * dpr).toSize()));
  cut.setDevicePixelRatio(dpr);
  return cut;
}

bool FormPainter::PaintChanges(QPainter& p, const TForm& form, const QRegion& region,
                               const std::vector<Change>& changes) {
  if (changes.empty()) return false;
  struct Item {
    const TControl* control;
    int order;
    QRect area;
  };
  std::vector<Item> items;
  for (const Change& c : changes) {
    auto it = painted_.find(c.control);
    if (it == painted_.end()) return false;
    items.push_back({c.control, it->second.order, c.area});
  }
  // Changes that overlap become one, painted from the lower control up.
  for (std::size_t i = 0; i < items.size(); ++i) {
    for (std::size_t j = i + 1; j < items.size();) {
      if (!items[i].area.intersects(items[j].area)) {
        ++j;
        continue;
      }
      if (items[j].order < items[i].order)
        items[i].control = items[j].control, items[i].order = items[j].order;
      items[i].area |= items[j].area;
      items.erase(items.begin() + static_cast<std::ptrdiff_t>(j));
      j = i + 1;
    }
  }
  QRegion covered;
  for (const Item& it : items) covered += it.area;
  if (!(region - covered).isEmpty()) return false;

  passItems_.clear();
  QRect exposed;
  for (const Item& it : items) {
    auto kept = std::find_if(backdrops_.begin(), backdrops_.end(), [&](const Backdrop& b) {
      return b.control == it.control && b.rect.contains(it.area);
    });
    if (kept == backdrops_.end()) {
      // A control that keeps changing (a bar that grows and shrinks, a marker that moves across
      // a chart) gets one image for its whole box and every place it has taken, not one for each.
      QRect rect = it.area | painted_[it.control].box.toAlignedRect();
      std::erase_if(backdrops_, [&](const Backdrop& b) {
        if (b.control != it.control) return false;
        rect |= b.rect;
        return true;
      });
      backdrops_.push_back({it.control, it.order, rect, PaintBeneath(p, form, it.control, rect)});
      kept = std::prev(backdrops_.end());
    }
    const qreal dpr = kept->image.devicePixelRatio();
    const QRect source(QPointF((it.area.topLeft() - kept->rect.topLeft()) * dpr).toPoint(),
                       it.area.size() * dpr);
    // Clipped to the one rectangle: under the window's many-rectangle update region the raster
    // engine leaves its fast image copy and hands tall copies to worker threads.
    p.save();
    p.setClipRect(it.area, Qt::IntersectClip);
    p.drawImage(QRectF(it.area), kept->image, QRectF(source));
    p.restore();
    passItems_.push_back({it.control, it.area, false});
    exposed |= it.area;
  }
  // What changed here may lie beneath what other kept images have above their control.
  std::erase_if(backdrops_, [&](const Backdrop& b) {
    return std::any_of(items.begin(), items.end(), [&](const Item& it) {
      return it.order < b.order && it.area.intersects(b.rect);
    });
  });
  for (const Change& c : changes)
    for (const TFmxObject* o = c.control; o; o = o->Parent())
      if (const auto* oc = dynamic_cast<const TControl*>(o)) changedChain_.insert(oc);
  pass_ = Pass::Above;
  PaintForm(p, form, exposed);
  pass_ = Pass::All;
  passItems_.clear();
  changedChain_.clear();
  return true;
}

// ---- charts over their kept frames ----

void FormPainter::WholeChanged(const TFmxObject* what) {
  if (!what || dynamic_cast<const TForm*>(what)) return chartFrames_.clear();
  std::erase_if(chartFrames_, [what](const auto& entry) {
    for (const TFmxObject* o = entry.first; o; o = o->Parent())
      if (o == what) return true;
    return false;
  });
}

void FormPainter::PaintChartKeepingFrame(QPainter& p, const TChart& chart) {
  const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
  const QSize size(static_cast<int>(std::ceil(chart.Width())),
                   static_cast<int>(std::ceil(chart.Height())));
  // Only a move by whole pixels puts a kept picture's pixels where painting would put them.
  if (!OnWholePixels(p, QPointF(0, 0)) || p.opacity() < 1.0 || size.isEmpty() ||
      chart.Width() != size.width() || chart.Height() != size.height())
    return PaintChart(p, chart);
  ChartFrame& f = chartFrames_[&chart];
  std::vector<double> ranges = chart.AxisRanges();
  // The series beneath the first one that moves in place change only as a whole change of the
  // chart, which drops the picture: they are kept in it.
  int steady = 0;
  while (steady < chart.SeriesCount() &&
         !(chart.Series(steady) && chart.Series(steady)->MovesInPlace()))
    ++steady;
  if (f.image.isNull() || f.size != size || f.dpr != dpr || f.ranges != ranges ||
      f.steady != steady) {
    f.size = size, f.dpr = dpr, f.ranges = std::move(ranges), f.steady = steady;
    f.image = QImage(size * dpr, QImage::Format_ARGB32_Premultiplied);
    f.image.setDevicePixelRatio(dpr);
    f.image.fill(Qt::transparent);
    QPainter ip(&f.image);
    ip.setRenderHints(p.renderHints());
    PaintChartFrame(ip, chart);
    PaintChartSeries(ip, chart, 0, steady);
  }
  DrawImageAt(p, QPointF(0, 0), f.image);
  PaintChartContent(p, chart, steady);
}

// ---- the activity indicator ----

// A dark disc, so that the countdown inside reads at a glance over any page, and a ring of
// spokes: the one at the lead is brightest, the ones behind it fade (lead < 0: standing still).
void FormPainter::DrawIndicator(QPainter& p, const QRectF& box, int lead) {
  const qreal s = std::min(box.width(), box.height());
  p.save();
  p.translate(box.center());
  p.setPen(QPen(QColor(0x7F, 0x95, 0xD1, 0xC0), 1.5));
  p.setBrush(QColor(0x0E, 0x12, 0x1A, 0xE8));
  p.drawEllipse(QPointF(0, 0), s / 2 - 1, s / 2 - 1);
  QPen pen(QColor(0xE6, 0xEE, 0xFF), std::max(2.0, s / 14));
  pen.setCapStyle(Qt::RoundCap);
  for (int i = 0; i < kIndicatorSpokes; ++i) {
    const int age = (lead - i + kIndicatorSpokes) % kIndicatorSpokes;
    QColor c = pen.color();
    c.setAlphaF(lead >= 0 ? std::max(0.15, 1.0 - age / static_cast<double>(kIndicatorSpokes))
                          : 0.35);
    pen.setColor(c);
    p.setPen(pen);
    p.save();
    p.rotate(360.0 * i / kIndicatorSpokes);
    p.drawLine(QPointF(0, -s * 0.33), QPointF(0, -s * 0.43));
    p.restore();
  }
  p.restore();
}

// Each look of the indicator is drawn once: antialiased spokes cost far more than copying them.
const QImage& FormPainter::IndicatorImage(const QSizeF& size, int lead,
                                          const QPaintDevice* device) {
  const qreal dpr = device ? device->devicePixelRatioF() : 1.0;
  const QSize px = (size * dpr).toSize();
  const auto key = std::make_tuple(px.width(), px.height(), lead);
  if (auto it = indicatorImages_.find(key); it != indicatorImages_.end()) return it->second;
  if (indicatorImages_.size() >= 4 * (kIndicatorSpokes + 1)) indicatorImages_.clear();
  QImage image(px, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(dpr);
  image.fill(Qt::transparent);
  QPainter ip(&image);
  ip.setRenderHint(QPainter::Antialiasing, true);
  DrawIndicator(ip, QRectF(QPointF(), size), lead);
  ip.end();
  return indicatorImages_.emplace(key, std::move(image)).first->second;
}

}  // namespace plat::qt
