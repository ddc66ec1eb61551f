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
constexpr std::uint16_t Left = 37;
constexpr std::uint16_t Up = 38;
constexpr std::uint16_t Right = 39;
constexpr std::uint16_t Down = 40;
constexpr std::uint16_t Delete = 46;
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

  // Form resource: applies one property; false when the key is unknown to this kind.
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
    explicit TFreeWatch(const TFmxObject* o) : obj_(o), prev_(o->watches_) { o->watches_ = this; }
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

// ---- containers -------------------------------------------------------------------------------

class TLayout : public TControl {
 public:
  explicit TLayout(TComponent* owner);
  PLAT_KIND("Layout")
};

enum class TOrientation { Horizontal, Vertical };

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

// ---- shapes and pictures ----------------------------------------------------------------------

class TShape : public TControl {
 public:
  explicit TShape(TComponent* owner);
  TBrush& Fill() { return fill_; }
  const TBrush& Fill() const { return fill_; }
  TStrokeBrush& Stroke() { return stroke_; }
  const TStrokeBrush& Stroke() const { return stroke_; }
  bool ApplyProperty(const TPropValue& v) override;
  bool GetColorProperty(const std::string& name, TAlphaColor& out) const override;
  bool SetColorProperty(const std::string& name, TAlphaColor value) override;
  bool SetPictureProperty(const std::string& name, const std::string& picture) override;

 private:
  TBrush fill_;
  TStrokeBrush stroke_;
};

class TRectangle : public TShape {
 public:
  explicit TRectangle(TComponent* owner) : TShape(owner) {}
  PLAT_KIND("Rectangle")
  float XRadius() const { return xr_; }
  float YRadius() const { return yr_; }
  unsigned Corners() const { return corners_; }
  unsigned Sides() const { return sides_; }
  void SetXRadius(float r);
  void SetYRadius(float r);
  void SetCorners(unsigned c);
  void SetSides(unsigned s);
  bool ApplyProperty(const TPropValue& v) override;

 private:
  float xr_ = 0, yr_ = 0;
  unsigned corners_ = crAll, sides_ = sdAll;
};

// A rectangle whose short side is fully rounded.
class TRoundRect : public TShape {
 public:
  explicit TRoundRect(TComponent* owner) : TShape(owner) {}
  PLAT_KIND("RoundRect")
  unsigned Corners() const { return corners_; }
  void SetCorners(unsigned c);
  float Radius() const;
  bool ApplyProperty(const TPropValue& v) override;

 private:
  unsigned corners_ = crAll;
};

class TImage : public TControl {
 public:
  explicit TImage(TComponent* owner) : TControl(owner) {}
  PLAT_KIND("Image")
  // Picture name (file name of the program's pictures without extension); empty: nothing.
  const std::string& Bitmap() const { return bitmap_; }
  void SetBitmap(const std::string& picture);
  TWrapMode WrapMode() const { return wrap_; }
  void SetWrapMode(TWrapMode w);
  bool ApplyProperty(const TPropValue& v) override;
  bool SetPictureProperty(const std::string& name, const std::string& picture) override;

 private:
  std::string bitmap_;
  TWrapMode wrap_ = TWrapMode::Fit;
};

// ---- text -------------------------------------------------------------------------------------

// Base of the controls with a text and text settings.
class TTextControl : public TControl {
 public:
  explicit TTextControl(TComponent* owner);
  const std::string& Text() const { return text_; }
  virtual void SetText(const std::string& t);
  TTextSettings& TextSettings() { return ts_; }
  const TTextSettings& TextSettings() const { return ts_; }
  bool ApplyProperty(const TPropValue& v) override;
  bool GetColorProperty(const std::string& name, TAlphaColor& out) const override;
  bool SetColorProperty(const std::string& name, TAlphaColor value) override;

 protected:
  std::string text_;
  TTextSettings ts_;
};

