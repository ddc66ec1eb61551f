/*
 * Implements the tab control, whose pages are its TTabItem children in child order. index_ picks
 * the active page, and ShowsChild hides every other page. Realign sizes each page to the content
 * rect beside the tab strip. ChildrenChanged pulls index_ back into range when pages come or go.
 */
#include "platform/Tabs.h"

namespace plat {

TTabItem::TTabItem(TComponent* owner) : TTextControl(owner) {
  SetHitTest(false);
}

int TTabItem::Index() const {
  auto* tc = dynamic_cast<TTabControl*>(Parent());
  if (!tc) return -1;
  for (int i = 0; i < tc->TabCount(); ++i)
    if (tc->Tabs(i) == this) return i;
  return -1;
}

bool TTabItem::IsSelected() const {
  auto* tc = dynamic_cast<TTabControl*>(Parent());
  return tc && tc->ActiveTab() == this;
}

TTabControl::TTabControl(TComponent* owner) : TControl(owner) {}

int TTabControl::TabCount() const {
  int n = 0;
  for (TFmxObject* o : Children())
    if (dynamic_cast<TTabItem*>(o)) ++n;
  return n;
}

TTabItem* TTabControl::Tabs(int i) const {
  if (i < 0) return nullptr;
  for (TFmxObject* o : Children())
    if (auto* t = dynamic_cast<TTabItem*>(o))
      if (i-- == 0) return t;
  return nullptr;
}

void TTabControl::SetTabIndex(int i) {
  // An index out of range or equal to the current one is ignored, so OnChange fires only on a real
  // change; -1 selects no page.
  if (i < -1 || i >= TabCount() || i == index_) return;
  index_ = i;
  Changed();
  Raise(OnChange, this);
}

void TTabControl::SetActiveTab(TTabItem* t) {
  if (!t || t->Parent() != this) return;
  SetTabIndex(t->Index());
}

void TTabControl::SetTabPosition(TTabPosition p) {
  if (p == tabPos_) return;
  tabPos_ = p;
  Realign();
  Changed();
}

bool TTabControl::ShowsChild(const TControl* child) const {
  if (dynamic_cast<const TTabItem*>(child)) return child == ActiveTab();
  return true;
}

TRectF TTabControl::ContentRect() const {
  TRectF r = LocalRect();
  // Only Top and Bottom give up tabHeight_; None and Dots leave the whole local rect to the pages.
  if (tabPos_ == TTabPosition::Top) r.Top += tabHeight_;
  if (tabPos_ == TTabPosition::Bottom) r.Bottom -= tabHeight_;
  return r;
}

void TTabControl::Realign() {
  if (Loading()) return;
  const TRectF r = ContentRect();
  for (TFmxObject* o : Children())
    if (auto* t = dynamic_cast<TTabItem*>(o)) t->SetBounds(r.Left, r.Top, r.Width(), r.Height());
  TControl::Realign();
}

void TTabControl::ChildrenChanged() {
  const int n = TabCount();
  // Removing the last page while it is active moves to the new last page, and an empty control
  // gets -1. The first page added becomes active. index_ is set directly here, so OnChange does
  // not fire.
  if (index_ >= n) index_ = n - 1;
  if (index_ < 0 && n > 0) index_ = 0;
  Realign();
}

}  // namespace plat
