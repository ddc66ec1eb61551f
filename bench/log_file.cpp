// A log of one million records (15 MB) inside one process: reopening and decoding it against a
// plain read of the same file, and saving it; then the same through the data log itself, where an
// open also replaces the log's channels and plots them. Large files are decoded by several
// threads, so the loads are timed by the wall clock. These are repeat figures (warm memory, the
// channels reused); what a user meets, the first open in a fresh program and the save of a
// 24-hour log, is bench/log_open_save.cpp.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/ChartedLog.h"
#include "bench/Main.h"
#include "datalog/LogFile.h"
#include "tests/support/TempFolder.h"

namespace {

constexpr std::size_t kRecords = 1'000'000;

logfile::TFileSamples MakeLog() {
  logfile::TFileSamples log;
  for (std::size_t k = 0; k < logch::kDerivedCount; ++k) log.C[k].resize(kRecords);
  log.R[logch::kRawAngle].resize(kRecords);
  for (std::size_t i = 0; i < kRecords; ++i) {
    for (std::size_t k = 0; k < logch::kDerivedCount; ++k)
      log.C[k][i] = static_cast<std::int32_t>((i * (k + 3)) % 256);
    log.C[logch::kCorr][i] = static_cast<std::int32_t>(i % 511) - 255;
    log.R[logch::kRawAngle][i] = static_cast<std::int32_t>(i % 3600);
  }
  return log;
}

// Removed with the files in it when the program ends.
const std::string& Folder() {
  static const TempFolder dir;
  return dir.Path();
}

const std::string& SavedFile() {
  static const std::string path = [] {
    const auto r = logfile::SaveLogFile(Folder() + "/big", MakeLog());
    return r.FileName;
  }();
  return path;
}

void BM_PlainReadOfTheFile(benchmark::State& state) {
  const std::string& path = SavedFile();
  for (auto _ : state) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    std::vector<std::uint8_t> bytes(std::filesystem::file_size(path));
    const std::size_t n = std::fread(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(BM_PlainReadOfTheFile)->Unit(benchmark::kMillisecond);

void BM_OpenAndDecodeLog(benchmark::State& state) {
  const std::string& path = SavedFile();
  logfile::TFileSamples log;
  for (auto _ : state) {
    const auto r = logfile::LoadLogFile(path, log, false);
    if (!r.Loaded || log.C[logch::kWord0Low].size() != kRecords) state.SkipWithError("load failed");
  }
}
BENCHMARK(BM_OpenAndDecodeLog)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SaveLog(benchmark::State& state) {
  const logfile::TFileSamples log = MakeLog();
  const std::string path = Folder() + "/save.log";
  for (auto _ : state) {
    const auto r = logfile::SaveLogFile(path, log);
    if (r.Code != 0) state.SkipWithError("save failed");
  }
}
BENCHMARK(BM_SaveLog)->Unit(benchmark::kMillisecond);

void BM_LoadLogAndPlot(benchmark::State& state) {
  const std::string& path = SavedFile();
  TChartedLog l;
  for (auto _ : state) {
    if (l.log->LoadLog(path) != 0 || !l.log->HasData) state.SkipWithError("load failed");
  }
  state.counters["points_per_series"] = l.log->Series[2]->Count();
}
BENCHMARK(BM_LoadLogAndPlot)->Unit(benchmark::kMillisecond)->UseRealTime();

// A load into a new data log: no earlier run whose memory the channels can reuse (the process
// itself is warm; see bench/log_open_save.cpp for a fresh one).
void BM_FirstLoadLogAndPlot(benchmark::State& state) {
  const std::string& path = SavedFile();
  for (auto _ : state) {
    state.PauseTiming();
    auto l = std::make_unique<TChartedLog>();
    state.ResumeTiming();
    if (l->log->LoadLog(path) != 0 || !l->log->HasData) state.SkipWithError("load failed");
    state.PauseTiming();
    l.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_FirstLoadLogAndPlot)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SaveLogOfTheDataLog(benchmark::State& state) {
  TChartedLog l;
  if (l.log->LoadLog(SavedFile()) != 0) state.SkipWithError("load failed");
  const std::string path = Folder() + "/save-log.log";
  for (auto _ : state) {
    if (l.log->SaveLog(path) != 0) state.SkipWithError("save failed");
  }
}
BENCHMARK(BM_SaveLogOfTheDataLog)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return bench::RunBenchmarks(argc, argv);
}
