/*
 * Holds the object tree and the control geometry: parent/child links and their order, lookups by
 * name, change notices to the form at the root, states and positions combined up the tree, and the
 * align-based layout pass. Most setters return on an unchanged value; otherwise they store it and
 * call Changed. A size change lays out the control's own children again, and a size or visibility
 * change of an aligned control also lays out its parent. An object whose root is not a form keeps
 * its state but sends no notices, and its events still fire because Loading is false.
 */
#include "platform/ControlBase.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/Form.h"

namespace plat {
namespace {

// Clamps to 0..1, e.g. 1.4 becomes 1 and -0.2 becomes 0.
float Clamp01(float v) {
  return v < 0 ? 0 : (v > 1 ? 1 : v);
}

}  // namespace

// ---- TFmxObject ---------------------------------------------------------------------------------

TFmxObject::TFmxObject(TComponent* owner) : TComponent(owner) {}

// Pushes the watch onto the object's stack of watches. The destructor pops it again unless the
// object was freed, so watches must end in reverse order, which local watches do by scope.
TFmxObject::TFreeWatch::TFreeWatch(const TFmxObject* o) : obj_(o), prev_(o->watches_) {
  o->watches_ = this;
}

TFmxObject::~TFmxObject() {
  // Marks every live watch before anything is freed, so a caller's Gone() turns true however deep
  // the handler that freed this object was.
  for (TFreeWatch* w = watches_; w; w = w->prev_) w->gone_ = true;
  // Owned objects go first (they take themselves out of our children), then the rest of the
  // children are left parentless, then we leave our parent.
  DestroyComponents();
  // The remaining children are not freed here, only detached.
  for (TFmxObject* c : children_) c->parent_ = nullptr;
  children_.clear();
  if (parent_) {
    auto& sib = parent_->children_;
    // The parent hears of the loss after this object has left its list, so its relayout no longer
    // sees it.
    sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    parent_->ChildrenChanged();
    parent_->Changed();
  }
}

void TFmxObject::SetParent(TFmxObject* parent) {
  if (parent == parent_) return;
  // Refuses cycles by walking up from the new parent. Moving A into its own grandchild meets A on
  // the way up and throws before anything changes.
  for (TFmxObject* p = parent; p; p = p->parent_)
    if (p == this) throw Exception("A control cannot be placed inside itself");
  if (parent_) {
    TFmxObject* old = parent_;
    auto& sib = old->children_;
    sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    // Cleared before the old parent is notified, so its handlers see this object as already
    // detached.
    parent_ = nullptr;
    old->ChildrenChanged();
    old->Changed();
  }
  parent_ = parent;
  if (parent_) {
    parent_->children_.push_back(this);
    parent_->ChildrenChanged();
  }
  // Sent after the move, so the notice reaches the form at the new root.
  Changed();
}

TFmxObject* TFmxObject::Child(int i) const {
  if (i < 0 || i >= ChildrenCount()) return nullptr;
  return children_[static_cast<std::size_t>(i)];
}

int TFmxObject::IndexInParent() const {
  if (!parent_) return -1;
  const auto& sib = parent_->children_;
  // While parent_ is set, the parent's list holds this object, so the result is its position (0 is
  // drawn first, at the back).
  return static_cast<int>(std::find(sib.begin(), sib.end(), this) - sib.begin());
}

void TFmxObject::BringToFront() {
  if (!parent_) return;
  auto& sib = parent_->children_;
  // The last child in the list is drawn on top and hit-tested first.
  sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
  sib.push_back(this);
  parent_->ChildrenChanged();
  Changed();
}

void TFmxObject::SendToBack() {
  if (!parent_) return;
  auto& sib = parent_->children_;
  sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
  sib.insert(sib.begin(), this);
  parent_->ChildrenChanged();
  Changed();
}

TFmxObject* TFmxObject::Root() const {
  const TFmxObject* r = this;
  while (r->parent_) r = r->parent_;
  return const_cast<TFmxObject*>(r);
}

TForm* TFmxObject::ParentForm() const {
  // Null for a subtree that is not yet placed on a form; such objects send no change notices and
  // never count as loading.
  return dynamic_cast<TForm*>(Root());
}

TFmxObject* TFmxObject::FindByName(const std::string& name) const {
  if (name.empty()) return nullptr;
  for (TFmxObject* c : children_) {
    if (c->Name() == name) return c;
    // Depth first: a child's whole subtree is searched before the next sibling, so the first match
    // in that order wins.
    if (TFmxObject* d = c->FindByName(name)) return d;
  }
  return nullptr;
}

bool TFmxObject::Loading() const {
  TForm* f = ParentForm();
  return f && f->IsLoading();
}

bool TFmxObject::GetFloatProperty(const std::string&, double&) const {
  return false;
}
bool TFmxObject::SetFloatProperty(const std::string&, double) {
  return false;
}
bool TFmxObject::GetColorProperty(const std::string&, TAlphaColor&) const {
  return false;
}
bool TFmxObject::SetColorProperty(const std::string&, TAlphaColor) {
  return false;
}
bool TFmxObject::SetPictureProperty(const std::string&, const std::string&) {
  return false;
}

void TFmxObject::Changed() {
  if (TForm* f = ParentForm()) f->NotifyChanged(this);
}

// ---- TControl -----------------------------------------------------------------------------------

TControl::TControl(TComponent* owner) : TFmxObject(owner), margins_(this), padding_(this) {}

void TControl::ChangedIn(const TRectF& area) {
  if (TForm* f = ParentForm()) f->NotifyChangedIn(this, area);
}

TControl::~TControl() {
  // Clears the form's captured, focused and input-target pointers while this control is still in
  // the tree, because the base destructor detaches it afterwards.
  if (TForm* f = ParentForm()) f->ForgetControl(this);
}

void TControl::SetPosition(float x, float y) {
  if (x == pos_.X && y == pos_.Y) return;
  pos_ = {x, y};
  Changed();
}

void TControl::SetSize(float w, float h) {
  if (w == w_ && h == h_) return;
  w_ = w, h_ = h;
  Realign();
  ParentRealign();
  Changed();
  Raise(OnResize, this);
}

void TControl::SetBounds(float x, float y, float w, float h) {
  // With the size unchanged only the position can differ, and SetPosition decides whether that is
  // a change.
  if (w == w_ && h == h_) return SetPosition(x, y);
  // One change, not two: a repaint sees the box go from where it was to where it is (a bar
  // whose top edge alone moves repaints the strip between).
  pos_ = {x, y};
  SetSize(w, h);
}

void TControl::SetVisible(bool v) {
  if (v == visible_) return;
  visible_ = v;
  // The layout pass skips hidden children, so the parent of an aligned control must lay out again.
  ParentRealign();
  Changed();
}

void TControl::SetEnabled(bool e) {
  if (e == enabled_) return;
  enabled_ = e;
  Changed();
}

void TControl::SetOpacity(float o) {
  o = Clamp01(o);
  if (o == opacity_) return;
  opacity_ = o;
  Changed();
}

void TControl::SetAlign(TAlignLayout a) {
  if (a == align_) return;
  align_ = a;
  // Calls the parent directly instead of ParentRealign, which stops at None: a control just set to
  // None must still give up its place.
  if (auto* p = dynamic_cast<TControl*>(Parent())) p->Realign();
  if (auto* f = dynamic_cast<TForm*>(Parent())) f->AlignTopLevel();
  Changed();
}

void TControl::SetHitTest(bool h) {
  if (h == hitTest_) return;
  hitTest_ = h;
  Changed();
}

void TControl::SetRotationAngle(float a) {
  if (a == rotation_) return;
  rotation_ = a;
  Changed();
}

void TControl::SetClipChildren(bool c) {
  if (c == clip_) return;
  clip_ = c;
  Changed();
}

void TControl::SetStyleLookup(const std::string& s) {
  if (s == style_) return;
  style_ = s;
  Changed();
}

bool TControl::IsFocused() const {
  TForm* f = ParentForm();
  return f && f->Focused() == this;
}

void TControl::SetFocus() {
  if (TForm* f = ParentForm()) f->SetFocused(this);
}

bool TControl::IsVisibleInTree() const {
  if (!visible_) return false;
  const TControl* c = this;
  // Stops at the first parent that is not a control (the form). Each control ancestor must be
  // visible and must show the child on the path.
  while (auto* p = dynamic_cast<const TControl*>(c->Parent())) {
    if (!p->visible_ || !p->ShowsChild(c)) return false;
    c = p;
  }
  return true;
}

bool TControl::AbsoluteEnabled() const {
  for (const TControl* c = this; c; c = dynamic_cast<const TControl*>(c->Parent()))
    if (!c->enabled_) return false;
  return true;
}

float TControl::AbsoluteOpacity() const {
  float o = 1;
  // The product of each control's own opacity, e.g. 0.5 inside 0.5 gives 0.25.
  for (const TControl* c = this; c; c = dynamic_cast<const TControl*>(c->Parent()))
    o *= c->opacity_;
  return o;
}

TPointF TControl::LocalToAbsolute(TPointF p) const {
  // Adds each control's position plus its parent's child offset. Example: a child at (10, 20) in a
  // scroll box at (5, 5) scrolled to (0, 30) ends at (15, -5).
  for (const TControl* c = this; c;) {
    p.X += c->pos_.X;
    p.Y += c->pos_.Y;
    auto* parent = dynamic_cast<const TControl*>(c->Parent());
    if (parent) {
      const TPointF off = parent->ChildOffset();
      p.X += off.X;
      p.Y += off.Y;
    }
    c = parent;
  }
  return p;
}

TPointF TControl::AbsoluteToLocal(TPointF p) const {
  // The inverse of LocalToAbsolute, made by subtracting the control's absolute origin; rotation is
  // not taken into account.
  const TPointF o = LocalToAbsolute({0, 0});
  return {p.X - o.X, p.Y - o.Y};
}

TRectF TControl::AbsoluteRect() const {
  const TPointF o = LocalToAbsolute({0, 0});
  return {o.X, o.Y, o.X + w_, o.Y + h_};
}

bool TControl::ShowsChild(const TControl*) const {
  return true;
}

void TControl::Realign() {
  // The flag blocks re-entry: placing a child calls its SetSize, whose ParentRealign would call
  // this method again.
  if (realigning_ || Loading()) return;
  realigning_ = true;
  // Example: a 100x50 control with padding 5 on each side lays its children out over (5, 5)-(95,
  // 45).
  TRectF r = ContentRect();
  r.Left += padding_.Left();
  r.Top += padding_.Top();
  r.Right -= padding_.Right();
  r.Bottom -= padding_.Bottom();
  AlignControls(Children(), r);
  realigning_ = false;
}

void TControl::ParentRealign() {
  // Only aligned controls take part in their parent's layout, so a change to a plain control's
  // size or visibility leaves the parent alone.
  if (align_ == TAlignLayout::None) return;
  if (auto* p = dynamic_cast<TControl*>(Parent())) p->Realign();
  if (auto* f = dynamic_cast<TForm*>(Parent())) f->AlignTopLevel();
}

void TControl::AlignControls(const std::vector<TFmxObject*>& children, TRectF rect) {
  TRectF r = rect;
  // Takes a cell and shrinks it by the control's margins. outerW and outerH add the margins back
  // to the current size, so an edge-aligned control keeps its own height or width and only the
  // other side is stretched.
  auto place = [](TControl* c, float x, float y, float w, float h) {
    const TBounds& m = c->margins_;
    c->SetBounds(x + m.Left(), y + m.Top(), w - m.Left() - m.Right(), h - m.Top() - m.Bottom());
  };
  auto outerW = [](const TControl* c) { return c->w_ + c->margins_.Left() + c->margins_.Right(); };
  auto outerH = [](const TControl* c) { return c->h_ + c->margins_.Top() + c->margins_.Bottom(); };
  std::vector<TControl*> ctls;
  for (TFmxObject* o : children)
    if (auto* c = dynamic_cast<TControl*>(o); c && c->visible_ && c->align_ != TAlignLayout::None)
      ctls.push_back(c);
  // Each edge child takes a strip from the remaining rect r. Example: rect 300x200, a MostTop of
  // height 40 and a Left of width 60. The top strip is (0,0)-(300,40) and the left one
  // (0,40)-(60,200); Client children then fill (60,40)-(300,200).
  auto edges = [&](bool most) {
    for (TControl* c : ctls) {
      TAlignLayout a = c->align_;
      const bool isMost = a == TAlignLayout::MostTop || a == TAlignLayout::MostBottom ||
                          a == TAlignLayout::MostLeft || a == TAlignLayout::MostRight;
      if (isMost != most) continue;
      if (a == TAlignLayout::MostTop) a = TAlignLayout::Top;
      if (a == TAlignLayout::MostBottom) a = TAlignLayout::Bottom;
      if (a == TAlignLayout::MostLeft) a = TAlignLayout::Left;
      if (a == TAlignLayout::MostRight) a = TAlignLayout::Right;
      if (a == TAlignLayout::Top) {
        const float h = outerH(c);
        place(c, r.Left, r.Top, r.Width(), h);
        r.Top += h;
      } else if (a == TAlignLayout::Bottom) {
        const float h = outerH(c);
        place(c, r.Left, r.Bottom - h, r.Width(), h);
        r.Bottom -= h;
      } else if (a == TAlignLayout::Left) {
        const float w = outerW(c);
        place(c, r.Left, r.Top, w, r.Height());
        r.Left += w;
      } else if (a == TAlignLayout::Right) {
        const float w = outerW(c);
        place(c, r.Right - w, r.Top, w, r.Height());
        r.Right -= w;
      }
    }
  };
  // All Most* edges go first, so they span the full rect before the plain edges take their strips;
  // within each pass the children keep their list order.
  edges(true);
  edges(false);
  for (TControl* c : ctls) {
    switch (c->align_) {
      case TAlignLayout::Client:
        place(c, r.Left, r.Top, r.Width(), r.Height());
        break;
      case TAlignLayout::Contents:
        // Contents ignores the strips and covers the whole padded rect.
        place(c, rect.Left, rect.Top, rect.Width(), rect.Height());
        break;
      case TAlignLayout::Center: {
        const float w = outerW(c), h = outerH(c);
        place(c, r.Left + (r.Width() - w) / 2, r.Top + (r.Height() - h) / 2, w, h);
        break;
      }
      case TAlignLayout::HorzCenter: {
        const float w = outerW(c);
        place(c, r.Left + (r.Width() - w) / 2, r.Top, w, r.Height());
        break;
      }
      case TAlignLayout::VertCenter: {
        const float h = outerH(c);
        place(c, r.Left, r.Top + (r.Height() - h) / 2, r.Width(), h);
        break;
      }
      case TAlignLayout::Horizontal:
        // Keeps the control's own Y, less its top margin, and stretches it across the remaining
        // width; Vertical does the same on the other axis.
        place(c, r.Left, c->pos_.Y - c->margins_.Top(), r.Width(), outerH(c));
        break;
      case TAlignLayout::Vertical:
        place(c, c->pos_.X - c->margins_.Left(), r.Top, outerW(c), r.Height());
        break;
      default:
        break;
    }
  }
}

void TControl::Click() {
  if (!AbsoluteEnabled()) return;
  Raise(OnClick, this);
}

void TControl::DblClick() {
  Raise(OnDblClick, this);
}

void TControl::MouseDown(TMouseButton button, TShiftState shift, float x, float y) {
  Raise(OnMouseDown, this, button, shift, x, y);
}

void TControl::MouseMove(TShiftState shift, float x, float y) {
  Raise(OnMouseMove, this, shift, x, y);
}

void TControl::MouseUp(TMouseButton button, TShiftState shift, float x, float y) {
  Raise(OnMouseUp, this, button, shift, x, y);
}

void TControl::Gesture(const TGestureEventInfo& info, bool& handled) {
  Raise(OnGesture, this, info, handled);
}

// A plain control takes no keys; the editing controls override it.
void TControl::KeyDown(std::uint16_t&, char32_t&, TShiftState) {}

bool TControl::GetFloatProperty(const std::string& name, double& out) const {
  if (name == "Opacity")
    out = opacity_;
  else if (name == "Position.X")
    out = pos_.X;
  else if (name == "Position.Y")
    out = pos_.Y;
  else if (name == "Width")
    out = w_;
  else if (name == "Height")
    out = h_;
  else if (name == "RotationAngle")
    out = rotation_;
  else
    return false;
  return true;
}

bool TControl::SetFloatProperty(const std::string& name, double value) {
  // The animated value is narrowed to float and goes through the setter, so Width and Height also
  // re-run layout and raise OnResize.
  const auto f = static_cast<float>(value);
  if (name == "Opacity")
    SetOpacity(f);
  else if (name == "Position.X")
    SetX(f);
  else if (name == "Position.Y")
    SetY(f);
  else if (name == "Width")
    SetWidth(f);
  else if (name == "Height")
    SetHeight(f);
  else if (name == "RotationAngle")
    SetRotationAngle(f);
  else
    return false;
  return true;
}

}  // namespace plat
