/*
 * Keeps point series for a chart control and maps their values to pixels through two axes: the
 * bottom one for X and the left one for Y. A series holds parallel x and y vectors, plus per-point
 * labels and colours when any are given, and caches its value range; the cache is extended when a
 * point is appended and recomputed lazily after other edits. Setters end in Changed, which reaches
 * TChart::SeriesChanged; between BeginUpdate and EndUpdate a change is only marked pending, and
 * EndUpdate repaints once. The chart holds raw series pointers and each series holds chart_; each
 * side clears the other's link when a series is removed or either side is destroyed. Mouse drags
 * either scroll the axes or select a zoom rectangle, and a history of axis ranges supports undo.
 */
#include "platform/Chart.h"

#include <algorithm>
#include <cmath>

namespace plat {
namespace {

// A non-finite value maps to 0, and any other value is clamped to ±1e9 before rounding, so the
// lround result fits in an int; for example 2.5 becomes 3 and infinity becomes 0.
int ToPixel(double v) {
  if (!std::isfinite(v)) return 0;
  v = std::clamp(v, -1e9, 1e9);
  return static_cast<int>(std::lround(v));
}

// Unions the X ranges (horizontal) or Y ranges of active series that have a finite point. It
// returns false when no series contributes and leaves lo and hi untouched. The first contributing
// series sets both bounds, so the caller's uninitialised lo and hi are never compared.
bool DataRange(const TChart& chart, bool horizontal, double& lo, double& hi) {
  bool any = false;
  for (int i = 0; i < chart.SeriesCount(); ++i) {
    TChartSeries* s = chart.Series(i);
    if (!s->Active()) continue;
    double a, b;
    if (!(horizontal ? s->XRange(a, b) : s->YRange(a, b))) continue;
    if (!any || a < lo) lo = a;
    if (!any || b > hi) hi = b;
    any = true;
  }
  return any;
}

// Names accepted by the ZoomMouseButton and ScrollMouseButton properties.
const std::vector<std::pair<const char*, TMouseButton>> kButtons = {
    {"Left", TMouseButton::mbLeft},
    {"Right", TMouseButton::mbRight},
    {"Middle", TMouseButton::mbMiddle}};

}  // namespace

// ---- axis ---------------------------------------------------------------------------------------

void TChartAxis::Changed() {
  // Axis edits repaint through SeriesChanged, so they are batched by BeginUpdate like series
  // edits.
  chart_->SeriesChanged();
}

void TChartAxis::SetAutomatic(bool a) {
  autoMin_ = autoMax_ = a;
  Changed();
}

void TChartAxis::SetAutomaticMinimum(bool a) {
  autoMin_ = a;
  Changed();
}

void TChartAxis::SetAutomaticMaximum(bool a) {
  autoMax_ = a;
  Changed();
}

// Only the vertical axis widens a flat range, by kFlatValueMargin on each side, so a series whose
// Y values are all equal still gets a non-zero span. A flat X range stays flat, and CalcPosValue
// then puts every point on the left edge.
bool TChartAxis::DataSpan(double& lo, double& hi) const {
  if (!DataRange(*chart_, Horizontal(), lo, hi)) return false;
  if (!Horizontal() && lo == hi) {
    lo -= kFlatValueMargin;
    hi += kFlatValueMargin;
  }
  return true;
}

// An automatic bound follows the data while any active series has a finite point, and otherwise
// falls back to the stored value.
double TChartAxis::Minimum() const {
  double lo, hi;
  if (autoMin_ && DataSpan(lo, hi)) return lo;
  return min_;
}

double TChartAxis::Maximum() const {
  double lo, hi;
  if (autoMax_ && DataSpan(lo, hi)) return hi;
  return max_;
}

void TChartAxis::SetMinimum(double v) {
  min_ = v;
  Changed();
}

void TChartAxis::SetMaximum(double v) {
  max_ = v;
  Changed();
}

// Also turns both automatic flags off, so the given range stays fixed; zoom and scroll rely on
// this.
void TChartAxis::SetMinMax(double lo, double hi) {
  autoMin_ = autoMax_ = false;
  min_ = lo;
  max_ = hi;
  Changed();
}

void TChartAxis::SetIncrement(double v) {
  increment_ = v;
  Changed();
}
void TChartAxis::SetTickLength(int v) {
  tickLength_ = v;
  Changed();
}
void TChartAxis::SetTickInnerLength(int v) {
  tickInner_ = v;
  Changed();
}
void TChartAxis::SetMinorTickLength(int v) {
  minorTickLength_ = v;
  Changed();
}
void TChartAxis::SetMinorTickCount(int v) {
  minorTickCount_ = v;
  Changed();
}
void TChartAxis::SetVisible(bool v) {
  visible_ = v;
  Changed();
}
void TChartAxis::SetTitle(const std::string& t) {
  title_ = t;
  Changed();
}
void TChartAxis::SetTitleVisible(bool v) {
  titleVisible_ = v;
  Changed();
}
void TChartAxis::SetTitleFont(TAlphaColor color, float size) {
  titleColor_ = color;
  titleSize_ = size;
  Changed();
}
void TChartAxis::SetLabelsVisible(bool v) {
  labelsVisible_ = v;
  Changed();
}
void TChartAxis::SetLabelsColor(TAlphaColor c) {
  labelsColor_ = c;
  Changed();
}
void TChartAxis::SetAxisColor(TAlphaColor c) {
  axisColor_ = c;
  Changed();
}
void TChartAxis::SetDateTime(bool d) {
  dateTime_ = d;
  Changed();
}
void TChartAxis::SetElapsedTime(bool e) {
  elapsed_ = e;
  Changed();
}
void TChartAxis::SetDateTimeFormat(const std::string& f) {
  dateTimeFormat_ = f;
  Changed();
}

// Maps [Minimum, Maximum] linearly onto the plot rectangle, with Y increasing upward from the
// bottom edge. Example: plot Left 10, width 200, range 0..100, value 25 gives 10 + 0.25*200 = 60.
// Values outside the range land outside the plot. An empty range maps every value to the left or
// bottom edge.
int TChartAxis::CalcPosValue(double value) const {
  const TRectF pr = chart_->PlotRect();
  const double lo = Minimum(), hi = Maximum();
  if (hi == lo) return ToPixel(Horizontal() ? pr.Left : pr.Bottom);
  const double f = (value - lo) / (hi - lo);
  return Horizontal() ? ToPixel(pr.Left + f * pr.Width()) : ToPixel(pr.Bottom - f * pr.Height());
}

// Inverse of CalcPosValue; a zero-size plot returns Minimum. Example: with the same plot, pixel 60
// gives 0 + 0.25*100 = 25.
double TChartAxis::CalcPosPoint(int pixel) const {
  const TRectF pr = chart_->PlotRect();
  const double lo = Minimum(), hi = Maximum();
  const double size = Horizontal() ? pr.Width() : pr.Height();
  if (size == 0) return lo;
  const double f = Horizontal() ? (pixel - pr.Left) / size : (pr.Bottom - pixel) / size;
  return lo + f * (hi - lo);
}

// ---- series -------------------------------------------------------------------------------------

TChartSeries::TChartSeries(TComponent* owner) : TComponent(owner) {}

// Unlinks from the chart so that its series list does not keep this pointer.
TChartSeries::~TChartSeries() {
  if (chart_) chart_->ForgetSeries(this);
}

// ForgetSeries clears chart_ and AddSeries sets it, so chart_ always matches the list of the chart
// that holds the series; passing null only detaches.
void TChartSeries::SetParentChart(TChart* c) {
  if (c == chart_) return;
  if (chart_) chart_->ForgetSeries(this);
  if (c) c->AddSeries(this);
}

void TChartSeries::Changed() {
  if (chart_) chart_->SeriesChanged();
}

void TChartSeries::SetTitle(const std::string& t) {
  title_ = t;
  Changed();
}
void TChartSeries::SetLegendTitle(const std::string& t) {
  legendTitle_ = t;
  Changed();
}
void TChartSeries::SetSeriesColor(TAlphaColor c) {
  color_ = c;
  Changed();
}
void TChartSeries::SetColorEachPoint(bool c) {
  colorEachPoint_ = c;
  Changed();
}
void TChartSeries::SetActive(bool a) {
  if (a == active_) return;
  active_ = a;
  Changed();
}
void TChartSeries::SetShowInLegend(bool s) {
  showInLegend_ = s;
  Changed();
}
void TChartSeries::SetPenWidth(float w) {
  penWidth_ = w;
  Changed();
}
void TChartSeries::SetPointerVisible(bool v) {
  pointerVisible_ = v;
  Changed();
}
void TChartSeries::SetPointerStyle(TPointerStyle s) {
  pointerStyle_ = s;
  Changed();
}
void TChartSeries::SetPointerSize(int s) {
  pointerSize_ = s;
  Changed();
}
// Does not call Changed and does not re-sort existing points; only later AddXY and ReplacePoints
// calls use the order.
void TChartSeries::SetXValuesOrder(TValueOrder o) {
  order_ = o;
}
void TChartSeries::SetXValuesDateTime(bool d) {
  xDateTime_ = d;
  Changed();
}

// Grows the cached range by one appended point without a full scan. It does nothing while the
// cache is stale, because the next XRange or YRange call rebuilds it anyway. Non-finite points
// never count.
void TChartSeries::Extend(double x, double y) {
  if (!rangeValid_) return;
  if (!std::isfinite(x) || !std::isfinite(y)) return;
  if (!hasRange_) {
    xlo_ = xhi_ = x;
    ylo_ = yhi_ = y;
    hasRange_ = true;
    return;
  }
  xlo_ = std::min(xlo_, x), xhi_ = std::max(xhi_, x);
  ylo_ = std::min(ylo_, y), yhi_ = std::max(yhi_, y);
}

// Rebuilds the cached bounds from all finite points (the method is const, so the cache fields must
// be mutable). When no point is finite, hasRange_ stays false and XRange and YRange return false.
void TChartSeries::RecomputeRange() const {
  hasRange_ = false;
  for (std::size_t i = 0; i < x_.size(); ++i) {
    const double x = x_[i], y = y_[i];
    if (!std::isfinite(x) || !std::isfinite(y)) continue;
    if (!hasRange_) {
      xlo_ = xhi_ = x, ylo_ = yhi_ = y, hasRange_ = true;
      continue;
    }
    xlo_ = std::min(xlo_, x), xhi_ = std::max(xhi_, x);
    ylo_ = std::min(ylo_, y), yhi_ = std::max(yhi_, y);
  }
  rangeValid_ = true;
}

// With Ascending order, a point whose x is below the last x is inserted after any equal x values
// (upper_bound). This keeps x_ sorted and keeps equal x values in arrival order; otherwise the
// point is appended. Example: x_ {1,3,3,5} plus x 3 gives position 3. Returns the new index.
int TChartSeries::AddXY(double x, double y, const std::string& label, TAlphaColor color) {
  std::size_t pos = x_.size();
  if (order_ == TValueOrder::Ascending && !x_.empty() && x < x_.back())
    pos = static_cast<std::size_t>(std::upper_bound(x_.begin(), x_.end(), x) - x_.begin());
  const auto at = static_cast<std::ptrdiff_t>(pos);
  // Labels and colours are stored only once one is given. The first labelled point back-fills
  // empty labels for earlier points, and the first coloured point fills earlier slots with
  // clTeeColor, so each of these vectors is either empty or as long as x_.
  if (!label.empty() && labels_.empty()) labels_.resize(x_.size());
  if (color != clTeeColor && colors_.empty()) colors_.resize(x_.size(), clTeeColor);
  if (pos == x_.size()) {
    x_.push_back(x);
    y_.push_back(y);
    if (!labels_.empty()) labels_.push_back(label);
    if (!colors_.empty()) colors_.push_back(color);
  } else {
    x_.insert(x_.begin() + at, x);
    y_.insert(y_.begin() + at, y);
    if (!labels_.empty()) labels_.insert(labels_.begin() + at, label);
    if (!colors_.empty()) colors_.insert(colors_.begin() + at, color);
  }
  Extend(x, y);
  Changed();
  return static_cast<int>(pos);
}

// An empty series has a valid, empty range, so XRange and YRange return false without a rescan.
void TChartSeries::Clear() {
  x_.clear();
  y_.clear();
  labels_.clear();
  colors_.clear();
  rangeValid_ = true;
  hasRange_ = false;
  Changed();
}

// Takes as many points as the shorter span holds, drops all labels and colours, and re-sorts by x
// when Ascending is set. If the axis ranges are unchanged, it repaints only the union of the old
// and new painted bounds; otherwise it repaints the whole chart.
void TChartSeries::ReplacePoints(std::span<const double> x, std::span<const double> y) {
  const std::size_t n = std::min(x.size(), y.size());
  // Only a chart that shows this series and draws now can repaint less than itself.
  const bool partial = chart_ && active_ && !chart_->Updating();
  // Captured before the data is replaced, so they describe the old points.
  std::vector<double> ranges;
  TRectF before;
  if (partial) {
    ranges = chart_->AxisRanges();
    before = PaintedBounds();
  }
  x_.assign(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(n));
  y_.assign(y.begin(), y.begin() + static_cast<std::ptrdiff_t>(n));
  // Stable-sorting an index permutation keeps equal x values in input order and moves each y with
  // its x. It reads from the input spans while it overwrites x_ and y_.
  if (order_ == TValueOrder::Ascending && !std::is_sorted(x_.begin(), x_.end())) {
    std::vector<std::size_t> order(n);
    for (std::size_t i = 0; i < n; ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return x[a] < x[b]; });
    for (std::size_t i = 0; i < n; ++i) x_[i] = x[order[i]], y_[i] = y[order[i]];
  }
  labels_.clear();
  colors_.clear();
  // Marks the cache stale; AxisRanges below recomputes it for any automatic axis.
  rangeValid_ = false;
  // If an automatic axis moved with the new data, every point may have shifted, so the whole chart
  // is repainted.
  if (!partial || chart_->AxisRanges() != ranges) return Changed();
  movesInPlace_ = true;
  const TRectF after = PaintedBounds();
  // An empty old box (no finite point before) gives the new box, an empty new box keeps the old
  // one, and otherwise the union of both is used.
  TRectF area = before;
  if (area.Width() <= 0 || area.Height() <= 0) {
    area = after;
  } else if (after.Width() > 0 && after.Height() > 0) {
    area = {std::min(area.Left, after.Left), std::min(area.Top, after.Top),
            std::max(area.Right, after.Right), std::max(area.Bottom, after.Bottom)};
  }
  chart_->SeriesChangedIn(area);
}

