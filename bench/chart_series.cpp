// One million points into a line series, then read back: the log charts hold hundreds of
// thousands of points. Reports points per second.

#include <benchmark/benchmark.h>

#include "bench/Main.h"
#include "platform/Chart.h"

namespace {

constexpr int kPoints = 1'000'000;

void BM_LineSeriesAddXYAndReadBack(benchmark::State& state) {
  for (auto _ : state) {
    plat::TChart chart(nullptr);
    chart.SetSize(800, 400);
    plat::TLineSeries series(nullptr);
    series.SetParentChart(&chart);
    chart.BeginUpdate();
    for (int i = 0; i < kPoints; ++i) series.AddXY(i / 50.0, (i * 37) % 256);
    chart.EndUpdate();
    double sum = 0;
    for (int i = 0; i < series.Count(); ++i) sum += series.XValue(i) + series.YValue(i);
    benchmark::DoNotOptimize(sum);
    series.SetParentChart(nullptr);
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
  state.counters["points_per_second"] = benchmark::Counter(
      static_cast<double>(kPoints), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_LineSeriesAddXYAndReadBack)->Unit(benchmark::kMillisecond);

// The same with equal X values (several samples per time stamp) and a label on every point.
void BM_LineSeriesEqualXWithLabels(benchmark::State& state) {
  for (auto _ : state) {
    plat::TLineSeries series(nullptr);
    for (int i = 0; i < kPoints; ++i) series.AddXY(i / 4, i, "p");
    double sum = 0;
    for (int i = 0; i < series.Count(); ++i) sum += series.YValue(i);
    benchmark::DoNotOptimize(sum);
  }
  state.counters["points_per_second"] = benchmark::Counter(
      static_cast<double>(kPoints), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_LineSeriesEqualXWithLabels)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return bench::RunBenchmarks(argc, argv);
}
