/*
 * Implements list-box items and the list and combo boxes that hold them. A list's items are those
 * of its children that are TListBoxItem; counting, indexing and layout all skip other children.
 * The selection is a single index, normalized to -1 when out of range and announced through
 * Changed and then OnChange. Clicking an item selects it through the list's ItemPressed.
 * BeginUpdate/EndUpdate defer the index check and layout that ChildrenChanged would otherwise do
 * on each change, and TListBox lays visible items out in a vertical stack.
 */
#include "platform/Lists.h"

#include <algorithm>
#include <string>
#include <vector>

namespace plat {

TListBoxItem::TListBoxItem(TComponent* owner) : TTextControl(owner) {}

void TListBoxItem::SetItemBitmap(const std::string& picture) {
  if (picture == bitmap_) return;
  bitmap_ = picture;
  Changed();
}

void TListBoxItem::SetAccessory(TListBoxItemAccessory a) {
  if (a == accessory_) return;
  accessory_ = a;
  Changed();
}

void TListBoxItem::SetSelectable(bool s) {
  if (s == selectable_) return;
  selectable_ = s;
  Changed();
}

// True only when the parent is a list whose Selected() is this item.
bool TListBoxItem::IsSelected() const {
  auto* list = dynamic_cast<TCustomListBox*>(Parent());
  return list && list->Selected() == this;
}

// Gives the position among the list's items only, found by linear search; -1 when the item is not
// in a list.
int TListBoxItem::Index() const {
  auto* list = dynamic_cast<TCustomListBox*>(Parent());
  if (!list) return -1;
  for (int i = 0; i < list->Count(); ++i)
    if (list->ListItem(i) == this) return i;
  return -1;
}

void TListBoxItem::MouseDown(TMouseButton button, TShiftState shift, float x, float y) {
  const TFreeWatch watch(this);
  // The list's change handler may refill the list and free this item.
  if (auto* list = dynamic_cast<TListBox*>(Parent())) list->ItemPressed(this);
  // Once the item has been freed, returning here skips the base handling that would touch it.
  if (watch.Gone()) return;
  TControl::MouseDown(button, shift, x, y);
}

bool TListBoxItem::SetPictureProperty(const std::string& name, const std::string& picture) {
  // Both property names set the same picture; any other name returns false and changes nothing.
  if (name != "ItemBitmap" && name != "Bitmap") return false;
  SetItemBitmap(picture);
  return true;
}

TCustomListBox::TCustomListBox(TComponent* owner) : TControl(owner) {
  SetCanFocus(true);
}

int TCustomListBox::Count() const {
  int n = 0;
  for (TFmxObject* o : Children())
    if (dynamic_cast<TListBoxItem*>(o)) ++n;
  return n;
}

TListBoxItem* TCustomListBox::ListItem(int i) const {
  // Counts down through the list items, so ListItem(1) is the second item even if other children
  // come between. An index past the end gives nullptr.
  if (i < 0) return nullptr;
  for (TFmxObject* o : Children())
    if (auto* it = dynamic_cast<TListBoxItem*>(o))
      if (i-- == 0) return it;
  return nullptr;
}

void TCustomListBox::SetItemIndex(int i) {
  // Any out-of-range value means no selection. Setting the current index again raises no OnChange.
  if (i < 0 || i >= Count()) i = -1;
  if (i == index_) return;
  index_ = i;
  Changed();
  Raise(OnChange, this);
}

TListBoxItem* TCustomListBox::AddItem(const std::string& text) {
  auto* it = new TListBoxItem(this);
  it->SetText(text);
  it->SetParent(this);
  return it;
}

std::string TCustomListBox::ItemText(int i) const {
  TListBoxItem* it = ListItem(i);
  return it ? it->Text() : std::string();
}

void TCustomListBox::Clear() {
  // Clearing the selection first raises OnChange while the items still exist.
  SetItemIndex(-1);
  BeginUpdate();
  // Items are gathered first, because deleting one changes the child list being walked.
  std::vector<TListBoxItem*> items;
  for (TFmxObject* o : Children())
    if (auto* it = dynamic_cast<TListBoxItem*>(o)) items.push_back(it);
  for (TListBoxItem* it : items) delete it;
  EndUpdate();
}

void TCustomListBox::EndUpdate() {
  // Only the outermost EndUpdate does the deferred work; an unmatched call does nothing.
  if (updating_ > 0 && --updating_ == 0) {
    // Drops a selection left past the end by removals made during the update.
    if (index_ >= Count()) SetItemIndex(-1);
    Realign();
    Changed();
  }
}

void TCustomListBox::ChildrenChanged() {
  // During an update, this work waits for EndUpdate.
  if (updating_) return;
  if (index_ >= Count()) SetItemIndex(-1);
  Realign();
}

TListBox::TListBox(TComponent* owner) : TCustomListBox(owner) {
  SetClipChildren(true);
}

void TListBox::SetItemHeight(float h) {
  if (h == itemHeight_) return;
  itemHeight_ = h;
  Realign();
  Changed();
}

void TListBox::SetViewportY(float y) {
  // Negative offsets clamp to 0.
  y = std::max(0.0f, y);
  if (y == viewportY_) return;
  viewportY_ = y;
  Changed();
}

void TListBox::Realign() {
  if (updating_ || Loading()) return;
  float y = 0;
  for (TFmxObject* o : Children()) {
    auto* it = dynamic_cast<TListBoxItem*>(o);
    if (!it || !it->Visible()) continue;
    // A fixed item height wins, then the item's own height, then 19. With no fixed height and item
    // heights 0 and 30, the items span 0..19 and 19..49.
    const float h = itemHeight_ > 0 ? itemHeight_ : (it->Height() > 0 ? it->Height() : 19);
    it->SetBounds(0, y, Width(), h);
    y += h;
  }
}

void TListBox::ItemPressed(TListBoxItem* item) {
  // Pressing a non-selectable item leaves the selection as it is.
  if (item && item->Selectable()) SetItemIndex(item->Index());
}

TComboBox::TComboBox(TComponent* owner) : TCustomListBox(owner) {}

void TComboBox::SetDropDownCount(int n) {
  if (n == dropDownCount_) return;
  dropDownCount_ = n;
  Changed();
}

}  // namespace plat
