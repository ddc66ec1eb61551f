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

}  // namespace