// Free text; its colour is TextSettings().FontColor() (also reachable as "Color").
class TText : public TTextControl {
 public:
  explicit TText(TComponent* owner);
  PLAT_KIND("Text")
  TFont& Font() { return ts_.Font(); }
  TAlphaColor Color() const { return ts_.FontColor(); }
  void SetColor(TAlphaColor c) { ts_.SetFontColor(c); }
  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool a);
  bool ApplyProperty(const TPropValue& v) override;

 private:
  bool autoSize_ = false;
};

class TLabel : public TTextControl {
 public:
  explicit TLabel(TComponent* owner);
  PLAT_KIND("Label")
};

// ---- buttons ----------------------------------------------------------------------------------

// A button; with StaysPressed a click toggles IsPressed (in a group it presses and stays), and
// pressing one button of a GroupName releases the others of the group in the same form.
class TCustomButton : public TTextControl {
 public:
  explicit TCustomButton(TComponent* owner);
  bool StaysPressed() const { return staysPressed_; }
  void SetStaysPressed(bool s);
  bool IsPressed() const { return pressed_; }
  void SetIsPressed(bool p);
  const std::string& GroupName() const { return group_; }
  void SetGroupName(const std::string& g);
  // Picture drawn on the button (image buttons, icon buttons); empty: none.
  const std::string& Picture() const { return picture_; }
  void SetPicture(const std::string& p);
  void Click() override;
  bool ApplyProperty(const TPropValue& v) override;

 private:
  bool staysPressed_ = false, pressed_ = false;
  std::string group_, picture_;
};

class TButton : public TCustomButton {
 public:
  explicit TButton(TComponent* owner) : TCustomButton(owner) {}
  PLAT_KIND("Button")
};

class TSpeedButton : public TCustomButton {
 public:
  explicit TSpeedButton(TComponent* owner) : TCustomButton(owner) {}
  PLAT_KIND("SpeedButton")
};

class TImageButton : public TCustomButton {
 public:
  explicit TImageButton(TComponent* owner) : TCustomButton(owner) {}
  PLAT_KIND("ImageButton")
};

// ---- check controls ---------------------------------------------------------------------------

// A click toggles; OnChange fires on every real change, before OnClick.
class TCheckBox : public TTextControl {
 public:
  explicit TCheckBox(TComponent* owner);
  PLAT_KIND("CheckBox")
  bool IsChecked() const { return checked_; }
  void SetIsChecked(bool c);
  TNotifyEvent OnChange;
  void Click() override;
  bool ApplyProperty(const TPropValue& v) override;

 private:
  bool checked_ = false;
};

// Checking one radio button of a GroupName unchecks the others of that group in the same form
// (an empty group name groups the radio buttons of one parent). OnChange fires on check and on
// uncheck: the newly checked button is marked first, then the others fire, then it.
class TRadioButton : public TTextControl {
 public:
  explicit TRadioButton(TComponent* owner);
  PLAT_KIND("RadioButton")
  bool IsChecked() const { return checked_; }
  void SetIsChecked(bool c);
  const std::string& GroupName() const { return group_; }
  void SetGroupName(const std::string& g);
  TNotifyEvent OnChange;
  // A click checks (never unchecks).
  void Click() override;
  bool ApplyProperty(const TPropValue& v) override;

 private:
  bool checked_ = false;
  std::string group_;
};

// A click toggles (OnSwitch) before OnClick.
class TSwitch : public TControl {
 public:
  explicit TSwitch(TComponent* owner);
  PLAT_KIND("Switch")
  bool IsChecked() const { return checked_; }
  void SetIsChecked(bool c);
  TNotifyEvent OnSwitch;
  void Click() override;
  bool ApplyProperty(const TPropValue& v) override;

 private:
  bool checked_ = false;
};

// ---- value controls ---------------------------------------------------------------------------

enum class TNumValueType { Integer, Float };

