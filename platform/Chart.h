#pragma once
// Chart model: axes, line and fast-line series, zoom and scroll by mouse, value-to-pixel
// conversion. A renderer draws the series inside PlotRect() with the axes' current ranges, so
// that its pixels match CalcXPosValue/CalcYPosValue.
//
// - Series keep their points in contiguous arrays (X, Y; labels and point colours only once one
//   is given). With XValuesOrder Ascending (the default) a point goes after every point with a
//   smaller or equal X, so equal X values keep insertion order; appending in X order costs O(1).
// - An axis is automatic (range from the active series' data) or fixed (Minimum, Maximum).
// - Zoom: drag with ZoomMouseButton from top-left to bottom-right; the axes take the dragged
//   range, become fixed, the previous ranges go on the zoom history and OnZoom fires. A drag
//   towards the top-left undoes a zoom (OnUndoZoom). Scroll: drag with ScrollMouseButton moves
//   both axes (OnScroll on each move). Drags shorter than MinimumPixels do nothing.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/Controls.h"

namespace plat {

class TChart;

// Date-time axes count in days.
inline constexpr double kMsPerDay = 86400000.0;

enum class TAxisKind { Left, Bottom };

class TChartAxis {
 public:
  TChartAxis(TChart* chart, TAxisKind kind) : chart_(chart), kind_(kind) {}
  TChartAxis(const TChartAxis&) = delete;
  TChartAxis& operator=(const TChartAxis&) = delete;

  TAxisKind AxisKind() const { return kind_; }
  bool Horizontal() const { return kind_ == TAxisKind::Bottom; }

  // Automatic switches both ends; each end can also be automatic on its own.
  bool Automatic() const { return autoMin_ && autoMax_; }
  void SetAutomatic(bool a);
  bool AutomaticMinimum() const { return autoMin_; }
  bool AutomaticMaximum() const { return autoMax_; }
  void SetAutomaticMinimum(bool a);
  void SetAutomaticMaximum(bool a);
  // Current range: from the data for an automatic end (the stored value when there is none).
  // Data of one value on the value (left) axis spans kFlatValueMargin either side of it, so
  // that the axis keeps a range to label.
  static constexpr double kFlatValueMargin = 1;
  double Minimum() const;
  double Maximum() const;
  // Setting an end does not change whether it is automatic.
  void SetMinimum(double v);
  void SetMaximum(double v);
  // Fixes both ends at once.
  void SetMinMax(double lo, double hi);

  double Increment() const { return increment_; }  // 0: automatic
  void SetIncrement(double v);
  int TickLength() const { return tickLength_; }
  int TickInnerLength() const { return tickInner_; }
  int MinorTickLength() const { return minorTickLength_; }
  int MinorTickCount() const { return minorTickCount_; }
  void SetTickLength(int v);
  void SetTickInnerLength(int v);
  void SetMinorTickLength(int v);
  void SetMinorTickCount(int v);
  bool Visible() const { return visible_; }
  void SetVisible(bool v);
  const std::string& Title() const { return title_; }
  void SetTitle(const std::string& t);
  bool TitleVisible() const { return titleVisible_; }
  void SetTitleVisible(bool v);
  TAlphaColor TitleColor() const { return titleColor_; }
  float TitleSize() const { return titleSize_; }
  void SetTitleFont(TAlphaColor color, float size);
  bool LabelsVisible() const { return labelsVisible_; }
  void SetLabelsVisible(bool v);
  TAlphaColor LabelsColor() const { return labelsColor_; }
  void SetLabelsColor(TAlphaColor c);
  TAlphaColor AxisColor() const { return axisColor_; }
  void SetAxisColor(TAlphaColor c);
  // Time labels: values are date-times (days), labels formatted with DateTimeFormat.
  bool DateTime() const { return dateTime_; }
  void SetDateTime(bool d);
  const std::string& DateTimeFormat() const { return dateTimeFormat_; }
  void SetDateTimeFormat(const std::string& f);
  // Time labels count elapsed time: hours go on past 24 instead of wrapping at midnight.
  bool ElapsedTime() const { return elapsed_; }
  void SetElapsedTime(bool e);

