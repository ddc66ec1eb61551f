// The reports the scripted run under Xvfb waits on (platform/ScriptEvents.h).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/Animations.h"
#include "platform/Containers.h"
#include "platform/Form.h"
#include "platform/Runtime.h"
#include "platform/ScriptEvents.h"
#include "platform/ScriptEventsFolder.h"

namespace {

using testing_support::ScriptEventsFolder;
using Lines = std::vector<std::string>;

TEST(ScriptEvents, ReportsAppendOneLineEachInOrder) {
  ScriptEventsFolder events;
  plat::ReportScriptEvent("page 3");
  plat::ReportScriptEvent("read ok");
  // Each report becomes one line "event " + text, with a line break turned into a space.
  // AppendScriptEvent writes to the folder given instead of the one set in the environment.
  plat::AppendScriptEvent(events.Folder(), "two\nlines");
  EXPECT_EQ(events.Lines(), (Lines{"event page 3", "event read ok", "event two lines"}));
}

// With a runtime the events file stays open between reports; a report for another folder
// lands in that folder's file.
TEST(ScriptEvents, ARuntimesReportsFollowTheFolder) {
  plat::TestRuntime rt;
  ScriptEventsFolder first;
  plat::ReportScriptEvent("page 1");
  {
    // The inner folder takes over while it exists; once it is gone, the next report lands in the
    // first folder again, so the open file is checked against the current folder on each report.
    ScriptEventsFolder second;
    plat::ReportScriptEvent("page 2");
    EXPECT_EQ(second.Lines(), (Lines{"event page 2"}));
  }
  plat::ReportScriptEvent("page 3");
  EXPECT_EQ(first.Lines(), (Lines{"event page 1", "event page 3"}));
}

TEST(ScriptEvents, NothingIsWrittenWithoutTheFolder) {
  ScriptEventsFolder events;  // puts the variable back afterwards
  // Both an unset and an empty variable must write nothing.
  for (const bool empty : {false, true}) {
    SCOPED_TRACE(empty ? "empty" : "unset");
    if (empty)
      ::setenv("QUORVANT_SCREENSHOTS", "", 1);
    else
      ::unsetenv("QUORVANT_SCREENSHOTS");
    plat::ReportScriptEvent("page 3");
    EXPECT_FALSE(std::filesystem::exists(events.Folder() / "events.txt"));
  }
}

TEST(ScriptEvents, ReportsOfSeveralThreadsStayWholeLines) {
  ScriptEventsFolder events;
  constexpr int kThreads = 8, kEach = 200;
  const std::string padding(300, 'x');  // long lines make a torn write likelier
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([t, &padding] {
      for (int i = 0; i < kEach; ++i) plat::ReportScriptEvent(std::to_string(t) + " " + padding);
    });
  for (std::thread& th : threads) th.join();
  const Lines lines = events.Lines();
  // 8 threads × 200 reports give 1600 lines. Each must be whole, with every thread's exact line
  // appearing 200 times.
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(kThreads * kEach));
  for (int t = 0; t < kThreads; ++t)
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "event " + std::to_string(t) + " " + padding),
              kEach);
}

// Its name comes after its handler has run; a handler that frees the animation takes nothing
// with it.
TEST(ScriptEvents, AnAnimationsEndIsReportedAfterItsHandler) {
  ScriptEventsFolder events;
  plat::TestRuntime rt;
  plat::TForm form(nullptr);
  // The form owns the layout, and each animation animates the layout's Opacity.
  auto* layout = new plat::TLayout(&form);
  layout->SetParent(&form);
  for (const bool freeItself : {false, true}) {
    SCOPED_TRACE(freeItself ? "freed by its handler" : "kept");
    auto* ani = new plat::TFloatAnimation(&form);
    ani->SetName(freeItself ? "Gone_ani" : "Fade_ani");
    ani->SetParent(layout);
    ani->SetPropertyName("Opacity");
    ani->SetDuration(0.1);
    ani->OnFinish = [ani, freeItself](plat::TComponent*) {
      plat::ReportScriptEvent("handler");
      // The handler deletes the animation that is calling it. The expected lines show its end is
      // still reported, after the handler, with its name.
      if (freeItself) delete ani;
    };
    ani->Start();
    // 200 of loop time covers the 0.1 duration, so each animation finishes within its iteration.
    rt.Loop().RunFor(200);
  }
  EXPECT_EQ(events.Lines(), (Lines{"event handler", "event anim-end Fade_ani", "event handler",
                                   "event anim-end Gone_ani"}));
}

}  // namespace