// Pixel bounding box of the finite points, grown by a margin; it is empty when there is no chart
// or no finite point. Example: pen 3 with a visible pointer of size 4 gives a margin of 1.5 + 5 +
// 2 = 8.5 pixels on each side.
TRectF TChartSeries::PaintedBounds() const {
  if (!chart_ || x_.empty()) return {};
  bool any = false;
  double l = 0, t = 0, r = 0, b = 0;
  const TChartAxis& bottom = chart_->BottomAxis();
  const TChartAxis& left = chart_->LeftAxis();
  for (std::size_t i = 0; i < x_.size(); ++i) {
    if (!std::isfinite(x_[i]) || !std::isfinite(y_[i])) continue;
    const double px = bottom.CalcPosValue(x_[i]), py = left.CalcPosValue(y_[i]);
    if (!any) {
      l = r = px, t = b = py, any = true;
      continue;
    }
    l = std::min(l, px), r = std::max(r, px), t = std::min(t, py), b = std::max(b, py);
  }
  if (!any) return {};
  // Half the pen (round caps), a pointer, and a pixel each for rounding and antialiasing.
  const double m = std::max(1.0f, penWidth_) / 2.0 + (pointerVisible_ ? pointerSize_ + 1 : 0) + 2;
  return {static_cast<float>(l - m), static_cast<float>(t - m), static_cast<float>(r + m),
          static_cast<float>(b + m)};
}

