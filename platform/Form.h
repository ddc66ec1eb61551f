#pragma once
// A window (TForm) and the style book its resource names.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ControlBase.h"
#include "platform/Graphics.h"

namespace plat {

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
  // A change that shows only inside `area` (the control's own pixels) of a control, such as a
  // chart's moved point. Without it set, OnInvalidate hears of the change.
  std::function<void(TControl* what, const TRectF& area)> OnInvalidateArea;

  // ---- text measuring (for controls that lay their text out themselves) ----
  // The width of text in font, in pixels, as the window that shows the form draws it; that
  // window sets it. Without one, TextWidth estimates from the font's size.
  std::function<float(const TFont& font, std::string_view text)> OnMeasureText;
  float TextWidth(const TFont& font, std::string_view text) const;
  // The estimate: each character half as wide as the font is high.
  static float EstimatedTextWidth(const TFont& font, std::string_view text);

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
  // box): nothing gets the release that may come later. A form that keeps keys as held
  // overrides it to let them go too.
  virtual void CancelCapture() { captured_ = nullptr; }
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
  void NotifyChangedIn(TControl* what, const TRectF& area);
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

// The member and its control, or the handler and its name in the resource, share one name; these
// write it once. Use inside a member function of the form.
//   BIND_CONTROL(BTTabSel_rect);        // Bind(BTTabSel_rect, "BTTabSel_rect")
//   ADD_HANDLER(h, TMyForm, FormShow);  // h.Add("FormShow", this, &TMyForm::FormShow)
#define BIND_CONTROL(member) Bind(member, #member)
#define ADD_HANDLER(handlers, Form, handler) (handlers).Add(#handler, this, &Form::handler)
