#include "platform/qt/FormDamage.h"

#include "platform/qt/QtPaint.h"

namespace plat::qt {
namespace {

const TControl* ParentControl(const TControl& c) {
  return dynamic_cast<const TControl*>(c.Parent());
}

}  // namespace

QTransform PlaceInParent(const TControl& c) {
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
  for (const TControl* p = ParentControl(c); p; p = ParentControl(*p)) {
    QTransform offset;
    offset.translate(p->ChildOffset().X, p->ChildOffset().Y);
    t = t * offset * PlaceInParent(*p);
  }
  return t;
}

QRectF InkRect(const TControl& c, TextCache& text) {
  const QRectF box(0, 0, c.Width(), c.Height());
  QRectF ink = box;
  if (const auto* t = dynamic_cast<const TTextControl*>(&c); t && !t->Text().empty()) {
    const TTextSettings& ts = t->TextSettings();
    int flags = Qt::AlignHCenter | Qt::AlignVCenter;
    if (ts.WordWrap()) flags |= Qt::TextWordWrap;
    ink |= text.BoundingRect(ts.Font(), box, flags, ToQString(t->Text()));
  }
  return ink.adjusted(-kInkEdge, -kInkEdge, kInkEdge, kInkEdge);
}

QRectF SubtreeWindowRect(const TControl& c, TextCache& text) {
  return SubtreeRect(c, WindowTransform(c), text);
}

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