// An out-of-range index is ignored. The range is marked stale because the removed point may have
// been a bound.
void TChartSeries::Delete(int i) {
  if (i < 0 || i >= Count()) return;
  const auto at = static_cast<std::ptrdiff_t>(i);
  x_.erase(x_.begin() + at);
  y_.erase(y_.begin() + at);
  if (!labels_.empty()) labels_.erase(labels_.begin() + at);
  if (!colors_.empty()) colors_.erase(colors_.begin() + at);
  rangeValid_ = false;
  Changed();
}

// Same index rule as Delete; the new y may move a bound, so the range is rescanned on next use.
void TChartSeries::SetYValue(int i, double y) {
  if (i < 0 || i >= Count()) return;
  y_[static_cast<std::size_t>(i)] = y;
  rangeValid_ = false;
  Changed();
}

// A point without a stored label yields an empty string.
std::string TChartSeries::Label(int i) const {
  if (i < 0 || i >= static_cast<int>(labels_.size())) return {};
  return labels_[static_cast<std::size_t>(i)];
}

// clTeeColor marks a point without a colour of its own; ValueColor then uses the series colour
// instead.
TAlphaColor TChartSeries::PointColor(int i) const {
  if (i < 0 || i >= static_cast<int>(colors_.size())) return clTeeColor;
  return colors_[static_cast<std::size_t>(i)];
}

