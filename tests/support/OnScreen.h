#pragma once
// Whether a control can actually be seen in its window, not just whether its own flag is set: it
// and every parent are visible and shown by their parents (a tab control shows one page), it is
// not fully transparent, its middle lies inside the window and inside every parent that clips,
// and nothing painted above it covers that middle. A layout paints nothing of its own: it is on
// screen when one of its controls is, and it covers nothing.

#include <vector>

#include "platform/Chart.h"
#include "platform/Controls.h"

namespace onscreen_detail {

inline bool Clips(const plat::TControl& c) {
  return c.ClipChildren() || dynamic_cast<const plat::TScrollBox*>(&c) ||
         dynamic_cast<const plat::TListBox*>(&c) || dynamic_cast<const plat::TTabControl*>(&c) ||
         dynamic_cast<const plat::TChart*>(&c);
}

inline bool IsLayout(const plat::TControl& c) {
  return dynamic_cast<const plat::TLayout*>(&c) != nullptr;
}

// The top-most painted control at the window point p, or nullptr.
inline const plat::TControl* TopAt(const std::vector<plat::TFmxObject*>& kids,
                                   const plat::TControl* parent, plat::TPointF p) {
  for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
    const auto* c = dynamic_cast<const plat::TControl*>(*it);
    if (!c || !c->Visible() || (parent && !parent->ShowsChild(c))) continue;
    const plat::TRectF r = c->AbsoluteRect();
    const bool inside = r.Width() > 0 && r.Height() > 0 && r.Contains(p.X, p.Y);
    if (Clips(*c) && !inside) continue;
    if (const plat::TControl* hit = TopAt(c->Children(), c, p)) return hit;
    if (inside && !IsLayout(*c) && c->AbsoluteOpacity() > 0) return c;
  }
  return nullptr;
}

inline bool IsWithin(const plat::TControl* inner, const plat::TControl* outer) {
  for (const plat::TFmxObject* o = inner; o; o = o->Parent())
    if (o == outer) return true;
  return false;
}

}  // namespace onscreen_detail

inline bool IsShownOnScreen(const plat::TControl* c) {
  using namespace onscreen_detail;
  if (!c || !c->IsVisibleInTree() || c->AbsoluteOpacity() <= 0) return false;
  if (IsLayout(*c)) {
    for (const plat::TFmxObject* o : c->Children())
      if (IsShownOnScreen(dynamic_cast<const plat::TControl*>(o))) return true;
    return false;
  }
  const plat::TForm* form = nullptr;
  for (const plat::TFmxObject* o = c; o && !form; o = o->Parent())
    form = dynamic_cast<const plat::TForm*>(o);
  if (!form) return false;
  const plat::TRectF r = c->AbsoluteRect();
  const plat::TPointF middle{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
  if (r.Width() <= 0 || r.Height() <= 0 || middle.X < 0 || middle.Y < 0 ||
      middle.X >= form->ClientWidth() || middle.Y >= form->ClientHeight())
    return false;
  return IsWithin(TopAt(form->Children(), nullptr, middle), c);
}
