// The log thread reading live frames from the emulated converter on the real clock: the share of
// one core the whole process uses at the converter's 50 frames per second (the reader, the UI
// loop and the emulator together, so an upper bound for the reader), and whether the reader
// keeps up with ten times that rate without losing a frame.

#include <benchmark/benchmark.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>

#include "BenchLink.h"
#include "bench/Goal.h"
#include "bench/Main.h"
#include "bench/ProcessCpu.h"
#include "datalog/Log_IAT_ECT_CORR.h"
#include "platform/Runtime.h"

namespace {

double ProcessCpuMs() {
  return ProcessCpuSeconds() * 1000.0;
}

// Streams for runMs of real time at one frame every intervalMs; reports the process's share of
// a core and the frames missing between the first and the last one stored.
void RunStream(benchmark::State& state, std::int64_t intervalMs, std::int64_t runMs,
               std::string* failure) {
  plat::Runtime rt(plat::Clock::MakeReal(), std::make_unique<plat::HeadlessDialogs>());
  auto conv = std::make_shared<emu::Converter>();
  emu::Timing timing;
  timing.frameIntervalMs = intervalMs;
  conv->SetTiming(timing);
  // Frame k carries k in its angle word (16 bits), so a missing frame shows as a jump.
  conv->SetFrameSource([](std::int64_t k) {
    return emu::MakeFrame({0, static_cast<std::uint16_t>(k), 400, 10, 20, 30, 0, 1, 0});
  });
  TBenchLink channel(conv);
  TBTMethod* bt = channel.bt;
  TOrlekBroadcaster* broadcaster = channel.broadcaster;
  auto* log = new TOrlekLog(&channel.owner, nullptr, channel.link, broadcaster);
  log->InitCharts(nullptr, nullptr, nullptr, nullptr);

  double share = 0;
  std::int64_t lost = 0, stored = 0;
  for (auto _ : state) {
    bt->LogRunning = true;
    TStreamStartedMessage start(0);
    broadcaster->Broadcast(&start);
    // The start's purge waits one empty pull before the stream begins.
    rt.Loop().RunUntil([log] { return log->Channels().Size(logch::kWord0Low) > 0; }, 5000);
    const double cpu0 = ProcessCpuMs();
    const auto t0 = std::chrono::steady_clock::now();
    rt.Loop().RunFor(runMs);
    const double cpu = ProcessCpuMs() - cpu0;
    const double wall =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    bt->LogRunning = false;
    TOrlekMessage stop(msgStreamStopped);
    broadcaster->Broadcast(&stop);
    log->EndThread();
    share = cpu / wall * 100.0;
    const auto angles = log->Channels().Snapshot().R[logch::kRawAngle];
    stored = static_cast<std::int64_t>(angles.size());
    if (!angles.empty()) {
      const std::int64_t span = ((angles.back() - angles.front()) & 0xFFFF) + 1;
      lost = span - stored;
    }
  }
  state.counters["core_percent"] = share;
  state.counters["frames_stored"] = static_cast<double>(stored);
  state.counters["frames_lost"] = static_cast<double>(lost);
  // Fewer than half the frames the converter sends over the time: the reader was not tested at
  // this rate, whatever it lost.
  const std::int64_t sent = runMs / intervalMs;
  if (stored < sent / 2) {
    *failure = "only " + std::to_string(stored) + " frames stored of the " + std::to_string(sent) +
               " sent";
    state.SkipWithError(failure->c_str());
  } else if (lost != 0) {
    state.SkipWithError("frames were lost");
  }
}

void BM_LogReaderAt50FramesPerSecond(benchmark::State& state) {
  std::string failure;
  RunStream(state, 20, 10000, &failure);
}

void BM_LogReaderAt500FramesPerSecond(benchmark::State& state) {
  std::string failure;
  RunStream(state, 2, 5000, &failure);
  const char* name = "log reader at 10x the frame rate, frames lost";
  if (!failure.empty())
    bench::ReportFailed(name, failure);
  else
    bench::ReportGoal(name, state.counters["frames_lost"], "frames", bench::TGoalOp::AtMost, 0,
                      "frames stored", state.counters["frames_stored"]);
}

}  // namespace

BENCHMARK(BM_LogReaderAt50FramesPerSecond)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_LogReaderAt500FramesPerSecond)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv) {
  return bench::RunBenchmarks(argc, argv);
}
