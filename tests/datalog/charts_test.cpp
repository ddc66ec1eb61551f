/*
 * Tests the log's charts with no link or broadcaster: which series go to which chart, the legend
 * buttons, how a run of samples is thinned into points, the time axis, units, double taps and the
 * smoothing of the O2 channel. Each test builds both charts and a legend, and InitCharts creates
 * the series before anything is plotted. Tests then replace the log's channel data through Fill
 * and plot it as a stop does through PlotRun. Series are looked up by creation index, as the
 * constants above name them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "datalog/Log_IAT_ECT_CORR.h"
#include "platform/Runtime.h"

namespace {

// Series indices in creation order.
constexpr int kTps = 1, kConverter = 2, kMarker = 4, kEnrichment = 5, kO2 = 8, kO2Sm = 13;

class LogCharts : public ::testing::Test {
 protected:
  plat::TestRuntime rt;
  plat::TComponent owner;
  plat::TChart* logChart = new plat::TChart(&owner);
  plat::TChart* o2Chart = new plat::TChart(&owner);
  plat::TVertScrollBox* legend = new plat::TVertScrollBox(&owner);
  TOrlekLog* log = new TOrlekLog(&owner, nullptr, nullptr, nullptr);

  // Series and legend buttons exist only after InitCharts, so it runs before every test; the chart
  // argument passed as null is left unused here.
  void SetUp() override { log->InitCharts(logChart, o2Chart, nullptr, legend); }

  // n samples; fill sets sample i of the given data.
  void Fill(std::size_t n, const std::function<void(TChannelData&, std::size_t)>& fill = {}) {
    // Every raw and computed channel gets n zeros before fill runs, so channels a test leaves
    // alone plot as zero and all channels have the same length.
    TChannelData d;
    for (auto& c : d.R) c.assign(n, 0);
    for (auto& c : d.C) c.assign(n, 0);
    if (fill)
      for (std::size_t i = 0; i < n; ++i) fill(d, i);
    log->Channels().Replace(std::move(d));
  }

  // What a stop does after a run of n samples.
  void PlotRun() {
    // The run length is read from one channel. The last kPlotTailSamples samples are left out of
    // the view, and the zoom step is set from what remains.
    const auto n = static_cast<std::int32_t>(log->Channels().Size(logch::kWord0Low));
    log->ViewStart = 0;
    log->ViewEnd = n - TOrlekLog::kPlotTailSamples;
    log->SetZoomStep(n - TOrlekLog::kPlotTailSamples);
    log->PlotWindow(log->ZoomStep);
  }

  plat::TLineSeries* S(int i) { return log->Series[static_cast<std::size_t>(i)]; }
};

TEST_F(LogCharts, NewLogIsEmptyStoppedAndHoldsTheDefaults) {
  for (std::int32_t id : {0, 5, 6, 9, 11, 12}) {
    TOrlekMessage m(id);
    log->Dispatch(m);  // only 3 and 4 mean anything to the log
  }
  // A new log has empty channels, is stopped and not recording, and its timer is off with a 100 ms
  // interval.
  const TChannelData d = log->Channels().Snapshot();
  for (const auto& c : d.R) EXPECT_TRUE(c.empty());
  for (const auto& c : d.C) EXPECT_TRUE(c.empty());
  EXPECT_FALSE(log->HasData);
  EXPECT_TRUE(log->Stopped);
  EXPECT_FALSE(log->Recording);
  EXPECT_EQ(log->ForcedIdleRpm, 1200);
  EXPECT_EQ(log->ForcedIdleTps, 2);
  EXPECT_EQ(log->FastInterval, 2);
  EXPECT_EQ(log->FineInterval, 4);
  EXPECT_EQ(log->MafPulsations, 10);
  EXPECT_FALSE(log->LogTimer()->Enabled());
  EXPECT_EQ(log->LogTimer()->Interval(), 100u);
}

// The log chart has 13 series and the O2 chart 2. Of the 14 legend buttons only the five listed
// are visible, the last of them being the marks button.
TEST_F(LogCharts, SeriesGoToTheirChartsWithLegendButtonsForTheLogChart) {
  EXPECT_EQ(logChart->SeriesCount(), 13);
  EXPECT_EQ(o2Chart->SeriesCount(), 2);
  EXPECT_EQ(o2Chart->Series(0), S(kO2));
  EXPECT_EQ(o2Chart->Series(1), S(kO2Sm));
  ASSERT_EQ(log->LegendButtons.size(), 14u);
  std::vector<std::string> shown;
  for (auto* b : log->LegendButtons)
    if (b->Visible()) shown.push_back(b->Text());
  EXPECT_EQ(shown, (std::vector<std::string>{"MAF", "O2", "O2SM", "LogCorr", "*****"}));
}

// Button 0 turns series 0 off and on again, and the last button shows or hides the point marks of
// every series at once.
TEST_F(LogCharts, LegendButtonsToggleTheirSeriesAndAllMarks) {
  plat::TSpeedButton* maf = log->LegendButtons[0];
  maf->Click();
  EXPECT_FALSE(logChart->Series(0)->Active());
  maf->Click();
  EXPECT_TRUE(logChart->Series(0)->Active());
  plat::TSpeedButton* marks = log->LegendButtons.back();
  marks->Click();
  for (int i = 0; i < logChart->SeriesCount(); ++i)
    EXPECT_TRUE(logChart->Series(i)->PointerVisible()) << i;
  marks->Click();
  for (int i = 0; i < logChart->SeriesCount(); ++i)
    EXPECT_FALSE(logChart->Series(i)->PointerVisible()) << i;
}

// The expected numbers fit a step of (samples − 20) / 430 truncated, at least 1, and a point count
// of (samples − 20) / step rounded up. For a million samples, 999,980 / 430 gives 2325 and 999,980
// / 2325 gives 431.
TEST_F(LogCharts, ThinningKeepsFewerThan860PointsWhateverTheLength) {
  struct Case {
    std::size_t samples;
    std::int32_t step;
    int points;
  };
  const Case cases[] = {{1000, 2, 490}, {450, 1, 430}, {138, 1, 118}, {1000000, 2325, 431}};
  for (const Case& c : cases) {
    Fill(c.samples);
    PlotRun();
    EXPECT_EQ(log->ZoomStep, c.step) << c.samples;
    EXPECT_EQ(S(kConverter)->Count(), c.points) << c.samples;
    EXPECT_LT(S(kConverter)->Count(), 860) << c.samples;
  }
}

// At 20 ms a sample (50 samples make 1000 ms below), 19560 ms is sample 978, the 490th point at
// step 2.
TEST_F(LogCharts, ThousandSamplesEndAt1956Seconds) {
  Fill(1000);
  PlotRun();
  // X values are in days, hence the scaling to milliseconds.
  const double lastMs = S(kTps)->XValue(S(kTps)->Count() - 1) * plat::kMsPerDay;
  EXPECT_NEAR(lastMs, 19560, 1e-3);
}

TEST_F(LogCharts, TimeCountsElapsedFromTheFirstSample) {
  struct Case {
    std::int64_t sample;
    double ms;
  };
  // Sample 4,320,000 is a whole day in: elapsed time goes on past midnight.
  const Case cases[] = {{50, 1000}, {3025, 60500}, {4320000, plat::kMsPerDay}};
  for (const Case& c : cases) {
    // Each viewed sample lies 20 ms per sample from the first: 3025 × 20 = 60500, and 4,320,000 ×
    // 20 ms is 86,400,000 ms. The 200 extra samples leave room beyond the viewed one.
    Fill(static_cast<std::size_t>(c.sample) + 200);
    log->ViewStart = static_cast<std::int32_t>(c.sample);
    log->ViewEnd = static_cast<std::int32_t>(c.sample) + 1;
    log->PlotWindow(1);
    ASSERT_GT(S(kTps)->Count(), 1) << c.sample;
    EXPECT_NEAR(S(kTps)->XValue(1) * plat::kMsPerDay, c.ms, 1e-3) << c.sample;
  }
  EXPECT_TRUE(logChart->BottomAxis().ElapsedTime());
}

// A log page visited before any run shows seconds on its time axis, not a hundred days.
TEST_F(LogCharts, AnEmptyChartsTimeAxisSpansSeconds) {
  // Both charts' time axes start at 0 and end above 0 but within a minute.
  for (plat::TChart* chart : {logChart, o2Chart}) {
    EXPECT_DOUBLE_EQ(chart->BottomAxis().Minimum(), 0);
    EXPECT_LE(chart->BottomAxis().Maximum() * plat::kMsPerDay, 60000.0);
    EXPECT_GT(chart->BottomAxis().Maximum(), 0);
  }
}

TEST_F(LogCharts, ValuesArePlottedInTheirUnits) {
  Fill(200, [](TChannelData& d, std::size_t i) {
    d.R[logch::kRawAngle][i] = 1234;
    d.C[logch::kO2][i] = 51;
    d.C[logch::kMarker][i] = 50;
  });
  PlotRun();
  // A raw angle of 1234 plots as 123.4 and the marker plots as stored; the enrichment of -100
  // comes from channels left at zero.
  EXPECT_DOUBLE_EQ(S(kConverter)->YValue(0), 123.4);
  EXPECT_DOUBLE_EQ(S(kEnrichment)->YValue(0), -100);
  EXPECT_DOUBLE_EQ(S(kO2)->YValue(0), 1.0);
  EXPECT_DOUBLE_EQ(S(kMarker)->YValue(0), 50);
  EXPECT_TRUE(S(kConverter)->Active());
  EXPECT_TRUE(log->HasData);
}

// A run of 117 samples is too short to plot, so the series keep the points of the earlier
// 1000-sample plot.
TEST_F(LogCharts, ShortRunIsNotPlottedAndLeavesTheLastPlot) {
  Fill(1000);
  PlotRun();
  const int before = S(kTps)->Count();
  Fill(117);
  PlotRun();
  EXPECT_EQ(S(kTps)->Count(), before);
}

TEST_F(LogCharts, PlotReadsOnlyAsFarAsTheShortestChannel) {
  // A loaded file fills fewer channels than a run: those it leaves short bound the plot.
  Fill(1000);
  // Cutting one channel to 300 of 1000 samples caps the plot; the bound of 140 is (300 − 20) / 2
  // at step 2.
  log->Channels().Modify([](TChannelData& d) { d.C[logch::kEct].resize(300); });
  PlotRun();
  EXPECT_LE(S(kTps)->Count(), 140);
  EXPECT_GT(S(kTps)->Count(), 0);
}

// After a plot, the O2 chart's time axis has the same limits as the log chart's.
TEST_F(LogCharts, O2ChartFollowsTheLogChartsTimeAfterAPlot) {
  Fill(5000);
  PlotRun();
  EXPECT_DOUBLE_EQ(o2Chart->BottomAxis().Minimum(), logChart->BottomAxis().Minimum());
  EXPECT_DOUBLE_EQ(o2Chart->BottomAxis().Maximum(), logChart->BottomAxis().Maximum());
}

TEST_F(LogCharts, DoubleTapWithoutCurvePointsOrExtentChangesNothing) {
  Fill(1000, [](TChannelData& d, std::size_t i) {
    d.R[logch::kRawAngle][i] = static_cast<std::int32_t>(i);
  });
  PlotRun();
  // A chart without size has a plot area without extent: the press maps to no value.
  log->MouseDownX = 100;
  log->MouseDownY = 100;
  log->ChartDoubleTap();
  EXPECT_EQ(log->MouseDownX, 100);
  // Inside a real plot area the press is used up, but the curve series has no point to edit.
  logChart->SetBounds(0, 0, 400, 300);
  log->ChartDoubleTap();
  // A press that was used resets MouseDownX to 0, which is how the test tells that it was
  // consumed.
  EXPECT_EQ(log->MouseDownX, 0);
  // Before anything was plotted a tap does nothing at all.
  log->HasData = false;
  log->MouseDownX = 100;
  log->ChartDoubleTap();
  EXPECT_EQ(log->MouseDownX, 100);
}

// With every O2 sample at 40, indices 30 up to 180 get the mean 40 and all others stay 0.
TEST_F(LogCharts, SmoothingAveragesFortySamplesAroundEach) {
  Fill(200, [](TChannelData& d, std::size_t i) { d.C[logch::kO2][i] = 40; });
  log->SmoothO2(TOrlekLog::kSmoothFrom, 180);
  const auto sm = log->Channels().Snapshot().C[logch::kO2Smooth];
  for (std::size_t i = 0; i < sm.size(); ++i) EXPECT_EQ(sm[i], i >= 30 && i < 180 ? 40 : 0) << i;
}

TEST_F(LogCharts, SmoothingTruncatesTheMean) {
  // 39 samples of 1 and one of 0 in the window of sample 30: 39 / 40 truncates to 0.
  Fill(100, [](TChannelData& d, std::size_t i) { d.C[logch::kO2][i] = i == 10 ? 0 : 1; });
  // The window of sample 30 runs from 10 to 49 and holds the 0; the window of 31 runs from 11 to
  // 50 and does not.
  log->SmoothO2(30, 31);
  EXPECT_EQ(log->Channels().Snapshot().C[logch::kO2Smooth][30], 0);
  log->SmoothO2(31, 32);
  EXPECT_EQ(log->Channels().Snapshot().C[logch::kO2Smooth][31], 1);
}

// The expected value is the integer mean of the 40 samples from i − 20 up to i + 19.
TEST_F(LogCharts, SmoothingOfAVaryingSignalIsTheWindowMean) {
  Fill(300, [](TChannelData& d, std::size_t i) {
    d.C[logch::kO2][i] = static_cast<std::int32_t>(i * 7 % 23);
  });
  log->SmoothO2(30, 280);
  const TChannelData d = log->Channels().Snapshot();
  for (std::size_t i = 30; i < 280; ++i) {
    int sum = 0;
    for (std::size_t k = i - 20; k < i + 20; ++k) sum += d.C[logch::kO2][k];
    EXPECT_EQ(d.C[logch::kO2Smooth][i], sum / 40) << i;
  }
}

TEST_F(LogCharts, SmoothingOutsideItsRangeChangesNothing) {
  struct Case {
    std::int32_t from, to;
    std::size_t samples;
  };
  // Too early a start; an end past the data (the window would run off C6); a run too short.
  const Case cases[] = {{19, 100, 200}, {30, 1000, 40}, {30, 30, 200}};
  for (const Case& c : cases) {
    Fill(c.samples, [](TChannelData& d, std::size_t i) { d.C[logch::kO2][i] = 40; });
    log->SmoothO2(c.from, c.to);
    const auto sm = log->Channels().Snapshot().C[logch::kO2Smooth];
    // In each case the smoothed channel stays all zero.
    for (std::int32_t v : sm) EXPECT_EQ(v, 0) << c.from << " " << c.to;
  }
}

}  // namespace