// Number box and spin box: Value is kept inside Min..Max (clamped on every set, and again when
// the range or type changes), rounded to a whole number for the Integer type. OnChange fires
// after clamping, only on a real change.
class TCustomNumberBox : public TControl {
 public:
  explicit TCustomNumberBox(TComponent* owner);
  double Value() const { return value_; }
  void SetValue(double v);
  double Min() const { return min_; }
  double Max() const { return max_; }
  void SetMin(double m);
  void SetMax(double m);
  void SetRange(double lo, double hi);
  TNumValueType ValueType() const { return type_; }
  void SetValueType(TNumValueType t);
  int DecimalDigits() const { return digits_; }
  void SetDecimalDigits(int d);
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool r);
  // The value as shown: whole number, or DecimalDigits decimals for the Float type.
  std::string Text() const;
  // Parses a number (a user edit); text that is no number is ignored.
  void SetText(const std::string& t);
  TTextSettings& TextSettings() { return ts_; }
  const TTextSettings& TextSettings() const { return ts_; }

  TNotifyEvent OnChange;
  bool ApplyProperty(const TPropValue& v) override;
  bool GetFloatProperty(const std::string& name, double& out) const override;
  bool SetFloatProperty(const std::string& name, double value) override;

 protected:
  double Normalize(double v) const;

 private:
  double value_ = 0, min_ = 0, max_ = 100;
  TNumValueType type_ = TNumValueType::Integer;
  int digits_ = 2;
  bool readOnly_ = false;
  TTextSettings ts_;
};

class TNumberBox : public TCustomNumberBox {
 public:
  explicit TNumberBox(TComponent* owner) : TCustomNumberBox(owner) {}
  PLAT_KIND("NumberBox")
};

// A number box of the Float type (DecimalDigits 0 unless set) whose buttons step by Increment.
class TSpinBox : public TCustomNumberBox {
 public:
  explicit TSpinBox(TComponent* owner);
  PLAT_KIND("SpinBox")
  double Increment() const { return inc_; }
  void SetIncrement(double i);
  void StepUp() { SetValue(Value() + inc_); }
  void StepDown() { SetValue(Value() - inc_); }
  bool ApplyProperty(const TPropValue& v) override;

 private:
  double inc_ = 1;
};

// Value kept in Min..Max; Frequency > 0 snaps it to multiples of Frequency from Min.
class TTrackBar : public TControl {
 public:
  explicit TTrackBar(TComponent* owner);
  PLAT_KIND("TrackBar")
  double Value() const { return value_; }
  void SetValue(double v);
  double Min() const { return min_; }
  double Max() const { return max_; }
  void SetMin(double m);
  void SetMax(double m);
  double Frequency() const { return freq_; }
  void SetFrequency(double f);
  TOrientation Orientation() const { return orient_; }
  void SetOrientation(TOrientation o);
  TNotifyEvent OnChange;
  bool ApplyProperty(const TPropValue& v) override;
  bool GetFloatProperty(const std::string& name, double& out) const override;
  bool SetFloatProperty(const std::string& name, double value) override;

 private:
  void Store(double v);
  double value_ = 0, min_ = 0, max_ = 10, freq_ = 0;
  TOrientation orient_ = TOrientation::Horizontal;
};

// A round knob; Value in degrees, kept in -180..180 (wrapping), snapped to multiples of
// Frequency when that is above 0.
class TArcDial : public TControl {
 public:
  explicit TArcDial(TComponent* owner);
  PLAT_KIND("ArcDial")
  double Value() const { return value_; }
  void SetValue(double degrees);
  double Frequency() const { return freq_; }
  void SetFrequency(double f);
  bool ShowValue() const { return showValue_; }
  void SetShowValue(bool s);
  TNotifyEvent OnChange;
  bool ApplyProperty(const TPropValue& v) override;
  bool GetFloatProperty(const std::string& name, double& out) const override;
  bool SetFloatProperty(const std::string& name, double value) override;

 private:
  double value_ = 0, freq_ = 0;
  bool showValue_ = false;
};

// ---- lists ------------------------------------------------------------------------------------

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

// ---- tabs -------------------------------------------------------------------------------------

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

// ---- text editing -----------------------------------------------------------------------------

