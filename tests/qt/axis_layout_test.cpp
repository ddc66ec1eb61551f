// Where an axis puts its ticks, labels and title: the tick step at every zoom, the time labels'
// form and the title's room beside the labels.

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

#include "datalog/Log_IAT_ECT_CORR.h"
#include "platform/Chart.h"
#include "platform/Runtime.h"
#include "platform/qt/ChartPainter.h"

namespace {

constexpr double kMs = 1 / plat::kMsPerDay;

// A window narrower than the increment steps down by 1-2-5 fractions of it until two ticks fall
// on the axis, never below the resolution; a wide one steps up until the labels have room.
TEST(TickStep, KeepsTheIncrementOrGoesFinerOrCoarserAsTheWindowAsks) {
  struct Case {
    double lo, hi, expected;  // ms
  };
  const Case cases[] = {
      {0, 10000, 1000},     // the increment
      {0, 100000, 10000},   // 60 px of labels on 800 px
      {300, 700, 200},      // 500 ms leaves one tick, 200 ms two
      {1000, 1030, 20},     // 30 ms: two ticks 20 ms apart
      {-6700, 3300, 1000},  // a window reaching before 0
      {1000.2, 1000.6, 1},  // narrower than the finest step a label shows
  };
  const auto spacing = [](double) { return 60.0; };
  for (const Case& c : cases)
    EXPECT_NEAR(plat::qt::TickStep(c.lo * kMs, c.hi * kMs, 1000 * kMs, kMs, 800, spacing) / kMs,
                c.expected, 1e-6)
        << c.lo << ".." << c.hi;
}

struct TimeAxis : ::testing::Test {
  plat::TestRuntime rt;
  plat::TForm form{nullptr};
  plat::TChart* chart = new plat::TChart(&form);

  TimeAxis() {
    form.SetClientSize(900, 200);
    chart->SetParent(&form);
    chart->SetBounds(0, 0, 900, 200);
    plat::TChartAxis& bottom = chart->BottomAxis();
    bottom.SetDateTime(true);
    bottom.SetDateTimeFormat("h:m:s:z");
    bottom.SetElapsedTime(true);
    bottom.SetIncrement(1000 * kMs);
  }
};

// At every zoom, scrolled before the start or not, the time axis has labels in the h:m:s:z form,
// none before 0, each a different time, none overlapping another.
TEST_F(TimeAxis, LabelsKeepTheirFormAndStayApartAtEveryZoom) {
  struct Window {
    double fromMs, toMs;
    std::size_t atLeast;
  };
  const Window windows[] = {
      {0, 600000, 2},  {0, 10000, 2},       {-6700, 3300, 2},    {200, 700, 2}, {1100, 1900, 2},
      {1000, 1030, 2}, {4000.5, 4003.5, 2}, {5000.2, 5000.6, 1}, {-3, 1, 1},
  };
  const std::regex form(R"(\d+:\d+:\d+:\d+)");
  for (const Window& w : windows) {
    chart->BottomAxis().SetMinMax(w.fromMs * kMs, w.toMs * kMs);
    const plat::qt::AxisLayout lay = plat::qt::LayOutAxis(*chart, chart->BottomAxis());
    EXPECT_GE(lay.labels.size(), w.atLeast) << w.fromMs << ".." << w.toMs;
    std::set<std::string> texts;
    for (std::size_t i = 0; i < lay.labels.size(); ++i) {
      const plat::qt::AxisLabel& l = lay.labels[i];
      const std::string text = l.text.toStdString();
      EXPECT_TRUE(std::regex_match(text, form)) << text;
      EXPECT_GE(l.value, 0) << text;
      EXPECT_TRUE(texts.insert(text).second) << text << " twice";
      if (i > 0) {
        EXPECT_FALSE(l.box.intersects(lay.labels[i - 1].box)) << text;
      }
    }
  }
}

// The data log's O2 chart, as high as the window has it: its axis title shows, beside its value
// labels and clear of them.
TEST(LogChartsAxes, TheO2TitleShowsClearOfItsLabels) {
  plat::TestRuntime rt;
  plat::TComponent owner;
  auto* logChart = new plat::TChart(&owner);
  auto* o2Chart = new plat::TChart(&owner);
  auto* log = new TOrlekLog(&owner, nullptr, nullptr, nullptr);
  log->InitCharts(logChart, o2Chart, nullptr, nullptr);
  logChart->SetBounds(0, 0, 900, 400);
  o2Chart->SetBounds(0, 400, 900, 150);
  struct Range {
    double lo, hi;  // volts
  };
  for (const Range r : {Range{0, 1}, Range{0, 5}, Range{0.1, 0.175}, Range{1, 1}}) {
    o2Chart->Series(0)->Clear();
    o2Chart->Series(0)->AddXY(0, r.lo);
    o2Chart->Series(0)->AddXY(kMs, r.hi);
    const plat::qt::AxisLayout lay = plat::qt::LayOutAxis(*o2Chart, o2Chart->LeftAxis());
    ASSERT_FALSE(lay.labels.empty());
    EXPECT_FALSE(lay.title.isEmpty()) << r.lo << ".." << r.hi;
    for (const plat::qt::AxisLabel& l : lay.labels)
      EXPECT_LT(lay.title.right(), l.box.left()) << l.text.toStdString();
  }
}

}  // namespace
