// The painter's memory of what it painted where (for repainting only what changed), and the busy
// indicator's turns drawn over a kept picture of what lies beneath it.

#include <QtMath>
#include <algorithm>
#include <cmath>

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
  area.ink = draw ? t.mapRect(InkRect(c)) : lastInk;
  area.subtree = area.ink;
  painted_[&c] = area;
  if (const auto* a = dynamic_cast<const TAniIndicator*>(&c); a && a->Enabled()) {
    animating = true;
    spinning_.push_back({area.ink.toAlignedRect(), &c});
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
  if (auto it = painted_.find(c); it != painted_.end()) r = it->second.subtree;
  if (c->IsVisibleInTree()) r |= SubtreeWindowRect(*c);
  return r.toAlignedRect();
}

// ---- spin frames over a kept backdrop ----

std::vector<QRect> FormPainter::SpinningRects() const {
  std::vector<QRect> out;
  for (const Spinning& s : spinning_) out.push_back(s.rect);
  return out;
}

bool FormPainter::PassDraws() const {
  switch (pass_) {
    case Pass::All:
      return true;
    case Pass::Beneath:
      return !passReached_;
    case Pass::Above:
      return passReached_;
  }
  return true;
}

bool FormPainter::InSpinningIndicator(const TFmxObject& what) const {
  for (const TFmxObject* o = &what; o; o = o->Parent())
    for (const Spinning& s : spinning_)
      if (s.indicator == o) return true;
  return false;
}

void FormPainter::BackdropsChanged(const QRect& area) {
  std::erase_if(backdrops_, [&](const Backdrop& b) { return b.rect.intersects(area); });
}

bool FormPainter::PaintSpinFrame(QPainter& p, const TForm& form, const QRect& rect) {
  auto spin = std::find_if(spinning_.begin(), spinning_.end(),
                           [&](const Spinning& s) { return s.rect == rect; });
  if (spin == spinning_.end()) return false;
  const TControl* indicator = spin->indicator;
  auto kept = std::find_if(backdrops_.begin(), backdrops_.end(),
                           [&](const Backdrop& b) { return b.rect == rect; });
  if (kept == backdrops_.end()) {
    // What lies beneath, painted once into an image; the window's own records stay as they are.
    const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    QImage image(rect.size() * dpr, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    {
      QPainter ip(&image);
      ip.translate(-rect.topLeft());
      PaintedAreas painted = painted_;
      const std::vector<Spinning> spinning = spinning_;
      pass_ = Pass::Beneath, passAt_ = indicator, passReached_ = false;
      PaintForm(ip, form, rect);
      pass_ = Pass::All, passAt_ = nullptr;
      painted_ = std::move(painted);
      spinning_ = spinning;
    }
    backdrops_.push_back({rect, std::move(image)});
    kept = std::prev(backdrops_.end());
  }
  p.drawImage(rect.topLeft(), kept->image);
  pass_ = Pass::Above, passAt_ = indicator, passReached_ = false;
  PaintForm(p, form, rect);
  pass_ = Pass::All, passAt_ = nullptr;
  return true;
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