// The text is the source of truth; Lines are its parts between "\n".
class TMemo : public TControl {
 public:
  explicit TMemo(TComponent* owner);
  PLAT_KIND("Memo")
  const std::string& Text() const { return text_; }
  void SetText(const std::string& t);
  std::vector<std::string> Lines() const;
  int LineCount() const;
  void SetLines(const std::vector<std::string>& lines);
  // Appends a line (no separator before the first).
  void LinesAdd(const std::string& line);
  void LinesClear() { SetText(""); }
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool r);
  TTextSettings& TextSettings() { return ts_; }
  const TTextSettings& TextSettings() const { return ts_; }
  // Moves the caret to the end and asks the renderer to scroll there (ScrollToEndRequests
  // counts the requests).
  void GoToTextEnd();
  int ScrollToEndRequests() const { return scrollRequests_; }
  TNotifyEvent OnChange;
  bool ApplyProperty(const TPropValue& v) override;

 private:
  std::string text_;
  bool readOnly_ = false;
  int scrollRequests_ = 0;
  TTextSettings ts_;
};

// One-line edit box. Typed characters go to the end, Backspace deletes the last character.
// OnChange fires on every real change of the text, from code too.
class TEdit : public TControl {
 public:
  explicit TEdit(TComponent* owner);
  PLAT_KIND("Edit")
  const std::string& Text() const { return text_; }
  void SetText(const std::string& t);
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool r);
  int MaxLength() const { return maxLength_; }  // 0: no limit (in characters)
  void SetMaxLength(int m);
  TTextSettings& TextSettings() { return ts_; }
  const TTextSettings& TextSettings() const { return ts_; }
  TNotifyEvent OnChange;
  void KeyDown(std::uint16_t& key, char32_t& keyChar, TShiftState shift) override;
  bool ApplyProperty(const TPropValue& v) override;

 private:
  std::string text_;
  bool readOnly_ = false;
  int maxLength_ = 0;
  TTextSettings ts_;
};

// ---- string grid ------------------------------------------------------------------------------

class TStringGrid;

// A column of a string grid (its child); Index is its position among the grid's columns.
class TStringColumn : public TFmxObject {
 public:
  explicit TStringColumn(TComponent* owner) : TFmxObject(owner) {}
  PLAT_KIND("StringColumn")
  const std::string& Header() const { return header_; }
  void SetHeader(const std::string& h);
  float Width() const { return width_; }
  void SetWidth(float w);
  int Index() const;
  bool ApplyProperty(const TPropValue& v) override;

 private:
  std::string header_;
  float width_ = 64;
};

enum TGridDrawState : unsigned { gdSelected = 1, gdFocused = 2, gdRowSelected = 4 };

using TDrawColumnCellEvent =
    std::function<void(TComponent* sender, TCanvas& canvas, TStringColumn* column,
                       const TRectF& bounds, int row, const std::string& value, unsigned state)>;
using TGridCellEvent = std::function<void(TComponent* sender, int col, int row)>;

