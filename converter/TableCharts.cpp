// The table chart and the dashboard chart of the correction table, and the edit at a press on
// the table chart.

#include <algorithm>
#include <cmath>
#include <exception>
#include <tuple>
#include <utility>

#include "converter/Table_IAT_ECT_CORR.h"
#include "platform/Chart.h"
#include "platform/Controls.h"
#include "platform/Log.h"

namespace {

constexpr plat::TAlphaColor kBlack = 0xFF000000;
constexpr plat::TAlphaColor kWhite = 0xFFFFFFFF;
constexpr plat::TAlphaColor kTableGradientMid = 0xFF204472;
constexpr plat::TAlphaColor kIatColour = 0xFF0000FF;
constexpr plat::TAlphaColor kEctColour = 0xFFBF00BF;
constexpr plat::TAlphaColor kLearnedColour = 0xFF008000;
constexpr plat::TAlphaColor kWindowColour = 0xFF0000FF;
constexpr plat::TAlphaColor kLiveColour = 0xFFFF0000;
constexpr double kAxisTop = 110;
constexpr float kAxisTitleSize = 12;
constexpr int kLivePointerSize = 6;
// The dash chart's fixed window reaches this far (in percent) beyond the correction window.
constexpr float kWindowMargin = 10;

// Series of the two charts.
enum TableSeries { kCurve = 0, kIat = 1, kEct = 2, kTrained = 3 };
enum DashSeries { kDashBeg = 4, kDashEnd = 5, kDashLive = 6, kDashIatLive = 7, kDashEctLive = 8 };

plat::TLineSeries* AddLine(plat::TChart* chart, const std::string& title, plat::TAlphaColor colour,
                           float pen, bool pointer, bool active) {
  auto* s = new plat::TLineSeries(chart);
  s->SetTitle(title);
  s->SetLegendTitle(title);
  s->SetShowInLegend(true);
  s->SetSeriesColor(colour);
  s->SetColorEachPoint(false);
  s->SetPenWidth(pen);
  s->SetPointerVisible(pointer);
  s->SetPointerStyle(plat::TPointerStyle::Circle);
  s->SetActive(active);
  s->SetParentChart(chart);
  return s;
}

void StyleAxis(plat::TChartAxis& axis, const std::string& title, int tick, int inner, int minor) {
  axis.SetAutomatic(false);
  axis.SetMinMax(0, kAxisTop);
  axis.SetIncrement(0);
  axis.SetTickLength(tick);
  axis.SetTickInnerLength(inner);
  axis.SetMinorTickLength(minor);
  axis.SetMinorTickCount(4);
  axis.SetTitle(title);
  axis.SetTitleFont(kBlack, kAxisTitleSize);
  axis.SetLabelsVisible(true);
  axis.SetLabelsColor(kBlack);
  axis.SetAxisColor(kBlack);
}

void Add(plat::TChart* chart, int series, float x, float y) {
  if (plat::TChartSeries* s = chart->Series(series)) s->AddXY(x, y);
}

}  // namespace

// Builds four series, indices 0 to 3 in the order of the list, each with a hidden toggle button at
// the same index. EditTarget returns a button's index as the edit target, so the list order ties
// each button to its series. The buttons share group "1" and stay pressed.
void Table::StyleTableChart(const std::string& curveTitle, std::uint32_t curveColour) {
  plat::TChart* c = TableChart;
  c->SetView3D(false);
  c->SetBufferedDisplay(true);
  c->SetTitleVisible(false);
  c->SetLegendVisible(false);
  StyleAxis(c->LeftAxis(), "Выход конв.", 10, 10, 5);
  StyleAxis(c->BottomAxis(), "Датчик/Sensor", 10, 0, 3);
  plat::TChartGradient g;
  g.Visible = true;
  g.Direction = plat::TGradientDirection::TopBottom;
  g.StartColor = kWhite;
  g.MidColor = kTableGradientMid;
  g.EndColor = kWhite;
  c->SetGradient(g);

  const struct {
    std::string title;
    plat::TAlphaColor colour;
    bool active;
  } series[] = {{curveTitle, curveColour, true},
                {"IATCorr", kIatColour, false},
                {"ECTCorr", kEctColour, false},
                {"Trained", kLearnedColour, true}};
  // Cleared before the loop so that button i again belongs to series i when the chart is styled a
  // second time.
  EditTargetButtons.clear();
  for (const auto& s : series) {
    AddLine(c, s.title, s.colour, 2, true, s.active);
    auto* b = new plat::TSpeedButton(c);
    b->SetParent(c);
    b->SetText(s.title);
    b->SetStyleLookup("listitembutton");
    b->SetGroupName("1");
    b->SetStaysPressed(true);
    b->SetVisible(false);
    EditTargetButtons.push_back(b);
  }
}

