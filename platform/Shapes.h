/*
 * Declares a shape base that holds a fill brush and a stroke brush, two rectangle kinds built on
 * it, a picture control and a busy spinner. TRectangle and TRoundRect add their own corner
 * settings to TShape. TImage and TAniIndicator derive from TControl directly and carry no brushes.
 */
#pragma once
// Shapes, pictures and the busy indicator.

#include <string>

#include "platform/ControlBase.h"

namespace plat {

// Base for controls painted with a fill and an outline. Its colour hooks answer to "Fill.Color"
// and "Stroke.Color", and its picture hook to the fill's bitmap names.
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
  // The radii start at 0. The corner and side masks start at crAll and sdAll.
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
  // There is no stored radius: Radius is computed from the current size on each call, so it
  // follows every resize.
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
  // A new image has no picture and uses the Fit wrap mode.
  TWrapMode wrap_ = TWrapMode::Fit;
};

// Busy spinner; spins while Enabled and visible.
class TAniIndicator : public TControl {
 public:
  explicit TAniIndicator(TComponent* owner);
  PLAT_KIND("AniIndicator")
};

}  // namespace plat
