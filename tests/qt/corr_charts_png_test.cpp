// Both correction-table charts painted through the Qt layer with a known table, into PNGs beside
// the other screenshots (screenshots/charts/ in the build folder) for a look by eye.

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPainter>

#include "QtTestUtil.h"
#include "converter/Table_IAT_ECT_CORR.h"
#include "platform/Chart.h"
#include "platform/Runtime.h"
#include "platform/qt/ChartPainter.h"

namespace {

struct CorrChartsPng : ::testing::Test {
  plat::TestRuntime rt;
  plat::TForm form{nullptr};
  plat::TChart* tableChart = new plat::TChart(&form);
  plat::TChart* dashChart = new plat::TChart(&form);
  Table table{nullptr};

  CorrChartsPng() {
    form.SetClientSize(800, 500);
    for (plat::TChart* c : {tableChart, dashChart}) {
      c->SetParent(&form);
      c->SetBounds(0, 0, 800, 500);
    }
    table.Init(tableChart, true, true, "Tab1", 0xFFFF0000, "Tab2", 0xFF0000FF, TMafBoxes{}, nullptr,
               nullptr);
    table.InitDashChart(dashChart);
    // A known table: a bent curve from three marks, learned points on part of it, an IAT and an
    // ECT correction, a correction window 60..180 shown in manual axes.
    table.Interpolate = true;
    table.SetPointFromLog(0, 10, true);
    table.SetPointFromLog(120, 150, true);
    table.SetPointFromLog(255, 240, true);
    table.ApplyDelta(8, 40, 80, 0);
    for (int j = 0; j < 64; ++j) {
      table.CorrTable[static_cast<std::size_t>(264 + j)] = static_cast<std::int16_t>(j / 3 - 10);
      table.CorrTable[static_cast<std::size_t>(328 + j)] = static_cast<std::int16_t>(20 - j / 2);
    }
    tableChart->Series(1)->SetActive(true);
    tableChart->Series(2)->SetActive(true);
    dashChart->Series(1)->SetActive(true);
    dashChart->Series(2)->SetActive(true);
    table.RedrawTableChart();
  }

  static QImage Paint(const plat::TChart& chart) {
    QImage img(static_cast<int>(chart.Width()), static_cast<int>(chart.Height()),
               QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    plat::qt::PaintChart(p, chart);
    p.end();
    return img;
  }

  static int PixelsOf(const QImage& img, QRgb colour) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) n += (img.pixel(x, y) | 0xFF000000) == colour;
    return n;
  }
};

TEST_F(CorrChartsPng, TableChartPaintsItsFourCurves) {
  const QImage img = Paint(*tableChart);
  EXPECT_TRUE(
      img.save(QString::fromStdString((qtest::PictureFolder() / "corr-table-chart.png").string())));
  EXPECT_GT(PixelsOf(img, 0xFFFF0000), 300);  // curve
  EXPECT_GT(PixelsOf(img, 0xFF008000), 100);  // learned points
  EXPECT_GT(PixelsOf(img, 0xFF0000FF), 50);   // IAT
  EXPECT_GT(PixelsOf(img, 0xFFBF00BF), 50);   // ECT
}

TEST_F(CorrChartsPng, DashChartPaintsTheWindowInManualAxes) {
  dashChart->BottomAxis().SetAutomatic(false);
  dashChart->LeftAxis().SetAutomatic(false);
  table.SetCorrection(0, 60, 180, 3);
  // The window follows a live point that nothing writes: open the left axis to see the curve.
  dashChart->LeftAxis().SetMinMax(-15, 110);
  const QImage img = Paint(*dashChart);
  EXPECT_TRUE(
      img.save(QString::fromStdString((qtest::PictureFolder() / "corr-dash-chart.png").string())));
  EXPECT_NEAR(dashChart->BottomAxis().Minimum(), 60 * 100.0 / 255 - 10, 1e-4);
  EXPECT_GT(PixelsOf(img, 0xFFFF0000), 300);
  EXPECT_GT(PixelsOf(img, 0xFF0000FF), 200);  // window lines and IAT
}

}  // namespace
