/*
 * TForm holds a window's properties, and each setter reports a change through Changed.
 * NotifyChanged and NotifyChangedIn bump the version and pass the change to the renderer's hooks,
 * unless a resource is loading. While loading, layout waits until the outermost EndLoading, which
 * realigns everything. Mouse, key and gesture input goes to the control found by hit testing the
 * children, with mouse capture and focus kept in pointers. ForgetControl clears those pointers,
 * and inputTarget_ uses that to tell when a handler freed its own control.
 */
#include "platform/Form.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace plat {
namespace {

// Without a window to measure, a character is taken as this share of the font's size wide.
constexpr float kEstimatedCharWidth = 0.5f;

}  // namespace

TForm::TForm(TComponent* owner) : TFmxObject(owner) {}

TForm::~TForm() {
  // Setting this before DestroyComponents makes the change notices raised while children are
  // destroyed do nothing, and the cleared pointers cannot reach freed controls.
  destroying_ = true;
  captured_ = focused_ = inputTarget_ = nullptr;
  DestroyComponents();
}

void TForm::SetCaption(const std::string& c) {
  if (c == caption_) return;
  caption_ = c;
  Changed();
}

// The top-level controls are laid out for the new size before renderers hear of the change.
void TForm::SetClientSize(float w, float h) {
  if (w == clientW_ && h == clientH_) return;
  clientW_ = w, clientH_ = h;
  AlignTopLevel();
  Changed();
}

// Unlike caption, size and fill, these setters do not compare, so they report a change even when
// the value is the same.
void TForm::SetBorderStyle(TFmxFormBorderStyle b) {
  border_ = b;
  Changed();
}

void TForm::SetFormPosition(TFormPosition p) {
  position_ = p;
  Changed();
}

void TForm::SetFormStyle(TFormStyle s) {
  style_ = s;
  Changed();
}

void TForm::SetFill(TAlphaColor c) {
  if (c == fill_) return;
  fill_ = c;
  Changed();
}

void TForm::Show() {
  if (visible_) return;
  visible_ = true;
  Changed();
  Raise(OnShow, this);
}

void TForm::Hide() {
  if (!visible_) return;
  visible_ = false;
  captured_ = nullptr;
  Changed();
}

void TForm::Close() {
  // The handler may set the action to caNone to keep the form open; any other value hides it.
  TCloseAction action = TCloseAction::caHide;
  Raise(OnClose, this, action);
  if (action == TCloseAction::caNone) return;
  Hide();
  RaiseEvent(OnClosed, this);
}

void TForm::NotifyChanged(TFmxObject* what) {
  if (destroying_) return;
  // The version grows even while loading; only the callback waits, and RealignAll runs at the end
  // of loading.
  ++version_;
  if (loading_ == 0 && OnInvalidate) OnInvalidate(what);
}

void TForm::NotifyChangedIn(TControl* what, const TRectF& area) {
  if (destroying_) return;
  // Without an area hook, the change is reported as a change of the whole object.
  if (!OnInvalidateArea) return NotifyChanged(what);
  ++version_;
  if (loading_ == 0) OnInvalidateArea(what, area);
}

float TForm::TextWidth(const TFont& font, std::string_view text) const {
  return OnMeasureText ? OnMeasureText(font, text) : EstimatedTextWidth(font, text);
}

float TForm::EstimatedTextWidth(const TFont& font, std::string_view text) {
  // Counting only bytes that are not continuation bytes counts code points: "héllo" is 6 bytes but
  // 5 characters, so at size 12 it gives 5 × 12 × 0.5 = 30.
  const auto chars = std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;  // not a UTF-8 continuation byte
  });
  return static_cast<float>(chars) * font.Size() * kEstimatedCharWidth;
}

void TForm::EndLoading() {
  // Loads nest, so only the call that brings the count to zero realigns; a call with no load open
  // does nothing.
  if (loading_ > 0 && --loading_ == 0) RealignAll();
}

void TForm::ForgetControl(const TControl* c) {
  if (captured_ == c) captured_ = nullptr;
  if (focused_ == c) focused_ = nullptr;
  if (inputTarget_ == c) inputTarget_ = nullptr;
}

void TForm::AlignTopLevel() {
  // The flag stops ChildrenChanged, raised while aligning, from starting a second alignment inside
  // the first.
  if (realigning_ || loading_ > 0) return;
  realigning_ = true;
  TControl::AlignControls(Children(), {0, 0, clientW_, clientH_});
  realigning_ = false;
}

void TForm::RealignAll() {
  AlignTopLevel();
  ForEachInTree(this, [](TFmxObject* o) {
    if (auto* c = dynamic_cast<TControl*>(o)) c->Realign();
  });
}

void TForm::ChildrenChanged() {
  AlignTopLevel();
}

