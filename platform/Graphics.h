#pragma once
// Value types of the control models: colours, points, rectangles, brushes, fonts, text settings,
// and the canvas that the string grid paints its cells on.
//
// The brush, stroke, font, text-settings and bounds parts of a control tell their control when
// they change (so the form's change notification fires); stand-alone copies tell nobody.

#include <cstdint>
#include <string>
#include <vector>

namespace plat {

class TFmxObject;

// ARGB, alpha in the top byte (0xFFFF0000 is opaque red).
using TAlphaColor = std::uint32_t;

namespace TAlphaColors {
constexpr TAlphaColor Null = 0x00000000;
constexpr TAlphaColor Black = 0xFF000000;
constexpr TAlphaColor White = 0xFFFFFFFF;
constexpr TAlphaColor Red = 0xFFFF0000;
constexpr TAlphaColor Green = 0xFF008000;
constexpr TAlphaColor Lime = 0xFF00FF00;
constexpr TAlphaColor Blue = 0xFF0000FF;
constexpr TAlphaColor Grey = 0xFF808080;
constexpr TAlphaColor Silver = 0xFFC0C0C0;
constexpr TAlphaColor Dimgrey = 0xFF696969;
constexpr TAlphaColor Cornflowerblue = 0xFF6495ED;
constexpr TAlphaColor Orange = 0xFFFFA500;
constexpr TAlphaColor Indianred = 0xFFCD5C5C;
constexpr TAlphaColor Cornsilk = 0xFFFFF8DC;
constexpr TAlphaColor Yellow = 0xFFFFFF00;
}  // namespace TAlphaColors

// Per-channel linear blend, t in 0..1 (the colour animation's step).
TAlphaColor InterpolateColor(TAlphaColor from, TAlphaColor to, double t);

struct TPointF {
  float X = 0, Y = 0;
  friend bool operator==(const TPointF&, const TPointF&) = default;
};

struct TRectF {
  float Left = 0, Top = 0, Right = 0, Bottom = 0;
  float Width() const { return Right - Left; }
  float Height() const { return Bottom - Top; }
  bool Contains(float x, float y) const { return x >= Left && x < Right && y >= Top && y < Bottom; }
  friend bool operator==(const TRectF&, const TRectF&) = default;
};

// Base of the parts of a control (fill, stroke, font...): forwards changes to the control.
class TControlPart {
 public:
  TControlPart() = default;
  explicit TControlPart(TFmxObject* owner) : owner_(owner) {}
  // A copy belongs to nobody; assigning into a part keeps its owner.
  TControlPart(const TControlPart&) : owner_(nullptr) {}
  TControlPart& operator=(const TControlPart&) { return *this; }
  TFmxObject* PartOwner() const { return owner_; }

 protected:
  void Changed();

 private:
  TFmxObject* owner_ = nullptr;
};

// Margins and paddings: left, top, right, bottom in pixels.
class TBounds : public TControlPart {
 public:
  using TControlPart::TControlPart;
  float Left() const { return l_; }
  float Top() const { return t_; }
  float Right() const { return r_; }
  float Bottom() const { return b_; }
  void SetLeft(float v) { Set(v, t_, r_, b_); }
  void SetTop(float v) { Set(l_, v, r_, b_); }
  void SetRight(float v) { Set(l_, t_, v, b_); }
  void SetBottom(float v) { Set(l_, t_, r_, v); }
  void Set(float l, float t, float r, float b);

 private:
  float l_ = 0, t_ = 0, r_ = 0, b_ = 0;
};

enum class TGradientStyle { Linear, Radial };

struct TGradientPoint {
  TAlphaColor Color = TAlphaColors::Black;
  float Offset = 0;  // 0..1 along the gradient
  friend bool operator==(const TGradientPoint&, const TGradientPoint&) = default;
};

struct TGradient {
  TGradientStyle Style = TGradientStyle::Linear;
  std::vector<TGradientPoint> Points;
  // Linear direction in unit coordinates of the shape; default top to bottom.
  TPointF StartPosition{0, 0};
  TPointF StopPosition{0, 1};

  static TGradient Linear(TAlphaColor from, TAlphaColor to);
  static TGradient Linear3(TAlphaColor from, TAlphaColor middle, TAlphaColor to);
  static TGradient Radial(TAlphaColor inner, TAlphaColor outer);
  friend bool operator==(const TGradient&, const TGradient&) = default;
};

enum class TBrushKind { None, Solid, Gradient, Bitmap };
enum class TWrapMode { Tile, TileOriginal, TileStretch, Original, Fit, Stretch, Center };

// Fill of a shape, or the canvas' fill.
class TBrush : public TControlPart {
 public:
  TBrush() = default;
  TBrush(TFmxObject* owner, TBrushKind kind, TAlphaColor color)
      : TControlPart(owner), kind_(kind), color_(color) {}
  TBrush(const TBrush& o) = default;
  TBrush& operator=(const TBrush& o);

  TBrushKind Kind() const { return kind_; }
  TAlphaColor Color() const { return color_; }
  const TGradient& Gradient() const { return gradient_; }
  // Picture name (a file name of the program's pictures without extension) for bitmap fills.
  const std::string& Bitmap() const { return bitmap_; }
  TWrapMode BitmapWrap() const { return wrap_; }

