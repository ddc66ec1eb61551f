// A 64 KiB firmware image sent to the emulated converter on the real clock, against the waits
// the protocol itself imposes: the purge before "fiud" and before every block (each ends with
// one empty 500 ms pull), the 300 ms after "fiud", and per block the pause and the converter's
// answer time (which overlaps the pause).

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "BenchLink.h"
#include "bench/Main.h"
#include "converter/Commands.h"
#include "converter/RXTX.h"
#include "converter/UpdateThread.h"
#include "emulator/Converter.h"
#include "platform/Runtime.h"

namespace {

constexpr std::size_t kImageBytes = 64 * 1024;
constexpr std::size_t kBlockData = 1024;
// What a converter might take to store a block before it answers.
constexpr std::int64_t kAnswerMs = 5;

// Blocks of kBlockData bytes and a last shorter one, kImageBytes in all, as hexadecimal text.
std::string ImageText(std::size_t& blocks) {
  std::string text;
  char buf[4];
  std::size_t written = 0;
  blocks = 0;
  while (written < kImageBytes) {
    const std::size_t data = std::min(kBlockData, kImageBytes - written - 2);
    std::vector<std::uint8_t> block{static_cast<std::uint8_t>(data >> 8),
                                    static_cast<std::uint8_t>(data & 0xFF)};
    for (std::size_t i = 0; i < data; ++i) block.push_back(static_cast<std::uint8_t>(i * 7));
    for (std::size_t i = 0; i < block.size(); ++i) {
      std::snprintf(buf, sizeof buf, "%02X", block[i]);
      text += buf;
      text += (i % 16 == 15) ? '\n' : ' ';
    }
    written += block.size();
    ++blocks;
  }
  return text;
}

void BM_FirmwareTransfer64KiB(benchmark::State& state) {
  auto dialogs = std::make_unique<plat::HeadlessDialogs>();
  plat::HeadlessDialogs* boxes = dialogs.get();
  plat::Runtime rt(plat::Clock::MakeReal(), std::move(dialogs));
  auto conv = std::make_shared<emu::Converter>();
  emu::Timing timing;
  timing.firmwareAnswerMs = kAnswerMs;
  conv->SetTiming(timing);
  TBenchLink bench(conv);
  TRXTX* link = bench.link;
  TBTMethod* bt = bench.bt;

  std::size_t blocks = 0;
  const std::string file = (std::filesystem::temp_directory_path() /
                            ("quorvant-bench-" + std::to_string(getpid()) + ".enc"))
                               .string();
  std::ofstream(file, std::ios::binary) << ImageText(blocks);

  TFirmwareHost host;
  host.Link = link;
  host.BTMethod = bt;
  const double pause = host.BlockPauseMs;
  // The answer comes while the program pauses after the block; only an answer slower than the
  // pause adds to it.
  const double imposedMs =
      cmd::kPurgeTimeoutMs + cmd::kFirmwareModePauseMs +
      static_cast<double>(blocks) *
          (cmd::kPurgeTimeoutMs + std::max(pause, static_cast<double>(kAnswerMs)));
  double totalMs = 0;
  for (auto _ : state) {
    auto run = std::make_shared<TFirmwareRun>();
    const auto t0 = std::chrono::steady_clock::now();
    (new UpdateThread(host, file, run))->Start();
    rt.Loop().RunUntil([run] { return run->Ended(); });
    const auto t1 = std::chrono::steady_clock::now();
    totalMs += std::chrono::duration<double, std::milli>(t1 - t0).count();
  }
  std::filesystem::remove(file);
  const double perRun = totalMs / static_cast<double>(state.iterations());
  state.counters["transfer_ms"] = perRun;
  state.counters["imposed_ms"] = imposedMs;
  state.counters["blocks"] = static_cast<double>(blocks);
  state.counters["ratio"] = perRun / imposedMs;
  const auto msgs = boxes->Messages();
  const bool ok = conv->FirmwareBlocks().size() == blocks && msgs.size() == 1 &&
                  msgs[0] == UpdateThread::kSuccessText;
  if (!ok) state.SkipWithError("the transfer did not succeed");
}

}  // namespace

// One run: the emulated converter stays in firmware mode after it.
BENCHMARK(BM_FirmwareTransfer64KiB)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv) {
  return bench::RunBenchmarks(argc, argv);
}
