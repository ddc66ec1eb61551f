// What the window reports for the scripted run under Xvfb (tests/mainwindow/xvfb_run.sh waits on
// these lines instead of sleeping), in the order things happen.

#include <algorithm>
#include <string>
#include <vector>

#include "platform/ScriptEventsFolder.h"
#include "tests/mainwindow/WindowFixture.h"

namespace {

using Lines = std::vector<std::string>;

class WindowScriptEvents : public mwtest::WindowTest {
 protected:
  // `expected` appear in this order among the lines reported so far.
  void ExpectInOrder(const Lines& expected) {
    // The lines are read again on each call, so the check sees only what has been reported up to
    // that moment.
    const Lines lines = events.Lines();
    auto at = lines.begin();
    for (const std::string& e : expected) {
      // Each search starts just after the previous match. The expected lines need not be adjacent,
      // but they must keep their order.
      at = std::find(at, lines.end(), e);
      ASSERT_NE(at, lines.end()) << "no \"" << e << "\" in order; reported:\n"
                                 << testing::PrintToString(lines);
      // Stepping past the match means a repeated expected line must match a separate reported
      // line. For example, three "event live" entries need three distinct lines, not one line
      // matched three times.
      ++at;
    }
  }
  int Count(const std::string& line) {
    const Lines lines = events.Lines();
    return static_cast<int>(std::count(lines.begin(), lines.end(), line));
  }

  testing_support::ScriptEventsFolder events;  // set before the window starts
};

TEST_F(WindowScriptEvents, StartUpSearchAndFirstReadAreReportedAsTheyHappen) {
  Show();
  ExpectInOrder({"event page 3", "event started"});
  ConnectAndRead();
  ExpectInOrder({"event started", "event page 0", "event connected", "event read started",
                 "event read ok", "event anim-end ToastAnimation"});
}

TEST_F(WindowScriptEvents, ASettingsWriteIsReportedAsItStartsAndEnds) {
  Show();
  ConnectAndRead();
  Tap(form->DashWriteTab_rect);
  // The write finishes asynchronously, so the test waits until exactly one "event write ok" has
  // been reported before checking that its start came first.
  RunUntil([this] { return Count("event write ok") == 1; });
  ExpectInOrder({"event write started", "event write ok"});
}

TEST_F(WindowScriptEvents, StreamingStartLiveSamplesAndStopAreReported) {
  Show();
  ConnectAndRead();
  form->StartStop_rectClick(form->StartStop_rect);
  // At least three samples must be reported before the stop. The order check then needs three
  // separate "event live" lines between the stream's start and its stop.
  RunUntil([this] { return Count("event live") >= 3; });
  form->StartStop_rectClick(form->StartStop_rect);
  ExpectInOrder(
      {"event stream started", "event live", "event live", "event live", "event stream stopped"});
}

TEST_F(WindowScriptEvents, ASavedFileIsReported) {
  Show();
  const std::string name = (WorkFolder() / "saved.tab").string();
  Choose(true, "tab", name);
  ExpectInOrder({"event file saved tab"});
  EXPECT_TRUE(std::filesystem::exists(name));
}

TEST_F(WindowScriptEvents, TheSearchCountdownIsReportedEachSecond) {
  converter->SetIdentifyReply({});  // nobody answers
  Show();
  form->MTabControl->SetTabIndex(0);
  Tap(form->BTTabSel_rect);
  // The countdown reports falling numbers starting at 59. Waiting until 57 appears once means
  // three seconds have been reported, and the check confirms they arrived in falling order.
  RunUntil([this] { return Count("event countdown 57") == 1; });
  ExpectInOrder({"event countdown 59", "event countdown 58", "event countdown 57"});
}

}  // namespace
