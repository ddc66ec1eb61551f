#pragma once
// Headless models of the window's controls and forms. No toolkit underneath: a renderer walks the
// visual tree (TFmxObject::Children), reads each control's geometry and look, feeds input back
// through TForm (MouseDown/MouseMove/MouseUp/DblClick/Gesture/KeyDown/KeyUp) and the value
// controls' setters, and repaints when the form's change notification fires (TForm::Version,
// TForm::OnInvalidate).
//
// Rules the program relies on:
// - Everything runs on the UI thread.
// - Setting a value from code fires its change event at once, and only when the value really
//   changes; events are re-entrant. Events do not fire while a form resource is loading.
// - Every handler runs under plat::Guarded: an exception is shown in a message box and the
//   program goes on.
// - Events pass the sender first (a TComponent*), so shared handlers can read its Tag and Name.
// - Visible and Enabled are the control's own flags; IsVisibleInTree/AbsoluteEnabled combine
//   them with the ancestors. A control that is disabled, or has a disabled ancestor, takes no
//   input: input aimed at it is dropped (it does not fall through to what lies behind).
// - Geometry is in pixels, Position relative to the parent's top-left corner. Negative sizes are
//   kept as set and count as empty for hit testing. Hit testing ignores RotationAngle.
// - Aligned children (Align other than None) get their position and size from the parent's
//   layout pass; the pass skips hidden children.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/Component.h"
#include "platform/EventLoop.h"
#include "platform/Graphics.h"
#include "platform/Properties.h"

namespace plat {

class TForm;
class TControl;

enum class TMouseButton { mbLeft, mbRight, mbMiddle };

using TShiftState = unsigned;
enum : unsigned {
  ssShift = 1,
  ssAlt = 2,
  ssCtrl = 4,
  ssLeft = 8,
  ssRight = 16,
  ssMiddle = 32,
  ssDouble = 64,
  ssTouch = 128
};

// Virtual key codes the program uses. Printable keys (Space included) arrive as code 0 with
// their character.
namespace vk {
constexpr std::uint16_t Back = 8;
constexpr std::uint16_t Tab = 9;
constexpr std::uint16_t Return = 13;
constexpr std::uint16_t Escape = 27;
constexpr std::uint16_t Space = 32;
constexpr std::uint16_t PageUp = 33;
constexpr std::uint16_t PageDown = 34;
constexpr std::uint16_t End = 35;
constexpr std::uint16_t Home = 36;
constexpr std::uint16_t Left = 37;
constexpr std::uint16_t Up = 38;
constexpr std::uint16_t Right = 39;
constexpr std::uint16_t Down = 40;
constexpr std::uint16_t Insert = 45;
constexpr std::uint16_t Delete = 46;
constexpr std::uint16_t F1 = 112;
constexpr std::uint16_t HardwareBack = 137;
}  // namespace vk

// Interactive gesture ids.
constexpr int igiLongTap = 264;
constexpr int igiDoubleTap = 265;

struct TGestureEventInfo {
  int GestureID = 0;
  TPointF Location;  // in the receiving control's local pixels
};

enum class TCloseAction { caNone, caHide, caFree, caMinimize };

enum class TAlignLayout {
  None,
  Top,
  Left,
  Right,
  Bottom,
  MostTop,
  MostBottom,
  MostLeft,
  MostRight,
  Client,
  Contents,
  Center,
  VertCenter,
  HorzCenter,
  Horizontal,
  Vertical
};

enum class TOrientation { Horizontal, Vertical };

using TNotifyEvent = std::function<void(TComponent* sender)>;
using TMouseEvent = std::function<void(TComponent* sender, TMouseButton button, TShiftState shift,
                                       float x, float y)>;
using TMouseMoveEvent =
    std::function<void(TComponent* sender, TShiftState shift, float x, float y)>;
using TKeyEvent = std::function<void(TComponent* sender, std::uint16_t& key, char32_t& keyChar,
                                     TShiftState shift)>;
using TGestureEvent =
    std::function<void(TComponent* sender, const TGestureEventInfo& info, bool& handled)>;
using TCloseEvent = std::function<void(TComponent* sender, TCloseAction& action)>;

// Runs an event handler (a copy of it, so the handler may reassign the event) under the top-level
// catch. Does nothing for an unset event.
template <class F, class... A>
void RaiseEvent(const F& ev, A&&... args) {
  if (!ev) return;
  F copy = ev;
  Guarded([&] { copy(args...); });
}

// Anything that sits in a form's tree: controls, animations, timers, media players.
class TFmxObject : public TComponent {
 public:
  explicit TFmxObject(TComponent* owner);
  ~TFmxObject() override;