  // Value to pixel (chart-local, rounded) and back; a zero range maps to the plot's start edge.
  int CalcPosValue(double value) const;
  double CalcPosPoint(int pixel) const;

 private:
  void Changed();
  // The range of the active series' data on this axis, widened when flat; false without data.
  bool DataSpan(double& lo, double& hi) const;
  TChart* chart_;
  TAxisKind kind_;
  bool autoMin_ = true, autoMax_ = true;
  double min_ = 0, max_ = 100, increment_ = 0;
  int tickLength_ = 4, tickInner_ = 0, minorTickLength_ = 2, minorTickCount_ = 3;
  bool visible_ = true, titleVisible_ = true, labelsVisible_ = true, dateTime_ = false,
       elapsed_ = false;
  std::string title_, dateTimeFormat_;
  TAlphaColor titleColor_ = TAlphaColors::Black, labelsColor_ = TAlphaColors::Black,
              axisColor_ = TAlphaColors::Black;
  float titleSize_ = 12;
};

enum class TValueOrder { None, Ascending };
enum class TPointerStyle { Rectangle, Circle, Triangle, Diamond };

// Colour meaning "the series' own colour" for AddXY.
constexpr TAlphaColor clTeeColor = 0x00000000;

class TChartSeries : public TComponent {
 public:
  explicit TChartSeries(TComponent* owner);
  ~TChartSeries() override;
  virtual const char* Kind() const = 0;

  TChart* ParentChart() const { return chart_; }
  // Adds to the chart's series list (nullptr removes from it).
  void SetParentChart(TChart* c);

  const std::string& Title() const { return title_; }
  void SetTitle(const std::string& t);
  // Legend text; empty: the title.
  const std::string& LegendTitle() const { return legendTitle_; }
  void SetLegendTitle(const std::string& t);
  TAlphaColor SeriesColor() const { return color_; }
  void SetSeriesColor(TAlphaColor c);
  bool ColorEachPoint() const { return colorEachPoint_; }
  void SetColorEachPoint(bool c);
  bool Active() const { return active_; }
  void SetActive(bool a);
  bool ShowInLegend() const { return showInLegend_; }
  void SetShowInLegend(bool s);
  float PenWidth() const { return penWidth_; }
  void SetPenWidth(float w);
  bool PointerVisible() const { return pointerVisible_; }
  void SetPointerVisible(bool v);
  TPointerStyle PointerStyle() const { return pointerStyle_; }
  void SetPointerStyle(TPointerStyle s);
  int PointerSize() const { return pointerSize_; }
  void SetPointerSize(int s);
  TValueOrder XValuesOrder() const { return order_; }
  void SetXValuesOrder(TValueOrder o);
  bool XValuesDateTime() const { return xDateTime_; }
  void SetXValuesDateTime(bool d);

  // Returns the index the point got.
  int AddXY(double x, double y, const std::string& label = "", TAlphaColor color = clTeeColor);
  void Clear();
  // All points at once (labels and point colours dropped), in X order on an ascending series.
  // When the axes keep their ranges only where the series was and is drawn repaints, so a
  // marker that moves costs a few pixels, not the chart.
  void ReplacePoints(std::span<const double> x, std::span<const double> y);
  // Whether ReplacePoints has moved the points in place (a marker): a painter keeps the series
  // beneath such a one as a picture.
  bool MovesInPlace() const { return movesInPlace_; }
  void Delete(int i);
  int Count() const { return static_cast<int>(x_.size()); }
  double XValue(int i) const { return x_.at(static_cast<std::size_t>(i)); }
  double YValue(int i) const { return y_.at(static_cast<std::size_t>(i)); }
  void SetYValue(int i, double y);
  const double* XValues() const { return x_.data(); }
  const double* YValues() const { return y_.data(); }
  std::string Label(int i) const;
  // clTeeColor when the point has no colour of its own.
  TAlphaColor PointColor(int i) const;
  // Colour the point is drawn in.
  TAlphaColor ValueColor(int i) const;
  void Reserve(std::size_t n);

  // Data extent (NaN-free; false when empty).
  bool XRange(double& lo, double& hi) const;
  bool YRange(double& lo, double& hi) const;