// Cells by column and row; the columns are the TStringColumn children. 100 rows by default.
class TStringGrid : public TControl {
 public:
  explicit TStringGrid(TComponent* owner);
  PLAT_KIND("StringGrid")
  int ColumnCount() const;
  TStringColumn* Columns(int i) const;  // nullptr out of range
  // Adds or frees columns (created columns are owned by the grid).
  void SetColumnCount(int n);
  int RowCount() const { return rows_; }
  void SetRowCount(int n);
  float RowHeight() const { return rowHeight_; }
  void SetRowHeight(float h);
  // "" out of range; setting out of range is ignored.
  std::string Cells(int col, int row) const;
  void SetCells(int col, int row, const std::string& text);
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool r);
  bool Editing() const { return editing_; }  // whether the user may edit cells
  void SetEditing(bool e);
  bool ShowHeader() const { return header_; }
  void SetShowHeader(bool h);
  bool DefaultDrawing() const { return defaultDrawing_; }
  void SetDefaultDrawing(bool d);
  int Selected() const { return selRow_; }
  int ColumnIndex() const { return selCol_; }
  void SelectCell(int col, int row);
  TTextSettings& TextSettings() { return ts_; }
  const TTextSettings& TextSettings() const { return ts_; }

  // Cell rectangle in local pixels (below the header when shown), before scrolling.
  TRectF CellRect(int col, int row) const;
  // Paints one cell: the grid's own text when DefaultDrawing, then OnDrawColumnCell.
  void DrawCell(TCanvas& canvas, int col, int row);
  // A user's edit of a cell: stored and OnEditingDone fired, unless the grid is read-only or
  // editing is off. False when refused.
  bool EditCell(int col, int row, const std::string& text);

  TDrawColumnCellEvent OnDrawColumnCell;
  TGridCellEvent OnEditingDone;
  TGridCellEvent OnSelectCell;
  // A press selects the cell under it.
  void MouseDown(TMouseButton button, TShiftState shift, float x, float y) override;
  bool ApplyProperty(const TPropValue& v) override;

 protected:
  void ChildrenChanged() override;

 private:
  void Resize();
  int rows_ = 100;
  float rowHeight_ = 21;
  bool readOnly_ = false, editing_ = false, header_ = true, defaultDrawing_ = true;
  int selCol_ = -1, selRow_ = -1;
  std::vector<std::vector<std::string>> cells_;  // [col][row]
  TTextSettings ts_;
};

// ---- odds and ends ----------------------------------------------------------------------------

// Busy spinner; spins while Enabled and visible.
class TAniIndicator : public TControl {
 public:
  explicit TAniIndicator(TComponent* owner);
  PLAT_KIND("AniIndicator")
};

// The renderer's style sheet reference; only carries names.
class TStyleBook : public TFmxObject {
 public:
  explicit TStyleBook(TComponent* owner) : TFmxObject(owner) {}
  PLAT_KIND("StyleBook")
  const std::vector<std::string>& Styles() const { return styles_; }
  bool ApplyProperty(const TPropValue& v) override;

 private:
  std::vector<std::string> styles_;
};

// ---- form -------------------------------------------------------------------------------------

enum class TFmxFormBorderStyle { None, Single, Sizeable, ToolWindow, SizeToolWin };
enum class TFormPosition { Designed, ScreenCenter, MainFormCenter, OwnerFormCenter };
enum class TFormStyle { Normal, Popup, StayOnTop };