  // The kind name used by the form resource and in error messages ("Rectangle", "Timer"...).
  virtual const char* Kind() const = 0;

  TFmxObject* Parent() const { return parent_; }
  // Appends to the new parent's children (drawn on top of the earlier ones). nullptr detaches.
  void SetParent(TFmxObject* parent);
  const std::vector<TFmxObject*>& Children() const { return children_; }
  int ChildrenCount() const { return static_cast<int>(children_.size()); }
  TFmxObject* Child(int i) const;
  int IndexInParent() const;
  void BringToFront();
  void SendToBack();

  TFmxObject* Root() const;
  // The form at the root of the tree, or nullptr.
  TForm* ParentForm() const;
  // Depth-first search of the visual tree below this object, by name.
  TFmxObject* FindByName(const std::string& name) const;

  // True while the form at the root loads its resource (events are not raised then).
  bool Loading() const;

  // Form resource: applies one property; false when the key is unknown to this kind. Every kind
  // reads its properties in FormResourceProperties.cpp, beside the loader.
  virtual bool ApplyProperty(const TPropValue& v);
  // Called on every object of a form once its resource has loaded.
  virtual void Loaded() {}

  // Animated properties by name ("Opacity", "Position.X", "Fill.Color", "TextSettings.FontColor",
  // "Value"...). False when this kind has no such property.
  virtual bool GetFloatProperty(const std::string& name, double& out) const;
  virtual bool SetFloatProperty(const std::string& name, double value);
  virtual bool GetColorProperty(const std::string& name, TAlphaColor& out) const;
  virtual bool SetColorProperty(const std::string& name, TAlphaColor value);
  virtual bool SetPictureProperty(const std::string& name, const std::string& picture);

  // Something a renderer shows changed: tells the form at the root.
  void Changed();

 protected:
  template <class F, class... A>
  void Raise(const F& ev, A&&... args) const {
    if (!Loading()) RaiseEvent(ev, std::forward<A>(args)...);
  }
  // The set of children changed (added, removed, reordered).
  virtual void ChildrenChanged() {}

  // A handler may free the object whose event it serves. Create one before raising an event
  // that is followed by more work on the object, and test Gone() before that work.
  class TFreeWatch {
   public:
    // Out of line: inlined, GCC 12 takes the registration for a dangling pointer.
    explicit TFreeWatch(const TFmxObject* o);
    ~TFreeWatch() {
      if (!gone_) obj_->watches_ = prev_;
    }
    TFreeWatch(const TFreeWatch&) = delete;
    TFreeWatch& operator=(const TFreeWatch&) = delete;
    bool Gone() const { return gone_; }

   private:
    friend class TFmxObject;
    const TFmxObject* obj_;
    TFreeWatch* prev_;
    bool gone_ = false;
  };

 private:
  TFmxObject* parent_ = nullptr;
  std::vector<TFmxObject*> children_;
  mutable TFreeWatch* watches_ = nullptr;
};

// A visual control.
class TControl : public TFmxObject {
 public:
  explicit TControl(TComponent* owner);
  ~TControl() override;

  TPointF Position() const { return pos_; }
  float Width() const { return w_; }
  float Height() const { return h_; }
  void SetPosition(float x, float y);
  void SetX(float x) { SetPosition(x, pos_.Y); }
  void SetY(float y) { SetPosition(pos_.X, y); }
  void SetWidth(float w) { SetSize(w, h_); }
  void SetHeight(float h) { SetSize(w_, h); }
  void SetSize(float w, float h);
  void SetBounds(float x, float y, float w, float h);

