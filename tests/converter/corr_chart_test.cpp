// The table chart's edits and the dashboard chart's window, on headless charts.

#include <gtest/gtest.h>

#include "converter/Table_IAT_ECT_CORR.h"
#include "platform/Chart.h"
#include "platform/Controls.h"
#include "platform/Runtime.h"

namespace {

// Two headless charts on one form: the table chart set up by Init with two titled, coloured series
// names, and the dashboard chart set up by InitDashChart.
struct Charts : ::testing::Test {
  plat::TestRuntime rt;
  plat::TForm form{nullptr};
  plat::TChart* chart = new plat::TChart(&form);
  plat::TChart* dash = new plat::TChart(&form);
  Table table{nullptr};

  Charts() {
    form.SetClientSize(600, 400);
    for (plat::TChart* c : {chart, dash}) {
      c->SetParent(&form);
      c->SetBounds(0, 0, 450, 260);  // plot 40..440 by 10..230
    }
    table.Init(chart, true, true, "Tab1", 0xFFFF0000, "Tab2", 0xFF0000FF, TMafBoxes{}, nullptr,
               nullptr);
    table.InitDashChart(dash);
  }
  // Cells 0 to 255 hold the main curve. The tests below also reach cells 265 and 269 for IAT and
  // 333 for ECT.
  std::int32_t At(std::int32_t i) const { return table.CorrTable[static_cast<std::size_t>(i)]; }
  // A double click at a point given in chart values.
  void DoubleClickAt(double x, double y) {
    // Series 0 turns chart values into pixels. MouseDown records the press, and ChartGesture acts
    // on it.
    plat::TChartSeries* s = chart->Series(0);
    table.TableChartMouseDown(chart, static_cast<float>(s->CalcXPosValue(x)),
                              static_cast<float>(s->CalcYPosValue(y)));
    table.ChartGesture(chart);
  }
};

// The IAT and ECT series have 64 points and start hidden. The main and Trained series have 256
// points and are shown. Edit target 0 is the default, and the left axis reaches 110.
TEST_F(Charts, TableChartHasItsFourSeriesAndEditTargets) {
  ASSERT_EQ(chart->SeriesCount(), 4);
  const char* titles[] = {"Tab1", "IATCorr", "ECTCorr", "Trained"};
  const plat::TAlphaColor colours[] = {0xFFFF0000, 0xFF0000FF, 0xFFBF00BF, 0xFF008000};
  const int points[] = {256, 64, 64, 256};
  const bool active[] = {true, false, false, true};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(chart->Series(i)->Title(), titles[i]);
    EXPECT_EQ(chart->Series(i)->SeriesColor(), colours[i]);
    EXPECT_EQ(chart->Series(i)->Count(), points[i]);
    EXPECT_EQ(chart->Series(i)->Active(), active[i]);
    EXPECT_EQ(table.EditTargetButtons[static_cast<std::size_t>(i)]->Text(), titles[i]);
  }
  EXPECT_EQ(table.EditTarget(), 0);
  EXPECT_EQ(chart->LeftAxis().Maximum(), 110);
  EXPECT_EQ(dash->SeriesCount(), 9);
  EXPECT_EQ(dash->Series(4)->Title(), "Beg");
}

// Values are drawn as percent of 255. Cell 51 holding 102 plots at x 20 and y 40. IAT cell 265
// holding -30 plots as its point 1 at x 400/255 and y -30*100/255 = -11.7647.
TEST_F(Charts, PointsAreDrawnInPercentOf255) {
  table.SetPointFromLog(51, 102, false);
  table.CorrTable[265] = -30;
  table.RedrawTableChart();
  EXPECT_FLOAT_EQ(static_cast<float>(chart->Series(0)->XValue(51)), 20.0f);
  EXPECT_FLOAT_EQ(static_cast<float>(chart->Series(0)->YValue(51)), 40.0f);
  EXPECT_NEAR(chart->Series(1)->XValue(1), 400.0 / 255, 1e-5);
  EXPECT_NEAR(chart->Series(1)->YValue(1), -11.7647, 1e-4);
}

// Each edit clamps to its band. The main curve clamps to 0..255, and y 50 gives 127. IAT stops at
// ±29 and ECT at ±30, even at y 11.764706, which is 30 of 255. Every edit marks its cell with 255
// in EditMarks.
TEST_F(Charts, EditsAtTheBandEdgesStoreTheirLimits) {
  struct Case {
    std::int32_t target;
    double y;
    std::int32_t cell, value;
  } cases[] = {
      {0, 100, 20, 255},       {0, 150, 20, 255},  {0, -5, 20, 0},     {0, 50, 20, 127},
      {1, 11.764706, 269, 29}, {1, 50, 269, 29},   {1, -50, 269, -29}, {2, 11.764706, 333, 30},
      {2, 50, 333, 30},        {2, -50, 333, -30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target * 1000 + c.y);
    table.SetEditTarget(c.target);
    table.EditAtChartPoint(20, c.y);
    EXPECT_EQ(At(c.cell), c.value);
    EXPECT_EQ(table.EditMarks[static_cast<std::size_t>(c.cell)], 255);
  }
}

