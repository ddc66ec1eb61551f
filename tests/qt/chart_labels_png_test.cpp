// Axis labels and titles of a chart painted through the Qt layer, in the log charts' style (light
// labels on black): they stay whole inside the chart and present on a flat plot. The pictures go
// beside the other chart pictures (screenshots/charts/ in the build folder).

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <string>

#include "QtTestUtil.h"
#include "platform/Chart.h"
#include "platform/Runtime.h"
#include "platform/qt/ChartPainter.h"

namespace {

constexpr plat::TAlphaColor kLabels = 0xFFC0C0C0;

struct ChartLabelsPng : ::testing::Test {
  plat::TestRuntime rt;
  plat::TForm form{nullptr};
  plat::TChart* chart = new plat::TChart(&form);
  plat::TLineSeries* series = new plat::TLineSeries(chart);

  ChartLabelsPng() {
    form.SetClientSize(600, 300);
    chart->SetParent(&form);
    chart->SetColor(0xFF000000);
    chart->SetLegendVisible(false);
    series->SetParentChart(chart);
    for (plat::TChartAxis* a : {&chart->LeftAxis(), &chart->BottomAxis()}) {
      a->SetLabelsColor(kLabels);
      a->SetAxisColor(0xFF808080);
      a->SetTitleFont(kLabels, 12);
    }
  }

  // A run of four seconds on a time axis of one label a second, as the log chart has it.
  void TimeAxis() {
    plat::TChartAxis& bottom = chart->BottomAxis();
    bottom.SetDateTime(true);
    bottom.SetDateTimeFormat("h:m:s:z");
    bottom.SetMinMax(0, 4000 / plat::kMsPerDay);
    bottom.SetIncrement(1000 / plat::kMsPerDay);
    for (int ms = 0; ms <= 4000; ms += 100) series->AddXY(ms / plat::kMsPerDay, ms % 700);
  }

  // The log chart's time axis over the window [fromMs, toMs], 600 pixels wide, a curve of
  // 20 ms samples across it.
  void TimeWindow(double fromMs, double toMs) {
    plat::TChartAxis& bottom = chart->BottomAxis();
    bottom.SetDateTime(true);
    bottom.SetDateTimeFormat("h:m:s:z");
    bottom.SetElapsedTime(true);
    bottom.SetIncrement(1000 / plat::kMsPerDay);
    bottom.SetMinMax(fromMs / plat::kMsPerDay, toMs / plat::kMsPerDay);
    for (int ms = 0; ms <= 20000; ms += 20) series->AddXY(ms / plat::kMsPerDay, ms % 700);
    chart->SetBounds(0, 0, 600, 160);
    chart->SetPlotMargins(40, 10, 10, 30);
  }
  static constexpr int kTimeBand = 130 + 4 + 1;  // below the plot and its ticks

