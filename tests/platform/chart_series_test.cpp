#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Chart.h"
#include "platform/Runtime.h"

using namespace plat;

namespace {

struct ChartFixture : ::testing::Test {
  TestRuntime rt;
  TForm form{nullptr};
  TChart* chart = new TChart(&form);
  TLineSeries* series = new TLineSeries(chart);
  std::vector<std::string> events;

  ChartFixture() {
    form.SetClientSize(400, 300);
    chart->SetParent(&form);
    chart->SetBounds(0, 0, 250, 140);  // plot area 40..240 by 10..110 with the default margins
    series->SetParentChart(chart);
    chart->OnZoom = [this](TComponent*) { events.push_back("zoom"); };
    chart->OnUndoZoom = [this](TComponent*) { events.push_back("undo"); };
    chart->OnScroll = [this](TComponent*) { events.push_back("scroll"); };
  }
  void Fix(double xlo, double xhi, double ylo, double yhi) {
    chart->BottomAxis().SetMinMax(xlo, xhi);
    chart->LeftAxis().SetMinMax(ylo, yhi);
  }
};

using ChartModel = ChartFixture;

TEST_F(ChartModel, EqualXKeepInsertionOrderAndSmallerXGoesBefore) {
  series->AddXY(1, 10);
  series->AddXY(2, 20, "two");
  series->AddXY(1, 11);  // after the other 1
  series->AddXY(0, 5, "", 0xFF00FF00);
  series->AddXY(2, 21);
  ASSERT_EQ(series->Count(), 5);
  std::vector<double> ys;
  for (int i = 0; i < series->Count(); ++i) ys.push_back(series->YValue(i));
  EXPECT_EQ(ys, (std::vector<double>{5, 10, 11, 20, 21}));
  EXPECT_EQ(series->Label(3), "two");
  EXPECT_EQ(series->Label(0), "");
  EXPECT_EQ(series->PointColor(0), 0xFF00FF00u);
  EXPECT_EQ(series->ValueColor(1), series->SeriesColor());

  TLineSeries plain(nullptr);
  plain.SetXValuesOrder(TValueOrder::None);
  plain.AddXY(3, 0);
  plain.AddXY(1, 0);
  EXPECT_EQ(plain.XValue(1), 1);

  series->Delete(0);
  series->Delete(99);  // out of range: nothing
  EXPECT_EQ(series->Count(), 4);
  series->Clear();
  EXPECT_EQ(series->Count(), 0);
}

TEST_F(ChartModel, ValueToPixelAndBackOnFixedAxes) {
  Fix(0, 110, 0, 110);
  const TRectF pr = chart->PlotRect();
  EXPECT_EQ(pr, (TRectF{40, 10, 240, 110}));
  struct Case {
    double x, y;
    int px, py;
  };
  for (const Case& c : {Case{0, 0, 40, 110}, Case{110, 110, 240, 10}, Case{55, 55, 140, 60}}) {
    EXPECT_EQ(series->CalcXPosValue(c.x), c.px);
    EXPECT_EQ(series->CalcYPosValue(c.y), c.py);
    EXPECT_DOUBLE_EQ(series->XScreenToValue(c.px), c.x);
    EXPECT_DOUBLE_EQ(series->YScreenToValue(c.py), c.y);
  }
  series->AddXY(11, 22);
  EXPECT_EQ(series->CalcXPos(0), 60);
  EXPECT_EQ(series->CalcYPos(0), 90);
}

TEST_F(ChartModel, AutomaticAxesFollowTheActiveSeries) {
  series->AddXY(10, -5);
  series->AddXY(30, 15);
  auto* other = new TLineSeries(chart);
  other->SetParentChart(chart);
  other->AddXY(50, 100);
  EXPECT_EQ(chart->BottomAxis().Maximum(), 50);
  other->SetActive(false);
  EXPECT_EQ(chart->BottomAxis().Minimum(), 10);
  EXPECT_EQ(chart->BottomAxis().Maximum(), 30);
  EXPECT_EQ(chart->LeftAxis().Minimum(), -5);
  series->Delete(1);  // one point: a zero range maps to the plot's start edge
  EXPECT_EQ(series->CalcXPos(0), 40);
  delete other;
  EXPECT_EQ(chart->SeriesCount(), 1);
}

// Equal values still leave the value axis a range to label, centred on them; an end fixed by
// the program stays where it was put.
TEST_F(ChartModel, EqualValuesGiveTheValueAxisARangeAroundThem) {
  struct Case {
    bool autoMin;
    double value, min, max;
    int y;  // the line's pixel row: plot area 10..110
  } cases[] = {{true, 2.5, 1.5, 3.5, 60}, {true, 0, -1, 1, 60}, {false, 0, 0, 1, 110}};
  for (const Case& c : cases) {
    series->Clear();
    for (double x : {0, 1, 2}) series->AddXY(x, c.value);
    chart->LeftAxis().SetAutomatic(true);
    if (!c.autoMin) {
      chart->LeftAxis().SetAutomaticMinimum(false);
      chart->LeftAxis().SetMinimum(0);
    }
    EXPECT_DOUBLE_EQ(chart->LeftAxis().Minimum(), c.min) << c.value;
    EXPECT_DOUBLE_EQ(chart->LeftAxis().Maximum(), c.max) << c.value;
    EXPECT_EQ(series->CalcYPos(0), c.y) << c.value;
  }
}

TEST_F(ChartModel, ZoomByDraggingUndoAndScrollWithTheOtherButton) {
  Fix(0, 100, 0, 100);
  chart->SetZoomHistory(true);
  // Drag from (40,10) to (140,60) with the zoom button: the top-left quarter... of values
  // x 0..50, y 50..100.
  form.MouseDown(TMouseButton::mbLeft, ssLeft, 40, 10);
  form.MouseMove(ssLeft, 100, 40);
  EXPECT_EQ(chart->ZoomDragRect(), (TRectF{40, 10, 100, 40}));
  form.MouseUp(TMouseButton::mbLeft, ssLeft, 140, 60);
  EXPECT_DOUBLE_EQ(chart->BottomAxis().Minimum(), 0);
  EXPECT_DOUBLE_EQ(chart->BottomAxis().Maximum(), 50);
  EXPECT_DOUBLE_EQ(chart->LeftAxis().Minimum(), 50);
  EXPECT_DOUBLE_EQ(chart->LeftAxis().Maximum(), 100);
  EXPECT_FALSE(chart->BottomAxis().Automatic());
  // A drag shorter than the minimum does nothing; one to the top-left undoes.
  form.MouseDown(TMouseButton::mbLeft, ssLeft, 100, 50);
  form.MouseUp(TMouseButton::mbLeft, ssLeft, 105, 55);
  form.MouseDown(TMouseButton::mbLeft, ssLeft, 200, 100);
  form.MouseUp(TMouseButton::mbLeft, ssLeft, 100, 50);
  EXPECT_DOUBLE_EQ(chart->BottomAxis().Maximum(), 100);
  // Scroll: dragging right by 20 px moves the bottom axis left by 10 values.
  form.MouseDown(TMouseButton::mbRight, ssRight, 100, 50);
  form.MouseMove(ssRight, 120, 50);
  form.MouseUp(TMouseButton::mbRight, ssRight, 120, 50);
  EXPECT_DOUBLE_EQ(chart->BottomAxis().Minimum(), -10);
  EXPECT_DOUBLE_EQ(chart->LeftAxis().Minimum(), 0);
  // Buttons switch at run time.
  chart->SetZoomMouseButton(TMouseButton::mbRight);
  chart->SetScrollMouseButton(TMouseButton::mbLeft);
  form.MouseDown(TMouseButton::mbRight, ssRight, 40, 10);
  form.MouseUp(TMouseButton::mbRight, ssRight, 240, 110);
  EXPECT_EQ(events, (std::vector<std::string>{"zoom", "undo", "scroll", "zoom"}));
}

TEST_F(ChartModel, UndoWithoutHistoryGoesBackToTheStart) {
  Fix(0, 100, 0, 100);
  chart->ZoomRect({40, 10, 140, 60});
  chart->ZoomRect({40, 10, 140, 60});
  EXPECT_DOUBLE_EQ(chart->BottomAxis().Maximum(), 25);
  chart->UndoZoom();
  EXPECT_DOUBLE_EQ(chart->BottomAxis().Maximum(), 100);
  EXPECT_FALSE(chart->Zoomed());
}

TEST_F(ChartModel, UpdatesBetweenBeginAndEndNotifyOnce) {
  int notices = 0;
  form.OnInvalidate = [&](TFmxObject*) { ++notices; };
  chart->BeginUpdate();
  for (int i = 0; i < 640; ++i) series->AddXY(i, i);
  series->SetSeriesColor(0xFFFF0000);
  EXPECT_EQ(notices, 0);
  chart->EndUpdate();
  EXPECT_EQ(notices, 1);
  chart->RemoveAllSeries();
  EXPECT_EQ(series->ParentChart(), nullptr);
  EXPECT_EQ(series->CalcXPos(0), 0);  // no chart: no crash
}

// A marker moved in place keeps its points and tells the window only where it was and is.
TEST_F(ChartModel, ReplacedPointsRepaintOnlyWhereTheSeriesWasAndIs) {
  Fix(0, 100, 0, 100);
  const double x0[] = {10, 10}, x1[] = {60, 60}, y[] = {0, 100};
  series->ReplacePoints(x0, y);
  std::vector<TRectF> areas;
  int wholes = 0;
  form.OnInvalidate = [&](TFmxObject*) { ++wholes; };
  form.OnInvalidateArea = [&](TControl*, const TRectF& area) { areas.push_back(area); };
  series->ReplacePoints(x1, y);
  ASSERT_EQ(series->Count(), 2);
  EXPECT_DOUBLE_EQ(series->XValue(0), 60);
  EXPECT_DOUBLE_EQ(series->YValue(1), 100);
  EXPECT_EQ(wholes, 0);
  ASSERT_EQ(areas.size(), 1u);
  // x 10 and 60 are pixels 60 and 160 of the plot 40..240: both inside, the plot's rest not.
  EXPECT_LE(areas[0].Left, 60);
  EXPECT_GE(areas[0].Right, 160);
  EXPECT_GT(areas[0].Left, 40);
  EXPECT_LT(areas[0].Right, 240);
}

// Points that move an automatic axis change the whole chart.
TEST_F(ChartModel, ReplacedPointsThatMoveAnAxisRepaintTheChart) {
  const double x0[] = {10, 20}, x1[] = {10, 90}, y[] = {0, 100};
  series->ReplacePoints(x0, y);
  int wholes = 0, areas = 0;
  form.OnInvalidate = [&](TFmxObject*) { ++wholes; };
  form.OnInvalidateArea = [&](TControl*, const TRectF&) { ++areas; };
  series->ReplacePoints(x1, y);
  EXPECT_EQ(wholes, 1);
  EXPECT_EQ(areas, 0);
  EXPECT_DOUBLE_EQ(chart->BottomAxis().Maximum(), 90);
}

TEST_F(ChartModel, ReplacedPointsKeepAnAscendingSeriesInOrder) {
  const double x[] = {30, 10, 20}, y[] = {3, 1, 2};
  series->ReplacePoints(x, y);
  ASSERT_EQ(series->Count(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_DOUBLE_EQ(series->XValue(i), 10.0 * (i + 1));
    EXPECT_DOUBLE_EQ(series->YValue(i), i + 1);
  }
}

}  // namespace