  void SetKind(TBrushKind k);
  // A gradient fill becomes solid when its colour is set (so a colour animation shows); no fill
  // stays no fill.
  void SetColor(TAlphaColor c);
  // Also makes the kind Gradient.
  void SetGradient(const TGradient& g);
  // Also makes the kind Bitmap.
  void SetBitmap(const std::string& picture, TWrapMode wrap = TWrapMode::Stretch);

 private:
  TBrushKind kind_ = TBrushKind::Solid;
  TAlphaColor color_ = TAlphaColors::White;
  TGradient gradient_;
  std::string bitmap_;
  TWrapMode wrap_ = TWrapMode::Stretch;
};

enum class TStrokeDash { Solid, Dash, Dot, DashDot };

class TStrokeBrush : public TControlPart {
 public:
  TStrokeBrush() = default;
  TStrokeBrush(TFmxObject* owner, TBrushKind kind, TAlphaColor color)
      : TControlPart(owner), kind_(kind), color_(color) {}
  TStrokeBrush(const TStrokeBrush&) = default;
  TStrokeBrush& operator=(const TStrokeBrush& o);

  TBrushKind Kind() const { return kind_; }
  TAlphaColor Color() const { return color_; }
  float Thickness() const { return thickness_; }
  TStrokeDash Dash() const { return dash_; }
  void SetKind(TBrushKind k);
  void SetColor(TAlphaColor c);
  void SetThickness(float t);
  void SetDash(TStrokeDash d);

 private:
  TBrushKind kind_ = TBrushKind::Solid;
  TAlphaColor color_ = TAlphaColors::Black;
  float thickness_ = 1;
  TStrokeDash dash_ = TStrokeDash::Solid;
};

enum TFontStyle : unsigned { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

class TFont : public TControlPart {
 public:
  using TControlPart::TControlPart;
  TFont(const TFont&) = default;
  TFont& operator=(const TFont& o);

  // Empty family: the renderer's default font.
  const std::string& Family() const { return family_; }
  float Size() const { return size_; }
  unsigned Style() const { return style_; }
  void SetFamily(const std::string& f);
  void SetSize(float s);
  void SetStyle(unsigned s);

 private:
  std::string family_;
  float size_ = 12;
  unsigned style_ = 0;
};

enum class TTextAlign { Center, Leading, Trailing };
enum class TTextTrimming { None, Character, Word };

class TTextSettings : public TControlPart {
 public:
  TTextSettings() = default;
  explicit TTextSettings(TFmxObject* owner) : TControlPart(owner), font_(owner) {}
  TTextSettings(const TTextSettings&) = default;
  TTextSettings& operator=(const TTextSettings& o);

  TFont& Font() { return font_; }
  const TFont& Font() const { return font_; }
  TAlphaColor FontColor() const { return color_; }
  TTextAlign HorzAlign() const { return horz_; }
  TTextAlign VertAlign() const { return vert_; }
  bool WordWrap() const { return wordWrap_; }
  TTextTrimming Trimming() const { return trimming_; }
  void SetFontColor(TAlphaColor c);
  void SetHorzAlign(TTextAlign a);
  void SetVertAlign(TTextAlign a);
  void SetWordWrap(bool w);
  void SetTrimming(TTextTrimming t);

 private:
  TFont font_;
  TAlphaColor color_ = TAlphaColors::Black;
  TTextAlign horz_ = TTextAlign::Leading;
  TTextAlign vert_ = TTextAlign::Center;
  bool wordWrap_ = false;
  TTextTrimming trimming_ = TTextTrimming::None;
};

// Corners of a rounded rectangle.
enum TCorner : unsigned {
  crTopLeft = 1,
  crTopRight = 2,
  crBottomLeft = 4,
  crBottomRight = 8,
  crAll = 15
};
// Sides of a rectangle that its stroke draws.
enum TSide : unsigned { sdTop = 1, sdLeft = 2, sdBottom = 4, sdRight = 8, sdAll = 15 };
enum TFillTextFlag : unsigned { ftRightToLeft = 1 };

// What the string grid paints a cell with. The headless canvas records the calls; a renderer
// gives its own canvas that draws.
class TCanvas {
 public:
  virtual ~TCanvas() = default;
  TBrush Fill;
  TStrokeBrush Stroke;
  TFont Font;

  virtual void FillRect(const TRectF& r, float xRadius, float yRadius, unsigned corners,
                        float opacity) = 0;
  virtual void FillText(const TRectF& r, const std::string& text, bool wordWrap, float opacity,
                        unsigned flags, TTextAlign horz, TTextAlign vert) = 0;
};

class TRecordingCanvas : public TCanvas {
 public:
  struct Op {
    enum Kind { Rect, Text } kind;
    TRectF rect;
    std::string text;
    TAlphaColor color;  // the fill colour at the time of the call
    float fontSize;
    float opacity;
  };
  void FillRect(const TRectF& r, float xRadius, float yRadius, unsigned corners,
                float opacity) override;
  void FillText(const TRectF& r, const std::string& text, bool wordWrap, float opacity,
                unsigned flags, TTextAlign horz, TTextAlign vert) override;
  std::vector<Op> Ops;
};

}  // namespace plat
