/*
 * Constructors and setters of the container kinds. Each setter returns when the value is
 * unchanged; otherwise it stores the value and calls Changed. The grid layout also re-places its
 * children whenever the cell size or orientation changes, and the scroll box reports how far its
 * children reach.
 */
#include "platform/Containers.h"

#include <algorithm>

namespace plat {

TLayout::TLayout(TComponent* owner) : TControl(owner) {
  SetHitTest(false);
}

TGridLayout::TGridLayout(TComponent* owner) : TControl(owner) {
  SetHitTest(false);
}

void TGridLayout::SetItemWidth(float w) {
  if (w == itemW_) return;
  itemW_ = w;
  Realign();
  Changed();
}

void TGridLayout::SetItemHeight(float h) {
  if (h == itemH_) return;
  itemH_ = h;
  Realign();
  Changed();
}

void TGridLayout::SetOrientation(TOrientation o) {
  if (o == orient_) return;
  orient_ = o;
  Realign();
  Changed();
}

void TGridLayout::Realign() {
  // Skipped while loading and when a cell size is not positive. Example, horizontal, width 200,
  // cells 64: children go to x 0, 64 and 128; a fourth would end at 256, past 200, so it starts a
  // new row at x 0, y 64.
  if (Loading() || itemW_ <= 0 || itemH_ <= 0) return;
  float x = 0, y = 0;
  for (TFmxObject* o : Children()) {
    auto* c = dynamic_cast<TControl*>(o);
    if (!c || !c->Visible()) continue;
    if (orient_ == TOrientation::Horizontal && x > 0 && x + itemW_ > Width()) x = 0, y += itemH_;
    if (orient_ == TOrientation::Vertical && y > 0 && y + itemH_ > Height()) y = 0, x += itemW_;
    const TBounds& m = c->Margins();
    c->SetBounds(x + m.Left(), y + m.Top(), itemW_ - m.Left() - m.Right(),
                 itemH_ - m.Top() - m.Bottom());
    if (orient_ == TOrientation::Horizontal)
      x += itemW_;
    else
      y += itemH_;
  }
}

TScrollBox::TScrollBox(TComponent* owner) : TControl(owner) {
  SetClipChildren(true);
}

void TScrollBox::SetViewportPosition(float x, float y) {
  // Offsets are clamped at 0 only; no upper bound is applied here.
  x = std::max(0.0f, x);
  y = std::max(0.0f, y);
  if (x == viewport_.X && y == viewport_.Y) return;
  viewport_ = {x, y};
  Changed();
}

TRectF TScrollBox::ContentBounds() const {
  TRectF r;
  for (TFmxObject* o : Children()) {
    auto* c = dynamic_cast<TControl*>(o);
    if (!c || !c->Visible()) continue;
    r.Right = std::max(r.Right, c->Position().X + c->Width() + c->Margins().Right());
    r.Bottom = std::max(r.Bottom, c->Position().Y + c->Height() + c->Margins().Bottom());
  }
  return r;
}

TPopup::TPopup(TComponent* owner) : TControl(owner) {
  SetHitTest(false);
}

void TPopup::SetIsOpen(bool o) {
  if (o == open_) return;
  open_ = o;
  Changed();
}

}  // namespace plat