// Returns the index of the first pressed button. With buttons but none pressed, the curve is the
// target. With no buttons at all (no table chart was styled), the value last given to
// SetEditTarget is returned.
std::int32_t Table::EditTarget() const {
  for (std::size_t i = 0; i < EditTargetButtons.size(); ++i)
    if (EditTargetButtons[i]->IsPressed()) return static_cast<std::int32_t>(i);
  return EditTargetButtons.empty() ? editTarget_ : corr::kTargetCurve;
}

// The value is always stored, but a button is pressed only for an index it has. An out-of-range
// target leaves the buttons as they are, and EditTarget then reads whichever button is still
// pressed.
void Table::SetEditTarget(std::int32_t target) {
  editTarget_ = target;
  if (target >= 0 && static_cast<std::size_t>(target) < EditTargetButtons.size())
    EditTargetButtons[static_cast<std::size_t>(target)]->SetIsPressed(true);
}

// Until this runs with a chart, DashReady stays false and RedrawDashChart does nothing. The nine
// AddLine calls below must keep this order, because the series indices they produce are the
// kCurve..kTrained and kDashBeg..kDashEctLive values used when filling.
void Table::InitDashChart(plat::TChart* dashChart) {
  WindowFirst = WindowLast = LivePointX = LivePointY = 0;
  DashChart = dashChart;
  DashReady = DashChart != nullptr;
  if (!DashChart) return;
  // Reads one property of a table-chart series. Without a table chart, or without that series, it
  // returns the fallback. The fallback's type sets the result type, so title passes a std::string.
  auto from = [this](int i, auto get, auto fallback) {
    plat::TChartSeries* s = TableChart ? TableChart->Series(i) : nullptr;
    return s ? get(s) : fallback;
  };
  auto title = [&](int i, const char* fallback) {
    return from(
        i, [](plat::TChartSeries* s) { return s->Title(); }, std::string(fallback));
  };
  auto colour = [&](int i, plat::TAlphaColor fallback) {
    return from(
        i, [](plat::TChartSeries* s) { return s->SeriesColor(); }, fallback);
  };
  AddLine(DashChart, title(kCurve, "Tab1"), colour(kCurve, kLiveColour), 2, true, true);
  AddLine(DashChart, title(kIat, "IATCorr"), colour(kIat, kIatColour), 2, false, false);
  AddLine(DashChart, title(kEct, "ECTCorr"), colour(kEct, kEctColour), 2, false, false);
  // The learned series always gets its own title and colour; it is not copied from the table
  // chart.
  AddLine(DashChart, "Learned", kLearnedColour, 2, false, true);
  AddLine(DashChart, "Beg", kWindowColour, 1, false, true);
  AddLine(DashChart, "End", kWindowColour, 1, false, true);
  // The live converter output is the only series drawn with a larger circle.
  AddLine(DashChart, "ConvOut", kLiveColour, 1, true, true)->SetPointerSize(kLivePointerSize);
  AddLine(DashChart, "IATCorr", colour(kIat, kIatColour), 1, true, false);
  AddLine(DashChart, "ECTCorr", colour(kEct, kEctColour), 1, true, false);
  RedrawDashChart();
}

// Curve, learned points, IAT and ECT cells into series 0 to 3 of either chart.
void Table::FillCurveSeries(plat::TChart* chart) {
  // x is the cell index and y the cell value, both through ToPercent. Learned points go in only
  // while ShowTrained is set.
  for (std::int32_t i = 0; i < corr::kCurveSize; ++i) {
    Add(chart, kCurve, corr::ToPercent(i), corr::ToPercent(CorrTable[static_cast<std::size_t>(i)]));
    if (ShowTrained)
      Add(chart, kTrained, corr::ToPercent(i),
          corr::ToPercent(Learned[static_cast<std::size_t>(i)]));
  }
  // Each correction cell is placed kCellsPerCorr curve cells after the previous one, so it sits
  // over the curve cells it covers. ECT is read with the IAT cell count, so both ranges are taken
  // to be equally long.
  for (auto [series, first] :
       {std::pair{int{kIat}, corr::kIatFirst}, std::pair{int{kEct}, corr::kEctFirst}})
    for (std::int32_t j = 0; j <= corr::kIatLast - corr::kIatFirst; ++j)
      Add(chart, series, corr::ToPercent(corr::kCellsPerCorr * j),
          corr::ToPercent(CorrTable[static_cast<std::size_t>(first + j)]));
}

