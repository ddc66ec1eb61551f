#pragma once
// The tab control and its pages.

#include "platform/TextControls.h"

namespace plat {

class TTabItem : public TTextControl {
 public:
  explicit TTabItem(TComponent* owner);
  PLAT_KIND("TabItem")
  int Index() const;
  bool IsSelected() const;
};

enum class TTabPosition { Top, Bottom, None, Dots };

// The TTabItem children are the pages; the active one fills the content area (the control
// without the tab strip). TabIndex -1 is none; an index out of range is ignored.
class TTabControl : public TControl {
 public:
  explicit TTabControl(TComponent* owner);
  PLAT_KIND("TabControl")
  int TabCount() const;
  TTabItem* Tabs(int i) const;  // nullptr out of range
  int TabIndex() const { return index_; }
  void SetTabIndex(int i);
  TTabItem* ActiveTab() const { return Tabs(index_); }
  void SetActiveTab(TTabItem* t);
  TTabPosition TabPosition() const { return tabPos_; }
  void SetTabPosition(TTabPosition p);
  float TabHeight() const { return tabHeight_; }
  TNotifyEvent OnChange;

  bool ShowsChild(const TControl* child) const override;
  TRectF ContentRect() const override;
  void Realign() override;
  bool ApplyProperty(const TPropValue& v) override;

 protected:
  void ChildrenChanged() override;

 private:
  int index_ = -1;
  TTabPosition tabPos_ = TTabPosition::Top;
  float tabHeight_ = 30;
};

}  // namespace plat
