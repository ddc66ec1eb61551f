// CPU use of a Bluetooth search that keeps retrying because no converter answers: the watchdog
// and the connect task must wait, not poll. Runs on the real clock for a few seconds per case
// and reports the process's CPU time as a share of one core (cpu_pct).

#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>

#include "MyLib/Sw/Bluetooth/BTConfig.h"
#include "bench/Main.h"
#include "bench/ProcessCpu.h"
#include "emulator/BluetoothPeer.h"
#include "emulator/Converter.h"
#include "platform/Runtime.h"

namespace {

enum class Case { NoPairedDevice, SilentDevice, ConnectRefused };

std::shared_ptr<plat::bt::IBluetoothBackend> BackendFor(Case c) {
  if (c == Case::NoPairedDevice) return plat::bt::MakeInProcessBackend({});
  plat::bt::TInProcessDevice d;
  d.Name = "Nobody";
  d.Address = "AA:BB:CC:00:00:01";
  d.Services = {plat::bt::TBluetoothService{"Serial Port", plat::bt::kSerialPortUuid}};
  if (c == Case::SilentDevice) {
    auto conv = std::make_shared<emu::Converter>();
    conv->SetIdentifyReply({});
    d.Factory = [conv] { return emu::MakePeer(conv); };
  }  // else: nobody answers the connection
  return plat::bt::MakeInProcessBackend({d});
}

void SearchWithoutConverter(benchmark::State& state, Case c, std::int64_t runMs) {
  plat::Runtime rt(plat::Clock::MakeReal(), std::make_unique<plat::HeadlessDialogs>());
  TOrlekBroadcaster broadcaster;
  TOrlekReceiver window;  // takes the connection log like the main window would
  broadcaster.Subscribe(&window);
  double cpu = 0, wall = 0;
  for (auto _ : state) {
    auto link = std::make_unique<TBTMethod>(nullptr, &broadcaster, BackendFor(c));
    link->ExpectedReplyLen = 3;
    link->AddAcceptedId(4);
    const double cpu0 = ProcessCpuSeconds();
    const std::int64_t t0 = rt.GetClock().NowMs();
    link->StartConnectTask();
    rt.Loop().RunFor(runMs);
    wall += static_cast<double>(rt.GetClock().NowMs() - t0) / 1000.0;
    cpu += ProcessCpuSeconds() - cpu0;
    if (link->IsConnected()) state.SkipWithError("connected to nobody");
    link.reset();
  }
  state.counters["cpu_pct"] = wall > 0 ? 100.0 * cpu / wall : 0.0;
}

}  // namespace

BENCHMARK_CAPTURE(SearchWithoutConverter, no_paired_device, Case::NoPairedDevice, 6000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(SearchWithoutConverter, silent_device, Case::SilentDevice, 5000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(SearchWithoutConverter, connect_refused, Case::ConnectRefused, 6000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

int main(int argc, char** argv) {
  return bench::RunBenchmarks(argc, argv);
}
