// The log charts of the data log: their look, series and legend buttons, the thinned plot of a
// run, and the tap edit of the MAF curve.

#include <algorithm>
#include <cmath>

#include "datalog/Log_IAT_ECT_CORR.h"
#include "datalog/O2Sensor.h"
#include "platform/Format.h"

namespace {

// The enum order is the row order of kSeriesDefs and the index into Series, so a new series needs
// its row at the same position.
enum TSeriesIndex : std::size_t {
  kMaf,
  kTps,
  kConverter,
  kTab,
  kMarker,
  kEnrichment,
  kRpm,
  kO2Log,
  kO2,
  kCorr,
  kIat,
  kEct,
  kO2SmLog,
  kO2Sm,
  kLogCorr,
};

// One row per series: active is whether the series starts visible, and onO2Chart puts it on the O2
// chart instead of the log chart.
struct TSeriesDef {
  const char* title;
  const char* legend;
  plat::TAlphaColor colour;
  bool active;
  bool onO2Chart;
};

// The O2 and O2SM rows come in pairs with the same title and colour, one of each pair drawn on
// each chart.
constexpr TSeriesDef kSeriesDefs[TOrlekLog::kSeriesCount] = {
    {"MAF", "MAF", 0xFF4466A3, true, false},
    {"TPS", "TPS", 0xFF9000FF, false, false},
    {"Converter", "Converter", 0xFFFF8000, false, false},
    {"Tab", "Tab", 0xFFB00000, false, false},
    {"Marker", "Marker", 0xFFFF0000, false, false},
    {"Enrichment", "Enrichment", 0xFFFFFF00, false, false},
    {"RPM/100", "RPM", 0xFFA8D3FF, false, false},
    {"O2", "O2", 0xFF01D10C, true, false},
    {"O2", "O2", 0xFF01D10C, true, true},
    {"Corr", "Corr", 0xFFBADCC0, false, false},
    {"IAT", "IAT", 0xFFEC9FE4, false, false},
    {"ECT", "ECT", 0xFFED8481, false, false},
    {"O2SM", "O2SM", 0xFF86E89C, true, false},
    {"O2SM", "O2SM", 0xFF86E89C, true, true},
    {"LogCorr", "LogCorr", 0xFFC9A5A8, true, false},
};

constexpr plat::TAlphaColor kChartBackground = 0xFF000000;
constexpr plat::TAlphaColor kAxisLine = 0xFF808080;
constexpr plat::TAlphaColor kAxisText = 0xFFC0C0C0;
constexpr float kAxisTitleSize = 12;
// Both charts keep the same plot margins, so their time axes line up one above the other; the
// left one holds the value labels and, beside them, the O2 chart's axis title.
constexpr float kPlotLeft = 64;
constexpr float kPlotTop = 10;
constexpr float kPlotRight = 10;
constexpr float kPlotBottom = 30;
constexpr double kEmptySpanMs = 10000.0;
constexpr double kMsPerSample = 1000.0 / TOrlekLog::kSamplesPerSecond;
// Curve indices and table values are clamped to 0..kCurveLast.
constexpr std::int32_t kCurveLast = 255;

constexpr float kLegendButtonX = 5;
constexpr float kLegendButtonTop = 8;
constexpr float kLegendButtonPitch = 33;
constexpr float kLegendButtonWidth = 70;
constexpr float kLegendButtonHeight = 25;

// Pins the left end at zero. InitCharts and ShowWholeRun then turn automatic maximum back on, so
// the right end follows the data.
void StartTimeAtZero(plat::TChartAxis& time) {
  time.SetAutomaticMinimum(false);
  time.SetMinimum(0);
  // Until a run is plotted the axis spans a few seconds, not the chart's default of 100 days.
  time.SetMaximum(kEmptySpanMs / plat::kMsPerDay);
}

// Removing all series first lets this restyle a chart that already has some. The time axis holds
// elapsed time in days, so its one-second increment is 1000 ms divided by kMsPerDay.
void StyleChart(plat::TChart* c) {
  c->RemoveAllSeries();
  c->SetColor(kChartBackground);
  c->SetView3D(false);
  c->SetBufferedDisplay(true);
  c->SetTitleVisible(false);
  c->SetPlotMargins(kPlotLeft, kPlotTop, kPlotRight, kPlotBottom);
  plat::TChartAxis& left = c->LeftAxis();
  left.SetAutomatic(true);
  left.SetTickLength(10);
  left.SetTickInnerLength(10);
  left.SetMinorTickLength(5);
  left.SetMinorTickCount(4);
  plat::TChartAxis& bottom = c->BottomAxis();
  bottom.SetDateTime(true);
  bottom.SetDateTimeFormat("h:m:s:z");
  bottom.SetElapsedTime(true);
  StartTimeAtZero(bottom);
  bottom.SetIncrement(1000.0 / plat::kMsPerDay);
  bottom.SetTickLength(10);
  bottom.SetMinorTickLength(3);
  bottom.SetMinorTickCount(9);
  for (plat::TChartAxis* a : {&left, &bottom}) {
    a->SetAxisColor(kAxisLine);
    a->SetLabelsVisible(true);
    a->SetLabelsColor(kAxisText);
    a->SetTitleFont(kAxisText, kAxisTitleSize);
  }
}

// Time of sample i: i / 50 seconds, as a date-time (days) that counts elapsed time.
double SampleTime(std::int64_t i) {
  // Example: at 20 ms a sample, sample 150 is 3000 ms, stored as 3000 / kMsPerDay days and shown
  // as three seconds.
  return static_cast<double>(i) * kMsPerSample / plat::kMsPerDay;
}

}  // namespace