// Every series is cleared and refilled inside one update bracket. The dashboard is redrawn even
// when there is no table chart.
void Table::RedrawTableChart() {
  if (TableChart) {
    TableChart->BeginUpdate();
    for (int i = 0; i < TableChart->SeriesCount(); ++i) TableChart->Series(i)->Clear();
    FillCurveSeries(TableChart);
    TableChart->EndUpdate();
    TableChart->Repaint();
  }
  RedrawDashChart();
}

// The whole refill sits in the try block, so EndUpdate and Repaint still follow BeginUpdate when a
// step throws.
void Table::RedrawDashChart() {
  if (!DashReady || !DashChart) return;
  DashChart->BeginUpdate();
  try {
    for (int i = 0; i < DashChart->SeriesCount(); ++i) DashChart->Series(i)->Clear();
    FillCurveSeries(DashChart);
    // The window edges are drawn as vertical lines from 0 up to the chart top.
    for (auto [series, w] :
         {std::pair{int{kDashBeg}, WindowFirst}, std::pair{int{kDashEnd}, WindowLast}}) {
      Add(DashChart, series, corr::ToPercent(w), 0);
      Add(DashChart, series, corr::ToPercent(w), static_cast<float>(kAxisTop));
    }
    Add(DashChart, kDashLive, corr::ToPercent(LivePointX), corr::ToPercent(LivePointY));
    Add(DashChart, kDashIatLive, corr::ToPercent(IatCursor), corr::ToPercent(IatLive));
    Add(DashChart, kDashEctLive, corr::ToPercent(EctCursor), corr::ToPercent(EctLive));
    // Only a bottom axis set to manual is moved to the window plus kWindowMargin on each side. If
    // the low end is not below the high end (an empty or backwards window), the range becomes 2 *
    // kWindowMargin wide below hi. For example, hi = 40 gives lo = 20.
    if (!DashChart->BottomAxis().Automatic()) {
      float lo = corr::ToPercent(WindowFirst) - kWindowMargin;
      const float hi = kWindowMargin + corr::ToPercentScaledFirst(WindowLast);
      if (!(lo < hi)) lo = hi - 2 * kWindowMargin;
      // The left axis follows the live output value in the same way, with no guard against an
      // inverted range.
      const float liveLo = corr::ToPercent(LivePointY) - kWindowMargin;
      const float liveHi = kWindowMargin + corr::ToPercentScaledFirst(LivePointY);
      for (auto [axis, a, b] : {std::tuple{&DashChart->BottomAxis(), lo, hi},
                                std::tuple{&DashChart->LeftAxis(), liveLo, liveHi}}) {
        // If the current minimum lies above the new maximum, it is lowered first. The axis then
        // never holds a minimum above its maximum between the SetMaximum and SetMinimum calls.
        if (axis->Minimum() > b) axis->SetMinimum(b);
        axis->SetMaximum(b);
        axis->SetMinimum(a);
      }
    }
  } catch (const std::exception& e) {
    // A failed refill is dropped; the update still ends below.
    plat::log::Warning(plat::log::TCategory::Converter,
                       std::string("dashboard chart refill failed: ") + e.what());
  }
  DashChart->EndUpdate();
  DashChart->Repaint();
}

// The press position, in pixels, is kept for ChartGesture, which runs on the double click that
// follows.
void Table::TableChartMouseDown(plat::TComponent* /*sender*/, float x, float y) {
  PressX = x;
  PressY = y;
}

