// The walk of the form's visual tree: z-order, each control's place, opacity and clip, and the
// passes around changed controls (beneath one into its kept image, above the changes over it).

#include <QtMath>
#include <algorithm>

#include "platform/qt/FormDamage.h"
#include "platform/qt/FormPainter.h"
#include "platform/qt/QtPaint.h"

namespace plat::qt {

void FormPainter::PaintForm(QPainter& p, const TForm& form) {
  PaintForm(p, form, QRectF(0, 0, form.ClientWidth(), form.ClientHeight()));
}

void FormPainter::PaintForm(QPainter& p, const TForm& form, const QRectF& exposed) {
  form_ = &form;
  animating = false;
  exposed_ = p.worldTransform().mapRect(exposed);  // device pixels, as the records are
  parentsClip_ = ParentsClip();
  previous_.swap(painted_);
  painted_.clear();
  previousSpinning_.swap(spinning_);
  spinning_.clear();
  paintOrder_ = 0;
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setRenderHint(QPainter::TextAntialiasing, true);
  p.setRenderHint(QPainter::SmoothPixmapTransform, true);
  if (pass_ != Pass::Above)
    p.fillRect(QRectF(0, 0, form.ClientWidth(), form.ClientHeight()) & exposed,
               ToQColor(form.Fill()));
  for (const TFmxObject* o : form.Children()) PaintObject(p, *o, nullptr, 1.0f);
  p.restore();
  previous_.clear();
  previousSpinning_.clear();
}

void FormPainter::PaintObject(QPainter& p, const TFmxObject& o, const TControl* parent,
                              float opacity) {
  const auto* c = As<TControl>(o);
  if (!c || !Shown(*c, parent)) return;
  float op = opacity * c->Opacity();
  // Dimmed once where the disabled part of the tree starts, not again for every level inside.
  if (!c->Enabled() && (!parent || parent->AbsoluteEnabled())) op *= kDisabledOpacity;
  if (op <= 0.002f) return;
  if (CarryOver(*c, parent)) return;

  p.save();
  p.setTransform(PlaceInParent(*c), true);
  p.setOpacity(op);
  if (c == passAt_) passReached_ = true;
  // Only the pass above the changes reaches them: a pass beneath a later change walks past the
  // earlier ones, and marking them then would paint what lies beneath them over their kept image.
  if (pass_ == Pass::Above)
    for (PassItem& it : passItems_)
      if (it.control == c) it.reached = true;
  const bool draw = RecordPainted(p, *c);
  QRegion clip;
  if (draw && PassDraws(painted_[c].ink, clip)) PaintClipped(p, clip, [&] { PaintSelf(p, *c); });

  if (!c->Children().empty()) {
    p.save();
    const bool clips = c->ClipChildren() || As<TScrollBox>(*c) || As<TListBox>(*c) ||
                       As<TTabControl>(*c) || As<TChart>(*c);
    const ParentsClip parentsClip = parentsClip_;
    if (clips) {
      p.setClipRect(Local(*c), Qt::IntersectClip);
      parentsClip_.Add(p.worldTransform(), Local(*c));
    }
    const TPointF off = c->ChildOffset();
    p.translate(off.X, off.Y);
    for (const TFmxObject* child : c->Children()) PaintObject(p, *child, c, op);
    p.restore();
    parentsClip_ = parentsClip;
  }
  p.setOpacity(op);
  // Above the children: a change among them counts as beneath it now.
  QRegion overlayClip;
  if (draw && PassDraws(painted_[c].ink, overlayClip))
    PaintClipped(p, overlayClip, [&] { PaintOverlay(p, *c); });
  p.restore();
  if (parent)
    if (auto it = painted_.find(c); it != painted_.end())
      RecordSubtree(*parent, it->second.subtree);
}

// ---- passes around changes ----

bool FormPainter::PassDraws(const QRectF& painted, QRegion& clip) {
  switch (pass_) {
    case Pass::All:
      return true;
    case Pass::Beneath:
      return !passReached_;
    case Pass::Above:
      break;
  }
  // Always clipped to the changes it lies above, also when that is every change it meets: one
  // rectangle keeps the raster engine on its fast paths.
  for (const PassItem& it : passItems_)
    if (it.reached && painted.intersects(it.area)) clip += it.area;
  return !clip.isEmpty();
}

void FormPainter::PaintClipped(QPainter& p, const QRegion& clip,
                               const std::function<void()>& paint) {
  if (clip.isEmpty()) return paint();
  p.save();
  const QTransform t = p.worldTransform();
  p.setWorldTransform(QTransform());
  if (auto within = clip.rectCount() == 1 ? parentsClip_.Within(clip.boundingRect()) : std::nullopt)
    p.setClipRect(*within, Qt::ReplaceClip);
  else
    p.setClipRegion(clip, Qt::IntersectClip);
  p.setWorldTransform(t);
  paint();
  p.restore();
}

void FormPainter::ParentsClip::Add(const QTransform& t, const QRectF& box) {
  if (t.type() > QTransform::TxTranslate) {
    known_ = false;
    return;
  }
  // Rounded edge by edge, as the raster engine rounds a rectangle clip.
  const QRectF r = t.mapRect(box);
  const QRect edges(QPoint(qRound(r.left()), qRound(r.top())),
                    QPoint(qRound(r.right()) - 1, qRound(r.bottom()) - 1));
  rect_ = rect_ ? *rect_ & edges : edges;
}

std::optional<QRect> FormPainter::ParentsClip::Within(const QRect& area) const {
  if (!known_) return std::nullopt;
  return rect_ ? *rect_ & area : area;
}

bool FormPainter::CarryOver(const TControl& c, const TControl* parent) {
  if (pass_ != Pass::Above || changedChain_.contains(&c)) return false;
  const auto it = previous_.find(&c);
  if (it == previous_.end() || it->second.subtree.intersects(exposed_)) return false;
  const int shift = paintOrder_ - it->second.order;
  int last = it->second.order;
  CarryRecords(c, shift, last);
  paintOrder_ = last + shift + 1;
  if (parent) RecordSubtree(*parent, it->second.subtree);
  return true;
}

void FormPainter::CarryRecords(const TControl& c, int shift, int& last) {
  // A control not painted last time is not now either: nothing in the subtree changed.
  const auto it = previous_.find(&c);
  if (it == previous_.end()) return;
  PaintedArea area = it->second;
  last = std::max(last, area.order);
  area.order += shift;
  painted_[&c] = area;
  for (const Change& s : previousSpinning_)
    if (s.control == &c) spinning_.push_back(s), animating = true;
  for (const TFmxObject* child : c.Children())
    if (const auto* cc = dynamic_cast<const TControl*>(child)) CarryRecords(*cc, shift, last);
}

}  // namespace plat::qt