// The live timer is made before the chart check, so it exists, disabled, even when a chart is
// missing; its owner is this object's owner when there is one. With both charts given, the method
// builds the series from kSeriesDefs, then the legend buttons, then an empty run state.
void TOrlekLog::InitCharts(plat::TChart* logChart, plat::TChart* o2Chart, ::Table* table,
                           plat::TVertScrollBox* legendBox) {
  logTimer_ = new plat::TTimer(Owner() ? Owner() : this);
  logTimer_->SetInterval(kLiveIntervalMs);
  logTimer_->SetEnabled(false);
  logTimer_->OnTimer = [this](plat::TComponent* s) { LogTimerTimer(s); };

  LogChart = logChart;
  O2Chart = o2Chart;
  Table = table;
  if (!LogChart || !O2Chart) return;
  StyleChart(LogChart);
  StyleChart(O2Chart);
  LogChart->BottomAxis().SetAutomaticMaximum(true);
  LogChart->LeftAxis().SetTitle("");
  LogChart->BottomAxis().SetTitle("");
  LogChart->BottomAxis().SetTitleVisible(false);
  O2Chart->LeftAxis().SetTitle("O2");
  LogChart->SetLegendVisible(false);

  for (std::size_t i = 0; i < kSeriesCount; ++i) {
    const TSeriesDef& def = kSeriesDefs[i];
    auto* s = new plat::TLineSeries(def.onO2Chart ? O2Chart : LogChart);
    s->SetTitle(def.title);
    s->SetLegendTitle(def.legend);
    s->SetSeriesColor(def.colour);
    s->SetColorEachPoint(false);
    s->SetShowInLegend(true);
    s->SetPenWidth(2);
    s->SetXValuesDateTime(true);
    s->SetActive(def.active);
    Series[i] = s;
  }
  // Parents are set again, log-chart series first in index order. The legend buttons take their
  // Tag from a series' position in LogChart's list, not from TSeriesIndex.
  for (std::size_t i = 0; i < kSeriesCount; ++i)
    if (!kSeriesDefs[i].onO2Chart) Series[i]->SetParentChart(LogChart);
  for (std::size_t i = 0; i < kSeriesCount; ++i)
    if (kSeriesDefs[i].onO2Chart) Series[i]->SetParentChart(O2Chart);

  // The index also gives the row: top = 8 + 33 * index, so index 3 sits at 107. Buttons stay
  // pressed when toggled, and LegendButtonClick reads that state.
  auto addButton = [&](const std::string& text, int index, bool visible, bool pressed) {
    auto* b = new plat::TSpeedButton(LogChart);
    if (legendBox) b->SetParent(legendBox);
    b->SetText(text);
    b->Tag = index;
    b->SetVisible(visible);
    b->SetStyleLookup("listitembutton");
    b->SetBounds(kLegendButtonX, kLegendButtonPitch * static_cast<float>(index) + kLegendButtonTop,
                 kLegendButtonWidth, kLegendButtonHeight);
    b->SetStaysPressed(true);
    b->SetIsPressed(pressed);
    b->OnClick = [this](plat::TComponent* s) { LegendButtonClick(s); };
    LegendButtons.push_back(b);
  };
  // One button per log-chart series, shown only when its series starts active. The last button,
  // for all marks, starts unpressed and is told apart by its text.
  for (int i = 0; i < LogChart->SeriesCount(); ++i) {
    plat::TChartSeries* s = LogChart->Series(i);
    s->SetPointerStyle(plat::TPointerStyle::Circle);
    addButton(s->Title(), i, s->Active(), true);
  }
  addButton(kAllMarksText, LogChart->SeriesCount(), true, false);

  // HasData stays false until PlotWindow draws, so presses and double taps are ignored until then.
  ClearChannels();
  Recording = false;
  HasData = false;

  LogChart->SetUpLeftZooms(false);
  LogChart->SetZoomAnimated(false);
  LogChart->SetZoomAnimatedSteps(10);
  LogChart->OnMouseDown = [this](plat::TComponent* s, plat::TMouseButton b, plat::TShiftState sh,
                                 float x, float y) { ChartMouseDown(s, b, sh, x, y); };
}

