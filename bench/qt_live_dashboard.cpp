// CPU use of the real main window streaming live values from the emulated converter at its 50
// frames per second with the dashboard showing: the log thread, the live values every 100 ms and
// their repaints, under Xvfb when the machine has one. Reports the process's share of one core
// while streaming as a ratio to the floor window (bench/FloorWindow.h) shown in the same process
// over as long just before, and beside the same window connected and at rest on the dashboard.

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "bench/BenchWindowApp.h"
#include "bench/FloorWindow.h"
#include "bench/Goal.h"
#include "bench/Main.h"
#include "bench/ProcessCpu.h"
#include "converter/RXTX.h"
#include "emulator/BluetoothPeer.h"
#include "emulator/Converter.h"
#include "mainwindow/TabbedTemplate.h"
#include "platform/Dialogs.h"
#include "platform/bluetooth/Bluetooth.h"
#include "platform/qt/FormView.h"
#include "platform/qt/QtApp.h"

namespace {

namespace fs = std::filesystem;

constexpr double kStreamGoalRatio = 1.5;
constexpr int kDashboardPage = 3;

// Runs Qt's loop until done() or limitMs have passed; false on the time-out.
bool RunQtUntil(const std::function<bool()>& done, int limitMs) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > limitMs) return false;
    RunQt(20);
  }
  return true;
}

// The process's share of one core over ms of Qt's loop, in percent.
double CorePercentOver(int ms) {
  const double cpu0 = ProcessCpuSeconds();
  QElapsedTimer t;
  t.start();
  RunQt(ms);
  const double wall = static_cast<double>(t.elapsed()) / 1000.0;
  return wall > 0 ? 100.0 * (ProcessCpuSeconds() - cpu0) / wall : 0.0;
}

void LiveDashboard(benchmark::State& state) {
  TBenchWindowApp app;
  plat::bt::ScopedBackendOverride emulated(
      emu::MakeBluetoothBackend(std::make_shared<emu::Converter>()));

  const int ms = static_cast<int>(state.range(0));
  double floor = 0, idle = 0, streaming = 0;
  std::string failure;
  auto fail = [&](const char* reason) {
    failure = reason;
    state.SkipWithError(reason);
  };
  for (auto _ : state) {
    {
      TFloorWindow floorWindow;
      floorWindow.show();
      RunQt(500);
      floor = CorePercentOver(ms);
    }
    TTabbedForm::ResetUnitStateForTesting();
    auto form = std::make_unique<TTabbedForm>(nullptr);
    TabbedForm = form.get();
    auto view = std::make_unique<plat::qt::FormView>(*form);
    form->Show();
    RunQt(500);
    form->ClickControl(form->BTTabSel_rect);  // the Bluetooth page
    RunQt(800);
    form->ClickControl(form->BTTabSel_rect);  // the search, the connection, the first read
    if (!RunQtUntil([&] { return form->Link->IsConnected(); }, 30000)) {
      fail("the emulated converter did not connect");
      break;
    }
    RunQt(3000);  // the first read and its toast
    if (form->MTabControl->TabIndex() != kDashboardPage) {
      fail("the dashboard is not shown after the connection");
      break;
    }
    idle = CorePercentOver(ms);
    form->ClickControl(form->StartStop_rect);
    if (!RunQtUntil([&] { return form->StreamingRuns(); }, 5000)) {
      fail("streaming did not start");
      break;
    }
    RunQt(1000);
    streaming = CorePercentOver(ms);
    form->ClickControl(form->StartStop_rect);
    RunQt(500);
    form->Close();
    view.reset();
    form.reset();
  }
  state.counters["floor_cpu_pct"] = floor;
  state.counters["idle_cpu_pct"] = idle;
  state.counters["streaming_cpu_pct"] = streaming;
  const std::string name = std::string("window streaming 50 frames/s on the dashboard") +
                           (app.Xvfb() ? "" : " (offscreen)");
  if (!failure.empty()) {
    bench::ReportFailed(name, failure);
    return;
  }
  if (floor <= 0) {
    fail("the floor window measured no CPU time");
    bench::ReportFailed(name, failure);
    return;
  }
  std::printf("window on the dashboard: idle %.3g %%, streaming %.3g %% of a core; floor %.3g %%\n",
              idle, streaming, floor);
  bench::ReportGoal(name, streaming / floor, "x floor", bench::TGoalOp::AtMost, kStreamGoalRatio,
                    "floor window (one label changing 10 times a second), % of a core", floor);
}

}  // namespace

BENCHMARK(LiveDashboard)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
  return bench::RunBenchmarks(argc, argv);
}