  bool Visible() const { return visible_; }
  void SetVisible(bool v);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool e);
  float Opacity() const { return opacity_; }
  void SetOpacity(float o);
  TAlignLayout Align() const { return align_; }
  void SetAlign(TAlignLayout a);
  TBounds& Margins() { return margins_; }
  const TBounds& Margins() const { return margins_; }
  TBounds& Padding() { return padding_; }
  const TBounds& Padding() const { return padding_; }
  bool HitTest() const { return hitTest_; }
  void SetHitTest(bool h);
  float RotationAngle() const { return rotation_; }  // degrees, clockwise, about the centre
  void SetRotationAngle(float a);
  bool ClipChildren() const { return clip_; }
  void SetClipChildren(bool c);
  // Name of the renderer's style for this control ("listitembutton", "trashtoolbutton"...).
  const std::string& StyleLookup() const { return style_; }
  void SetStyleLookup(const std::string& s);
  bool CanFocus() const { return canFocus_; }
  void SetCanFocus(bool c) { canFocus_ = c; }
  bool IsFocused() const;
  void SetFocus();

  // Combined with the ancestors.
  bool IsVisibleInTree() const;
  bool AbsoluteEnabled() const;
  float AbsoluteOpacity() const;
  TRectF LocalRect() const { return {0, 0, w_, h_}; }
  // In the form's client pixels.
  TRectF AbsoluteRect() const;
  TPointF LocalToAbsolute(TPointF p) const;
  TPointF AbsoluteToLocal(TPointF p) const;

  // Whether this control shows the child (a tab control shows only its active page; a combo box
  // none of its items, which live in its drop-down).
  virtual bool ShowsChild(const TControl* child) const;
  // Offset of the children's coordinates (a scroll box's viewport moves them up).
  virtual TPointF ChildOffset() const { return {0, 0}; }
  // Area the aligned children share, in local pixels (before Padding).
  virtual TRectF ContentRect() const { return LocalRect(); }
  // Lays out the aligned children again.
  virtual void Realign();
  void Repaint() { Changed(); }
  // Only the given part of the control's own pixels (local) looks different now.
  void ChangedIn(const TRectF& area);

  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;
  TMouseEvent OnMouseDown;
  TMouseEvent OnMouseUp;
  TMouseMoveEvent OnMouseMove;
  TGestureEvent OnGesture;
  TNotifyEvent OnResize;

  // Input, as the form routes it (local pixels). Kinds override these for their own behaviour
  // (a check box toggles before OnClick, a chart zooms...). Click does nothing when disabled.
  virtual void Click();
  virtual void DblClick();
  virtual void MouseDown(TMouseButton button, TShiftState shift, float x, float y);
  virtual void MouseMove(TShiftState shift, float x, float y);
  virtual void MouseUp(TMouseButton button, TShiftState shift, float x, float y);
  virtual void Gesture(const TGestureEventInfo& info, bool& handled);
  // Keys that the form's handler left (focused control only).
  virtual void KeyDown(std::uint16_t& key, char32_t& keyChar, TShiftState shift);

  bool ApplyProperty(const TPropValue& v) override;
  bool GetFloatProperty(const std::string& name, double& out) const override;
  bool SetFloatProperty(const std::string& name, double value) override;

 protected:
  void ChildrenChanged() override { Realign(); }
  void ParentRealign();
  // Lays out controls over rect (children of a control or of a form).
  static void AlignControls(const std::vector<TFmxObject*>& children, TRectF rect);

 private:
  TPointF pos_;
  float w_ = 0, h_ = 0;
  bool visible_ = true, enabled_ = true, hitTest_ = true, clip_ = false, canFocus_ = false;
  float opacity_ = 1, rotation_ = 0;
  TAlignLayout align_ = TAlignLayout::None;
  TBounds margins_, padding_;
  std::string style_;
  bool realigning_ = false;
  friend class TForm;
};

#define PLAT_KIND(name)                      \
  static constexpr const char* kKind = name; \
  const char* Kind() const override {        \
    return kKind;                            \
  }

// Calls f on root and on every object below it, depth first.
template <class F>
void ForEachInTree(TFmxObject* root, const F& f) {
  f(root);
  // Copy: a callback may change the tree.
  const std::vector<TFmxObject*> kids = root->Children();
  for (TFmxObject* k : kids) ForEachInTree(k, f);
}

}  // namespace plat
