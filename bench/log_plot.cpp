// Plotting a run of one million samples (about 5.5 hours at 50 per second) on the log charts:
// the thinning keeps the work per plot independent of the run's length.

#include <benchmark/benchmark.h>

#include "bench/Main.h"
#include "datalog/Log_IAT_ECT_CORR.h"
#include "platform/Runtime.h"

namespace {

void BM_PlotMillionSamples(benchmark::State& state) {
  plat::TestRuntime rt;
  plat::TComponent owner;
  auto* logChart = new plat::TChart(&owner);
  auto* o2Chart = new plat::TChart(&owner);
  auto* log = new TOrlekLog(&owner, nullptr, nullptr, nullptr);
  log->InitCharts(logChart, o2Chart, nullptr, nullptr);
  const std::size_t n = static_cast<std::size_t>(state.range(0));
  TChannelData d;
  for (auto& c : d.R) c.assign(n, 0);
  for (auto& c : d.C) c.assign(n, 0);
  for (std::size_t i = 0; i < n; ++i) {
    d.R[logch::kRawAngle][i] = static_cast<std::int32_t>(i % 900);
    d.C[logch::kO2][i] = static_cast<std::int32_t>(i % 60);
    d.C[logch::kO2Smooth][i] = 30;
  }
  log->Channels().Replace(std::move(d));
  const auto samples = static_cast<std::int32_t>(n);
  for (auto _ : state) {
    log->ViewStart = 0;
    log->ViewEnd = samples - TOrlekLog::kPlotTailSamples;
    log->SetZoomStep(samples - TOrlekLog::kPlotTailSamples);
    log->PlotWindow(log->ZoomStep);
    benchmark::DoNotOptimize(logChart->Series(2)->Count());
  }
  state.counters["points_per_series"] = logChart->Series(2)->Count();
}

// The smoothing a stop runs before the plot, over the same run.
void BM_SmoothMillionSamples(benchmark::State& state) {
  plat::TestRuntime rt;
  plat::TComponent owner;
  auto* log = new TOrlekLog(&owner, nullptr, nullptr, nullptr);
  const std::size_t n = static_cast<std::size_t>(state.range(0));
  TChannelData d;
  for (auto& c : d.R) c.assign(n, 0);
  for (auto& c : d.C) c.assign(n, 0);
  for (std::size_t i = 0; i < n; ++i) d.C[logch::kO2][i] = static_cast<std::int32_t>(i % 60);
  log->Channels().Replace(std::move(d));
  for (auto _ : state) log->SmoothO2(TOrlekLog::kSmoothFrom, static_cast<std::int32_t>(n) - 20);
}

}  // namespace

BENCHMARK(BM_PlotMillionSamples)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SmoothMillionSamples)->Arg(1000000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  return bench::RunBenchmarks(argc, argv);
}
