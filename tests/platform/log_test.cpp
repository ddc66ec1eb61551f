/*
 * Tests how log lines are recorded, formatted and routed. Under a TestRuntime each line is kept
 * with its category and level; without one, warnings go to stderr and debug lines are dropped.
 * Line breaks fold into " / " and categories map to dotted names. Failures caught by Guarded,
 * threads and tasks become Platform warnings, except a cancelled task, which writes only a debug
 * line.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/EventLoop.h"
#include "platform/Exception.h"
#include "platform/Log.h"
#include "platform/Runtime.h"
#include "platform/Task.h"
#include "platform/Thread.h"
#include "tests/support/LambdaThread.h"
#include "tests/support/LogLines.h"

using namespace plat;
using log::TCategory;
using log::TLevel;

using testsupport::LoggedTexts;

// Lines() returns the captured lines in the order they were written.
TEST(Log, TestRuntimeKeepsEachLineWithItsCategoryAndLevel) {
  TestRuntime rt;
  log::Warning(TCategory::Converter, "a warning");
  log::Debug(TCategory::Link, "a debug line");
  const auto lines = rt.Logged().Lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].Category, TCategory::Converter);
  EXPECT_EQ(lines[0].Level, TLevel::Warning);
  EXPECT_EQ(lines[0].Text, "a warning");
  EXPECT_EQ(lines[1].Category, TCategory::Link);
  EXPECT_EQ(lines[1].Level, TLevel::Debug);
}

TEST(Log, LineBreaksFoldIntoOneLine) {
  struct Case {
    const char* text;
    const char* line;
  };
  // Each run of line breaks, whether \n or \r\n and however long, becomes a single " / ", and
  // trailing breaks are dropped. Multibyte text passes through unchanged.
  const Case cases[] = {
      {"one", "one"},      {"English\nРусский", "English / Русский"},  {"a\n\n\nb", "a / b"},
      {"a\r\nb", "a / b"}, {"ends in breaks\n\n\n", "ends in breaks"},
  };
  for (const Case& c : cases) {
    // A fresh runtime per case means exactly one captured line is expected each time.
    TestRuntime rt;
    log::Warning(TCategory::Window, c.text);
    ASSERT_EQ(rt.Logged().Lines().size(), 1u) << c.text;
    EXPECT_EQ(rt.Logged().Lines()[0].Text, c.line) << c.text;
  }
}

TEST(Log, CategoriesHaveTheProgramsNames) {
  const std::pair<TCategory, const char*> cases[] = {
      {TCategory::Link, "quorvant.link"},         {TCategory::Converter, "quorvant.converter"},
      {TCategory::DataLog, "quorvant.datalog"},   {TCategory::Window, "quorvant.window"},
      {TCategory::Platform, "quorvant.platform"},
  };
  for (const auto& [category, name] : cases) EXPECT_EQ(log::CategoryName(category), name);
}

// Without a runtime, a warning goes to stderr as "category-name: folded text" plus a newline, and
// the debug line produces no output at all.
TEST(Log, WithoutRuntimeWarningsGoToStderrAndDebugLinesNowhere) {
  ::testing::internal::CaptureStderr();
  log::Warning(TCategory::DataLog, "no runtime\nhere");
  log::Debug(TCategory::DataLog, "not shown");
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "quorvant.datalog: no runtime / here\n");
}

TEST(Log, CaughtTextNamesTheException) {
  std::string text;
  try {
    throw std::runtime_error("boom");
  } catch (...) {
    // CaughtText is called inside a catch block: a std::exception yields its what() text, and
    // anything else yields "Unknown error".
    text = log::CaughtText();
  }
  EXPECT_EQ(text, "boom");
  try {
    throw 42;
  } catch (...) {
    text = log::CaughtText();
  }
  EXPECT_EQ(text, "Unknown error");
}

TEST(Log, AHandlerFailureShowsItsBoxAndWritesAWarning) {
  TestRuntime rt;
  // Guarded catches the handler's exception, shows its text in a message box (recorded by the
  // headless runtime), and writes a warning prefixed "handler failed: ".
  Guarded([] { throw std::runtime_error("handler broke"); });
  EXPECT_EQ(rt.Headless().Messages(), std::vector<std::string>{"handler broke"});
  EXPECT_EQ(LoggedTexts(rt, TCategory::Platform, TLevel::Warning),
            std::vector<std::string>{"handler failed: handler broke"});
}

TEST(Log, AThreadEndedByAnExceptionWritesAWarning) {
  TestRuntime rt;
  testsupport::LambdaThread t([] { throw std::runtime_error("worker broke"); });
  t.Start();
  t.WaitFor();
  EXPECT_EQ(LoggedTexts(rt, TCategory::Platform, TLevel::Warning),
            std::vector<std::string>{"thread ended by: worker broke"});
}

TEST(Log, AFailedTaskWritesAWarningAndACancelledOneOnlyADebugLine) {
  TestRuntime rt;
  ITask failed = TTask::Run([] { throw std::runtime_error("task broke"); });
  failed->Wait();
  std::atomic<bool> marked{false};
  ITask cancelled = TTask::Create([&marked] {
    // On the task's worker.
    Runtime::Current().GetClock().WaitUntil(Clock::kForever, [&marked] { return marked.load(); });
    throw EOperationCancelled();
  });
  cancelled->Start();
  cancelled->Cancel();
  // marked is set before Notify so the woken wait finds its predicate true; otherwise the wake
  // could be spent and the task would wait forever.
  marked = true;
  rt.GetClock().Notify();
  cancelled->Wait();
  // Only the real failure is a warning; the EOperationCancelled ending appears only at debug
  // level.
  EXPECT_EQ(LoggedTexts(rt, TCategory::Platform, TLevel::Warning),
            std::vector<std::string>{"task ended by: task broke"});
  EXPECT_EQ(LoggedTexts(rt, TCategory::Platform, TLevel::Debug),
            std::vector<std::string>{"task ended by: Operation cancelled"});
}