TAlphaColor TChartSeries::ValueColor(int i) const {
  const TAlphaColor c = PointColor(i);
  return c == clTeeColor ? color_ : c;
}

// Reserves only the x and y vectors; labels and colours grow on demand.
void TChartSeries::Reserve(std::size_t n) {
  x_.reserve(n);
  y_.reserve(n);
}

bool TChartSeries::XRange(double& lo, double& hi) const {
  if (!rangeValid_) RecomputeRange();
  if (!hasRange_) return false;
  lo = xlo_, hi = xhi_;
  return true;
}

bool TChartSeries::YRange(double& lo, double& hi) const {
  if (!rangeValid_) RecomputeRange();
  if (!hasRange_) return false;
  lo = ylo_, hi = yhi_;
  return true;
}

// Without a chart, every pixel is 0 and every converted value is 0.
int TChartSeries::CalcXPos(int i) const {
  return CalcXPosValue(XValue(i));
}
int TChartSeries::CalcYPos(int i) const {
  return CalcYPosValue(YValue(i));
}
int TChartSeries::CalcXPosValue(double v) const {
  return chart_ ? chart_->BottomAxis().CalcPosValue(v) : 0;
}
int TChartSeries::CalcYPosValue(double v) const {
  return chart_ ? chart_->LeftAxis().CalcPosValue(v) : 0;
}
double TChartSeries::XScreenToValue(int px) const {
  return chart_ ? chart_->BottomAxis().CalcPosPoint(px) : 0;
}
double TChartSeries::YScreenToValue(int px) const {
  return chart_ ? chart_->LeftAxis().CalcPosPoint(px) : 0;
}

