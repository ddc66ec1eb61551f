#pragma once
// List boxes, combo boxes and their items.

#include <string>

#include "platform/TextControls.h"

namespace plat {

enum class TListBoxItemAccessory { None, More, Detail, Checkmark };

// An item of a list box or of a combo box's drop-down. Items have their own Visible.
class TListBoxItem : public TTextControl {
 public:
  explicit TListBoxItem(TComponent* owner);
  PLAT_KIND("ListBoxItem")
  const std::string& ItemBitmap() const { return bitmap_; }
  void SetItemBitmap(const std::string& picture);
  TListBoxItemAccessory Accessory() const { return accessory_; }
  void SetAccessory(TListBoxItemAccessory a);
  bool Selectable() const { return selectable_; }
  void SetSelectable(bool s);
  bool IsSelected() const;
  // Position among the items of its list (visible or not); -1 when in none.
  int Index() const;
  // A press selects the item in its list box first.
  void MouseDown(TMouseButton button, TShiftState shift, float x, float y) override;
  bool ApplyProperty(const TPropValue& v) override;
  bool SetPictureProperty(const std::string& name, const std::string& picture) override;

 private:
  std::string bitmap_;
  TListBoxItemAccessory accessory_ = TListBoxItemAccessory::None;
  bool selectable_ = true;
};

// Common part of list box and combo box: the items are the TListBoxItem children; ItemIndex -1
// is none, an index out of range means none. OnChange fires on every change of ItemIndex.
class TCustomListBox : public TControl {
 public:
  explicit TCustomListBox(TComponent* owner);
  int Count() const;
  TListBoxItem* ListItem(int i) const;  // nullptr out of range
  int ItemIndex() const { return index_; }
  void SetItemIndex(int i);
  TListBoxItem* Selected() const { return ListItem(index_); }
  // Creates an item owned by this list.
  TListBoxItem* AddItem(const std::string& text);
  std::string ItemText(int i) const;  // "" out of range
  // Frees every item; ItemIndex becomes -1.
  void Clear();
  void BeginUpdate() { ++updating_; }
  void EndUpdate();
  TNotifyEvent OnChange;
  bool ApplyProperty(const TPropValue& v) override;

 protected:
  void ChildrenChanged() override;
  int updating_ = 0;

 private:
  int index_ = -1;
};

// Items stacked from the top, each ItemHeight high unless it has its own height; hidden items
// take no room. Clicking an item selects it.
class TListBox : public TCustomListBox {
 public:
  explicit TListBox(TComponent* owner);
  PLAT_KIND("ListBox")
  float ItemHeight() const { return itemHeight_; }
  void SetItemHeight(float h);
  float ViewportY() const { return viewportY_; }
  void SetViewportY(float y);
  TPointF ChildOffset() const override { return {0, -viewportY_}; }
  void Realign() override;
  bool ApplyProperty(const TPropValue& v) override;
  // An item got a press: selects it when selectable.
  void ItemPressed(TListBoxItem* item);

 private:
  float itemHeight_ = 0, viewportY_ = 0;  // 0: 19 px
};

class TComboBox : public TCustomListBox {
 public:
  explicit TComboBox(TComponent* owner);
  PLAT_KIND("ComboBox")
  int DropDownCount() const { return dropDownCount_; }
  void SetDropDownCount(int n);
  // The items live in the drop-down that the renderer opens; the user's choice is SetItemIndex.
  bool ShowsChild(const TControl*) const override { return false; }
  bool ApplyProperty(const TPropValue& v) override;

 private:
  int dropDownCount_ = 8;
};

}  // namespace plat
