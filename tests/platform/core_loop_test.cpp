#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <numeric>
#include <string>
#include <system_error>
#include <vector>

#include "platform/Component.h"
#include "platform/Exception.h"
#include "platform/Runtime.h"
#include "platform/Task.h"
#include "platform/Thread.h"
#include "platform/Timer.h"
#include "tests/support/LambdaThread.h"

using namespace plat;

namespace {

using testsupport::LambdaThread;

struct Tracked : TComponent {
  Tracked(TComponent* owner, std::string n, std::vector<std::string>& log)
      : TComponent(owner), log_(log) {
    SetName(std::move(n));
  }
  ~Tracked() override { log_.push_back(Name()); }
  std::vector<std::string>& log_;
};

}  // namespace

TEST(Component, OwnerFreesOwnedNewestFirstAndFindsByName) {
  std::vector<std::string> log;
  {
    TComponent root;
    auto* a = new Tracked(&root, "a", log);
    new Tracked(&root, "b", log);
    new Tracked(a, "a1", log);
    auto* c = new Tracked(&root, "c", log);
    EXPECT_EQ(root.FindComponent("b")->Name(), "b");
    EXPECT_EQ(root.FindComponent("a1"), nullptr);
    EXPECT_EQ(root.FindDeep("a1")->Name(), "a1");
    delete c;  // leaves its owner's list
    EXPECT_EQ(root.ComponentCount(), 2);
  }
  // A component logs in its own destructor, before the base frees what it owns.
  EXPECT_EQ(log, (std::vector<std::string>{"c", "b", "a", "a1"}));
}

