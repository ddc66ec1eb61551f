// CPU use of the real main window while a Bluetooth search runs without a converter: the
// countdown ticks and the busy indicator turns, under Xvfb when the machine has one (else on Qt's
// offscreen platform, which it says). Reports the process's CPU time as a share of one core
// (cpu_pct) as a ratio to the floor window (bench/FloorWindow.h) shown in the same process over
// as long just before, beside the same window at rest on the same page (idle_cpu_pct), and how
// many pixels the window repainted per second (painted_kpx_per_s).

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QPaintEvent>
#include <QTimer>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/BenchWindowApp.h"
#include "bench/FloorWindow.h"
#include "bench/Goal.h"
#include "bench/Main.h"
#include "bench/ProcessCpu.h"
#include "mainwindow/TabbedTemplate.h"
#include "platform/Dialogs.h"
#include "platform/bluetooth/Bluetooth.h"
#include "platform/qt/FormView.h"
#include "platform/qt/QtApp.h"

namespace {

namespace fs = std::filesystem;

constexpr double kSearchGoalRatio = 1.5;

// Sums the area of every paint event the window gets.
class PaintCounter : public QObject {
 public:
  double pixels = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::Paint)
      for (const QRect& r : static_cast<QPaintEvent*>(e)->region())
        pixels += static_cast<double>(r.width()) * r.height();
    return QObject::eventFilter(watched, e);
  }
};

void SearchWithBusyIndicator(benchmark::State& state) {
  TBenchWindowApp app;
  // No paired device: the search retries for as long as it runs.
  plat::bt::ScopedBackendOverride noConverter(plat::bt::MakeInProcessBackend({}));

  double cpu = 0, wall = 0, pixels = 0, idleCpu = 0, idleWall = 0, floorCpu = 0, floorWall = 0;
  std::string failure;
  for (auto _ : state) {
    {
      TFloorWindow floorWindow;
      floorWindow.show();
      RunQt(500);
      const double floor0 = ProcessCpuSeconds();
      QElapsedTimer floorTime;
      floorTime.start();
      RunQt(static_cast<int>(state.range(0)));
      floorWall += static_cast<double>(floorTime.elapsed()) / 1000.0;
      floorCpu += ProcessCpuSeconds() - floor0;
    }
    TTabbedForm::ResetUnitStateForTesting();
    auto form = std::make_unique<TTabbedForm>(nullptr);
    TabbedForm = form.get();
    auto view = std::make_unique<plat::qt::FormView>(*form);
    PaintCounter counter;
    view->installEventFilter(&counter);
    form->Show();
    RunQt(500);
    form->ClickControl(form->BTTabSel_rect);  // the Bluetooth page
    RunQt(800);
    const double idle0 = ProcessCpuSeconds();
    QElapsedTimer idleTime;
    idleTime.start();
    RunQt(static_cast<int>(state.range(0)));
    idleWall += static_cast<double>(idleTime.elapsed()) / 1000.0;
    idleCpu += ProcessCpuSeconds() - idle0;
    form->ClickControl(form->BTTabSel_rect);  // the search
    RunQt(1500);
    if (!form->BtAniIndicator->Visible()) {
      failure = "the busy indicator is not shown";
      state.SkipWithError(failure.c_str());
      break;
    }

    const double cpu0 = ProcessCpuSeconds();
    const double px0 = counter.pixels;
    QElapsedTimer t;
    t.start();
    RunQt(static_cast<int>(state.range(0)));
    wall += static_cast<double>(t.elapsed()) / 1000.0;
    cpu += ProcessCpuSeconds() - cpu0;
    pixels += counter.pixels - px0;

    form->Close();
    view->removeEventFilter(&counter);
    view.reset();
    form.reset();
  }
  const std::string name =
      std::string("window searching with the busy indicator") + (app.Xvfb() ? "" : " (offscreen)");
  if (!failure.empty()) {
    bench::ReportFailed(name, failure);
    return;
  }
  const double floor = floorWall > 0 ? 100.0 * floorCpu / floorWall : 0.0;
  if (wall <= 0 || floor <= 0) {
    state.SkipWithError("nothing measured");
    bench::ReportFailed(name, "nothing measured (no time, or the floor window used none)");
    return;
  }
  state.counters["cpu_pct"] = 100.0 * cpu / wall;
  state.counters["painted_kpx_per_s"] = pixels / wall / 1000.0;
  state.counters["idle_cpu_pct"] = idleWall > 0 ? 100.0 * idleCpu / idleWall : 0.0;
  state.counters["floor_cpu_pct"] = floor;
  std::printf(
      "window on the Bluetooth page: idle %.3g %%, searching %.3g %% of a core; floor %.3g %%\n",
      static_cast<double>(state.counters["idle_cpu_pct"]),
      static_cast<double>(state.counters["cpu_pct"]), floor);
  bench::ReportGoal(name, state.counters["cpu_pct"] / floor, "x floor", bench::TGoalOp::AtMost,
                    kSearchGoalRatio,
                    "floor window (one label changing 10 times a second), % of a core", floor);
}

}  // namespace

BENCHMARK(SearchWithBusyIndicator)
    ->Arg(6000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

int main(int argc, char** argv) {
  return bench::RunBenchmarks(argc, argv);
}