// Maps property keys to setters, with "Color" and "SeriesColor" as aliases; an unknown key returns
// false.
bool TChartSeries::ApplyProperty(const TPropValue& v) {
  const std::string& k = v.Key();
  if (k == "Title")
    SetTitle(v.Str());
  else if (k == "LegendTitle")
    SetLegendTitle(v.Str());
  else if (k == "Color" || k == "SeriesColor")
    SetSeriesColor(v.Colour());
  else if (k == "ColorEachPoint")
    SetColorEachPoint(v.Bool());
  else if (k == "Active")
    SetActive(v.Bool());
  else if (k == "ShowInLegend")
    SetShowInLegend(v.Bool());
  else if (k == "PenWidth")
    SetPenWidth(v.Flt());
  else if (k == "Pointer.Visible")
    SetPointerVisible(v.Bool());
  else if (k == "Pointer.Style")
    SetPointerStyle(v.Enum<TPointerStyle>({{"Rectangle", TPointerStyle::Rectangle},
                                           {"Circle", TPointerStyle::Circle},
                                           {"Triangle", TPointerStyle::Triangle},
                                           {"Diamond", TPointerStyle::Diamond}}));
  else if (k == "Pointer.Size")
    SetPointerSize(v.Int());
  else if (k == "XValuesOrder")
    SetXValuesOrder(
        v.Enum<TValueOrder>({{"None", TValueOrder::None}, {"Ascending", TValueOrder::Ascending}}));
  else if (k == "XValuesDateTime")
    SetXValuesDateTime(v.Bool());
  else if (k == "Tag")
    Tag = v.Int();
  else
    return false;
  return true;
}

// ---- chart --------------------------------------------------------------------------------------

TChart::TChart(TComponent* owner) : TControl(owner) {}

TChart::~TChart() {
  // Clears each series' back-pointer so that a series destroyed later does not call into this
  // chart; the series themselves are not deleted here.
  for (TChartSeries* s : series_) s->chart_ = nullptr;
  series_.clear();
}

// Returns null for an index out of range.
TChartSeries* TChart::Series(int i) const {
  if (i < 0 || i >= SeriesCount()) return nullptr;
  return series_[static_cast<std::size_t>(i)];
}