namespace {
// Children are searched last to first, so a later sibling wins, and descendants are tried before
// their parent. A control that clips its children hides those outside its rect; otherwise a child
// may be hit outside its parent. A zero-sized rect is never hit.
TControl* HitIn(const std::vector<TFmxObject*>& kids, const TControl* parent, float x, float y) {
  for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
    auto* c = dynamic_cast<TControl*>(*it);
    if (!c || !c->Visible()) continue;
    if (parent && !parent->ShowsChild(c)) continue;
    const TRectF r = c->AbsoluteRect();
    const bool inside = r.Width() > 0 && r.Height() > 0 && r.Contains(x, y);
    if (c->ClipChildren() && !inside) continue;
    if (TControl* h = HitIn(c->Children(), c, x, y)) return h;
    if (c->HitTest() && inside) return c;
  }
  return nullptr;
}
}  // namespace

TControl* TForm::ControlAt(float x, float y) const {
  return HitIn(Children(), nullptr, x, y);
}

void TForm::MouseDown(TMouseButton button, TShiftState shift, float x, float y) {
  TControl* c = ControlAt(x, y);
  if (!c || !c->AbsoluteEnabled()) return;
  captured_ = c;
  if (c->CanFocus()) SetFocused(c);
  const TPointF p = c->AbsoluteToLocal({x, y});
  c->MouseDown(button, shift, p.X, p.Y);
}

void TForm::MouseMove(TShiftState shift, float x, float y) {
  // While a control holds the capture, it gets the moves even when the pointer is outside it.
  TControl* c = captured_ ? captured_ : ControlAt(x, y);
  if (!c || !c->AbsoluteEnabled()) return;
  const TPointF p = c->AbsoluteToLocal({x, y});
  c->MouseMove(shift, p.X, p.Y);
}

void TForm::MouseUp(TMouseButton button, TShiftState shift, float x, float y) {
  // The capture ends before dispatch. Without one, the control under the point gets only MouseUp
  // and never Click.
  TControl* c = captured_;
  captured_ = nullptr;
  if (!c) {
    c = ControlAt(x, y);
    if (!c || !c->AbsoluteEnabled()) return;
    const TPointF p = c->AbsoluteToLocal({x, y});
    c->MouseUp(button, shift, p.X, p.Y);
    return;
  }
  const TPointF p = c->AbsoluteToLocal({x, y});
  const bool inside = c->Width() > 0 && c->Height() > 0 && c->LocalRect().Contains(p.X, p.Y);
  // If the click handler frees c, ForgetControl clears this pointer, and the check below then
  // skips MouseUp.
  inputTarget_ = c;
  if (inside && button == TMouseButton::mbLeft) c->Click();
  // The click handler may have freed the control.
  if (inputTarget_ != c) return;
  inputTarget_ = nullptr;
  c->MouseUp(button, shift, p.X, p.Y);
}

void TForm::DblClick(float x, float y) {
  TControl* c = ControlAt(x, y);
  if (c && c->AbsoluteEnabled()) c->DblClick();
}

void TForm::Gesture(int gestureId, float x, float y) {
  TControl* c = ControlAt(x, y);
  if (!c || !c->AbsoluteEnabled()) return;
  // The search climbs parents and stops at the first parent that is not a TControl.
  for (; c; c = dynamic_cast<TControl*>(c->Parent())) {
    if (!c->OnGesture) continue;
    TGestureEventInfo info;
    info.GestureID = gestureId;
    info.Location = c->AbsoluteToLocal({x, y});
    bool handled = false;
    inputTarget_ = c;
    c->Gesture(info, handled);
    if (handled || inputTarget_ != c) break;
  }
  inputTarget_ = nullptr;
}

void TForm::KeyDown(std::uint16_t key, char32_t keyChar, TShiftState shift) {
  // A printable character, meaning 0x20 and above except DEL, arrives with code 0: 'a' comes as
  // (0, 'a'), while Enter (0x0D) keeps its code.
  if (keyChar >= 0x20 && keyChar != 0x7F) key = 0;
  Raise(OnKeyDown, this, key, keyChar, shift);
  if ((key != 0 || keyChar != 0) && focused_ && focused_->AbsoluteEnabled() &&
      focused_->IsVisibleInTree())
    focused_->KeyDown(key, keyChar, shift);
}

void TForm::KeyUp(std::uint16_t key, char32_t keyChar, TShiftState shift) {
  if (keyChar >= 0x20 && keyChar != 0x7F) key = 0;
  Raise(OnKeyUp, this, key, keyChar, shift);
}

void TForm::SetFocused(TControl* c) {
  if (c == focused_) return;
  focused_ = c;
  Changed();
}

void TForm::ClickControl(TControl* c) {
  if (!c) return;
  // The centre in the control's own coordinates becomes client pixels, so ControlAt finds the
  // top-most control at that point, which may not be c.
  const TPointF p = c->LocalToAbsolute({c->Width() / 2, c->Height() / 2});
  MouseDown(TMouseButton::mbLeft, ssLeft, p.X, p.Y);
  MouseUp(TMouseButton::mbLeft, ssLeft, p.X, p.Y);
}

}  // namespace plat