// A series button sets its series' visibility to the button's pressed state. The all-marks button
// only turns point markers on or off for every log-chart series.
void TOrlekLog::LegendButtonClick(plat::TComponent* sender) {
  auto* b = dynamic_cast<plat::TSpeedButton*>(sender);
  if (!b || !LogChart) return;
  if (b->Text() != kAllMarksText) {
    if (plat::TChartSeries* s = LogChart->Series(static_cast<int>(b->Tag)))
      s->SetActive(b->IsPressed());
    return;
  }
  for (int i = 0; i < LogChart->SeriesCount(); ++i)
    LogChart->Series(i)->SetPointerVisible(b->IsPressed());
}

void TOrlekLog::ChartMouseDown(plat::TComponent* /*sender*/, plat::TMouseButton /*button*/,
                               plat::TShiftState /*shift*/, float x, float y) {
  if (!HasData) return;
  MouseDownX = static_cast<std::int32_t>(x);
  MouseDownY = static_cast<std::int32_t>(y);
}

void TOrlekLog::SetZoomStep(std::int32_t samples) {
  // A window of ten times kPlotPoints samples plots every tenth sample; anything under twice
  // kPlotPoints plots every sample.
  ZoomStep = std::max(1, samples / kPlotPoints);
}

// Replots [ViewStart, ViewEnd] every step samples, widened by one step on each side and stopping
// kPlotTailSamples short of the shortest channel. It returns false, leaving the series as they
// were, while recording, without both charts, or with fewer than kPlotMinSamples records. Only a
// true return sets HasData.
bool TOrlekLog::PlotWindow(std::int32_t step) {
  if (Recording || !LogChart || !O2Chart) return false;
  step = std::max(step, 1);
  bool plotted = false;
  channels_.Read([&](const TChannelData& d) {
    // Every channel read is indexed only below the shortest of them (a loaded file fills fewer).
    const std::size_t len =
        d.ShortestOf({&d.C[logch::kWord0Low], &d.R[logch::kRawAngle], &d.C[logch::kMarker],
                      &d.C[logch::kEnrichment], &d.C[logch::kCurveIndex], &d.C[logch::kTps],
                      &d.C[logch::kRpm], &d.C[logch::kO2], &d.C[logch::kCorr], &d.C[logch::kIat],
                      &d.C[logch::kEct], &d.C[logch::kO2Smooth], &d.C[logch::kLogCorr]});
    if (len < static_cast<std::size_t>(kPlotMinSamples)) return;
    std::int64_t from = static_cast<std::int64_t>(ViewStart) - step;
    if (from < 1) from = 0;
    const std::int64_t to =
        std::min<std::int64_t>(static_cast<std::int64_t>(ViewEnd) + step,
                               static_cast<std::int64_t>(len) - kPlotTailSamples);
    // BeginUpdate happens only after the length check, so the early return below leaves no update
    // open. The EndUpdate calls follow the O2 axis update.
    LogChart->BeginUpdate();
    O2Chart->BeginUpdate();
    for (plat::TLineSeries* s : Series) s->Clear();
    for (std::int64_t i = from; i < to; i += step) {
      const auto k = static_cast<std::size_t>(i);
      const double t = SampleTime(i);
      // Worked values: raw angle 1234 plots as 123.4. Enrichment byte 192 plots as (192 - 128) /
      // 1.28 = 50, and 128 plots as 0. The table series reads the curve at the logged index
      // clamped to 0..kCurveLast.
      Series[kConverter]->AddXY(t, plat::RoundHalfEvenTo(d.R[logch::kRawAngle][k] / 10.0, 1));
      Series[kConverter]->SetActive(true);
      Series[kTps]->AddXY(t, d.C[logch::kTps][k]);
      Series[kTab]->AddXY(t, GetTablePoint(std::clamp(d.C[logch::kCurveIndex][k], 0, kCurveLast)));
      Series[kMarker]->AddXY(t, d.C[logch::kMarker][k]);
      Series[kEnrichment]->AddXY(
          t, static_cast<double>(plat::RoundHalfEven((d.C[logch::kEnrichment][k] - 128) / 1.28)));
      Series[kRpm]->AddXY(t, d.C[logch::kRpm][k]);
      Series[kO2]->AddXY(t, plat::RoundHalfEvenTo(d.C[logch::kO2][k] * kO2VoltsPerStep, 2));
      Series[kCorr]->AddXY(t, d.C[logch::kCorr][k]);
      Series[kIat]->AddXY(t, d.C[logch::kIat][k]);
      Series[kEct]->AddXY(t, d.C[logch::kEct][k]);
      Series[kO2Sm]->AddXY(t, plat::RoundHalfEvenTo(d.C[logch::kO2Smooth][k] * kO2VoltsPerStep, 2));
      Series[kLogCorr]->AddXY(t, d.C[logch::kLogCorr][k]);
    }
    plotted = true;
  });
  if (!plotted) return false;
  HasData = true;
  // The O2 curve shows the same time span as the log chart.
  const plat::TChartAxis& logTime = LogChart->BottomAxis();
  O2Chart->BottomAxis().SetMinMax(logTime.Minimum(), logTime.Maximum());
  LogChart->EndUpdate();
  O2Chart->EndUpdate();
  LogChart->Repaint();
  O2Chart->Repaint();
  return true;
}

