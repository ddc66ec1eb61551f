// CPU use of the real main window while a Bluetooth search runs without a converter: the
// countdown ticks and the busy indicator turns, under Xvfb when the machine has one (else on Qt's
// offscreen platform, which it says). Reports the process's CPU time as a share of one core
// (cpu_pct) beside the same window at rest on the same page over as long (idle_cpu_pct), and how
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

#include "bench/BenchWindowApp.h"
#include "bench/Goal.h"
#include "bench/ProcessCpu.h"
#include "mainwindow/TabbedTemplate.h"
#include "platform/Dialogs.h"
#include "platform/bluetooth/Bluetooth.h"
#include "platform/qt/FormView.h"
#include "platform/qt/QtApp.h"

namespace {

namespace fs = std::filesystem;

constexpr double kSearchGoalPercent = 1.5;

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

  double cpu = 0, wall = 0, pixels = 0, idleCpu = 0, idleWall = 0;
  for (auto _ : state) {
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
    if (!form->BtAniIndicator->Visible()) state.SkipWithError("the busy indicator is not shown");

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
  state.counters["cpu_pct"] = wall > 0 ? 100.0 * cpu / wall : 0.0;
  state.counters["painted_kpx_per_s"] = wall > 0 ? pixels / wall / 1000.0 : 0.0;
  state.counters["idle_cpu_pct"] = idleWall > 0 ? 100.0 * idleCpu / idleWall : 0.0;
  bench::ReportGoal(
      std::string("window searching with the busy indicator") + (app.Xvfb() ? "" : " (offscreen)"),
      state.counters["cpu_pct"], "% of a core", bench::TGoalOp::AtMost, kSearchGoalPercent,
      "idle window on the Bluetooth page", state.counters["idle_cpu_pct"]);
}

}  // namespace

BENCHMARK(SearchWithBusyIndicator)
    ->Arg(6000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_MAIN();