// y 5 gives 5*2.55 = 12.75, which is stored as 12 in IAT cell 265.
TEST_F(Charts, IatEditAtCurveIndexSevenEditsIatCellOne) {
  table.SetEditTarget(1);
  table.EditAtChartPoint(7, 5);
  EXPECT_EQ(At(265), 12);
}

// With the curve at 51 (20 %), any press at or above 20 stores 51, even at y 90. A press below
// clears Learned to 0. Every press marks LearnedMarks.
TEST_F(Charts, LearnedTargetLearnsOnOrAboveTheCurveAndClearsBelow) {
  table.CorrTable[40] = 51;  // 20 %
  table.Learned[40] = 3;
  table.SetEditTarget(3);
  struct Case {
    double y;
    std::int32_t learned;
  } cases[] = {{20, 51}, {90, 51}, {19, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.y);
    table.EditAtChartPoint(40, c.y);
    EXPECT_EQ(table.Learned[40], c.learned);
    EXPECT_EQ(table.LearnedMarks[40], 255);
  }
}

// The first press lands exactly on x5. The second press aims at the midpoint between points 4 and
// 5, but the pixel it lands on maps back to x. The expected cell is 4 when x is at or left of the
// midpoint.
TEST_F(Charts, DoubleClickEditsTheNearestPointLeftOnATie) {
  const double x4 = 4 * 100.0 / 255, x5 = 5 * 100.0 / 255;
  DoubleClickAt(x5, 50);
  EXPECT_EQ(At(5), 127);
  // The chart rounds to whole pixels: find a pixel whose value is nearest the midpoint.
  table.PressX = static_cast<float>(chart->Series(0)->CalcXPosValue((x4 + x5) / 2));
  const double x = chart->BottomAxis().CalcPosPoint(static_cast<int>(table.PressX));
  table.PressY = static_cast<float>(chart->Series(0)->CalcYPosValue(50));
  table.ChartGesture(chart);
  EXPECT_EQ(At(x <= (x4 + x5) / 2 ? 4 : 5), 127);
}

// x 105 lies beyond the curve's end at 100, so the press edits the last cell, 255.
TEST_F(Charts, PressesBeyondTheCurveEndsEditTheEndCells) {
  DoubleClickAt(105, 50);
  EXPECT_EQ(At(255), 127);
  table.SetEditTarget(0);
}

// Pixel (5,5) lies left of and above the plot. A 50×40 chart is narrower than its margins, so its
// plot has no extent. Neither press changes a cell, and HistorySize stays 1.
TEST_F(Charts, PressOutsideThePlotOrOnAPlotWithoutExtentEditsNothing) {
  table.TableChartMouseDown(chart, 5, 5);
  table.ChartGesture(chart);
  chart->SetBounds(0, 0, 50, 40);  // narrower than its margins
  DoubleClickAt(50, 50);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(At(i), 0) << i;
  EXPECT_EQ(table.HistorySize(), 1u);
}

// While the dash axes are automatic, SetCorrection leaves them alone. Once they are manual, the
// bottom axis becomes a window of ±10 around 100*100/255 = 39.2157, and the left axis becomes
// -10..10.
TEST_F(Charts, ManualDashAxesFollowTheCorrectionWindow) {
  const double bottomMin = dash->BottomAxis().Minimum(), bottomMax = dash->BottomAxis().Maximum();
  table.SetCorrection(0, 100, 100, 3);
  EXPECT_EQ(dash->BottomAxis().Minimum(), bottomMin);
  EXPECT_EQ(dash->BottomAxis().Maximum(), bottomMax);
  dash->BottomAxis().SetAutomatic(false);
  dash->LeftAxis().SetAutomatic(false);
  table.SetCorrection(0, 100, 100, 3);
  EXPECT_NEAR(dash->BottomAxis().Minimum(), 29.22, 0.01);
  EXPECT_NEAR(dash->BottomAxis().Maximum(), 49.22, 0.01);
  EXPECT_NEAR(dash->LeftAxis().Minimum(), -10, 1e-6);
  EXPECT_NEAR(dash->LeftAxis().Maximum(), 10, 1e-6);
  EXPECT_NEAR(dash->Series(4)->XValue(0), 39.2157, 1e-3);
  EXPECT_EQ(dash->Series(5)->YValue(1), 110);
}

TEST_F(Charts, DashGradientTakesTheColourInTheMiddle) {
  table.SetDashGradientColor(0xFF123456);
  EXPECT_EQ(dash->Gradient().MidColor, 0xFF123456u);
}

}  // namespace
