#pragma once
// Controls that hold and lay out others: layouts, scroll boxes, the pop-up.

#include <string>

#include "platform/ControlBase.h"

namespace plat {

class TLayout : public TControl {
 public:
  explicit TLayout(TComponent* owner);
  PLAT_KIND("Layout")
};

// Places its children in cells of ItemWidth x ItemHeight, row by row (horizontal) or column by
// column (vertical); each child keeps its margins inside its cell.
class TGridLayout : public TControl {
 public:
  explicit TGridLayout(TComponent* owner);
  PLAT_KIND("GridLayout")
  float ItemWidth() const { return itemW_; }
  float ItemHeight() const { return itemH_; }
  TOrientation Orientation() const { return orient_; }
  void SetItemWidth(float w);
  void SetItemHeight(float h);
  void SetOrientation(TOrientation o);
  void Realign() override;
  bool ApplyProperty(const TPropValue& v) override;

 private:
  float itemW_ = 64, itemH_ = 64;
  TOrientation orient_ = TOrientation::Horizontal;
};

// Children keep their own positions; the viewport scrolls them vertically (and horizontally for
// the plain scroll box).
class TScrollBox : public TControl {
 public:
  explicit TScrollBox(TComponent* owner);
  PLAT_KIND("ScrollBox")
  TPointF ViewportPosition() const { return viewport_; }
  void SetViewportPosition(float x, float y);
  // Extent of the children (right-most and bottom-most edges, margins included).
  TRectF ContentBounds() const;
  TPointF ChildOffset() const override { return {-viewport_.X, -viewport_.Y}; }

 private:
  TPointF viewport_;
};

class TVertScrollBox : public TScrollBox {
 public:
  explicit TVertScrollBox(TComponent* owner) : TScrollBox(owner) {}
  PLAT_KIND("VertScrollBox")
};

// A pop-up panel; shown by the renderer only while open.
class TPopup : public TControl {
 public:
  explicit TPopup(TComponent* owner);
  PLAT_KIND("Popup")
  bool IsOpen() const { return open_; }
  void SetIsOpen(bool o);
  void Popup() { SetIsOpen(true); }
  bool ShowsChild(const TControl*) const override { return open_; }
  bool ApplyProperty(const TPropValue& v) override;

 private:
  bool open_ = false;
};

}  // namespace plat