// Maps the last press from pixels to axis units using the pixel positions of the axis ends, then
// edits the curve point nearest in x. Screen y grows downward, so the bottom of the plot has the
// larger pixel value.
void Table::ChartGesture(plat::TComponent* /*sender*/) {
  if (!TableChart) return;
  plat::TChartSeries* curve = TableChart->Series(kCurve);
  if (!curve) return;
  const plat::TChartAxis& bottom = TableChart->BottomAxis();
  const plat::TChartAxis& left = TableChart->LeftAxis();
  const double bMin = bottom.Minimum(), bMax = bottom.Maximum();
  const double lMin = left.Minimum(), lMax = left.Maximum();
  const double xMinPx = curve->CalcXPosValue(bMin), xMaxPx = curve->CalcXPosValue(bMax);
  const double yMinPx = curve->CalcYPosValue(lMin), yMaxPx = curve->CalcYPosValue(lMax);
  // A press outside the plot area does nothing.
  if (!(xMinPx <= PressX && PressX <= xMaxPx && yMaxPx <= PressY && PressY <= yMinPx)) return;
  // A plot with no extent maps every press to the same place: no edit.
  if (xMaxPx == xMinPx || yMinPx == yMaxPx) return;
  // For example, with an axis from 0 to 110 drawn from pixel 40 to pixel 590, a press at pixel 315
  // gives x = 275 * 110 / 550 = 55.
  double x = bMin + (PressX - xMinPx) * (bMax - bMin) / (xMaxPx - xMinPx);
  const double y = lMin + (lMax - lMin) / (yMinPx - yMaxPx) * (yMinPx - PressY);
  if (!std::isfinite(x) || !std::isfinite(y)) return;
  // Presses that map past the last point still reach it.
  x = std::clamp(x, 0.0, corr::kFullPercent);
  // Reset after use, so a further gesture without a new press starts from pixel 0.
  PressX = 0;
  // Between neighbouring points a and b, an x up to their midpoint picks a and anything beyond
  // picks b; x exactly on the midpoint picks a. The point index, not a percent, is passed on. A
  // curve with fewer than two points gets no edit.
  for (int i = 0; i + 1 < curve->Count(); ++i) {
    const double a = curve->XValue(i), b = curve->XValue(i + 1), m = (a + b) / 2;
    if (a <= x && x <= m) return EditAtChartPoint(i, y);
    if (m <= x && x <= b) return EditAtChartPoint(i + 1, y);
  }
}

// x is a curve cell index, truncated and clamped to the curve. y is in percent and is clamped to
// 0..full for the curve and learned targets, or to plus or minus the band for the IAT and ECT
// targets. j is the correction cell that covers curve cell c.
void Table::EditAtChartPoint(double x, double y) {
  if (std::isnan(x) || std::isnan(y)) return;
  const auto c = static_cast<std::int32_t>(
      std::trunc(std::clamp(x, 0.0, static_cast<double>(corr::kCurveLast))));
  const std::int32_t target = EditTarget();
  if (target == corr::kTargetCurve || target == corr::kTargetLearned)
    y = std::clamp(y, 0.0, corr::kFullPercent);
  else
    y = std::clamp(y, -static_cast<double>(corr::kCorrBandPercent),
                   static_cast<double>(corr::kCorrBandPercent));
  auto set = [this](std::int32_t cell, double v) {
    // Truncation goes toward zero, so -3.7 is stored as -3. Each edited cell is marked for
    // InterpolateTrained.
    CorrTable[static_cast<std::size_t>(cell)] = static_cast<std::int16_t>(std::trunc(v));
    EditMarks[static_cast<std::size_t>(cell)] = corr::kMarked;
  };
  const std::int32_t j = c / corr::kCellsPerCorr;
  switch (target) {
    case corr::kTargetCurve:
      set(c, y * corr::kEditScale / corr::kFullPercent);
      break;
    case corr::kTargetIat:
      set(corr::kIatFirst + j, y * corr::kEditScale / corr::kFullPercent);
      break;
    case corr::kTargetEct:
      set(corr::kEctFirst + j, y * corr::kEctEditScale / corr::kFullPercent);
      break;
    case corr::kTargetLearned: {
      const auto i = static_cast<std::size_t>(c);
      // A press on or above the curve value makes that cell learned with the curve value; a press
      // below it clears the learned value. Both cases mark the cell as set by hand.
      Learned[i] = y * corr::kEditScale / corr::kFullPercent >= CorrTable[i] ? CorrTable[i] : 0;
      LearnedMarks[i] = corr::kMarked;
      break;
    }
    default:
      // An unknown target changes nothing and leaves no undo step.
      return;
  }
  if (Interpolate) InterpolateTrained(c);
  RedrawTableChart();
  PushUndo();
}

void Table::SetDashGradientColor(std::uint32_t colour) {
  // Does nothing before a dashboard chart is given.
  if (DashChart) DashChart->SetGradientMidColor(colour);
}