TEST(Loop, ForceQueueIsDeferredAndFifoQueueRunsAtOnceOnUiThread) {
  TestRuntime rt;
  std::vector<int> order;
  TThread::ForceQueue(nullptr, [&] { order.push_back(1); });
  TThread::Queue(nullptr, [&] { order.push_back(0); });  // UI thread: at once
  TThread::ForceQueue(nullptr, [&] {
    order.push_back(2);
    TThread::ForceQueue(nullptr, [&] { order.push_back(4); });
  });
  TThread::ForceQueue(nullptr, [&] { order.push_back(3); });
  EXPECT_EQ(order, (std::vector<int>{0}));
  rt.Loop().ProcessPending();
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST(Loop, ExceptionInQueuedClosureIsShownAndLoopGoesOn) {
  TestRuntime rt;
  bool after = false;
  TThread::ForceQueue(nullptr, [] { throw Exception("boom"); });
  TThread::ForceQueue(nullptr, [&] { after = true; });
  rt.Loop().ProcessPending();
  EXPECT_TRUE(after);
  EXPECT_EQ(rt.Headless().Messages(), (std::vector<std::string>{"boom"}));
}

// The toasts run a pass from inside their queued closure; a burst of them must not nest one
// level per toast.
TEST(Loop, PassInsideAPassReturnsAndTheOuterPassRunsTheRest) {
  TestRuntime rt;
  constexpr int kClosures = 50;
  int depth = 0;
  int deepest = 0;
  std::vector<int> order;
  for (int i = 0; i < kClosures; ++i)
    TThread::ForceQueue(nullptr, [&, i] {
      deepest = std::max(deepest, ++depth);
      order.push_back(i);
      rt.Loop().ProcessPending();
      --depth;
    });
  rt.Loop().ProcessPending();
  EXPECT_EQ(deepest, 1);
  std::vector<int> queued(kClosures);
  std::iota(queued.begin(), queued.end(), 0);
  EXPECT_EQ(order, queued);
}

// Before a closure or timer runs, what else waits must stay served by a loop the run may open:
// a queued closure needs a wake of the loop, timers alone only the integration's timer armed.
TEST(Loop, ARunWakesTheLoopOnlyWhenAClosureIsQueued) {
  struct Case {
    const char* name;
    int closuresQueued;
    int wakes;
    int arms;
  };
  for (const Case& c : {Case{"a timer while only timers wait", 0, 0, 1},
                        Case{"a closure while another is queued", 2, 1, 0}}) {
    SCOPED_TRACE(c.name);
    TestRuntime rt;
    TTimer timer(nullptr);
    timer.OnTimer = [](TComponent*) {};
    timer.SetInterval(100);
    timer.SetEnabled(true);
    rt.GetClock().Advance(100);
    for (int i = 0; i < c.closuresQueued; ++i) rt.Loop().Post([] {});
    int wakes = 0, arms = 0;
    rt.Loop().OnWake = [&] { ++wakes; };
    rt.Loop().OnArm = [&] { ++arms; };
    const bool ran = rt.Loop().ProcessOne();
    rt.Loop().OnWake = nullptr;
    rt.Loop().OnArm = nullptr;
    EXPECT_TRUE(ran);
    EXPECT_EQ(wakes, c.wakes);
    EXPECT_EQ(arms, c.arms);
  }
}

TEST(Loop, SynchronizeFromWorkerRunsOnUiThreadAndRethrows) {
  TestRuntime rt;
  std::atomic<bool> ranOnUi{false};
  std::string caught;
  std::atomic<bool> done{false};
  LambdaThread t([&] {
    TThread::Synchronize(nullptr, [&] { ranOnUi = TThread::IsMainThread(); });
    try {
      TThread::Synchronize(nullptr, [] { throw Exception("from ui"); });
    } catch (const Exception& e) {
      caught = e.Message();
    }
    done = true;
  });
  t.Start();
  ASSERT_TRUE(rt.Loop().RunUntil([&] { return done.load(); }, 10000));
  t.WaitFor();
  EXPECT_TRUE(ranOnUi);
  EXPECT_EQ(caught, "from ui");
  EXPECT_TRUE(rt.Headless().Messages().empty());
}

TEST(Loop, SynchronizeOnUiThreadRunsAtOnce) {
  TestRuntime rt;
  int n = 0;
  TThread::Synchronize(nullptr, [&] { ++n; });
  EXPECT_EQ(n, 1);
}

TEST(Loop, SynchronizeAfterLoopStoppedRaisesInsteadOfHanging) {
  TestRuntime rt;
  std::atomic<bool> raised{false};
  LambdaThread t([&] {
    try {
      TThread::Synchronize(nullptr, [] {});
    } catch (const ELoopStopped&) {
      raised = true;
    }
  });
  rt.Loop().Terminate();
  t.Start();
  t.WaitFor();
  EXPECT_TRUE(raised);
}

TEST(Loop, PendingSynchronizeIsReleasedWhenLoopStops) {
  TestRuntime rt;
  std::atomic<bool> raised{false};
  LambdaThread t([&] {
    try {
      TThread::Synchronize(nullptr, [] {});
    } catch (const ELoopStopped&) {
      raised = true;
    }
  });
  t.Start();
  // Let the worker post its request, then stop without serving it.
  rt.Loop().GetClock().WaitUntil(Clock::kForever, [&] { return rt.Loop().HasQueued(); });
  rt.Loop().Terminate();
  t.WaitFor();
  EXPECT_TRUE(raised);
}

TEST(Clock, VirtualSleepsCostNoRealTimeAndKeepOrder) {
  TestRuntime rt;
  std::vector<int> order;
  std::mutex m;
  auto sleeper = [&](int ms) {
    return std::make_unique<LambdaThread>([&, ms] {
      Sleep(ms);
      std::lock_guard lk(m);
      order.push_back(ms);
    });
  };
  auto a = sleeper(5000), b = sleeper(2000), c = sleeper(10000);
  const auto t0 = NowMs();
  a->Start(), b->Start(), c->Start();
  a->WaitFor(), b->WaitFor(), c->WaitFor();
  EXPECT_EQ(order, (std::vector<int>{2000, 5000, 10000}));
  EXPECT_EQ(NowMs() - t0, 10000);
}

TEST(Clock, RunForAdvancesExactly) {
  TestRuntime rt;
  const auto t0 = NowMs();
  rt.Loop().RunFor(1234);
  EXPECT_EQ(NowMs() - t0, 1234);
}

TEST(Thread, SelfFreeingThreadEndsAndReportsItsError) {
  TestRuntime rt;
  auto* t = new LambdaThread([] { throw Exception("worker failed"); });
  t->FreeOnTerminate = true;
  t->Start();
  ASSERT_TRUE(rt.Loop().RunUntil([&] { return !rt.Headless().Messages().empty(); }, 60000));
  EXPECT_EQ(rt.Headless().Messages(), (std::vector<std::string>{"worker failed"}));
  EXPECT_TRUE(rt.WaitWorkers(5000));
}

// An empty body can end and free the thread while Start is still creating it; Start must not
// touch the object after that. ThreadSanitizer reports the fault in every run; in other builds
// many starts make the window likely to be hit.
TEST(Thread, SelfFreeingThreadWithAnEmptyBodyIsStartedSafely) {
  constexpr int kStarts = 2000;
  TestRuntime rt;
  for (int i = 0; i < kStarts; ++i) {
    auto* t = new LambdaThread([] {});
    t->FreeOnTerminate = true;
    t->Start();
  }
  EXPECT_TRUE(rt.WaitWorkers(60000));
}

// A thread the system could not create never ran: it does not count as started, a wait for its
// end returns at once instead of for ever, and it can be started again.
TEST(Thread, ThreadThatCouldNotBeCreatedIsNotStarted) {
  TestRuntime rt;
  std::atomic<int> runs{0};
  LambdaThread t([&] { ++runs; });
  rt.FailThreadStarts(1);
  EXPECT_THROW(t.Start(), std::system_error);
  ASSERT_FALSE(t.Started());  // checked first: a wait for a thread counted as started never ends
  t.WaitFor();
  EXPECT_EQ(runs.load(), 0);
  EXPECT_EQ(rt.LiveWorkers(), 0);

  t.Start();
  t.WaitFor();
  EXPECT_TRUE(t.Finished());
  EXPECT_EQ(runs.load(), 1);
}

TEST(Task, StatesAndCancelThatOnlyMarks) {
  TestRuntime rt;
  std::atomic<bool> release{false};
  ITask t = TTask::Create(
      [&] { rt.GetClock().WaitUntil(Clock::kForever, [&] { return release.load(); }); });
  EXPECT_EQ(t->Status(), TTaskStatus::Created);
  t->Start();
  rt.GetClock().WaitUntil(Clock::kForever, [&] { return t->Status() == TTaskStatus::Running; });
  t->Cancel();
  EXPECT_EQ(t->Status(), TTaskStatus::Canceled);
  EXPECT_FALSE(t->BodyEnded());  // cancel does not interrupt
  release = true;
  rt.GetClock().Notify();
  ASSERT_TRUE(t->Wait());
  EXPECT_EQ(t->Status(), TTaskStatus::Canceled);  // stays cancelled after the end

  ITask ok = TTask::Run([] {});
  ok->Wait();
  EXPECT_EQ(ok->Status(), TTaskStatus::Completed);

  ITask bad = TTask::Run([] { throw Exception("x"); });
  bad->Wait();
  bad->Cancel();
  EXPECT_EQ(bad->Status(), TTaskStatus::Exception);  // an error wins over the mark
  EXPECT_EQ(bad->ErrorText(), "x");
}

TEST(Task, WaitTimesOutOnTheClock) {
  TestRuntime rt;
  std::atomic<bool> release{false};
  ITask t =
      TTask::Run([&] { rt.GetClock().WaitUntil(Clock::kForever, [&] { return release.load(); }); });
  const auto t0 = NowMs();
  EXPECT_FALSE(t->Wait(3000));
  EXPECT_EQ(NowMs() - t0, 3000);
  release = true;
  rt.GetClock().Notify();
  EXPECT_TRUE(t->Wait());
}