// A series moves over from any previous chart; adding it to its own chart again does nothing, so
// series_ holds no duplicate.
void TChart::AddSeries(TChartSeries* s) {
  if (!s || s->chart_ == this) return;
  if (s->chart_) s->chart_->ForgetSeries(s);
  series_.push_back(s);
  s->chart_ = this;
  SeriesChanged();
}

void TChart::RemoveAllSeries() {
  for (TChartSeries* s : series_) s->chart_ = nullptr;
  series_.clear();
  SeriesChanged();
}

// Copies the list and unlinks first, so each series destructor finds chart_ null and does not edit
// series_ during the loop.
void TChart::FreeAllSeries() {
  std::vector<TChartSeries*> all = series_;
  RemoveAllSeries();
  for (TChartSeries* s : all) delete s;
}

// Removes every occurrence of the series, then repaints (or marks a pending repaint).
void TChart::ForgetSeries(TChartSeries* s) {
  series_.erase(std::remove(series_.begin(), series_.end(), s), series_.end());
  s->chart_ = nullptr;
  SeriesChanged();
}

// Inside BeginUpdate/EndUpdate this only records that a repaint is due.
void TChart::SeriesChanged() {
  if (updating_ > 0)
    pendingChange_ = true;
  else
    Changed();
}

// Clips the area to the plot rectangle grown by one pixel; if nothing is left inside, nothing is
// repainted.
void TChart::SeriesChangedIn(const TRectF& area) {
  // Series are drawn inside the plot and a pixel around it.
  const TRectF plot = PlotRect();
  const TRectF shown{std::max(area.Left, plot.Left - 1), std::max(area.Top, plot.Top - 1),
                     std::min(area.Right, plot.Right + 1), std::min(area.Bottom, plot.Bottom + 1)};
  if (shown.Width() <= 0 || shown.Height() <= 0) return;
  ChangedIn(shown);
}

// Order is left min, left max, bottom min, bottom max; ReplacePoints compares these before and
// after.
std::vector<double> TChart::AxisRanges() const {
  return {left_.Minimum(), left_.Maximum(), bottom_.Minimum(), bottom_.Maximum()};
}

// A call at zero depth is ignored. The outermost call repaints even if nothing was marked pending.
void TChart::EndUpdate() {
  if (updating_ == 0 || --updating_ > 0) return;
  pendingChange_ = false;
  Changed();
}

void TChart::SetView3D(bool v) {
  view3D_ = v;
  SeriesChanged();
}
void TChart::SetTitle(const std::string& t) {
  title_ = t;
  SeriesChanged();
}
void TChart::SetTitleVisible(bool v) {
  titleVisible_ = v;
  SeriesChanged();
}
void TChart::SetLegendVisible(bool v) {
  legendVisible_ = v;
  SeriesChanged();
}
void TChart::SetColor(TAlphaColor c) {
  color_ = c;
  SeriesChanged();
}
void TChart::SetGradient(const TChartGradient& g) {
  gradient_ = g;
  SeriesChanged();
}
void TChart::SetGradientMidColor(TAlphaColor c) {
  gradient_.MidColor = c;
  SeriesChanged();
}

// A visible, non-empty title takes 20 pixels from the top. Example: margins of 10, a size of
// 300x200 and a title give {10, 30, 290, 190}.
TRectF TChart::PlotRect() const {
  const float top = marginT_ + (titleVisible_ && !title_.empty() ? 20.0f : 0.0f);
  return {marginL_, top, Width() - marginR_, Height() - marginB_};
}

void TChart::SetPlotMargins(float left, float top, float right, float bottom) {
  marginL_ = left, marginT_ = top, marginR_ = right, marginB_ = bottom;
  SeriesChanged();
}

// Records the effective bounds, so for an automatic axis its current data range is saved as well.
TChart::ZoomState TChart::Save() const {
  auto range = [](const TChartAxis& a) {
    return Range{a.AutomaticMinimum(), a.AutomaticMaximum(), a.Minimum(), a.Maximum()};
  };
  return {range(bottom_), range(left_)};
}

// SetMinMax clears the automatic flags, so they are restored after it; the batch yields one
// repaint.
void TChart::Restore(const ZoomState& z) {
  auto put = [](TChartAxis& a, const Range& r) {
    a.SetMinMax(r.min, r.max);
    a.SetAutomaticMinimum(r.autoMin);
    a.SetAutomaticMaximum(r.autoMax);
  };
  BeginUpdate();
  put(bottom_, z.bottom);
  put(left_, z.left);
  EndUpdate();
}