  // Pixel positions on the chart (chart-local) of point i, of a value, and back.
  int CalcXPos(int i) const;
  int CalcYPos(int i) const;
  int CalcXPosValue(double v) const;
  int CalcYPosValue(double v) const;
  double XScreenToValue(int px) const;
  double YScreenToValue(int px) const;

  // Form resource (series nodes inside a chart node); false for an unknown key.
  bool ApplyProperty(const TPropValue& v);

  // The chart-local pixels the series' line and pointers may touch: its points' extent widened
  // by the pen, the pointers and antialiasing. Empty without points.
  TRectF PaintedBounds() const;

 private:
  friend class TChart;
  void Changed();
  void Extend(double x, double y);
  void RecomputeRange() const;

  TChart* chart_ = nullptr;
  std::string title_, legendTitle_;
  TAlphaColor color_ = TAlphaColors::Red;
  bool colorEachPoint_ = false, active_ = true, showInLegend_ = true, movesInPlace_ = false;
  float penWidth_ = 1;
  bool pointerVisible_ = false;
  TPointerStyle pointerStyle_ = TPointerStyle::Rectangle;
  int pointerSize_ = 4;
  TValueOrder order_ = TValueOrder::Ascending;
  bool xDateTime_ = false;

  std::vector<double> x_, y_;
  std::vector<std::string> labels_;  // empty until a point has a label
  std::vector<TAlphaColor> colors_;  // empty until a point has a colour
  mutable bool rangeValid_ = true, hasRange_ = false;
  mutable double xlo_ = 0, xhi_ = 0, ylo_ = 0, yhi_ = 0;
};

class TLineSeries : public TChartSeries {
 public:
  explicit TLineSeries(TComponent* owner) : TChartSeries(owner) {}
  const char* Kind() const override { return "LineSeries"; }
};

// Drawn without pointers, for many points.
class TFastLineSeries : public TChartSeries {
 public:
  explicit TFastLineSeries(TComponent* owner) : TChartSeries(owner) {}
  const char* Kind() const override { return "FastLineSeries"; }
};

enum class TGradientDirection { TopBottom, BottomTop, LeftRight, RightLeft };

struct TChartGradient {
  bool Visible = false;
  TGradientDirection Direction = TGradientDirection::TopBottom;
  TAlphaColor StartColor = TAlphaColors::White;
  TAlphaColor MidColor = TAlphaColors::Null;  // Null: no middle colour
  TAlphaColor EndColor = TAlphaColors::White;
};

class TChart : public TControl {
 public:
  explicit TChart(TComponent* owner);
  ~TChart() override;
  PLAT_KIND("Chart")

  TChartAxis& LeftAxis() { return left_; }
  TChartAxis& BottomAxis() { return bottom_; }
  const TChartAxis& LeftAxis() const { return left_; }
  const TChartAxis& BottomAxis() const { return bottom_; }

  int SeriesCount() const { return static_cast<int>(series_.size()); }
  TChartSeries* Series(int i) const;  // nullptr out of range
  void AddSeries(TChartSeries* s);
  // Takes the series off the chart without freeing them.
  void RemoveAllSeries();
  // Frees the series this chart's list holds.
  void FreeAllSeries();

  // Changes between BeginUpdate and EndUpdate notify once, at the last EndUpdate.
  void BeginUpdate() { ++updating_; }
  void EndUpdate();
  bool Updating() const { return updating_ > 0; }

  bool View3D() const { return view3D_; }
  void SetView3D(bool v);
  bool BufferedDisplay() const { return buffered_; }
  void SetBufferedDisplay(bool b) { buffered_ = b; }
  const std::string& Title() const { return title_; }
  void SetTitle(const std::string& t);
  bool TitleVisible() const { return titleVisible_; }
  void SetTitleVisible(bool v);
  bool LegendVisible() const { return legendVisible_; }
  void SetLegendVisible(bool v);
  TAlphaColor Color() const { return color_; }  // background
  void SetColor(TAlphaColor c);
  const TChartGradient& Gradient() const { return gradient_; }
  void SetGradient(const TChartGradient& g);
  // Middle colour of the background gradient.
  void SetGradientMidColor(TAlphaColor c);