  QImage Paint(const std::string& picture) const {
    QImage img(static_cast<int>(chart->Width()), static_cast<int>(chart->Height()),
               QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    plat::qt::PaintChart(p, *chart);
    p.end();
    img.save(QString::fromStdString((qtest::PictureFolder() / picture).string()));
    return img;
  }

  // Lit pixels (labels, titles, ticks: anything light on the black) in the rectangle.
  static int Lit(const QImage& img, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += qGray(img.pixel(x, y)) > 60;
    return n;
  }
};

// The last time label sits at the chart's right edge: it is moved in, whole, and shows as much
// as it does on a chart with room beside its plot.
TEST_F(ChartLabelsPng, TheLastTimeLabelStaysWholeInsideTheChart) {
  TimeAxis();
  chart->SetBounds(0, 0, 300, 160);
  chart->SetPlotMargins(40, 10, 10, 30);
  const QImage tight = Paint("time-labels.png");
  chart->SetBounds(0, 0, 400, 160);
  chart->SetPlotMargins(40, 10, 110, 30);  // the same plot, with room on its right
  const QImage roomy = Paint("time-labels-roomy.png");
  const int band = 130 + 10;  // below the ticks
  const int shown = Lit(tight, 0, band, 300, 160);
  const int whole = Lit(roomy, 0, band, 400, 160);
  EXPECT_NEAR(shown, whole, whole * 0.02);
  EXPECT_EQ(Lit(tight, 299, band, 300, 160), 0);  // nothing runs into the edge
}

// All values equal: the value axis keeps its labels and the chart its title, as the O2 chart's
// flat O2 trace of a run without a sensor.
TEST_F(ChartLabelsPng, AFlatPlotKeepsItsValueLabelsAndTitle) {
  chart->SetBounds(0, 0, 300, 160);
  chart->SetPlotMargins(50, 10, 10, 30);
  for (int i = 0; i < 50; ++i) series->AddXY(i, 1.0);
  chart->LeftAxis().SetTitle("");
  const QImage labels = Paint("flat-plot-untitled.png");
  chart->LeftAxis().SetTitle("O2");
  const QImage titled = Paint("flat-plot.png");
  const int left = 50 - 12;  // left of the ticks
  EXPECT_GT(Lit(labels, 0, 0, left, 130), 60);
  EXPECT_GT(Lit(titled, 0, 0, left, 130), Lit(labels, 0, 0, left, 130) + 20);
}

// Zoomed in to less than the axis increment of a second, the time axis still has labels.
TEST_F(ChartLabelsPng, TheTimeAxisIsLabelledAtEveryZoom) {
  struct Window {
    double fromMs, toMs;
  };
  const Window windows[] = {{200, 700}, {1100, 1900}, {1000.5, 1030}, {5000.2, 5000.6}};
  for (const Window& w : windows) {
    TimeWindow(w.fromMs, w.toMs);
    const QImage img =
        Paint("time-zoom-" + std::to_string(static_cast<int>(w.toMs - w.fromMs)) + "ms.png");
    EXPECT_GT(Lit(img, 0, kTimeBand, 600, 160), 30) << w.fromMs << ".." << w.toMs;
  }
}

// Scrolled before the run's start, the part of the axis before 0 has ticks but no labels.
TEST_F(ChartLabelsPng, NoTimeBeforeZeroIsLabelled) {
  TimeWindow(-6700, 3300);
  const QImage img = Paint("time-before-zero.png");
  const int zeroX = chart->BottomAxis().CalcPosValue(0);
  const int zeroLabelHalf = 30;  // "0:0:0:0" is narrower than twice this
  EXPECT_EQ(Lit(img, 0, kTimeBand, zeroX - zeroLabelHalf, 160), 0);
  EXPECT_GT(Lit(img, zeroX - zeroLabelHalf, kTimeBand, 600, 160), 30);
}

// A left-axis title and the value labels beside it share no column, and a bottom-axis title
// and the time labels above it no row, however small the margin that holds them.
TEST_F(ChartLabelsPng, AnAxisTitleNeverOverlapsItsLabels) {
  struct Case {
    bool left;
    float margin;
  };
  const Case cases[] = {{true, 30},  {true, 40},  {true, 50},  {true, 64}, {true, 80},
                        {false, 25}, {false, 30}, {false, 38}, {false, 50}};
  for (int i = 0; i < 300; ++i) series->AddXY(i, 1.5 * (i % 7) / 6);
  for (const Case& c : cases) {
    chart->SetBounds(0, 0, 300, 160);
    chart->SetPlotMargins(c.left ? c.margin : 40, 10, 10, c.left ? 30 : c.margin);
    plat::TChartAxis& axis = c.left ? chart->LeftAxis() : chart->BottomAxis();
    chart->LeftAxis().SetTitle("");
    chart->BottomAxis().SetTitle("");
    const std::string name = std::string(c.left ? "left" : "bottom") + "-title-" +
                             std::to_string(static_cast<int>(c.margin));
    const QImage labels = Paint(name + "-untitled.png");
    axis.SetTitle(c.left ? "O2" : "Time");
    const QImage titled = Paint(name + ".png");
    // Outside the plot and its ticks, across the axis: the extent of the labels' pixels and of
    // the pixels the title adds.
    const int plotEdge =
        c.left ? static_cast<int>(c.margin) - 5 : 160 - static_cast<int>(c.margin) + 5;
    int labelsOuter = -1, titleInner = -1;  // distances outwards from the plot
    for (int y = 0; y < 160; ++y)
      for (int x = 0; x < 300; ++x) {
        const int out = c.left ? plotEdge - x : y - plotEdge;
        if (out <= 0) continue;
        const bool label = qGray(labels.pixel(x, y)) > 60;
        const bool added = !label && qGray(titled.pixel(x, y)) > 60;
        if (label && (labelsOuter < 0 || out > labelsOuter)) labelsOuter = out;
        if (added && (titleInner < 0 || out < titleInner)) titleInner = out;
      }
    if (titleInner >= 0) {
      EXPECT_GT(titleInner, labelsOuter + 1) << name;
    }
  }
}

}  // namespace
