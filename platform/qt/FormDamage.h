#pragma once
// Where on the window a control paints, so that a change repaints only the pixels it can touch.
//
// The painter records, on every paint, the window rectangle each shown control and its subtree
// covered; a change then repaints the union of where the control was and where it is now.

#include <QRect>
#include <QRectF>
#include <QTransform>
#include <cmath>
#include <cstdint>
#include <optional>
#include <unordered_map>

#include "platform/Controls.h"
#include "platform/qt/TextCache.h"

namespace plat::qt {

// Antialiased edges and focus frames reach this far past a control's box.
inline constexpr qreal kInkEdge = 2;

// A kept image of what lies beneath a change is painted this far past its rectangle, so that
// no edge inside it is cut at the image's border.
inline constexpr int kBeneathMargin = 4;

// A square box's edges are painted on this grid of window pixels (1/1024 pixel): an edge that a
// float rounding moved a little paints the same pixels, so that a repaint of a bar's moving edge
// alone leaves the screen as a full paint would paint it.
inline constexpr qreal kEdgeGrid = 1024;
inline qreal OnEdgeGrid(qreal v) {
  return std::round(v * kEdgeGrid) / kEdgeGrid;
}
// The box with its edges on the grid.
inline QRectF OnEdgeGrid(const QRectF& r) {
  return QRectF(QPointF(OnEdgeGrid(r.left()), OnEdgeGrid(r.top())),
                QPointF(OnEdgeGrid(r.right()), OnEdgeGrid(r.bottom())));
}

// The control as kind T, or null.
template <class T>
const T* As(const TFmxObject& o) {
  return dynamic_cast<const T*>(&o);
}

// The control's box in its own pixels.
inline QRectF Local(const TControl& c) {
  return QRectF(0, 0, c.Width(), c.Height());
}

// The painter and the damage share these two, so that a repaint covers exactly what is painted.
// The transform from the control's local pixels to its parent's content pixels (position and
// rotation about the centre).
QTransform PlaceInParent(const TControl& c);
// Whether the tree paints c: visible, shown by its parent, and not a closed popup.
bool Shown(const TControl& c, const TControl* parent);

// Control-local pixels to window pixels, as the painter places the control (position, rotation,
// the parents' child offsets).
QTransform WindowTransform(const TControl& c);

// The control's own painted area in local pixels: its box, widened by text that overflows it.
QRectF InkRect(const TControl& c, TextCache& text);

// The window rectangle the control and its shown descendants cover now.
QRectF SubtreeWindowRect(const TControl& c, TextCache& text);

// The control whose painting shows o: o itself when the tree paints it, else the nearest
// ancestor that does (a combo box shows its selected item; an animation changes its parent).
// Null when o lies outside any control.
const TControl* PaintedOwner(const TFmxObject& o);

// A plain rectangle (one solid colour, no outline, square corners, no controls inside, not
// turned) looks the same wherever its box overlaps where it was: the look it was painted with,
// or 0 for any other control.
std::uint64_t PlainLook(const TControl& c);

// What the last paint drew, per control, in window pixels.
struct PaintedArea {
  QRectF box;              // the control's box
  QRectF ink;              // its own painting (box and overflowing text)
  QRectF subtree;          // its painting and its shown descendants'
  int order = 0;           // when it was painted: what comes later lies above
  std::uint64_t look = 0;  // PlainLook when painted
};

// The window pixels a plain rectangle's change touches when, with its look kept, only one edge
// moved (a bar that grows): the strip between the edge's old and new place. None otherwise.
std::optional<QRect> MovedEdgeStrip(const TControl& c, const PaintedArea& last);
using PaintedAreas = std::unordered_map<const TControl*, PaintedArea>;

}  // namespace plat::qt