  // Mouse handling.
  bool ZoomAllowed() const { return zoomAllow_; }
  void SetZoomAllowed(bool a) { zoomAllow_ = a; }
  bool ZoomHistory() const { return zoomHistory_; }
  void SetZoomHistory(bool h) { zoomHistory_ = h; }
  bool UpLeftZooms() const { return upLeftZooms_; }
  void SetUpLeftZooms(bool u) { upLeftZooms_ = u; }
  bool ZoomAnimated() const { return zoomAnimated_; }
  void SetZoomAnimated(bool a) { zoomAnimated_ = a; }
  int ZoomAnimatedSteps() const { return zoomSteps_; }
  void SetZoomAnimatedSteps(int s) { zoomSteps_ = s; }
  int MinimumPixels() const { return minPixels_; }
  void SetMinimumPixels(int p) { minPixels_ = p; }
  TMouseButton ZoomMouseButton() const { return zoomButton_; }
  void SetZoomMouseButton(TMouseButton b) { zoomButton_ = b; }
  bool ScrollAllowed() const { return scrollAllow_; }
  void SetScrollAllowed(bool a) { scrollAllow_ = a; }
  TMouseButton ScrollMouseButton() const { return scrollButton_; }
  void SetScrollMouseButton(TMouseButton b) { scrollButton_ = b; }

  // Zooms to a pixel rectangle (chart-local): both axes take its values and become fixed.
  void ZoomRect(const TRectF& pixels);
  // Back to the last range before a zoom (one step with history, to the start without).
  void UndoZoom();
  bool Zoomed() const { return !history_.empty(); }
  // Drops the zoom history: a new plot is no zoom of the one before.
  void ForgetZooms() { history_.clear(); }
  // Moves both axes by a pixel distance (as a drag does).
  void ScrollBy(float dxPixels, float dyPixels);
  // The rectangle being dragged for a zoom (renderers draw it); empty when none.
  TRectF ZoomDragRect() const;

  TNotifyEvent OnZoom;
  TNotifyEvent OnUndoZoom;
  TNotifyEvent OnScroll;

  // Plot area in chart-local pixels: the chart less its margins (more at the top when the title
  // shows).
  TRectF PlotRect() const;
  void SetPlotMargins(float left, float top, float right, float bottom);

  void MouseDown(TMouseButton button, TShiftState shift, float x, float y) override;
  void MouseMove(TShiftState shift, float x, float y) override;
  void MouseUp(TMouseButton button, TShiftState shift, float x, float y) override;
  bool ApplyProperty(const TPropValue& v) override;

  // Internal: a series or axis changed.
  void SeriesChanged();
  // Internal: only the pixels in area (chart-local) changed.
  void SeriesChangedIn(const TRectF& area);
  // The axes' current ranges: left minimum, maximum, bottom minimum, maximum.
  std::vector<double> AxisRanges() const;
  void ForgetSeries(TChartSeries* s);

 private:
  struct Range {
    bool autoMin, autoMax;
    double min, max;
  };
  struct ZoomState {
    Range bottom, left;
  };
  ZoomState Save() const;
  void Restore(const ZoomState& z);

  TChartAxis left_{this, TAxisKind::Left};
  TChartAxis bottom_{this, TAxisKind::Bottom};
  std::vector<TChartSeries*> series_;
  int updating_ = 0;
  bool pendingChange_ = false;
  bool view3D_ = true, buffered_ = true, titleVisible_ = true, legendVisible_ = true;
  std::string title_;
  TAlphaColor color_ = TAlphaColors::White;
  TChartGradient gradient_;
  bool zoomAllow_ = true, zoomHistory_ = false, upLeftZooms_ = false, zoomAnimated_ = false;
  int zoomSteps_ = 8, minPixels_ = 16;
  TMouseButton zoomButton_ = TMouseButton::mbLeft;
  bool scrollAllow_ = true;
  TMouseButton scrollButton_ = TMouseButton::mbRight;
  float marginL_ = 40, marginT_ = 10, marginR_ = 10, marginB_ = 30;
  std::vector<ZoomState> history_;
  enum class Drag { None, Zoom, Scroll } drag_ = Drag::None;
  TPointF dragStart_, dragNow_;
};

}  // namespace plat
