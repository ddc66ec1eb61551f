/*
 * Finds where controls paint in window coordinates, to work out repaint areas. A control's window
 * transform chains its own placement (position, then rotation about its centre) with each
 * ancestor's child offset and placement. Its ink rect is its box, widened by any text that
 * overflows it and by kInkEdge. A subtree's rect adds the rects of every shown descendant.
 * PlainLook packs a plain solid rectangle's look into a nonzero key. MovedEdgeStrip compares this
 * key and the last painted box, so that when only one edge of such a rectangle moved, only the
 * strip that edge swept is repainted.
 */
#include "platform/qt/FormDamage.h"

#include <algorithm>
#include <cmath>

#include "platform/qt/QtPaint.h"

namespace plat::qt {
namespace {

// Null when the parent is not a control, which ends the upward walks below.
const TControl* ParentControl(const TControl& c) {
  return dynamic_cast<const TControl*>(c.Parent());
}

}  // namespace

QTransform PlaceInParent(const TControl& c) {
  // Rotation turns about the control's centre: move to the centre, rotate, then move back.
  QTransform t;
  t.translate(c.Position().X, c.Position().Y);
  if (c.RotationAngle() != 0) {
    t.translate(c.Width() / 2.0, c.Height() / 2.0);
    t.rotate(c.RotationAngle());
    t.translate(-c.Width() / 2.0, -c.Height() / 2.0);
  }
  return t;
}

bool Shown(const TControl& c, const TControl* parent) {
  if (!c.Visible()) return false;
  if (parent && !parent->ShowsChild(&c)) return false;
  if (const auto* pop = dynamic_cast<const TPopup*>(&c); pop && !pop->IsOpen()) return false;
  return true;
}

namespace {

QRectF SubtreeRect(const TControl& c, const QTransform& toWindow, TextCache& text) {
  QRectF r = toWindow.mapRect(InkRect(c, text));
  // The child transform composes placement, then the parent's child offset, then the parent's
  // window transform, since Qt applies the left factor first.
  if (c.Children().empty()) return r;
  QTransform inner;
  inner.translate(c.ChildOffset().X, c.ChildOffset().Y);
  inner *= toWindow;
  for (const TFmxObject* o : c.Children()) {
    const auto* child = dynamic_cast<const TControl*>(o);
    if (!child || !Shown(*child, &c)) continue;
    r |= SubtreeRect(*child, PlaceInParent(*child) * inner, text);
  }
  return r;
}

}  // namespace

QTransform WindowTransform(const TControl& c) {
  QTransform t = PlaceInParent(c);
  // Each ancestor adds its child offset and then its own placement, working out to the window.
  for (const TControl* p = ParentControl(c); p; p = ParentControl(*p)) {
    QTransform offset;
    offset.translate(p->ChildOffset().X, p->ChildOffset().Y);
    t = t * offset * PlaceInParent(*p);
  }
  return t;
}

QRectF InkRect(const TControl& c, TextCache& text) {
  const QRectF box = Local(c);
  QRectF ink = box;
  if (const auto* t = dynamic_cast<const TTextControl*>(&c); t && !t->Text().empty()) {
    const TTextSettings& ts = t->TextSettings();
    int flags = Qt::AlignHCenter | Qt::AlignVCenter;
    if (ts.WordWrap()) flags |= Qt::TextWordWrap;
    ink |= text.BoundingRect(ts.Font(), box, flags, ToQString(t->Text()));
  }
  // kInkEdge on every side covers antialiased edge pixels.
  return ink.adjusted(-kInkEdge, -kInkEdge, kInkEdge, kInkEdge);
}

QRectF SubtreeWindowRect(const TControl& c, TextCache& text) {
  return SubtreeRect(c, WindowTransform(c), text);
}

// Returns 0 for anything that is not a plain rectangle: rotated, non-solid fill, visible stroke,
// rounded corners or control children. Bit 63 keeps the key nonzero, bit 62 is Enabled, bits 32
// and up hold opacity scaled to 0..65535 (0.5 gives 32768), and the low bits hold the fill colour.
std::uint64_t PlainLook(const TControl& c) {
  const auto* r = dynamic_cast<const TRectangle*>(&c);
  if (!r || r->RotationAngle() != 0 || r->Fill().Kind() != TBrushKind::Solid) return 0;
  const TStrokeBrush& st = r->Stroke();
  if (st.Kind() != TBrushKind::None && st.Thickness() > 0) return 0;
  if (r->XRadius() > 0 && r->YRadius() > 0 && r->Corners() != 0) return 0;
  for (const TFmxObject* o : r->Children())
    if (dynamic_cast<const TControl*>(o)) return 0;
  const auto opacity =
      static_cast<std::uint64_t>(std::lround(std::clamp(r->Opacity(), 0.0f, 1.0f) * 0xFFFF));
  return std::uint64_t{1} << 63 | std::uint64_t{r->Enabled()} << 62 | opacity << 32 |
         r->Fill().Color();
}

std::optional<QRect> MovedEdgeStrip(const TControl& c, const PaintedArea& last) {
  // Any change of look, or a hidden control, needs a fuller repaint, so no strip is returned.
  if (last.look == 0 || last.look != PlainLook(c) || !c.IsVisibleInTree()) return std::nullopt;
  const QTransform t = WindowTransform(c);
  // Only a pure translation keeps the edges axis-aligned.
  if (t.type() > QTransform::TxTranslate) return std::nullopt;
  const QRectF now = t.mapRect(Local(c));
  const QRectF& was = last.box;
  // Edges computed as position plus size in floats land a rounding apart; on the grid they paint
  // the same pixels.
  auto same = [](qreal a, qreal b) { return OnEdgeGrid(a) == OnEdgeGrid(b); };
  const bool sameLeft = same(now.left(), was.left()), sameRight = same(now.right(), was.right());
  const bool sameTop = same(now.top(), was.top()), sameBottom = same(now.bottom(), was.bottom());
  // The strip spans the box across and the edge's old and new place along, widened by the
  // antialiased edge.
  QRectF strip = now.adjusted(-kInkEdge, -kInkEdge, kInkEdge, kInkEdge);
  // Exactly one of top or bottom must have moved. For example, if the bottom moved from 50 to 60,
  // the strip runs from 50 − kInkEdge to 60 + kInkEdge down and spans the whole widened box
  // across.
  if (sameLeft && sameRight && sameTop != sameBottom) {
    const qreal from = sameTop ? was.bottom() : was.top(), to = sameTop ? now.bottom() : now.top();
    strip.setTop(std::min(from, to) - kInkEdge);
    strip.setBottom(std::max(from, to) + kInkEdge);
  } else if (sameTop && sameBottom && sameLeft != sameRight) {
    const qreal from = sameLeft ? was.right() : was.left(),
                to = sameLeft ? now.right() : now.left();
    strip.setLeft(std::min(from, to) - kInkEdge);
    strip.setRight(std::max(from, to) + kInkEdge);
  } else {
    return std::nullopt;
  }
  // Rounds outward to whole pixels.
  return strip.toAlignedRect();
}

// Climbs to the nearest control, then on up while the parent does not paint it as a child. The
// climb stops at tab controls and popups, whose hidden content paints nothing, and gives null when
// no control is found.
const TControl* PaintedOwner(const TFmxObject& o) {
  const TFmxObject* at = &o;
  while (at && !dynamic_cast<const TControl*>(at)) at = at->Parent();
  const auto* c = dynamic_cast<const TControl*>(at);
  // A child its parent does not paint as a control shows through the parent's own look.
  while (c) {
    const TControl* parent = ParentControl(*c);
    if (!parent || parent->ShowsChild(c)) break;
    if (dynamic_cast<const TTabControl*>(parent)) break;  // a page not shown paints nothing
    if (dynamic_cast<const TPopup*>(parent)) break;       // nor does a closed popup's content
    c = parent;
  }
  return c;
}

}  // namespace plat::qt
