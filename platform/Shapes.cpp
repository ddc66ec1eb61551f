/*
 * Implements the shape, picture and spinner controls. Each setter compares the new value with the
 * stored one and calls Changed only on a real change. The string-named property hooks map property
 * names onto a shape's two brushes and return false for names they do not know.
 */
#include "platform/Shapes.h"

#include <algorithm>
#include <cmath>

namespace plat {

// A new shape is filled solid white and stroked solid black.
TShape::TShape(TComponent* owner)
    : TControl(owner),
      fill_(this, TBrushKind::Solid, TAlphaColors::White),
      stroke_(this, TBrushKind::Solid, TAlphaColors::Black) {}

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
  // Only the picture is replaced; the fill's current wrap mode is passed back in, so it stays as
  // it was.
  fill_.SetBitmap(picture, fill_.BitmapWrap());
  return true;
}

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

void TRoundRect::SetCorners(unsigned c) {
  if (c == corners_) return;
  corners_ = c;
  Changed();
}

float TRoundRect::Radius() const {
  // The radius is half the shorter side, taken by absolute value: 100 by 40 gives 20, and -30 by
  // 50 gives 15.
  return std::max(0.0f, std::min(std::fabs(Width()), std::fabs(Height())) / 2);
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

bool TImage::SetPictureProperty(const std::string& name, const std::string& picture) {
  if (name != "Bitmap" && name != "Bitmap.Bitmap") return false;
  SetBitmap(picture);
  return true;
}

TAniIndicator::TAniIndicator(TComponent* owner) : TControl(owner) {
  SetHitTest(false);
}

}  // namespace plat