// Normalises the rectangle and converts its edges to values. The bottom pixel gives the Y minimum
// and the top pixel the Y maximum, because Y increases upward. Both axes are then fixed to those
// values. Without zoom history, only the state before the first zoom is kept, so undo returns to
// the unzoomed view.
void TChart::ZoomRect(const TRectF& px) {
  const float l = std::min(px.Left, px.Right), r = std::max(px.Left, px.Right);
  const float t = std::min(px.Top, px.Bottom), b = std::max(px.Top, px.Bottom);
  const double x0 = bottom_.CalcPosPoint(ToPixel(l)), x1 = bottom_.CalcPosPoint(ToPixel(r));
  const double y0 = left_.CalcPosPoint(ToPixel(b)), y1 = left_.CalcPosPoint(ToPixel(t));
  if (zoomHistory_ || history_.empty()) history_.push_back(Save());
  BeginUpdate();
  bottom_.SetMinMax(x0, x1);
  left_.SetMinMax(y0, y1);
  EndUpdate();
  Raise(OnZoom, this);
}

// With history, steps back one zoom; without it, restores the pre-zoom state and forgets it.
// OnUndoZoom is raised even when there was nothing to undo.
void TChart::UndoZoom() {
  if (!history_.empty()) {
    if (zoomHistory_) {
      Restore(history_.back());
      history_.pop_back();
    } else {
      Restore(history_.front());
      history_.clear();
    }
  }
  Raise(OnUndoZoom, this);
}

// Dragging right by dx pixels moves the X range left by dx times the value per pixel, so the
// content follows the pointer. The Y sign is the opposite because pixel Y grows downward. Example:
// width 200, range 0..100 and dx 20 give d = -10, so the range becomes -10..90.
void TChart::ScrollBy(float dx, float dy) {
  const TRectF pr = PlotRect();
  BeginUpdate();
  if (pr.Width() > 0 && dx != 0) {
    const double lo = bottom_.Minimum(), hi = bottom_.Maximum();
    const double d = -dx * (hi - lo) / pr.Width();
    bottom_.SetMinMax(lo + d, hi + d);
  }
  if (pr.Height() > 0 && dy != 0) {
    const double lo = left_.Minimum(), hi = left_.Maximum();
    const double d = dy * (hi - lo) / pr.Height();
    left_.SetMinMax(lo + d, hi + d);
  }
  EndUpdate();
  Raise(OnScroll, this);
}

// Empty unless a zoom drag is in progress.
TRectF TChart::ZoomDragRect() const {
  if (drag_ != Drag::Zoom) return {};
  return {std::min(dragStart_.X, dragNow_.X), std::min(dragStart_.Y, dragNow_.Y),
          std::max(dragStart_.X, dragNow_.X), std::max(dragStart_.Y, dragNow_.Y)};
}

// When the same button is set for both zoom and scroll, zoom takes precedence.
void TChart::MouseDown(TMouseButton button, TShiftState shift, float x, float y) {
  drag_ = Drag::None;
  if (zoomAllow_ && button == zoomButton_)
    drag_ = Drag::Zoom;
  else if (scrollAllow_ && button == scrollButton_)
    drag_ = Drag::Scroll;
  dragStart_ = dragNow_ = {x, y};
  TControl::MouseDown(button, shift, x, y);
}

void TChart::MouseMove(TShiftState shift, float x, float y) {
  if (drag_ == Drag::Scroll) {
    const float dx = x - dragNow_.X, dy = y - dragNow_.Y;
    dragNow_ = {x, y};
    // Scrolls by the movement since the last event, not since the drag began.
    if (dx != 0 || dy != 0) ScrollBy(dx, dy);
  } else if (drag_ == Drag::Zoom) {
    dragNow_ = {x, y};
    // Repaints so that the zoom rectangle follows the pointer.
    Changed();
  }
  TControl::MouseMove(shift, x, y);
}

