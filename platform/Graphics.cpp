/*
 * Implements the change-notifying value types and the recording canvas. Each setter of a brush,
 * stroke, font, text settings or bounds returns early when nothing changes; otherwise it stores
 * the value and calls Changed, which passes the notice to the owning object if the part has one.
 * Assignment copies the values but not the owner, then notifies without comparing. Bounds changes
 * also realign the owning control and its parent, and the recording canvas keeps each paint call
 * as a plain record.
 */
#include "platform/Graphics.h"

#include <algorithm>
#include <cmath>

#include "platform/Controls.h"

namespace plat {

// Blends each of the four bytes separately and rounds to nearest, after clamping t to 0..1. From
// black 0xFF000000 to white at t = 0.5, each colour byte is 127.5, which rounds to 128 and gives
// 0xFF808080.
TAlphaColor InterpolateColor(TAlphaColor from, TAlphaColor to, double t) {
  t = std::clamp(t, 0.0, 1.0);
  TAlphaColor out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const double a = (from >> shift) & 0xFF;
    const double b = (to >> shift) & 0xFF;
    const auto c = static_cast<TAlphaColor>(std::lround(a + (b - a) * t)) & 0xFF;
    out |= c << shift;
  }
  return out;
}

void TControlPart::Changed() {
  // Parts that are copies or default-built have no owner and notify nobody.
  if (owner_) owner_->Changed();
}

void TBounds::Set(float l, float t, float r, float b) {
  // Unchanged bounds cause no notifying and no realigning.
  if (l == l_ && t == t_ && r == r_ && b == b_) return;
  l_ = l, t_ = t, r_ = r, b_ = b;
  Changed();
  // Margins and paddings move aligned controls.
  if (auto* c = dynamic_cast<TControl*>(PartOwner())) {
    // The control itself, its parent control and, for a form parent, the form's top-level layout
    // are each realigned.
    c->Realign();
    if (auto* p = dynamic_cast<TControl*>(c->Parent())) p->Realign();
    if (auto* f = dynamic_cast<TForm*>(c->Parent())) f->AlignTopLevel();
  }
}

TGradient TGradient::Linear(TAlphaColor from, TAlphaColor to) {
  TGradient g;
  g.Points = {{from, 0}, {to, 1}};
  return g;
}

TGradient TGradient::Linear3(TAlphaColor from, TAlphaColor middle, TAlphaColor to) {
  TGradient g;
  // The middle colour sits at offset 0.5.
  g.Points = {{from, 0}, {middle, 0.5f}, {to, 1}};
  return g;
}

TGradient TGradient::Radial(TAlphaColor inner, TAlphaColor outer) {
  TGradient g;
  g.Style = TGradientStyle::Radial;
  g.Points = {{inner, 0}, {outer, 1}};
  return g;
}

TBrush& TBrush::operator=(const TBrush& o) {
  if (this == &o) return *this;
  // The owner is not copied, so the part stays with the control it was built for. That control is
  // notified even when every value matches.
  kind_ = o.kind_, color_ = o.color_, gradient_ = o.gradient_, bitmap_ = o.bitmap_, wrap_ = o.wrap_;
  Changed();
  return *this;
}

void TBrush::SetKind(TBrushKind k) {
  if (k == kind_) return;
  kind_ = k;
  Changed();
}

void TBrush::SetColor(TAlphaColor c) {
  // A gradient brush is turned solid even when the colour is unchanged, so this check can pass
  // only for other kinds. A bitmap or no-fill brush keeps its kind.
  if (c == color_ && kind_ != TBrushKind::Gradient) return;
  color_ = c;
  if (kind_ == TBrushKind::Gradient) kind_ = TBrushKind::Solid;
  Changed();
}

void TBrush::SetGradient(const TGradient& g) {
  // The same gradient on a brush of another kind still switches the kind and notifies.
  if (g == gradient_ && kind_ == TBrushKind::Gradient) return;
  gradient_ = g;
  kind_ = TBrushKind::Gradient;
  Changed();
}

void TBrush::SetBitmap(const std::string& picture, TWrapMode wrap) {
  if (picture == bitmap_ && wrap == wrap_ && kind_ == TBrushKind::Bitmap) return;
  bitmap_ = picture;
  wrap_ = wrap;
  kind_ = TBrushKind::Bitmap;
  Changed();
}

TStrokeBrush& TStrokeBrush::operator=(const TStrokeBrush& o) {
  if (this == &o) return *this;
  kind_ = o.kind_, color_ = o.color_, thickness_ = o.thickness_, dash_ = o.dash_;
  Changed();
  return *this;
}

void TStrokeBrush::SetKind(TBrushKind k) {
  if (k == kind_) return;
  kind_ = k;
  Changed();
}

void TStrokeBrush::SetColor(TAlphaColor c) {
  if (c == color_) return;
  color_ = c;
  Changed();
}

void TStrokeBrush::SetThickness(float t) {
  if (t == thickness_) return;
  thickness_ = t;
  Changed();
}

void TStrokeBrush::SetDash(TStrokeDash d) {
  if (d == dash_) return;
  dash_ = d;
  Changed();
}

TFont& TFont::operator=(const TFont& o) {
  if (this == &o) return *this;
  family_ = o.family_, size_ = o.size_, style_ = o.style_;
  Changed();
  return *this;
}

void TFont::SetFamily(const std::string& f) {
  if (f == family_) return;
  family_ = f;
  Changed();
}

void TFont::SetSize(float s) {
  if (s == size_) return;
  size_ = s;
  Changed();
}

void TFont::SetStyle(unsigned s) {
  if (s == style_) return;
  style_ = s;
  Changed();
}

TTextSettings& TTextSettings::operator=(const TTextSettings& o) {
  if (this == &o) return *this;
  // The font's own assignment notifies the font's owner. For a part built with an owner, that is
  // the same control, so the control is notified twice.
  font_ = o.font_;
  color_ = o.color_, horz_ = o.horz_, vert_ = o.vert_, wordWrap_ = o.wordWrap_,
  trimming_ = o.trimming_;
  Changed();
  return *this;
}

void TTextSettings::SetFontColor(TAlphaColor c) {
  if (c == color_) return;
  color_ = c;
  Changed();
}

void TTextSettings::SetHorzAlign(TTextAlign a) {
  if (a == horz_) return;
  horz_ = a;
  Changed();
}

void TTextSettings::SetVertAlign(TTextAlign a) {
  if (a == vert_) return;
  vert_ = a;
  Changed();
}

void TTextSettings::SetWordWrap(bool w) {
  if (w == wordWrap_) return;
  wordWrap_ = w;
  Changed();
}

void TTextSettings::SetTrimming(TTextTrimming t) {
  if (t == trimming_) return;
  trimming_ = t;
  Changed();
}

void TRecordingCanvas::FillRect(const TRectF& r, float, float, unsigned, float opacity) {
  // Keeps only the rectangle, the current fill colour, the font size and the opacity. Radii and
  // corners are dropped, and the text field stays empty.
  Ops.push_back({Op::Rect, r, {}, Fill.Color(), Font.Size(), opacity});
}

void TRecordingCanvas::FillText(const TRectF& r, const std::string& text, bool, float opacity,
                                unsigned, TTextAlign, TTextAlign) {
  // Word wrap, flags and both alignments are not recorded.
  Ops.push_back({Op::Text, r, text, Fill.Color(), Font.Size(), opacity});
}

}  // namespace plat