// Drops every zoom and returns both axes to automatic, with time starting from zero. The O2 chart
// then takes the log chart's time span.
void TOrlekLog::ShowWholeRun() {
  if (!LogChart || !O2Chart) return;
  LogChart->BeginUpdate();
  LogChart->ForgetZooms();
  LogChart->LeftAxis().SetAutomatic(true);
  plat::TChartAxis& time = LogChart->BottomAxis();
  StartTimeAtZero(time);
  time.SetAutomaticMaximum(true);
  LogChart->EndUpdate();
  O2Chart->BottomAxis().SetMinMax(time.Minimum(), time.Maximum());
  LogChart->Repaint();
  O2Chart->Repaint();
}

void TOrlekLog::ClearPlot() {
  if (!LogChart || !O2Chart) return;
  LogChart->BeginUpdate();
  O2Chart->BeginUpdate();
  for (plat::TLineSeries* s : Series) s->Clear();
  LogChart->EndUpdate();
  O2Chart->EndUpdate();
  LogChart->Repaint();
  O2Chart->Repaint();
}

void TOrlekLog::Redraw() {
  if (HasData) PlotWindow(ZoomStep);
}

// Turns the last press into a curve edit. The press pixel maps linearly onto the log chart's axes
// as a time t and a value y. The MAF series point nearest t gives the curve index (its y value),
// and the table point there is set to y before replotting.
void TOrlekLog::ChartDoubleTap() {
  if (!HasData || !LogChart) return;
  const plat::TChartAxis& bottom = LogChart->BottomAxis();
  const plat::TChartAxis& left = LogChart->LeftAxis();
  const double bMin = bottom.Minimum(), bMax = bottom.Maximum();
  const double lMin = left.Minimum(), lMax = left.Maximum();
  const std::int64_t xMin = bottom.CalcPosValue(bMin), xMax = bottom.CalcPosValue(bMax);
  const std::int64_t yMin = left.CalcPosValue(lMin), yMax = left.CalcPosValue(lMax);
  // A plot area without extent maps no press to a value.
  if (xMax == xMin || yMin == yMax) return;
  // Pixel rows grow downward, so the top of the plot (lMax) is at yMax and the bottom at yMin. A
  // press outside the plot edits nothing.
  if (MouseDownX < xMin || MouseDownX > xMax || MouseDownY < yMax || MouseDownY > yMin) return;
  // Example: an axis from 0 to 10 over pixels 64..564 maps x 314 to t = 250 * 10 / 500 = 5. Values
  // 0..255 over rows 400 to 10 map y 205 to 195 * 255 / 390 = 127.5, rounded half-even to 128.
  float t = static_cast<float>(bMin + static_cast<double>(MouseDownX - xMin) * (bMax - bMin) /
                                          static_cast<double>(xMax - xMin));
  if (t < 0) t = 0;
  std::int64_t y = plat::RoundHalfEven(lMin + static_cast<double>(yMin - MouseDownY) *
                                                  (lMax - lMin) / static_cast<double>(yMin - yMax));
  MouseDownX = 0;

  const plat::TLineSeries* maf = Series[kMaf];
  int sample = -1;
  // Neighbouring points split at their midpoint: t in [a, mid) picks k, and t in [mid, b] picks k
  // + 1. So the nearer point wins, and a t before the first point or after the last finds none.
  for (int k = 0; maf && k + 1 < maf->Count(); ++k) {
    const double a = maf->XValue(k), b = maf->XValue(k + 1), mid = (a + b) / 2;
    if (a <= t && t < mid) {
      sample = k;
      break;
    }
    if (mid <= t && t <= b) {
      sample = k + 1;
      break;
    }
  }
  // No point of the curve series under the tap: nothing to edit.
  if (sample < 0) return;
  const double rawIndex = maf->YValue(sample);
  std::int64_t index =
      std::isfinite(rawIndex) ? static_cast<std::int64_t>(std::clamp(rawIndex, -1.0, 256.0)) : 0;
  y = std::clamp<std::int64_t>(y, 0, kCurveLast);
  index = std::clamp<std::int64_t>(index, 0, kCurveLast);
  SetTablePoint(static_cast<std::int32_t>(index), static_cast<std::int32_t>(y));
  PlotWindow(ZoomStep);
}