// A drag of at least MinimumPixels both right and down zooms. A drag back by that much on either
// axis undoes the zoom, unless UpLeftZooms is set, in which case it zooms when both extents reach
// the minimum. Example with MinimumPixels 10: (+30,+5) does nothing, and (-12,+40) undoes. A zoom
// drag always repaints at the end to remove the rectangle.
void TChart::MouseUp(TMouseButton button, TShiftState shift, float x, float y) {
  if (drag_ == Drag::Zoom) {
    drag_ = Drag::None;
    const float dx = x - dragStart_.X, dy = y - dragStart_.Y;
    const auto minPx = static_cast<float>(minPixels_);
    if (dx >= minPx && dy >= minPx) {
      ZoomRect({dragStart_.X, dragStart_.Y, x, y});
    } else if (dx <= -minPx || dy <= -minPx) {
      if (!upLeftZooms_)
        UndoZoom();
      else if (std::fabs(dx) >= minPx && std::fabs(dy) >= minPx)
        ZoomRect({dragStart_.X, dragStart_.Y, x, y});
    }
    Changed();
  } else {
    drag_ = Drag::None;
  }
  TControl::MouseUp(button, shift, x, y);
}

// Keys beginning with "LeftAxis." or "BottomAxis." go to that axis, chosen by the first letter. An
// unknown axis key returns false without falling back to TControl.
bool TChart::ApplyProperty(const TPropValue& v) {
  const std::string& k = v.Key();
  if (k.rfind("LeftAxis.", 0) == 0 || k.rfind("BottomAxis.", 0) == 0) {
    TChartAxis& a = k[0] == 'L' ? left_ : bottom_;
    const std::string p = k.substr(k.find('.') + 1);
    if (p == "Automatic")
      a.SetAutomatic(v.Bool());
    else if (p == "Minimum")
      a.SetMinimum(v.Num());
    else if (p == "Maximum")
      a.SetMaximum(v.Num());
    else if (p == "MinMax")
      a.SetMinMax(v.Num(0), v.Num(1));
    else if (p == "Increment")
      a.SetIncrement(v.Num());
    else if (p == "Title")
      a.SetTitle(v.Str());
    else if (p == "TitleVisible")
      a.SetTitleVisible(v.Bool());
    else if (p == "Visible")
      a.SetVisible(v.Bool());
    else if (p == "LabelsVisible")
      a.SetLabelsVisible(v.Bool());
    else if (p == "LabelsColor")
      a.SetLabelsColor(v.Colour());
    else if (p == "AxisColor")
      a.SetAxisColor(v.Colour());
    else if (p == "DateTime")
      a.SetDateTime(v.Bool());
    else if (p == "DateTimeFormat")
      a.SetDateTimeFormat(v.Str());
    else
      return false;
    return true;
  }
  if (k == "View3D")
    SetView3D(v.Bool());
  else if (k == "Title")
    SetTitle(v.Str());
  else if (k == "TitleVisible")
    SetTitleVisible(v.Bool());
  else if (k == "LegendVisible")
    SetLegendVisible(v.Bool());
  else if (k == "Color")
    SetColor(v.Colour());
  else if (k == "Gradient") {  // start [middle] end
    // Two colours give start and end, and three or more give start, middle and end; setting the
    // gradient this way always makes it visible.
    TChartGradient g;
    g.Visible = true;
    g.StartColor = v.Colour(0);
    if (v.Count() > 2) {
      g.MidColor = v.Colour(1);
      g.EndColor = v.Colour(2);
    } else {
      g.EndColor = v.Colour(1);
    }
    SetGradient(g);
  } else if (k == "ZoomAllowed")
    SetZoomAllowed(v.Bool());
  else if (k == "ZoomHistory")
    SetZoomHistory(v.Bool());
  else if (k == "UpLeftZooms")
    SetUpLeftZooms(v.Bool());
  else if (k == "ZoomMouseButton")
    SetZoomMouseButton(v.Enum(kButtons));
  else if (k == "ScrollAllowed")
    SetScrollAllowed(v.Bool());
  else if (k == "ScrollMouseButton")
    SetScrollMouseButton(v.Enum(kButtons));
  else if (k == "MinimumPixels")
    SetMinimumPixels(v.Int());
  else if (k == "PlotMargins")
    SetPlotMargins(v.Flt(0), v.Flt(1), v.Flt(2), v.Flt(3));
  else if (k == "OnZoom")
    OnZoom = v.Handler<void(TComponent*)>(k);
  else if (k == "OnUndoZoom")
    OnUndoZoom = v.Handler<void(TComponent*)>(k);
  else if (k == "OnScroll")
    OnScroll = v.Handler<void(TComponent*)>(k);
  else
    return TControl::ApplyProperty(v);
  return true;
}

}  // namespace plat
