// Redraw of a chart holding one million points, as the window paints it: time per frame.
// Target: well under 16 ms, so a zoom or scroll keeps 60 frames per second.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <cstdlib>

#include "platform/Chart.h"
#include "platform/Runtime.h"
#include "platform/qt/ChartPainter.h"

namespace {

// Every fixture holds this many points, and the zoom span is taken from it.
constexpr int kPoints = 1000000;

// Holds a test runtime and an 800x400 chart filled with kPoints of one series; series points into
// the chart's series, which the chart is given as parent.
struct ChartFixture {
  plat::TestRuntime rt;
  plat::TChart chart{nullptr};
  plat::TChartSeries* series;

  // pointers picks a line series with circle pointers; otherwise a fast line series. Both get the
  // same colour, pen, title form and data.
  explicit ChartFixture(bool pointers) {
    chart.SetBounds(0, 0, 800, 400);
    chart.SetView3D(false);
    chart.SetLegendVisible(true);
    chart.SetColor(0xFF000000);
    chart.LeftAxis().SetTitle("Value");
    chart.BottomAxis().SetTitle("Time");
    chart.BottomAxis().SetMinorTickCount(4);
    plat::TChartSeries* s;
    if (pointers) {
      auto* line = new plat::TLineSeries(&chart);
      line->SetPointerVisible(true);
      line->SetPointerStyle(plat::TPointerStyle::Circle);
      s = line;
    } else {
      s = new plat::TFastLineSeries(&chart);
    }
    s->SetTitle(pointers ? "Line with pointers" : "Fast line");
    s->SetSeriesColor(0xFF01D10C);
    s->SetPenWidth(2);
    s->SetParentChart(&chart);
    s->Reserve(kPoints);
    // The points are added between BeginUpdate and EndUpdate.
    chart.BeginUpdate();
    // x runs from 0 to 19999.98 in steps of 0.02; y is a slow sine of amplitude 40 plus a fast one
    // of 15 around 100, so it stays within 45 to 155.
    for (int i = 0; i < kPoints; ++i)
      s->AddXY(i / 50.0, 100 + 40 * std::sin(i / 3000.0) + 15 * std::sin(i * 0.37));
    chart.EndUpdate();
    series = s;
  }
};

// A zoom below 1 shows only that fraction of the x span, starting at 40%: zoom 0.1 with a span of
// 20000 sets the bottom axis to 8000..10000. A zoom of 1 keeps the chart's whole range.
void Redraw(benchmark::State& state, bool pointers, double zoom) {
  ChartFixture f(pointers);
  if (zoom < 1) {
    const double span = kPoints / 50.0;
    f.chart.BottomAxis().SetMinMax(span * 0.4, span * (0.4 + zoom));
  }
  QImage img(800, 400, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    // The painter is opened and ended inside each iteration, so each timed frame covers a whole
    // paint of the same image.
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    plat::qt::PaintChart(p, f.chart);
    p.end();
    benchmark::DoNotOptimize(img.constBits());
  }
  state.SetLabel(std::to_string(kPoints) + " points, 800x400");
}

void BM_FastLineWhole(benchmark::State& s) {
  Redraw(s, false, 1);
}
void BM_FastLineZoomed10Percent(benchmark::State& s) {
  Redraw(s, false, 0.1);
}
void BM_LineWithPointersWhole(benchmark::State& s) {
  Redraw(s, true, 1);
}

BENCHMARK(BM_FastLineWhole)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FastLineZoomed10Percent)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LineWithPointersWhole)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // The last argument 0 keeps a platform already set in the environment; only an unset one becomes
  // offscreen.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);  // fonts need the GUI application
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
