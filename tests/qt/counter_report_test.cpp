// The run's counters reach a measuring script: SIGUSR1 appends their line to the script events,
// and the main window's paints are counted with their area.

#include <gtest/gtest.h>

#include <QPaintEvent>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <regex>
#include <string>

#include "QtTestUtil.h"
#include "platform/Runtime.h"
#include "platform/qt/CounterReport.h"
#include "platform/qt/DemoForm.h"
#include "platform/qt/FormView.h"
#include "platform/qt/QtLoop.h"
#include "tests/support/TempFolder.h"

namespace {

// QUORVANT_SCREENSHOTS names a fresh folder while it lives.
class EventsFolder {
 public:
  // setenv overwrites any value already set, and the destructor unsets the variable, so later
  // tests start without it.
  EventsFolder() { setenv("QUORVANT_SCREENSHOTS", folder_.Path().c_str(), 1); }
  ~EventsFolder() { unsetenv("QUORVANT_SCREENSHOTS"); }
  EventsFolder(const EventsFolder&) = delete;
  EventsFolder& operator=(const EventsFolder&) = delete;

  // The last line that starts with prefix, or "".
  std::string LastLine(const std::string& prefix) const {
    // If events.txt does not exist yet, the stream fails, the loop never runs and "" comes back.
    std::ifstream in(folder_ / "events.txt");
    std::string line, found;
    // rfind(prefix, 0) == 0 is a prefix test; each later match overwrites found, so the last
    // matching line wins.
    while (std::getline(in, line))
      if (line.rfind(prefix, 0) == 0) found = line;
    return found;
  }

 private:
  // Members are built before the constructor body runs, so the folder exists by the time setenv
  // reads its path.
  TempFolder folder_;
};

TEST(CounterReport, SignalAppendsTheCountersLine) {
  EventsFolder events;
  plat::TestRuntime rt;
  // Two paints of 100 and 50 pixels and three live counts give the expected paints=2
  // painted_px=150 live=3; wakeups is matched by any number.
  rt.Counters().CountPaint(100);
  rt.Counters().CountPaint(50);
  for (int i = 0; i < 3; ++i) rt.Counters().CountLive();
  plat::qt::CounterReport report(rt.Counters());
  ASSERT_EQ(std::raise(SIGUSR1), 0);
  // The line does not appear at once, so Qt's loop is spun until it does, for up to 5 s.
  ASSERT_TRUE(qtest::SpinUntil([&] { return !events.LastLine("event counters").empty(); }, 5000));
  const std::regex line("event counters wakeups=[0-9]+ paints=2 painted_px=150 live=3");
  const std::string got = events.LastLine("event counters");
  EXPECT_TRUE(std::regex_match(got, line)) << got;
}

TEST(CounterReport, MainWindowsPaintsAreCountedWithTheirArea) {
  plat::TestRuntime rt;
  plat::qt::LoopBridge bridge{rt.Loop()};
  plat::qt::TDemoForm form(qtest::DemoFormPath());
  plat::qt::FormView view(form);
  view.SetMainWindow(true);
  form.Show();
  qtest::SpinUntil([&] { return rt.Counters().Paints() > 0; }, 2000);
  // Baselines taken after the first paints, so only the paints after the value change are
  // compared.
  const std::int64_t paintsBefore = rt.Counters().Paints();
  const std::int64_t pixelsBefore = rt.Counters().PaintedPixels();

  struct AreaLog : QObject {
    int events = 0;
    std::int64_t pixels = 0;
    bool eventFilter(QObject* watched, QEvent* e) override {
      if (e->type() == QEvent::Paint) {
        ++events;
        // A QRegion's rectangles do not overlap, so summing their areas gives the region's area.
        for (const QRect& r : static_cast<QPaintEvent*>(e)->region())
          pixels += static_cast<std::int64_t>(r.width()) * r.height();
      }
      // The base filter returns false, so the paint still reaches the view and its counters.
      return QObject::eventFilter(watched, e);
    }
  } log;
  view.installEventFilter(&log);
  form.Corr_numbox->SetValue(42);
  ASSERT_TRUE(qtest::SpinUntil([&] { return log.events > 0; }, 2000));
  view.removeEventFilter(&log);
  // The counters' growth must equal exactly the paint events and area the filter saw.
  EXPECT_EQ(rt.Counters().Paints() - paintsBefore, log.events);
  EXPECT_EQ(rt.Counters().PaintedPixels() - pixelsBefore, log.pixels);
  EXPECT_GT(log.pixels, 0);
  view.SetMainWindow(false);  // its close must not end the test program
}

}  // namespace
