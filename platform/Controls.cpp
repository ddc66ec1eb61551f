/*
 * Implements every control kind on the shared object tree: parent/child links, geometry, the
 * align-based layout pass, readers for resource properties and animated values, the value, list,
 * tab, text and grid controls, and the form. Most setters store only real changes, call Changed so
 * the root form bumps its version and asks for a repaint, and then raise their change event unless
 * the form is loading. ApplyProperty passes each resource key from the most derived kind down to
 * TFmxObject, and every level takes its own keys. The form hit-tests pointer input, captures the
 * pressed control and routes keys to the focused control.
 */
#include "platform/Controls.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/Format.h"

namespace plat {
namespace {

// Pre-order walk: the root first, then each child's subtree in list order.
template <class F>
void ForEachInTree(TFmxObject* root, const F& f) {
  f(root);
  // Copy: a callback may change the tree.
  const std::vector<TFmxObject*> kids = root->Children();
  for (TFmxObject* k : kids) ForEachInTree(k, f);
}

// Name-to-value tables handed to TPropValue::Enum for enumeration properties that a resource gives
// by name.
const std::vector<std::pair<const char*, TAlignLayout>> kAligns = {
    {"None", TAlignLayout::None},
    {"Top", TAlignLayout::Top},
    {"Left", TAlignLayout::Left},
    {"Right", TAlignLayout::Right},
    {"Bottom", TAlignLayout::Bottom},
    {"MostTop", TAlignLayout::MostTop},
    {"MostBottom", TAlignLayout::MostBottom},
    {"MostLeft", TAlignLayout::MostLeft},
    {"MostRight", TAlignLayout::MostRight},
    {"Client", TAlignLayout::Client},
    {"Contents", TAlignLayout::Contents},
    {"Center", TAlignLayout::Center},
    {"VertCenter", TAlignLayout::VertCenter},
    {"HorzCenter", TAlignLayout::HorzCenter},
    {"Horizontal", TAlignLayout::Horizontal},
    {"Vertical", TAlignLayout::Vertical}};

const std::vector<std::pair<const char*, TTextAlign>> kTextAligns = {
    {"Center", TTextAlign::Center},
    {"Leading", TTextAlign::Leading},
    {"Trailing", TTextAlign::Trailing}};

const std::vector<std::pair<const char*, TBrushKind>> kBrushKinds = {
    {"None", TBrushKind::None},
    {"Solid", TBrushKind::Solid},
    {"Gradient", TBrushKind::Gradient},
    {"Bitmap", TBrushKind::Bitmap}};

const std::vector<std::pair<const char*, TWrapMode>> kWraps = {
    {"Tile", TWrapMode::Tile},
    {"TileOriginal", TWrapMode::TileOriginal},
    {"TileStretch", TWrapMode::TileStretch},
    {"Original", TWrapMode::Original},
    {"Fit", TWrapMode::Fit},
    {"Stretch", TWrapMode::Stretch},
    {"Center", TWrapMode::Center}};

const std::vector<std::pair<const char*, TOrientation>> kOrientations = {
    {"Horizontal", TOrientation::Horizontal}, {"Vertical", TOrientation::Vertical}};

// "TextSettings.X" and "X" are the same key.
std::string StripPrefix(const std::string& key, const char* prefix) {
  // Example: "TextSettings.Font.Size" becomes "Font.Size"; a key without the prefix is returned
  // unchanged.
  const std::string p = prefix;
  return key.compare(0, p.size(), p) == 0 ? key.substr(p.size()) : key;
}

bool ApplyBounds(TBounds& b, const TPropValue& v, const std::string& key) {
  // key is what follows "Margins" or "Padding". With no suffix, a single value sets all four
  // sides; otherwise the first four values go to Set in order. ".Left" and the like set one side,
  // and any other suffix is refused.
  if (key.empty()) {
    if (v.Count() == 1)
      b.Set(v.Flt(0), v.Flt(0), v.Flt(0), v.Flt(0));
    else
      b.Set(v.Flt(0), v.Flt(1), v.Flt(2), v.Flt(3));
  } else if (key == ".Left") {
    b.SetLeft(v.Flt());
  } else if (key == ".Top") {
    b.SetTop(v.Flt());
  } else if (key == ".Right") {
    b.SetRight(v.Flt());
  } else if (key == ".Bottom") {
    b.SetBottom(v.Flt());
  } else {
    return false;
  }
  return true;
}

unsigned FontStyles(const TPropValue& v) {
  unsigned s = 0;
  // ORs the style of each listed name, e.g. Bold Italic gives fsBold | fsItalic; None adds
  // nothing.
  for (std::size_t i = 0; i < v.Count(); ++i)
    s |= v.Enum<unsigned>({{"Bold", fsBold},
                           {"Italic", fsItalic},
                           {"Underline", fsUnderline},
                           {"StrikeOut", fsStrikeOut},
                           {"None", 0u}},
                          i);
  return s;
}

bool ApplyTextSettings(TTextSettings& ts, const TPropValue& v) {
  // Prefixed and bare keys reach the same branches; a false result lets the caller try its own
  // keys.
  const std::string k = StripPrefix(v.Key(), "TextSettings.");
  if (k == "Font.Family") {
    ts.Font().SetFamily(v.Str());
  } else if (k == "Font.Size") {
    ts.Font().SetSize(v.Flt());
  } else if (k == "Font.Style") {
    ts.Font().SetStyle(FontStyles(v));
  } else if (k == "Font") {  // Font: "Family" size
    // The short form takes the family first and sets the size only when a second value is given.
    ts.Font().SetFamily(v.Str(0));
    if (v.Count() > 1) ts.Font().SetSize(v.Flt(1));
  } else if (k == "FontColor" || k == "Font.Color") {
    ts.SetFontColor(v.Colour());
  } else if (k == "HorzAlign") {
    ts.SetHorzAlign(v.Enum(kTextAligns));
  } else if (k == "VertAlign") {
    ts.SetVertAlign(v.Enum(kTextAligns));
  } else if (k == "WordWrap") {
    ts.SetWordWrap(v.Bool());
  } else if (k == "Trimming") {
    ts.SetTrimming(v.Enum<TTextTrimming>({{"None", TTextTrimming::None},
                                          {"Character", TTextTrimming::Character},
                                          {"Word", TTextTrimming::Word}}));
  } else {
    return false;
  }
  return true;
}

bool IsFontColorName(const std::string& name) {
  // "Color" counts too, so a colour animation on "Color" changes the font colour of a text
  // control.
  return name == "TextSettings.FontColor" || name == "FontColor" || name == "Font.Color" ||
         name == "Color";
}

// The opacity clamp: -0.2 becomes 0 and 1.4 becomes 1.
float Clamp01(float v) {
  return v < 0 ? 0 : (v > 1 ? 1 : v);
}

// Byte length of the first n code points of s.
std::size_t Utf8Prefix(const std::string& s, std::size_t n) {
  std::size_t i = 0;
  // Each step passes one lead byte and then any continuation bytes (10xxxxxx). Example: "héllo"
  // with n = 2 returns 3, which is 'h' plus the two bytes of 'é'. An n beyond the text returns the
  // whole length.
  for (std::size_t k = 0; k < n && i < s.size(); ++k) {
    ++i;
    while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
  }
  return i;
}

void PopUtf8(std::string& s) {
  // Drops trailing continuation bytes and then the byte that started the character, so one whole
  // code point is removed; an empty string stays empty.
  while (!s.empty()) {
    const auto c = static_cast<unsigned char>(s.back());
    s.pop_back();
    if ((c & 0xC0) != 0x80) break;
  }
}

}  // namespace

// ---- TFmxObject ---------------------------------------------------------------------------------

TFmxObject::TFmxObject(TComponent* owner) : TComponent(owner) {}

TFmxObject::~TFmxObject() {
  // Every watch on the stack is marked, so each caller up the call chain sees Gone().
  for (TFreeWatch* w = watches_; w; w = w->prev_) w->gone_ = true;
  // Owned objects go first (they take themselves out of our children), then the rest of the
  // children are left parentless, then we leave our parent.
  DestroyComponents();
  for (TFmxObject* c : children_) c->parent_ = nullptr;
  children_.clear();
  if (parent_) {
    auto& sib = parent_->children_;
    // This object leaves the parent's list before the parent's ChildrenChanged runs, so the
    // relayout no longer reaches the half-destroyed object.
    sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    parent_->ChildrenChanged();
    parent_->Changed();
  }
}

void TFmxObject::SetParent(TFmxObject* parent) {
  if (parent == parent_) return;
  // Walks up from the new parent. Meeting this object means the move would make it its own
  // ancestor, e.g. a panel moved into its own child.
  for (TFmxObject* p = parent; p; p = p->parent_)
    if (p == this) throw Exception("A control cannot be placed inside itself");
  if (parent_) {
    TFmxObject* old = parent_;
    auto& sib = old->children_;
    sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    // Detached before the old parent's notices, so they never see it as a child.
    parent_ = nullptr;
    old->ChildrenChanged();
    old->Changed();
  }
  parent_ = parent;
  if (parent_) {
    // Appended, so the newcomer is drawn over its earlier siblings and hit-tested before them.
    parent_->children_.push_back(this);
    parent_->ChildrenChanged();
  }
  // Sent after the move, so the form at the new root is told.
  Changed();
}

TFmxObject* TFmxObject::Child(int i) const {
  // An out-of-range index gives null rather than throwing.
  if (i < 0 || i >= ChildrenCount()) return nullptr;
  return children_[static_cast<std::size_t>(i)];
}

int TFmxObject::IndexInParent() const {
  if (!parent_) return -1;
  const auto& sib = parent_->children_;
  // A set parent_ means the parent's list contains this object, so the index is found.
  return static_cast<int>(std::find(sib.begin(), sib.end(), this) - sib.begin());
}

void TFmxObject::BringToFront() {
  if (!parent_) return;
  auto& sib = parent_->children_;
  // Removes, then appends: the last child is painted last and hit-tested first.
  sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
  sib.push_back(this);
  parent_->ChildrenChanged();
  Changed();
}

void TFmxObject::SendToBack() {
  if (!parent_) return;
  auto& sib = parent_->children_;
  sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
  // Reinserted at the front, under all its siblings.
  sib.insert(sib.begin(), this);
  parent_->ChildrenChanged();
  Changed();
}

TFmxObject* TFmxObject::Root() const {
  const TFmxObject* r = this;
  while (r->parent_) r = r->parent_;
  return const_cast<TFmxObject*>(r);
}

// Null when the topmost ancestor is not a form, e.g. a control built in code before SetParent;
// such objects then notify nobody.
TForm* TFmxObject::ParentForm() const {
  return dynamic_cast<TForm*>(Root());
}

TFmxObject* TFmxObject::FindByName(const std::string& name) const {
  // An empty name never matches, so unnamed objects are not found by "".
  if (name.empty()) return nullptr;
  for (TFmxObject* c : children_) {
    if (c->Name() == name) return c;
    // Searches each child's subtree before the next sibling, so a nested match can win over a
    // later direct child.
    if (TFmxObject* d = c->FindByName(name)) return d;
  }
  return nullptr;
}

bool TFmxObject::Loading() const {
  // False when no form is at the root, so the events of a detached control still fire.
  TForm* f = ParentForm();
  return f && f->IsLoading();
}

bool TFmxObject::ApplyProperty(const TPropValue& v) {
  // Tag is the only key that every object kind accepts; anything else is refused here.
  if (v.Key() == "Tag") {
    Tag = v.Int();
    return true;
  }
  return false;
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
  // Every visible change passes through here to the root form's NotifyChanged.
  if (TForm* f = ParentForm()) f->NotifyChanged(this);
}

// ---- TControl -----------------------------------------------------------------------------------

TControl::TControl(TComponent* owner) : TFmxObject(owner), margins_(this), padding_(this) {}

TControl::~TControl() {
  // Runs before the base destructor detaches this control, so the form is still found and drops
  // its captured, focused and input-target pointers to it.
  if (TForm* f = ParentForm()) f->ForgetControl(this);
}

void TControl::SetPosition(float x, float y) {
  // Equal values send no notice; each setter has the same guard, so notices come only from real
  // changes.
  if (x == pos_.X && y == pos_.Y) return;
  pos_ = {x, y};
  Changed();
}

void TControl::SetSize(float w, float h) {
  // Order: first this control's own children, then the parent if this control is aligned, then the
  // repaint notice and OnResize.
  if (w == w_ && h == h_) return;
  w_ = w, h_ = h;
  Realign();
  ParentRealign();
  Changed();
  Raise(OnResize, this);
}

void TControl::SetBounds(float x, float y, float w, float h) {
  // Position and size go through their own setters, so a move combined with a resize notifies the
  // form twice.
  SetPosition(x, y);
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
  // Goes to the parent directly, because ParentRealign returns at once for None and a control just
  // set to None must give back its place. A form parent aligns its top-level children instead.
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
  // Focus is held by the form, not the control; a control that is not on a form is never focused.
  return f && f->Focused() == this;
}

void TControl::SetFocus() {
  // Does nothing when the control is not on a form. CanFocus is not checked here, only when the
  // form routes a press.
  if (TForm* f = ParentForm()) f->SetFocused(this);
}

bool TControl::IsVisibleInTree() const {
  if (!visible_) return false;
  const TControl* c = this;
  // Walks the control ancestors; the walk ends at the form, whose own visibility is not part of
  // the result.
  while (auto* p = dynamic_cast<const TControl*>(c->Parent())) {
    // A tab control hides its inactive pages this way, even though their own Visible stays true.
    if (!p->visible_ || !p->ShowsChild(c)) return false;
    c = p;
  }
  return true;
}

bool TControl::AbsoluteEnabled() const {
  // One disabled control anywhere up the chain disables the whole subtree.
  for (const TControl* c = this; c; c = dynamic_cast<const TControl*>(c->Parent()))
    if (!c->enabled_) return false;
  return true;
}

float TControl::AbsoluteOpacity() const {
  float o = 1;
  // Multiplies the opacities up to the first parent that is not a control: 0.5 in a 0.8 parent
  // gives 0.4.
  for (const TControl* c = this; c; c = dynamic_cast<const TControl*>(c->Parent()))
    o *= c->opacity_;
  return o;
}

TPointF TControl::LocalToAbsolute(TPointF p) const {
  // Example: a control at (10, 20) inside a scroll box at (5, 5) scrolled to (0, 30) maps its
  // origin to (10 + 5, 20 - 30 + 5) = (15, -5).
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
  // Subtracts the absolute origin; rotation is ignored, as it is in hit testing.
  const TPointF o = LocalToAbsolute({0, 0});
  return {p.X - o.X, p.Y - o.Y};
}

TRectF TControl::AbsoluteRect() const {
  const TPointF o = LocalToAbsolute({0, 0});
  // Width and height are added to the absolute origin unchanged.
  return {o.X, o.Y, o.X + w_, o.Y + h_};
}

bool TControl::ShowsChild(const TControl*) const {
  return true;
}

void TControl::Realign() {
  // realigning_ stops recursion: placing a child runs its SetSize, whose ParentRealign calls back
  // here.
  if (realigning_ || Loading()) return;
  realigning_ = true;
  TRectF r = ContentRect();
  // Padding shrinks the area: 100x50 with padding 5 on every side gives (5, 5)-(95, 45).
  r.Left += padding_.Left();
  r.Top += padding_.Top();
  r.Right -= padding_.Right();
  r.Bottom -= padding_.Bottom();
  AlignControls(Children(), r);
  realigning_ = false;
}

void TControl::ParentRealign() {
  // A control with Align None does not shape its parent's layout, so the parent is left alone.
  if (align_ == TAlignLayout::None) return;
  if (auto* p = dynamic_cast<TControl*>(Parent())) p->Realign();
  // Top-level controls are laid out by the form over its client area.
  if (auto* f = dynamic_cast<TForm*>(Parent())) f->AlignTopLevel();
}

void TControl::AlignControls(const std::vector<TFmxObject*>& children, TRectF rect) {
  TRectF r = rect;
  // place turns an outer cell into the control's box by taking off its margins.
  auto place = [](TControl* c, float x, float y, float w, float h) {
    const TBounds& m = c->margins_;
    c->SetBounds(x + m.Left(), y + m.Top(), w - m.Left() - m.Right(), h - m.Top() - m.Bottom());
  };
  // Outer size is the control's own size plus its margins, and place takes the margins off again,
  // so the aligned dimension keeps its value. Example: height 30 with margins 5 + 5 gives a
  // 40-pixel strip and a height of 30 again.
  auto outerW = [](const TControl* c) { return c->w_ + c->margins_.Left() + c->margins_.Right(); };
  auto outerH = [](const TControl* c) { return c->h_ + c->margins_.Top() + c->margins_.Bottom(); };
  std::vector<TControl*> ctls;
  // Only visible, aligned controls take part; hidden ones give up their space.
  for (TFmxObject* o : children)
    if (auto* c = dynamic_cast<TControl*>(o); c && c->visible_ && c->align_ != TAlignLayout::None)
      ctls.push_back(c);
  // most selects the pass: Most* children in the first, plain edges in the second. Each Most*
  // value is then handled as its plain edge.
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
      // Each edge child cuts its strip off the remaining rect r and shrinks it. Example: rect
      // 300x200 and a Top child of outer height 40. The child is placed at (0, 0)-(300, 40) and r
      // becomes (0, 40)-(300, 200).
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
  // Most* edges run first, so they span the full rect. A MostTop and a Left give a full-width top
  // bar with the left column beneath it.
  edges(true);
  edges(false);
  // The fill and centre modes see only what both edge passes left; several Client children share
  // the same rect and overlap.
  for (TControl* c : ctls) {
    switch (c->align_) {
      case TAlignLayout::Client:
        place(c, r.Left, r.Top, r.Width(), r.Height());
        break;
      case TAlignLayout::Contents:
        // Contents ignores the edge strips and covers the whole padded area.
        place(c, rect.Left, rect.Top, rect.Width(), rect.Height());
        break;
      case TAlignLayout::Center: {
        const float w = outerW(c), h = outerH(c);
        // Example: a remaining rect 200 wide and an outer width of 50 place the cell 75 from the
        // left.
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
        // Keeps the control's own vertical place (its Y minus the top margin) and stretches it
        // across the remaining width.
        place(c, r.Left, c->pos_.Y - c->margins_.Top(), r.Width(), outerH(c));
        break;
      case TAlignLayout::Vertical:
        // The same as Horizontal with the axes swapped.
        place(c, c->pos_.X - c->margins_.Left(), r.Top, outerW(c), r.Height());
        break;
      default:
        break;
    }
  }
}

void TControl::Click() {
  // A disabled control, or one with a disabled ancestor, gets no OnClick even when Click is called
  // from code.
  if (!AbsoluteEnabled()) return;
  Raise(OnClick, this);
}

void TControl::DblClick() {
  // The other input methods do not check Enabled themselves; the form checks it before routing.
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

// Keys are left as they are, so nothing is consumed.
void TControl::KeyDown(std::uint16_t&, char32_t&, TShiftState) {}

bool TControl::ApplyProperty(const TPropValue& v) {
  // Known keys go to their setters; unknown keys fall back to TFmxObject, which accepts only Tag.
  const std::string& k = v.Key();
  if (k == "Position") {
    // Two values: X, then Y.
    SetPosition(v.Flt(0), v.Flt(1));
  } else if (k == "Position.X" || k == "X") {
    SetX(v.Flt());
  } else if (k == "Position.Y" || k == "Y") {
    SetY(v.Flt());
  } else if (k == "Width") {
    SetWidth(v.Flt());
  } else if (k == "Height") {
    SetHeight(v.Flt());
  } else if (k == "Size") {
    SetSize(v.Flt(0), v.Flt(1));
  } else if (k == "Bounds") {
    // Four values: x, y, width and height.
    SetBounds(v.Flt(0), v.Flt(1), v.Flt(2), v.Flt(3));
  } else if (k == "Visible") {
    SetVisible(v.Bool());
  } else if (k == "Enabled") {
    SetEnabled(v.Bool());
  } else if (k == "Opacity") {
    SetOpacity(v.Flt());
  } else if (k == "Align") {
    SetAlign(v.Enum(kAligns));
  } else if (k.rfind("Margins", 0) == 0) {
    return ApplyBounds(margins_, v, k.substr(7));
  } else if (k.rfind("Padding", 0) == 0) {
    return ApplyBounds(padding_, v, k.substr(7));
  } else if (k == "HitTest") {
    SetHitTest(v.Bool());
  } else if (k == "RotationAngle") {
    SetRotationAngle(v.Flt());
  } else if (k == "ClipChildren") {
    SetClipChildren(v.Bool());
  } else if (k == "StyleLookup") {
    SetStyleLookup(v.Str());
  } else if (k == "CanFocus") {
    SetCanFocus(v.Bool());
  } else if (k == "OnClick") {
    OnClick = v.Handler<void(TComponent*)>(k);
  } else if (k == "OnDblClick") {
    OnDblClick = v.Handler<void(TComponent*)>(k);
  } else if (k == "OnMouseDown") {
    OnMouseDown = v.Handler<void(TComponent*, TMouseButton, TShiftState, float, float)>(k);
  } else if (k == "OnMouseUp") {
    OnMouseUp = v.Handler<void(TComponent*, TMouseButton, TShiftState, float, float)>(k);
  } else if (k == "OnMouseMove") {
    OnMouseMove = v.Handler<void(TComponent*, TShiftState, float, float)>(k);
  } else if (k == "OnGesture") {
    OnGesture = v.Handler<void(TComponent*, const TGestureEventInfo&, bool&)>(k);
  } else if (k == "OnResize") {
    OnResize = v.Handler<void(TComponent*)>(k);
  } else {
    return TFmxObject::ApplyProperty(v);
  }
  return true;
}

bool TControl::GetFloatProperty(const std::string& name, double& out) const {
  // These are the names that animations can read; any other name gives false.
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
  // Narrowed to float and passed through the setters, so Width and Height also re-run layout and
  // raise OnResize.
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

// ---- containers ---------------------------------------------------------------------------------

TLayout::TLayout(TComponent* owner) : TControl(owner) {
  // Layouts let pointer input through: hit testing goes on past them to their children and to what
  // lies behind.
  SetHitTest(false);
}

TGridLayout::TGridLayout(TComponent* owner) : TControl(owner) {
  SetHitTest(false);
}

void TGridLayout::SetItemWidth(float w) {
  if (w == itemW_) return;
  itemW_ = w;
  Realign();
  Changed();
}

void TGridLayout::SetItemHeight(float h) {
  if (h == itemH_) return;
  itemH_ = h;
  Realign();
  Changed();
}

void TGridLayout::SetOrientation(TOrientation o) {
  if (o == orient_) return;
  orient_ = o;
  Realign();
  Changed();
}

void TGridLayout::Realign() {
  // Needs positive cell sizes. Example, horizontal, width 200, cells 64x64: children go to x 0, 64
  // and 128; a fourth would end at 256, past 200, so it starts row two at (0, 64).
  if (Loading() || itemW_ <= 0 || itemH_ <= 0) return;
  float x = 0, y = 0;
  for (TFmxObject* o : Children()) {
    auto* c = dynamic_cast<TControl*>(o);
    if (!c || !c->Visible()) continue;
    // The x > 0 test keeps at least one cell per row, even when the layout is narrower than a
    // cell.
    if (orient_ == TOrientation::Horizontal && x > 0 && x + itemW_ > Width()) x = 0, y += itemH_;
    if (orient_ == TOrientation::Vertical && y > 0 && y + itemH_ > Height()) y = 0, x += itemW_;
    const TBounds& m = c->Margins();
    // The cell is shrunk by the child's margins, and the cell's size replaces the child's own.
    c->SetBounds(x + m.Left(), y + m.Top(), itemW_ - m.Left() - m.Right(),
                 itemH_ - m.Top() - m.Bottom());
    if (orient_ == TOrientation::Horizontal)
      x += itemW_;
    else
      y += itemH_;
  }
}

bool TGridLayout::ApplyProperty(const TPropValue& v) {
  if (v.Key() == "ItemWidth")
    SetItemWidth(v.Flt());
  else if (v.Key() == "ItemHeight")
    SetItemHeight(v.Flt());
  else if (v.Key() == "Orientation")
    SetOrientation(v.Enum(kOrientations));
  else
    return TControl::ApplyProperty(v);
  return true;
}

TScrollBox::TScrollBox(TComponent* owner) : TControl(owner) {
  // Children are clipped to the box, and hit testing skips them outside its rect.
  SetClipChildren(true);
}

void TScrollBox::SetViewportPosition(float x, float y) {
  // Clamped at 0 only; no maximum is applied here.
  x = std::max(0.0f, x);
  y = std::max(0.0f, y);
  if (x == viewport_.X && y == viewport_.Y) return;
  viewport_ = {x, y};
  Changed();
}

TRectF TScrollBox::ContentBounds() const {
  // Grows from a default rect to the farthest right and bottom edges of the visible control
  // children, margins included; hidden children do not count.
  TRectF r;
  for (TFmxObject* o : Children()) {
    auto* c = dynamic_cast<TControl*>(o);
    if (!c || !c->Visible()) continue;
    r.Right = std::max(r.Right, c->Position().X + c->Width() + c->Margins().Right());
    r.Bottom = std::max(r.Bottom, c->Position().Y + c->Height() + c->Margins().Bottom());
  }
  return r;
}

TPopup::TPopup(TComponent* owner) : TControl(owner) {
  // Pointer input passes through the pop-up itself; its children can still be hit while it is
  // open.
  SetHitTest(false);
}

void TPopup::SetIsOpen(bool o) {
  // The open state decides, through ShowsChild, whether the children are shown and hit-tested.
  if (o == open_) return;
  open_ = o;
  Changed();
}

bool TPopup::ApplyProperty(const TPropValue& v) {
  if (v.Key() == "IsOpen") {
    SetIsOpen(v.Bool());
    return true;
  }
  return TControl::ApplyProperty(v);
}

// ---- shapes -------------------------------------------------------------------------------------

TShape::TShape(TComponent* owner)
    : TControl(owner),
      fill_(this, TBrushKind::Solid, TAlphaColors::White),
      stroke_(this, TBrushKind::Solid, TAlphaColors::Black) {}

bool TShape::ApplyProperty(const TPropValue& v) {
  const std::string& k = v.Key();
  if (k == "Fill.Color") {
    fill_.SetColor(v.Colour());
  } else if (k == "Fill.Kind") {
    fill_.SetKind(v.Enum(kBrushKinds));
  } else if (k == "Fill.Gradient") {  // linear|radial colour colour [colour]
    // The first value picks Linear or Radial and colours follow. Radial uses two colours; linear
    // uses three when a third is given.
    const bool radial = v.Enum<bool>({{"Linear", false}, {"Radial", true}}, 0);
    TGradient g = radial          ? TGradient::Radial(v.Colour(1), v.Colour(2))
                  : v.Count() > 3 ? TGradient::Linear3(v.Colour(1), v.Colour(2), v.Colour(3))
                                  : TGradient::Linear(v.Colour(1), v.Colour(2));
    fill_.SetGradient(g);
  } else if (k == "Fill.Bitmap") {
    // The picture comes first, then an optional wrap mode; Stretch is used when none is given.
    fill_.SetBitmap(v.Str(0), v.Count() > 1 ? v.Enum(kWraps, 1) : TWrapMode::Stretch);
  } else if (k == "Stroke.Color") {
    stroke_.SetColor(v.Colour());
  } else if (k == "Stroke.Kind") {
    stroke_.SetKind(v.Enum(kBrushKinds));
  } else if (k == "Stroke.Thickness") {
    stroke_.SetThickness(v.Flt());
  } else if (k == "Stroke.Dash") {
    stroke_.SetDash(v.Enum<TStrokeDash>({{"Solid", TStrokeDash::Solid},
                                         {"Dash", TStrokeDash::Dash},
                                         {"Dot", TStrokeDash::Dot},
                                         {"DashDot", TStrokeDash::DashDot}}));
  } else {
    return TControl::ApplyProperty(v);
  }
  return true;
}

bool TShape::GetColorProperty(const std::string& name, TAlphaColor& out) const {
  if (name == "Fill.Color")
    out = fill_.Color();
  else if (name == "Stroke.Color")
    out = stroke_.Color();
  else
    return false;
  return true;
}

bool TShape::SetColorProperty(const std::string& name, TAlphaColor value) {
  if (name == "Fill.Color")
    fill_.SetColor(value);
  else if (name == "Stroke.Color")
    stroke_.SetColor(value);
  else
    return false;
  return true;
}

bool TShape::SetPictureProperty(const std::string& name, const std::string& picture) {
  if (name != "Fill.Bitmap" && name != "Fill.Bitmap.Bitmap" && name != "Bitmap") return false;
  // Animations change only the picture; the current wrap mode is kept.
  fill_.SetBitmap(picture, fill_.BitmapWrap());
  return true;
}

namespace {
unsigned CornerSet(const TPropValue& v) {
  unsigned s = 0;
  // ORs the listed corners; All and None can be mixed with the others.
  for (std::size_t i = 0; i < v.Count(); ++i)
    s |= v.Enum<unsigned>({{"TopLeft", crTopLeft},
                           {"TopRight", crTopRight},
                           {"BottomLeft", crBottomLeft},
                           {"BottomRight", crBottomRight},
                           {"All", crAll},
                           {"None", 0u}},
                          i);
  return s;
}
}  // namespace

void TRectangle::SetXRadius(float r) {
  if (r == xr_) return;
  xr_ = r;
  Changed();
}

void TRectangle::SetYRadius(float r) {
  if (r == yr_) return;
  yr_ = r;
  Changed();
}

void TRectangle::SetCorners(unsigned c) {
  if (c == corners_) return;
  corners_ = c;
  Changed();
}

void TRectangle::SetSides(unsigned s) {
  if (s == sides_) return;
  sides_ = s;
  Changed();
}

bool TRectangle::ApplyProperty(const TPropValue& v) {
  const std::string& k = v.Key();
  if (k == "XRadius") {
    SetXRadius(v.Flt());
  } else if (k == "YRadius") {
    SetYRadius(v.Flt());
  } else if (k == "Radius") {
    // Radius sets both radii to the same value.
    SetXRadius(v.Flt());
    SetYRadius(v.Flt());
  } else if (k == "Corners") {
    SetCorners(CornerSet(v));
  } else if (k == "Sides") {
    unsigned s = 0;
    for (std::size_t i = 0; i < v.Count(); ++i)
      s |= v.Enum<unsigned>({{"Top", sdTop},
                             {"Left", sdLeft},
                             {"Bottom", sdBottom},
                             {"Right", sdRight},
                             {"All", sdAll},
                             {"None", 0u}},
                            i);
    SetSides(s);
  } else {
    return TShape::ApplyProperty(v);
  }
  return true;
}

void TRoundRect::SetCorners(unsigned c) {
  if (c == corners_) return;
  corners_ = c;
  Changed();
}

float TRoundRect::Radius() const {
  // Half the shorter side, using absolute sizes so a negative size still yields a radius: 80x30
  // gives 15.
  return std::max(0.0f, std::min(std::fabs(Width()), std::fabs(Height())) / 2);
}

bool TRoundRect::ApplyProperty(const TPropValue& v) {
  if (v.Key() == "Corners") {
    SetCorners(CornerSet(v));
    return true;
  }
  return TShape::ApplyProperty(v);
}

void TImage::SetBitmap(const std::string& picture) {
  if (picture == bitmap_) return;
  bitmap_ = picture;
  Changed();
}

void TImage::SetWrapMode(TWrapMode w) {
  if (w == wrap_) return;
  wrap_ = w;
  Changed();
}

bool TImage::ApplyProperty(const TPropValue& v) {
  if (v.Key() == "Bitmap")
    SetBitmap(v.Str());
  else if (v.Key() == "WrapMode")
    SetWrapMode(v.Enum(kWraps));
  else
    return TControl::ApplyProperty(v);
  return true;
}

bool TImage::SetPictureProperty(const std::string& name, const std::string& picture) {
  if (name != "Bitmap" && name != "Bitmap.Bitmap") return false;
  SetBitmap(picture);
  return true;
}

// ---- text ---------------------------------------------------------------------------------------

TTextControl::TTextControl(TComponent* owner) : TControl(owner), ts_(this) {}

void TTextControl::SetText(const std::string& t) {
  if (t == text_) return;
  text_ = t;
  Changed();
}

bool TTextControl::ApplyProperty(const TPropValue& v) {
  if (v.Key() == "Text") {
    SetText(v.Str());
    return true;
  }
  if (ApplyTextSettings(ts_, v)) return true;
  return TControl::ApplyProperty(v);
}

bool TTextControl::GetColorProperty(const std::string& name, TAlphaColor& out) const {
  if (!IsFontColorName(name)) return false;
  out = ts_.FontColor();
  return true;
}

bool TTextControl::SetColorProperty(const std::string& name, TAlphaColor value) {
  if (!IsFontColorName(name)) return false;
  ts_.SetFontColor(value);
  return true;
}

TText::TText(TComponent* owner) : TTextControl(owner) {
  // Text shapes centre their text horizontally by default.
  ts_.SetHorzAlign(TTextAlign::Center);
}

void TText::SetAutoSize(bool a) {
  if (a == autoSize_) return;
  autoSize_ = a;
  Changed();
}

bool TText::ApplyProperty(const TPropValue& v) {
  if (v.Key() == "AutoSize") {
    SetAutoSize(v.Bool());
    return true;
  }
  return TTextControl::ApplyProperty(v);
}

TLabel::TLabel(TComponent* owner) : TTextControl(owner) {
  // Labels let the pointer through to what lies behind them.
  SetHitTest(false);
}

// ---- buttons ------------------------------------------------------------------------------------

TCustomButton::TCustomButton(TComponent* owner) : TTextControl(owner) {
  ts_.SetHorzAlign(TTextAlign::Center);
  // The form focuses a pressed control only when CanFocus is set, so buttons turn it on.
  SetCanFocus(true);
}

void TCustomButton::SetStaysPressed(bool s) {
  if (s == staysPressed_) return;
  staysPressed_ = s;
  Changed();
}

void TCustomButton::SetIsPressed(bool p) {
  if (p == pressed_) return;
  pressed_ = p;
  // Pressing a grouped button releases every other pressed button with the same group name under
  // the same root. Those buttons lose the flag directly and raise no event.
  if (p && !group_.empty()) {
    ForEachInTree(Root(), [&](TFmxObject* o) {
      auto* b = dynamic_cast<TCustomButton*>(o);
      if (b && b != this && b->group_ == group_ && b->pressed_) {
        b->pressed_ = false;
        b->Changed();
      }
    });
  }
  Changed();
}

void TCustomButton::SetGroupName(const std::string& g) {
  if (g == group_) return;
  // A new group name releases no other button; grouping acts only on the next press.
  group_ = g;
  Changed();
}

void TCustomButton::SetPicture(const std::string& p) {
  if (p == picture_) return;
  picture_ = p;
  Changed();
}

void TCustomButton::Click() {
  if (!AbsoluteEnabled()) return;
  // A latching button toggles when it has no group; in a group a click only presses, so the
  // pressed button stays pressed.
  if (staysPressed_) SetIsPressed(group_.empty() ? !pressed_ : true);
  Raise(OnClick, this);
}

bool TCustomButton::ApplyProperty(const TPropValue& v) {
  const std::string& k = v.Key();
  if (k == "StaysPressed")
    SetStaysPressed(v.Bool());
  else if (k == "IsPressed")
    SetIsPressed(v.Bool());
  else if (k == "GroupName")
    SetGroupName(v.Str());
  else if (k == "Picture" || k == "Bitmap")
    SetPicture(v.Str());
  else
    return TTextControl::ApplyProperty(v);
  return true;
}

// ---- check controls -----------------------------------------------------------------------------

TCheckBox::TCheckBox(TComponent* owner) : TTextControl(owner) {
  SetCanFocus(true);
}

void TCheckBox::SetIsChecked(bool c) {
  if (c == checked_) return;
  checked_ = c;
  Changed();
  Raise(OnChange, this);
}

void TCheckBox::Click() {
  if (!AbsoluteEnabled()) return;
  // OnChange runs inside SetIsChecked and may free this box; the watch tells whether OnClick can
  // still be raised.
  const TFreeWatch watch(this);
  SetIsChecked(!checked_);
  if (watch.Gone()) return;
  Raise(OnClick, this);
}

bool TCheckBox::ApplyProperty(const TPropValue& v) {
  if (v.Key() == "IsChecked")
    SetIsChecked(v.Bool());
  else if (v.Key() == "OnChange")
    OnChange = v.Handler<void(TComponent*)>(v.Key());
  else
    return TTextControl::ApplyProperty(v);
  return true;
}

TRadioButton::TRadioButton(TComponent* owner) : TTextControl(owner) {
  SetCanFocus(true);
}

void TRadioButton::SetIsChecked(bool c) {
  if (c == checked_) return;
  checked_ = c;
  Changed();
  if (c) {
    // The others are cleared in three steps: collect, clear every flag, then raise their OnChange,
    // so each handler sees the group already settled.
    std::vector<TRadioButton*> others;
    ForEachInTree(Root(), [&](TFmxObject* o) {
      auto* r = dynamic_cast<TRadioButton*>(o);
      if (!r || r == this || !r->checked_ || r->group_ != group_) return;
      // An empty group name groups radio buttons by shared parent; a named group spans the whole
      // tree.
      if (group_.empty() && r->Parent() != Parent()) return;
      others.push_back(r);
    });
    for (TRadioButton* r : others) {
      r->checked_ = false;
      r->Changed();
    }
    for (TRadioButton* r : others) r->Raise(r->OnChange, r);
  }
  // This button's OnChange comes after the others', and it also fires when the button is
  // unchecked.
  Raise(OnChange, this);
}

void TRadioButton::SetGroupName(const std::string& g) {
  if (g == group_) return;
  group_ = g;
  Changed();
}

void TRadioButton::Click() {
  if (!AbsoluteEnabled()) return;
  const TFreeWatch watch(this);
  // Clicking a checked radio button leaves it checked, and SetIsChecked then raises nothing.
  SetIsChecked(true);
  if (watch.Gone()) return;
  Raise(OnClick, this);
}

bool TRadioButton::ApplyProperty(const TPropValue& v) {
  if (v.Key() == "IsChecked")
    SetIsChecked(v.Bool());
  else if (v.Key() == "GroupName")
    SetGroupName(v.Str());
  else if (v.Key() == "OnChange")
    OnChange = v.Handler<void(TComponent*)>(v.Key());
  else
    return TTextControl::ApplyProperty(v);
  return true;
}

TSwitch::TSwitch(TComponent* owner) : TControl(owner) {
  SetCanFocus(true);
}

void TSwitch::SetIsChecked(bool c) {
  if (c == checked_) return;
  checked_ = c;
  Changed();
  // OnSwitch is the switch's change event and fires for changes made from code too.
  Raise(OnSwitch, this);
}

void TSwitch::Click() {
  if (!AbsoluteEnabled()) return;
  const TFreeWatch watch(this);
  // Toggles first, so OnSwitch runs before OnClick; the watch stops OnClick if a handler freed the
  // switch.
  SetIsChecked(!checked_);
  if (watch.Gone()) return;
  Raise(OnClick, this);
}

bool TSwitch::ApplyProperty(const TPropValue& v) {
  if (v.Key() == "IsChecked")
    SetIsChecked(v.Bool());
  else if (v.Key() == "OnSwitch")
    OnSwitch = v.Handler<void(TComponent*)>(v.Key());
  else
    return TControl::ApplyProperty(v);
  return true;
}

// ---- value controls -----------------------------------------------------------------------------

TCustomNumberBox::TCustomNumberBox(TComponent* owner) : TControl(owner), ts_(this) {
  SetCanFocus(true);
}

double TCustomNumberBox::Normalize(double v) const {
  // Half to even, as the program rounds everywhere.
  if (type_ == TNumValueType::Integer) v = std::nearbyint(v);
  // Clamps to max first and then to min, so min wins when min > max: with a range of 10..5, 7
  // becomes 5 and then 10.
  if (v > max_) v = max_;
  if (v < min_) v = min_;
  return v;
}

void TCustomNumberBox::SetValue(double v) {
  // NaN and infinities are ignored. The value is normalised before the equality test, so a value
  // that rounds or clamps to the current one raises nothing.
  if (!std::isfinite(v)) return;
  v = Normalize(v);
  if (v == value_) return;
  value_ = v;
  Changed();
  Raise(OnChange, this);
}

void TCustomNumberBox::SetMin(double m) {
  if (!std::isfinite(m) || m == min_) return;
  min_ = m;
  Changed();
  // Re-applies the current value so that it is clamped to the new range, which may raise OnChange.
  SetValue(value_);
}

void TCustomNumberBox::SetMax(double m) {
  if (!std::isfinite(m) || m == max_) return;
  max_ = m;
  Changed();
  SetValue(value_);
}

// Both bounds are stored before the value is re-applied, and Changed is sent even when neither
// bound moved.
void TCustomNumberBox::SetRange(double lo, double hi) {
  if (!std::isfinite(lo) || !std::isfinite(hi)) return;
  min_ = lo;
  max_ = hi;
  Changed();
  SetValue(value_);
}

void TCustomNumberBox::SetValueType(TNumValueType t) {
  if (t == type_) return;
  type_ = t;
  Changed();
  // Switching to Integer rounds the current value.
  SetValue(value_);
}

void TCustomNumberBox::SetDecimalDigits(int d) {
  if (d == digits_) return;
  digits_ = d;
  Changed();
}

void TCustomNumberBox::SetReadOnly(bool r) {
  if (r == readOnly_) return;
  readOnly_ = r;
  Changed();
}

std::string TCustomNumberBox::Text() const {
  // Integer boxes show no decimals whatever DecimalDigits says; the separator comes from the
  // environment's format settings.
  return FloatToStrF(value_, type_ == TNumValueType::Integer ? 0 : digits_,
                     TFormatSettings::FromEnvironment());
}

void TCustomNumberBox::SetText(const std::string& t) {
  double v = 0;
  // Text that does not parse leaves the value as it is.
  if (TryStrToFloat(t, v)) SetValue(v);
}

bool TCustomNumberBox::ApplyProperty(const TPropValue& v) {
  const std::string& k = v.Key();
  if (k == "Value")
    SetValue(v.Num());
  else if (k == "Min")
    SetMin(v.Num());
  else if (k == "Max")
    SetMax(v.Num());
  else if (k == "ValueType")
    SetValueType(v.Enum<TNumValueType>(
        {{"Integer", TNumValueType::Integer}, {"Float", TNumValueType::Float}}));
  else if (k == "DecimalDigits")
    SetDecimalDigits(v.Int());
  else if (k == "ReadOnly")
    SetReadOnly(v.Bool());
  else if (k == "OnChange")
    OnChange = v.Handler<void(TComponent*)>(k);
  else if (ApplyTextSettings(ts_, v))
    return true;
  else
    return TControl::ApplyProperty(v);
  return true;
}

bool TCustomNumberBox::GetFloatProperty(const std::string& name, double& out) const {
  if (name != "Value") return TControl::GetFloatProperty(name, out);
  out = value_;
  return true;
}

bool TCustomNumberBox::SetFloatProperty(const std::string& name, double value) {
  if (name != "Value") return TControl::SetFloatProperty(name, value);
  SetValue(value);
  return true;
}

TSpinBox::TSpinBox(TComponent* owner) : TCustomNumberBox(owner) {
  // Spin boxes hold fractional values but show them with no decimals by default.
  SetValueType(TNumValueType::Float);
  SetDecimalDigits(0);
}

void TSpinBox::SetIncrement(double i) {
  if (i == inc_) return;
  inc_ = i;
  Changed();
}

bool TSpinBox::ApplyProperty(const TPropValue& v) {
  if (v.Key() == "Increment") {
    SetIncrement(v.Num());
    return true;
  }
  return TCustomNumberBox::ApplyProperty(v);
}

TTrackBar::TTrackBar(TComponent* owner) : TControl(owner) {
  SetCanFocus(true);
}

void TTrackBar::Store(double v) {
  if (!std::isfinite(v)) return;
  // Snaps to steps of Frequency counted from Min, with halves rounded away from zero, then clamps.
  // Example: Min 0, Frequency 5 and value 12 give round(2.4) * 5 = 10.
  if (freq_ > 0) v = min_ + std::round((v - min_) / freq_) * freq_;
  if (v > max_) v = max_;
  if (v < min_) v = min_;
  if (v == value_) return;
  value_ = v;
  Changed();
  Raise(OnChange, this);
}

void TTrackBar::SetValue(double v) {
  Store(v);
}

void TTrackBar::SetMin(double m) {
  if (!std::isfinite(m) || m == min_) return;
  min_ = m;
  Changed();
  // Re-snaps and clamps the current value to the new bound, raising OnChange if it moves.
  Store(value_);
}

void TTrackBar::SetMax(double m) {
  if (!std::isfinite(m) || m == max_) return;
  max_ = m;
  Changed();
  Store(value_);
}

void TTrackBar::SetFrequency(double f) {
  if (f == freq_) return;
  freq_ = f;
  Changed();
  // A new Frequency re-snaps the current value.
  Store(value_);
}

void TTrackBar::SetOrientation(TOrientation o) {
  if (o == orient_) return;
  orient_ = o;
  Changed();
}

bool TTrackBar::ApplyProperty(const TPropValue& v) {
  const std::string& k = v.Key();
  if (k == "Value")
    SetValue(v.Num());
  else if (k == "Min")
    SetMin(v.Num());
  else if (k == "Max")
    SetMax(v.Num());
  else if (k == "Frequency")
    SetFrequency(v.Num());
  else if (k == "Orientation")
    SetOrientation(v.Enum(kOrientations));
  else if (k == "OnChange")
    OnChange = v.Handler<void(TComponent*)>(k);
  else
    return TControl::ApplyProperty(v);
  return true;
}

bool TTrackBar::GetFloatProperty(const std::string& name, double& out) const {
  if (name != "Value") return TControl::GetFloatProperty(name, out);
  out = value_;
  return true;
}

bool TTrackBar::SetFloatProperty(const std::string& name, double value) {
  if (name != "Value") return TControl::SetFloatProperty(name, value);
  SetValue(value);
  return true;
}

TArcDial::TArcDial(TComponent* owner) : TControl(owner) {
  SetCanFocus(true);
}

void TArcDial::SetValue(double degrees) {
  if (!std::isfinite(degrees)) return;
  // fmod keeps the sign, so the value is first wrapped into -180..180: 350 gives -10 and -200
  // gives 160.
  double v = std::fmod(degrees, 360.0);
  if (v > 180) v -= 360;
  if (v < -180) v += 360;
  // Snapped after wrapping, then wrapped again because snapping can cross 180: 179 with frequency
  // 100 rounds to 200, which becomes -160.
  if (freq_ > 0) v = std::round(v / freq_) * freq_;
  if (v > 180) v -= 360;
  if (v < -180) v += 360;
  if (v == value_) return;
  value_ = v;
  Changed();
  Raise(OnChange, this);
}

void TArcDial::SetFrequency(double f) {
  // The current value is not re-snapped here; the new frequency applies from the next SetValue.
  if (f == freq_) return;
  freq_ = f;
  Changed();
}

void TArcDial::SetShowValue(bool s) {
  if (s == showValue_) return;
  showValue_ = s;
  Changed();
}

bool TArcDial::ApplyProperty(const TPropValue& v) {
  const std::string& k = v.Key();
  if (k == "Value")
    SetValue(v.Num());
  else if (k == "Frequency")
    SetFrequency(v.Num());
  else if (k == "ShowValue")
    SetShowValue(v.Bool());
  else if (k == "OnChange")
    OnChange = v.Handler<void(TComponent*)>(k);
  else
    return TControl::ApplyProperty(v);
  return true;
}

bool TArcDial::GetFloatProperty(const std::string& name, double& out) const {
  if (name != "Value") return TControl::GetFloatProperty(name, out);
  out = value_;
  return true;
}

bool TArcDial::SetFloatProperty(const std::string& name, double value) {
  if (name != "Value") return TControl::SetFloatProperty(name, value);
  SetValue(value);
  return true;
}

// ---- lists --------------------------------------------------------------------------------------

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

bool TListBoxItem::IsSelected() const {
  // The selection is held by the list, so an item outside a list is never selected.
  auto* list = dynamic_cast<TCustomListBox*>(Parent());
  return list && list->Selected() == this;
}

int TListBoxItem::Index() const {
  auto* list = dynamic_cast<TCustomListBox*>(Parent());
  if (!list) return -1;
  // Counts only list items, so other children of the list do not shift the index.
  for (int i = 0; i < list->Count(); ++i)
    if (list->ListItem(i) == this) return i;
  return -1;
}

void TListBoxItem::MouseDown(TMouseButton button, TShiftState shift, float x, float y) {
  const TFreeWatch watch(this);
  // The list's change handler may refill the list and free this item.
  if (auto* list = dynamic_cast<TListBox*>(Parent())) list->ItemPressed(this);
  // Only a plain TListBox selects on press; the base MouseDown and its OnMouseDown follow only if
  // the item survived.
  if (watch.Gone()) return;
  TControl::MouseDown(button, shift, x, y);
}

bool TListBoxItem::ApplyProperty(const TPropValue& v) {
  const std::string& k = v.Key();
  if (k == "ItemBitmap" || k == "ItemData.Bitmap")
    SetItemBitmap(v.Str());
  else if (k == "Accessory" || k == "ItemData.Accessory")
    SetAccessory(v.Enum<TListBoxItemAccessory>({{"None", TListBoxItemAccessory::None},
                                                {"More", TListBoxItemAccessory::More},
                                                {"Detail", TListBoxItemAccessory::Detail},
                                                {"Checkmark", TListBoxItemAccessory::Checkmark}}));
  else if (k == "Selectable")
    SetSelectable(v.Bool());
  else
    return TTextControl::ApplyProperty(v);
  return true;
}

bool TListBoxItem::SetPictureProperty(const std::string& name, const std::string& picture) {
  if (name != "ItemBitmap" && name != "Bitmap") return false;
  SetItemBitmap(picture);
  return true;
}

TCustomListBox::TCustomListBox(TComponent* owner) : TControl(owner) {
  SetCanFocus(true);
}

int TCustomListBox::Count() const {
  int n = 0;
  // Only TListBoxItem children count.
  for (TFmxObject* o : Children())
    if (dynamic_cast<TListBoxItem*>(o)) ++n;
  return n;
}

TListBoxItem* TCustomListBox::ListItem(int i) const {
  if (i < 0) return nullptr;
  // Counts i down over items only: i = 1 returns the second item even if other children sit
  // between.
  for (TFmxObject* o : Children())
    if (auto* it = dynamic_cast<TListBoxItem*>(o))
      if (i-- == 0) return it;
  return nullptr;
}

void TCustomListBox::SetItemIndex(int i) {
  // Any out-of-range index means no selection (-1); OnChange fires only when the index really
  // changes.
  if (i < 0 || i >= Count()) i = -1;
  if (i == index_) return;
  index_ = i;
  Changed();
  Raise(OnChange, this);
}

TListBoxItem* TCustomListBox::AddItem(const std::string& text) {
  // The list owns the item, so the item is freed with the list; SetParent then adds it to the
  // children and lays it out.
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
  // The selection is dropped first, so OnChange fires while the items still exist.
  SetItemIndex(-1);
  BeginUpdate();
  // Items are collected before deleting, because each delete takes itself out of Children; the
  // update count keeps each removal from laying out again.
  std::vector<TListBoxItem*> items;
  for (TFmxObject* o : Children())
    if (auto* it = dynamic_cast<TListBoxItem*>(o)) items.push_back(it);
  for (TListBoxItem* it : items) delete it;
  EndUpdate();
}

void TCustomListBox::EndUpdate() {
  // Acts only when the count falls to 0; extra calls at 0 change nothing. It then checks the index
  // against the shrunken list, stacks the items again and sends one notice.
  if (updating_ > 0 && --updating_ == 0) {
    if (index_ >= Count()) SetItemIndex(-1);
    Realign();
    Changed();
  }
}

void TCustomListBox::ChildrenChanged() {
  // During an update the work is left to EndUpdate. Otherwise a selection past the end is dropped,
  // and an index that still fits keeps its number even if the item at it changed.
  if (updating_) return;
  if (index_ >= Count()) SetItemIndex(-1);
  Realign();
}

bool TCustomListBox::ApplyProperty(const TPropValue& v) {
  const std::string& k = v.Key();
  if (k == "Items") {
    // Items are appended after any that are already present.
    for (const std::string& s : v.Strings()) AddItem(s);
  } else if (k == "ItemIndex") {
    SetItemIndex(v.Int());
  } else if (k == "OnChange") {
    OnChange = v.Handler<void(TComponent*)>(k);
  } else {
    return TControl::ApplyProperty(v);
  }
  return true;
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
  // The scroll offset is clamped at 0 only.
  y = std::max(0.0f, y);
  if (y == viewportY_) return;
  viewportY_ = y;
  Changed();
}

void TListBox::Realign() {
  // Skipped during updates and while loading; EndUpdate and the form's final layout run it later.
  if (updating_ || Loading()) return;
  float y = 0;
  for (TFmxObject* o : Children()) {
    auto* it = dynamic_cast<TListBoxItem*>(o);
    if (!it || !it->Visible()) continue;
    // The height is ItemHeight when positive, else the item's own height when positive, else 19.
    // Example: ItemHeight 0 with item heights 0, 30 and 0 stacks them at y 0, 19 and 49.
    const float h = itemHeight_ > 0 ? itemHeight_ : (it->Height() > 0 ? it->Height() : 19);
    // Every visible item spans the list's full width.
    it->SetBounds(0, y, Width(), h);
    y += h;
  }
}

bool TListBox::ApplyProperty(const TPropValue& v) {
  if (v.Key() == "ItemHeight") {
    SetItemHeight(v.Flt());
    return true;
  }
  return TCustomListBox::ApplyProperty(v);
}

void TListBox::ItemPressed(TListBoxItem* item) {
  // Items marked not selectable ignore presses.
  if (item && item->Selectable()) SetItemIndex(item->Index());
}

TComboBox::TComboBox(TComponent* owner) : TCustomListBox(owner) {}

void TComboBox::SetDropDownCount(int n) {
  if (n == dropDownCount_) return;
  dropDownCount_ = n;
  Changed();
}

bool TComboBox::ApplyProperty(const TPropValue& v) {
  if (v.Key() == "DropDownCount") {
    SetDropDownCount(v.Int());
    return true;
  }
  return TCustomListBox::ApplyProperty(v);
}

// ---- tabs ---------------------------------------------------------------------------------------

TTabItem::TTabItem(TComponent* owner) : TTextControl(owner) {
  // Pages themselves take no pointer input; their children can.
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
  // Unlike a list box, an out-of-range index is ignored rather than turned into -1; -1 itself is
  // allowed.
  if (i < -1 || i >= TabCount() || i == index_) return;
  index_ = i;
  Changed();
  Raise(OnChange, this);
}

void TTabControl::SetActiveTab(TTabItem* t) {
  // Only a page of this control is accepted.
  if (!t || t->Parent() != this) return;
  SetTabIndex(t->Index());
}

void TTabControl::SetTabPosition(TTabPosition p) {
  if (p == tabPos_) return;
  tabPos_ = p;
  // Moving the tab strip changes the content rect, so the pages and aligned children are laid out
  // again.
  Realign();
  Changed();
}

bool TTabControl::ShowsChild(const TControl* child) const {
  // Only the active page is shown and hit-tested; the other children are always shown.
  if (dynamic_cast<const TTabItem*>(child)) return child == ActiveTab();
  return true;
}

TRectF TTabControl::ContentRect() const {
  TRectF r = LocalRect();
  // The tab strip takes tabHeight_ off the top or the bottom; None and Dots leave the full rect.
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
  // Keeps the index valid as pages come and go: an index past the end falls back to the last page,
  // and the first page is chosen once any exists. No OnChange is raised for this.
  if (index_ >= n) index_ = n - 1;
  if (index_ < 0 && n > 0) index_ = 0;
  Realign();
}

bool TTabControl::ApplyProperty(const TPropValue& v) {
  const std::string& k = v.Key();
  if (k == "TabIndex")
    SetTabIndex(v.Int());
  else if (k == "TabPosition")
    SetTabPosition(v.Enum<TTabPosition>({{"Top", TTabPosition::Top},
                                         {"Bottom", TTabPosition::Bottom},
                                         {"None", TTabPosition::None},
                                         {"Dots", TTabPosition::Dots}}));
  else if (k == "OnChange")
    OnChange = v.Handler<void(TComponent*)>(k);
  else
    return TControl::ApplyProperty(v);
  return true;
}

// ---- text editing -------------------------------------------------------------------------------

TMemo::TMemo(TComponent* owner) : TControl(owner), ts_(this) {
  SetCanFocus(true);
}

void TMemo::SetText(const std::string& t) {
  if (t == text_) return;
  text_ = t;
  Changed();
  Raise(OnChange, this);
}

std::vector<std::string> TMemo::Lines() const {
  std::vector<std::string> out;
  // Empty text has no lines. A trailing newline yields a final empty line, so "a", newline, "b",
  // newline gives a, b and an empty line.
  if (text_.empty()) return out;
  std::size_t start = 0;
  for (;;) {
    const std::size_t nl = text_.find('\n', start);
    if (nl == std::string::npos) {
      out.push_back(text_.substr(start));
      break;
    }
    out.push_back(text_.substr(start, nl - start));
    start = nl + 1;
  }
  return out;
}

int TMemo::LineCount() const {
  // Splits the text on each call.
  return static_cast<int>(Lines().size());
}

void TMemo::SetLines(const std::vector<std::string>& lines) {
  std::string t;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Joined with single newlines and no trailing one, so Lines gives the lines back unchanged
    // unless the list is a single empty line.
    if (i) t += '\n';
    t += lines[i];
  }
  SetText(t);
}

void TMemo::LinesAdd(const std::string& line) {
  // Adding to empty text adds no leading newline.
  SetText(text_.empty() ? line : text_ + "\n" + line);
}

void TMemo::SetReadOnly(bool r) {
  if (r == readOnly_) return;
  readOnly_ = r;
  Changed();
}

void TMemo::GoToTextEnd() {
  // Only counts the request and notifies; the text stays unchanged.
  ++scrollRequests_;
  Changed();
}

bool TMemo::ApplyProperty(const TPropValue& v) {
  const std::string& k = v.Key();
  if (k == "Text")
    SetText(v.Str());
  else if (k == "Lines")
    SetLines(v.Strings());
  else if (k == "ReadOnly")
    SetReadOnly(v.Bool());
  else if (k == "OnChange")
    OnChange = v.Handler<void(TComponent*)>(k);
  else if (ApplyTextSettings(ts_, v))
    return true;
  else
    return TControl::ApplyProperty(v);
  return true;
}

TEdit::TEdit(TComponent* owner) : TControl(owner), ts_(this) {
  SetCanFocus(true);
}

void TEdit::SetText(const std::string& t) {
  std::string s = t;
  // MaxLength counts code points: with 3, "héllo" is cut to "hél", which is 4 bytes. A value of 0
  // or less means no limit.
  if (maxLength_ > 0) s.resize(Utf8Prefix(s, static_cast<std::size_t>(maxLength_)));
  if (s == text_) return;
  text_ = s;
  Changed();
  Raise(OnChange, this);
}

void TEdit::SetReadOnly(bool r) {
  if (r == readOnly_) return;
  readOnly_ = r;
  Changed();
}

void TEdit::SetMaxLength(int m) {
  if (m == maxLength_) return;
  maxLength_ = m;
  // Re-applies the current text under the new limit, which may shorten it and raise OnChange.
  SetText(text_);
}

void TEdit::KeyDown(std::uint16_t& key, char32_t& keyChar, TShiftState) {
  if (readOnly_) return;
  // Printable characters (not control codes or DEL) are appended. Clearing keyChar or key marks
  // the key as used.
  if (keyChar >= 0x20 && keyChar != 0x7F) {
    std::string t = text_;
    AppendUtf8(t, keyChar);
    SetText(t);
    keyChar = 0;
  } else if (key == vk::Back) {
    std::string t = text_;
    // Backspace drops the last whole code point, not just one byte.
    PopUtf8(t);
    SetText(t);
    key = 0;
  }
}

bool TEdit::ApplyProperty(const TPropValue& v) {
  const std::string& k = v.Key();
  if (k == "Text")
    SetText(v.Str());
  else if (k == "ReadOnly")
    SetReadOnly(v.Bool());
  else if (k == "MaxLength")
    SetMaxLength(v.Int());
  else if (k == "OnChange")
    OnChange = v.Handler<void(TComponent*)>(k);
  else if (ApplyTextSettings(ts_, v))
    return true;
  else
    return TControl::ApplyProperty(v);
  return true;
}

// ---- string grid --------------------------------------------------------------------------------

void TStringColumn::SetHeader(const std::string& h) {
  if (h == header_) return;
  header_ = h;
  Changed();
}

void TStringColumn::SetWidth(float w) {
  if (w == width_) return;
  width_ = w;
  Changed();
}

int TStringColumn::Index() const {
  // The index counts the grid's columns only; other children are skipped.
  auto* g = dynamic_cast<TStringGrid*>(Parent());
  if (!g) return -1;
  for (int i = 0; i < g->ColumnCount(); ++i)
    if (g->Columns(i) == this) return i;
  return -1;
}

bool TStringColumn::ApplyProperty(const TPropValue& v) {
  if (v.Key() == "Header")
    SetHeader(v.Str());
  else if (v.Key() == "Width")
    SetWidth(v.Flt());
  else
    return TFmxObject::ApplyProperty(v);
  return true;
}

TStringGrid::TStringGrid(TComponent* owner) : TControl(owner), ts_(this) {
  SetCanFocus(true);
  SetClipChildren(true);
  // Sizes the cell store for the columns and rows present at construction.
  Resize();
}

int TStringGrid::ColumnCount() const {
  int n = 0;
  for (TFmxObject* o : Children())
    if (dynamic_cast<TStringColumn*>(o)) ++n;
  return n;
}

TStringColumn* TStringGrid::Columns(int i) const {
  if (i < 0) return nullptr;
  for (TFmxObject* o : Children())
    if (auto* c = dynamic_cast<TStringColumn*>(o))
      if (i-- == 0) return c;
  return nullptr;
}

void TStringGrid::SetColumnCount(int n) {
  // Columns are owned and parented by the grid; each add or delete runs ChildrenChanged, which
  // resizes the cell store and keeps existing cells. Removal starts at the last column.
  n = std::max(0, n);
  while (ColumnCount() < n) (new TStringColumn(this))->SetParent(this);
  while (ColumnCount() > n) delete Columns(ColumnCount() - 1);
}

void TStringGrid::SetRowCount(int n) {
  n = std::max(0, n);
  // Resize keeps the existing cells in rows that remain; cells beyond the new count are dropped.
  if (n == rows_) return;
  rows_ = n;
  Resize();
  Changed();
}

void TStringGrid::SetRowHeight(float h) {
  if (h == rowHeight_) return;
  rowHeight_ = h;
  Changed();
}

void TStringGrid::Resize() {
  // Column-major: cells_[col][row]. Growing keeps the existing text and adds empty cells.
  cells_.resize(static_cast<std::size_t>(ColumnCount()));
  for (auto& col : cells_) col.resize(static_cast<std::size_t>(rows_));
}

void TStringGrid::ChildrenChanged() {
  Resize();
  Changed();
}

std::string TStringGrid::Cells(int col, int row) const {
  // Out-of-range cells read as empty.
  if (col < 0 || row < 0 || col >= static_cast<int>(cells_.size()) || row >= rows_) return {};
  return cells_[static_cast<std::size_t>(col)][static_cast<std::size_t>(row)];
}

void TStringGrid::SetCells(int col, int row, const std::string& text) {
  if (col < 0 || row < 0 || col >= static_cast<int>(cells_.size()) || row >= rows_) return;
  std::string& c = cells_[static_cast<std::size_t>(col)][static_cast<std::size_t>(row)];
  if (c == text) return;
  c = text;
  Changed();
}

void TStringGrid::SetReadOnly(bool r) {
  if (r == readOnly_) return;
  readOnly_ = r;
  Changed();
}

void TStringGrid::SetEditing(bool e) {
  if (e == editing_) return;
  editing_ = e;
  Changed();
}

void TStringGrid::SetShowHeader(bool h) {
  if (h == header_) return;
  header_ = h;
  Changed();
}

void TStringGrid::SetDefaultDrawing(bool d) {
  if (d == defaultDrawing_) return;
  defaultDrawing_ = d;
  Changed();
}

void TStringGrid::SelectCell(int col, int row) {
  if (col < 0 || row < 0 || col >= ColumnCount() || row >= rows_) return;
  // Selecting the current cell again raises no OnSelectCell.
  if (col == selCol_ && row == selRow_) return;
  selCol_ = col;
  selRow_ = row;
  Changed();
  Raise(OnSelectCell, this, col, row);
}

TRectF TStringGrid::CellRect(int col, int row) const {
  float x = 0;
  for (int i = 0; i < col; ++i)
    if (TStringColumn* c = Columns(i)) x += c->Width();
  TStringColumn* c = Columns(col);
  // A shown header takes 24 pixels above row 0. Example: widths 50 and 80, row height 20, header
  // shown: cell (1, 2) is (50, 64)-(130, 84).
  const float y = (header_ ? 24.0f : 0.0f) + static_cast<float>(row) * rowHeight_;
  // A missing column gives a zero-width rect.
  return {x, y, x + (c ? c->Width() : 0), y + rowHeight_};
}

void TStringGrid::DrawCell(TCanvas& canvas, int col, int row) {
  TStringColumn* column = Columns(col);
  if (!column || row < 0 || row >= rows_) return;
  const TRectF bounds = CellRect(col, row);
  const std::string value = Cells(col, row);
  // Default drawing writes the text first, so OnDrawColumnCell paints over it; the handler runs
  // either way.
  if (defaultDrawing_) {
    canvas.Font = ts_.Font();
    canvas.Fill.SetKind(TBrushKind::Solid);
    canvas.Fill.SetColor(ts_.FontColor());
    canvas.FillText(bounds, value, false, 1, 0, ts_.HorzAlign(), ts_.VertAlign());
  }
  // The selected cell is flagged as selected and focused together.
  const unsigned state = (col == selCol_ && row == selRow_) ? (gdSelected | gdFocused) : 0u;
  Raise(OnDrawColumnCell, this, canvas, column, bounds, row, value, state);
}

bool TStringGrid::EditCell(int col, int row, const std::string& text) {
  // Editing needs ReadOnly off and Editing on; OnEditingDone fires even when the text did not
  // change.
  if (readOnly_ || !editing_) return false;
  if (col < 0 || row < 0 || col >= ColumnCount() || row >= rows_) return false;
  SetCells(col, row, text);
  Raise(OnEditingDone, this, col, row);
  return true;
}

void TStringGrid::MouseDown(TMouseButton button, TShiftState shift, float x, float y) {
  const TFreeWatch watch(this);
  for (int c = 0; c < ColumnCount(); ++c) {
    const TRectF first = CellRect(c, 0);
    // Picks the column whose x range holds the point; a point above the first row, in the header,
    // selects nothing. The row is the floor of the offset divided by the row height, and
    // SelectCell rejects rows past the end.
    if (x < first.Left || x >= first.Right || rowHeight_ <= 0 || y < first.Top) continue;
    SelectCell(c, static_cast<int>((y - first.Top) / rowHeight_));
    break;
  }
  // OnSelectCell may free the grid, and then the base MouseDown must not run.
  if (watch.Gone()) return;
  TControl::MouseDown(button, shift, x, y);
}

bool TStringGrid::ApplyProperty(const TPropValue& v) {
  const std::string& k = v.Key();
  if (k == "ColumnCount") {
    SetColumnCount(v.Int());
  } else if (k == "ColumnWidth") {
    // Applies only to the columns that exist at this point, so ColumnCount must come earlier in
    // the resource.
    for (int i = 0; i < ColumnCount(); ++i) Columns(i)->SetWidth(v.Flt());
  } else if (k == "RowCount") {
    SetRowCount(v.Int());
  } else if (k == "RowHeight") {
    SetRowHeight(v.Flt());
  } else if (k == "ReadOnly") {
    SetReadOnly(v.Bool());
  } else if (k == "Editing") {
    SetEditing(v.Bool());
  } else if (k == "ShowHeader") {
    SetShowHeader(v.Bool());
  } else if (k == "DefaultDrawing") {
    SetDefaultDrawing(v.Bool());
  } else if (k == "OnDrawColumnCell") {
    OnDrawColumnCell = v.Handler<void(TComponent*, TCanvas&, TStringColumn*, const TRectF&, int,
                                      const std::string&, unsigned)>(k);
  } else if (k == "OnEditingDone") {
    OnEditingDone = v.Handler<void(TComponent*, int, int)>(k);
  } else if (k == "OnSelectCell") {
    OnSelectCell = v.Handler<void(TComponent*, int, int)>(k);
  } else if (ApplyTextSettings(ts_, v)) {
    return true;
  } else {
    return TControl::ApplyProperty(v);
  }
  return true;
}

// ---- odds and ends ------------------------------------------------------------------------------

TAniIndicator::TAniIndicator(TComponent* owner) : TControl(owner) {
  SetHitTest(false);
}

bool TStyleBook::ApplyProperty(const TPropValue& v) {
  if (v.Key() == "Styles") {
    // The style names are stored as given.
    styles_ = v.Strings();
    return true;
  }
  return TFmxObject::ApplyProperty(v);
}

// ---- form ---------------------------------------------------------------------------------------

TForm::TForm(TComponent* owner) : TFmxObject(owner) {}

TForm::~TForm() {
  // Change notices are ignored from here on, and the input pointers are cleared before anything is
  // freed.
  destroying_ = true;
  captured_ = focused_ = inputTarget_ = nullptr;
  // Owned objects are freed while this is still a TForm, so their destructors still find the form
  // through ParentForm.
  DestroyComponents();
}

void TForm::SetCaption(const std::string& c) {
  if (c == caption_) return;
  caption_ = c;
  Changed();
}

void TForm::SetClientSize(float w, float h) {
  // A new client size lays out the top-level aligned controls.
  if (w == clientW_ && h == clientH_) return;
  clientW_ = w, clientH_ = h;
  AlignTopLevel();
  Changed();
}

void TForm::SetBorderStyle(TFmxFormBorderStyle b) {
  // This setter and the next two notify even when the value is unchanged.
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
  // OnShow fires only when a hidden form is shown.
  if (visible_) return;
  visible_ = true;
  Changed();
  Raise(OnShow, this);
}

void TForm::Hide() {
  if (!visible_) return;
  visible_ = false;
  // A hidden form drops its mouse capture.
  captured_ = nullptr;
  Changed();
}

void TForm::Close() {
  // Handlers may change the action: caNone cancels the close, and any other action hides the form.
  TCloseAction action = TCloseAction::caHide;
  Raise(OnClose, this, action);
  if (action == TCloseAction::caNone) return;
  Hide();
  // Raised directly, not through Raise, so it is not skipped while the form is loading.
  RaiseEvent(OnClosed, this);
}

void TForm::NotifyChanged(TFmxObject* what) {
  if (destroying_) return;
  // The version counts every change, also during loading. The invalidate callback runs only
  // outside loading and is called directly, not under Guarded.
  ++version_;
  if (loading_ == 0 && OnInvalidate) OnInvalidate(what);
}

void TForm::EndLoading() {
  // Loads can nest; only the outermost EndLoading lays out the whole tree, because layout is
  // skipped while loading.
  if (loading_ > 0 && --loading_ == 0) RealignAll();
}

void TForm::ForgetControl(const TControl* c) {
  // Called from each control's destructor. MouseUp and Gesture compare inputTarget_ after a
  // handler to learn whether the handler freed the control.
  if (captured_ == c) captured_ = nullptr;
  if (focused_ == c) focused_ = nullptr;
  if (inputTarget_ == c) inputTarget_ = nullptr;
}

void TForm::AlignTopLevel() {
  // Lays out the top level over (0, 0)-(clientW, clientH); re-entry and loading are refused.
  if (realigning_ || loading_ > 0) return;
  realigning_ = true;
  TControl::AlignControls(Children(), {0, 0, clientW_, clientH_});
  realigning_ = false;
}

void TForm::RealignAll() {
  AlignTopLevel();
  // The top level first, then each control's own children, with parents before their descendants.
  ForEachInTree(this, [](TFmxObject* o) {
    if (auto* c = dynamic_cast<TControl*>(o)) c->Realign();
  });
}

void TForm::ChildrenChanged() {
  // Any added, removed or reordered top-level object re-runs the top-level layout.
  AlignTopLevel();
}

namespace {
TControl* HitIn(const std::vector<TFmxObject*>& kids, const TControl* parent, float x, float y) {
  // Walks the siblings from last to first, so the one drawn on top is tried first.
  for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
    auto* c = dynamic_cast<TControl*>(*it);
    if (!c || !c->Visible()) continue;
    // Children that a parent does not show, such as inactive tab pages or a closed pop-up's
    // contents, are skipped.
    if (parent && !parent->ShowsChild(c)) continue;
    const TRectF r = c->AbsoluteRect();
    // A zero or negative width or height is never inside.
    const bool inside = r.Width() > 0 && r.Height() > 0 && r.Contains(x, y);
    // A clipping control that does not contain the point hides its whole subtree; a control that
    // does not clip still lets children that stick out be hit.
    if (c->ClipChildren() && !inside) continue;
    // Children are searched before the control itself, so the deepest hit wins; a control with
    // HitTest off lets the search go on to the siblings behind it.
    if (TControl* h = HitIn(c->Children(), c, x, y)) return h;
    if (c->HitTest() && inside) return c;
  }
  return nullptr;
}
}  // namespace

// Searches the form's top-level children; the form itself is never returned.
TControl* TForm::ControlAt(float x, float y) const {
  return HitIn(Children(), nullptr, x, y);
}

void TForm::MouseDown(TMouseButton button, TShiftState shift, float x, float y) {
  TControl* c = ControlAt(x, y);
  // The topmost control under the pointer is chosen before Enabled is checked, so a press on a
  // disabled control is dropped rather than passed to what lies beneath.
  if (!c || !c->AbsoluteEnabled()) return;
  // The control stays captured until MouseUp: moves and the release go to it even outside its
  // rect.
  captured_ = c;
  if (c->CanFocus()) SetFocused(c);
  const TPointF p = c->AbsoluteToLocal({x, y});
  c->MouseDown(button, shift, p.X, p.Y);
}

void TForm::MouseMove(TShiftState shift, float x, float y) {
  // With a capture, the captured control gets the move wherever the pointer is; otherwise the
  // control under the pointer gets it.
  TControl* c = captured_ ? captured_ : ControlAt(x, y);
  if (!c || !c->AbsoluteEnabled()) return;
  const TPointF p = c->AbsoluteToLocal({x, y});
  c->MouseMove(shift, p.X, p.Y);
}

void TForm::MouseUp(TMouseButton button, TShiftState shift, float x, float y) {
  TControl* c = captured_;
  captured_ = nullptr;
  // Without a capture, the release goes to whatever is under the pointer, with no click.
  if (!c) {
    c = ControlAt(x, y);
    if (!c || !c->AbsoluteEnabled()) return;
    const TPointF p = c->AbsoluteToLocal({x, y});
    c->MouseUp(button, shift, p.X, p.Y);
    return;
  }
  const TPointF p = c->AbsoluteToLocal({x, y});
  // A click needs the left button released inside the pressed control. Example: press a 100x30
  // button, drag 40 px below it and release. The local y is beyond 30, so there is no Click, but
  // MouseUp still goes to the button.
  const bool inside = c->Width() > 0 && c->Height() > 0 && c->LocalRect().Contains(p.X, p.Y);
  // Set before Click. ~TControl clears it through ForgetControl, so a changed value after Click
  // means the control was freed.
  inputTarget_ = c;
  if (inside && button == TMouseButton::mbLeft) c->Click();
  // The click handler may have freed the control.
  if (inputTarget_ != c) return;
  inputTarget_ = nullptr;
  c->MouseUp(button, shift, p.X, p.Y);
}

void TForm::DblClick(float x, float y) {
  TControl* c = ControlAt(x, y);
  // Double clicks skip the capture and go to the control under the pointer.
  if (c && c->AbsoluteEnabled()) c->DblClick();
}

void TForm::Gesture(int gestureId, float x, float y) {
  TControl* c = ControlAt(x, y);
  if (!c || !c->AbsoluteEnabled()) return;
  // Bubbles from the hit control up through its control ancestors. Only those with an OnGesture
  // handler are offered the gesture, each with the point in its own local pixels.
  for (; c; c = dynamic_cast<TControl*>(c->Parent())) {
    if (!c->OnGesture) continue;
    TGestureEventInfo info;
    info.GestureID = gestureId;
    info.Location = c->AbsoluteToLocal({x, y});
    bool handled = false;
    inputTarget_ = c;
    c->Gesture(info, handled);
    // Stops when a handler marks the gesture handled or the control was freed, since a freed
    // control's parent can no longer be read.
    if (handled || inputTarget_ != c) break;
  }
  inputTarget_ = nullptr;
}

void TForm::KeyDown(std::uint16_t key, char32_t keyChar, TShiftState shift) {
  // Printable characters arrive with key 0, to match the key codes the program uses.
  if (keyChar >= 0x20 && keyChar != 0x7F) key = 0;
  Raise(OnKeyDown, this, key, keyChar, shift);
  // The form's handler sees the key first and can consume it by zeroing key and keyChar. What
  // remains goes to the focused control only if it is enabled and visible through all its
  // ancestors.
  if ((key != 0 || keyChar != 0) && focused_ && focused_->AbsoluteEnabled() &&
      focused_->IsVisibleInTree())
    focused_->KeyDown(key, keyChar, shift);
}

void TForm::KeyUp(std::uint16_t key, char32_t keyChar, TShiftState shift) {
  if (keyChar >= 0x20 && keyChar != 0x7F) key = 0;
  // Key releases go only to the form's handler.
  Raise(OnKeyUp, this, key, keyChar, shift);
}

void TForm::SetFocused(TControl* c) {
  // CanFocus is not checked here; MouseDown checks it, but TControl::SetFocus does not.
  if (c == focused_) return;
  focused_ = c;
  Changed();
}

void TForm::ClickControl(TControl* c) {
  if (!c) return;
  // Simulates a left press and release at the control's centre. Both go through hit testing, so a
  // control lying on top would receive them instead.
  const TPointF p = c->LocalToAbsolute({c->Width() / 2, c->Height() / 2});
  MouseDown(TMouseButton::mbLeft, ssLeft, p.X, p.Y);
  MouseUp(TMouseButton::mbLeft, ssLeft, p.X, p.Y);
}

bool TForm::ApplyProperty(const TPropValue& v) {
  const std::string& k = v.Key();
  if (k == "Caption") {
    SetCaption(v.Str());
  } else if (k == "ClientSize") {
    SetClientSize(v.Flt(0), v.Flt(1));
  } else if (k == "ClientWidth") {
    // ClientWidth and ClientHeight keep the other dimension as it is.
    SetClientSize(v.Flt(), clientH_);
  } else if (k == "ClientHeight") {
    SetClientSize(clientW_, v.Flt());
  } else if (k == "BorderStyle") {
    SetBorderStyle(
        v.Enum<TFmxFormBorderStyle>({{"None", TFmxFormBorderStyle::None},
                                     {"Single", TFmxFormBorderStyle::Single},
                                     {"Sizeable", TFmxFormBorderStyle::Sizeable},
                                     {"ToolWindow", TFmxFormBorderStyle::ToolWindow},
                                     {"SizeToolWin", TFmxFormBorderStyle::SizeToolWin}}));
  } else if (k == "Position") {
    SetFormPosition(v.Enum<TFormPosition>({{"Designed", TFormPosition::Designed},
                                           {"ScreenCenter", TFormPosition::ScreenCenter},
                                           {"MainFormCenter", TFormPosition::MainFormCenter},
                                           {"OwnerFormCenter", TFormPosition::OwnerFormCenter}}));
  } else if (k == "FormStyle") {
    SetFormStyle(v.Enum<TFormStyle>({{"Normal", TFormStyle::Normal},
                                     {"Popup", TFormStyle::Popup},
                                     {"StayOnTop", TFormStyle::StayOnTop}}));
  } else if (k == "Fill" || k == "Fill.Color") {
    SetFill(v.Colour());
  } else if (k == "StyleBook") {
    // The style book is kept only as a name.
    styleBook_ = v.Str();
  } else if (k == "OnCreate") {
    OnCreate = v.Handler<void(TComponent*)>(k);
  } else if (k == "OnShow") {
    OnShow = v.Handler<void(TComponent*)>(k);
  } else if (k == "OnClose") {
    OnClose = v.Handler<void(TComponent*, TCloseAction&)>(k);
  } else if (k == "OnKeyDown") {
    OnKeyDown = v.Handler<void(TComponent*, std::uint16_t&, char32_t&, TShiftState)>(k);
  } else if (k == "OnKeyUp") {
    OnKeyUp = v.Handler<void(TComponent*, std::uint16_t&, char32_t&, TShiftState)>(k);
  } else {
    return TFmxObject::ApplyProperty(v);
  }
  return true;
}

}  // namespace plat
