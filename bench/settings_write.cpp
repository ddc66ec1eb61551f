// A full verified settings write over the emulated converter, on the real clock, against the
// waits the protocol itself imposes: three purges that each end with one empty 500 ms pull, and
// the converter's storing time, whose progress bytes the writer waits for.

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "BenchLink.h"
#include "bench/Main.h"
#include "converter/Commands.h"
#include "converter/RXTX.h"
#include "converter/Table_IAT_ECT_CORR.h"
#include "emulator/Converter.h"
#include "platform/Runtime.h"

namespace {

void BM_VerifiedSettingsWrite(benchmark::State& state) {
  auto dialogs = std::make_unique<plat::HeadlessDialogs>();
  plat::HeadlessDialogs* boxes = dialogs.get();
  plat::Runtime rt(plat::Clock::MakeReal(), std::move(dialogs));
  auto conv = std::make_shared<emu::Converter>();
  const emu::Timing timing;  // the emulator's storing pace
  TBenchLink bench(conv);
  TRXTX* link = bench.link;
  auto* table = new Table(&bench.owner);
  table->SetLink(link);
  std::vector<std::string> done;
  table->InitSettings([](const std::string&) {},
                      [&done](const std::string& t) { done.push_back(t); });

  const double imposedMs = 3.0 * cmd::kPurgeTimeoutMs +
                           static_cast<double>(timing.progressCount * timing.progressIntervalMs);
  double totalMs = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    table->WriteToConverter();
    rt.Loop().RunUntil([table] { return !table->WriteRunning(); });
    const auto t1 = std::chrono::steady_clock::now();
    totalMs += std::chrono::duration<double, std::milli>(t1 - t0).count();
  }
  const double perWrite = totalMs / static_cast<double>(state.iterations());
  state.counters["write_ms"] = perWrite;
  state.counters["imposed_ms"] = imposedMs;
  state.counters["ratio"] = perWrite / imposedMs;
  bool allOk = !done.empty();
  for (const auto& d : done) allOk = allOk && d == "OK";
  if (!allOk || !boxes->Messages().empty()) state.SkipWithError("a write did not verify");
}

}  // namespace

BENCHMARK(BM_VerifiedSettingsWrite)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv) {
  return bench::RunBenchmarks(argc, argv);
}