// A window. Its top-level controls are its children; the form owns what its resource creates.
class TForm : public TFmxObject {
 public:
  explicit TForm(TComponent* owner);
  ~TForm() override;
  PLAT_KIND("Form")

  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& c);
  float ClientWidth() const { return clientW_; }
  float ClientHeight() const { return clientH_; }
  void SetClientSize(float w, float h);
  TFmxFormBorderStyle BorderStyle() const { return border_; }
  void SetBorderStyle(TFmxFormBorderStyle b);
  TFormPosition FormPosition() const { return position_; }
  void SetFormPosition(TFormPosition p);
  TFormStyle FormStyle() const { return style_; }
  void SetFormStyle(TFormStyle s);
  TAlphaColor Fill() const { return fill_; }  // background
  void SetFill(TAlphaColor c);
  const std::string& StyleBookName() const { return styleBook_; }

  bool Visible() const { return visible_; }
  // Shows the form; OnShow runs each time it goes from hidden to shown.
  void Show();
  void Hide();
  // Asks OnClose; unless the action is caNone the form hides and OnClosed runs.
  void Close();

  TNotifyEvent OnCreate;
  TNotifyEvent OnShow;
  TCloseEvent OnClose;
  TKeyEvent OnKeyDown;
  TKeyEvent OnKeyUp;
  // For the application: the form has closed (after OnClose agreed).
  std::function<void(TForm*)> OnClosed;

  // ---- change notification (for renderers) ----
  // Grows on every change of anything in the form's tree.
  std::uint64_t Version() const { return version_; }
  // Called synchronously on every change with the object that changed (the form itself for
  // structural changes); coalesce repaints on the renderer's side.
  std::function<void(TFmxObject* what)> OnInvalidate;

  // ---- input (client pixels) ----
  // The top-most shown control with HitTest at the point, or nullptr.
  TControl* ControlAt(float x, float y) const;
  // The press goes to the control under the point, which captures the mouse: moves and the
  // release go to it. On release inside the captured control Click comes before MouseUp.
  void MouseDown(TMouseButton button, TShiftState shift, float x, float y);
  void MouseMove(TShiftState shift, float x, float y);
  void MouseUp(TMouseButton button, TShiftState shift, float x, float y);
  // Only OnDblClick: a double click never arrives as a double-tap gesture.
  void DblClick(float x, float y);
  // A recognised touch gesture (igiLongTap, igiDoubleTap...) at the point: to the control under
  // it, or the nearest ancestor with an OnGesture handler, until one handles it.
  void Gesture(int gestureId, float x, float y);
  // The form sees every key first (OnKeyDown), then the focused control gets what is left. A key
  // with a printable character (Space included) arrives as code 0 with that character, on key-up
  // too. Auto-repeat is repeated KeyDown calls without KeyUp in between.
  void KeyDown(std::uint16_t key, char32_t keyChar, TShiftState shift);
  void KeyUp(std::uint16_t key, char32_t keyChar, TShiftState shift);
  TControl* Captured() const { return captured_; }
  // The press ends without a release (the window lost the input to another window or a modal
  // box): nothing gets the release that may come later.
  void CancelCapture() { captured_ = nullptr; }
  TControl* Focused() const { return focused_; }
  void SetFocused(TControl* c);
  // Test and tool helper: press and release the left button in the middle of the control.
  void ClickControl(TControl* c);

  // Lays out the aligned top-level controls and everything below them.
  void RealignAll();

  // ---- form resource ----
  THandlers& Handlers() { return handlers_; }
  // Loads the resource into this form (FormResource.h describes the format). Throws
  // EFormResource naming the source, line and control on any error.
  void LoadResource(const std::string& path);
  void LoadResourceText(const std::string& text, const std::string& sourceName);
  // Binds a typed member to the control of that name; throws EFormResource when there is none or
  // it is of another kind.
  template <class T>
  void Bind(T*& member, const std::string& name) {
    TComponent* c = FindDeep(name);
    if (!c) throw EFormResource(Name() + ": the form resource has no '" + name + "'");
    T* t = dynamic_cast<T*>(c);
    if (!t) {
      auto* f = dynamic_cast<TFmxObject*>(c);
      throw EFormResource(Name() + ": '" + name + "' is a " + (f ? f->Kind() : "component") +
                          ", not a " + KindName<T>());
    }
    member = t;
  }

  bool ApplyProperty(const TPropValue& v) override;

  // Internal: used by TFmxObject.
  void NotifyChanged(TFmxObject* what);
  bool IsLoading() const { return loading_ > 0; }
  void BeginLoading() { ++loading_; }
  void EndLoading();
  void ForgetControl(const TControl* c);
  // Lays out the aligned top-level controls.
  void AlignTopLevel();

 protected:
  void ChildrenChanged() override;

 private:
  template <class T>
  static const char* KindName() {
    if constexpr (requires { T::kKind; })
      return T::kKind;
    else
      return "control of the expected kind";
  }
  std::string caption_, styleBook_;
  float clientW_ = 640, clientH_ = 480;
  TFmxFormBorderStyle border_ = TFmxFormBorderStyle::Sizeable;
  TFormPosition position_ = TFormPosition::Designed;
  TFormStyle style_ = TFormStyle::Normal;
  TAlphaColor fill_ = TAlphaColors::White;
  bool visible_ = false;
  std::uint64_t version_ = 0;
  int loading_ = 0;
  bool destroying_ = false;
  bool realigning_ = false;
  TControl* captured_ = nullptr;
  TControl* focused_ = nullptr;
  TControl* inputTarget_ = nullptr;  // cleared when the control goes during its own event
  THandlers handlers_;
};

}  // namespace plat
