#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <atomic>
#include <thread>

#include "QtTestUtil.h"
#include "platform/Runtime.h"
#include "platform/Thread.h"
#include "platform/qt/QtApp.h"
#include "platform/qt/QtDialogs.h"
#include "platform/qt/QtLoop.h"

namespace {

using plat::EventLoop;

// A one-shot source due at a given clock time.
struct OneShot : EventLoop::Source {
  std::int64_t due;
  bool fired = false;
  explicit OneShot(std::int64_t at) : due(at) {}
  std::int64_t NextDueMs() const override { return fired ? plat::Clock::kForever : due; }
  void Fire(std::int64_t) override { fired = true; }
};

TEST(QtLoop, ServesClosuresPostedFromAnyThreadAndSynchronize) {
  plat::TestRuntime rt;
  plat::qt::LoopBridge bridge(rt.Loop());
  std::atomic<int> ran{0};
  std::thread poster([&] { rt.Loop().Post([&] { ++ran; }); });
  poster.join();
  EXPECT_TRUE(qtest::SpinUntil([&] { return ran == 1; }));

  // A worker thread waits in Synchronize while only Qt's loop runs on the UI thread.
  struct Worker : plat::TThread {
    std::atomic<bool> done{false};
    int seen = 0;
    void Execute() override {
      Synchronize(this, [&] { seen = 42; });
      done = true;
    }
  } worker;
  worker.Start();
  EXPECT_TRUE(qtest::SpinUntil([&] { return worker.done.load(); }));
  worker.WaitFor();
  EXPECT_EQ(worker.seen, 42);
}

TEST(QtLoop, FiresSourcesOnTheRealClock) {
  plat::Runtime rt(plat::Clock::MakeReal(), std::make_unique<plat::HeadlessDialogs>());
  plat::qt::LoopBridge bridge(rt.Loop());
  OneShot shot(rt.GetClock().NowMs() + 20);
  rt.Loop().AddSource(&shot);
  EXPECT_TRUE(qtest::SpinUntil([&] { return shot.fired; }));
  rt.Loop().RemoveSource(&shot);
}

TEST(QtLoop, TerminateIsReported) {
  plat::TestRuntime rt;
  plat::qt::LoopBridge bridge(rt.Loop());
  bool terminated = false;
  QObject::connect(&bridge, &plat::qt::LoopBridge::LoopTerminated, [&] { terminated = true; });
  rt.Loop().Terminate();
  EXPECT_TRUE(qtest::SpinUntil([&] { return terminated; }));
}

// Clicks a button of the open message box from a closure of the platform queue, which proves
// that the box's nested loop serves the queue.
void AnswerFromPlatformQueue(EventLoop& loop, QMessageBox::StandardButton answer, QString* text,
                             bool* served) {
  loop.Post([&loop, answer, text, served] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) {
      AnswerFromPlatformQueue(loop, answer, text, served);  // not shown yet: look again
      return;
    }
    *served = true;
    *text = box->text();
    if (answer == QMessageBox::NoButton)
      box->reject();  // Escape or the close button
    else
      box->button(answer)->click();
  });
}

TEST(QtDialogs, ModalBoxServesPlatformQueueAndMapsAnswers) {
  plat::TestRuntime rt;
  rt.SetDialogs(std::make_unique<plat::qt::QtDialogs>());
  plat::qt::LoopBridge bridge(rt.Loop());
  struct Case {
    int buttons;
    QMessageBox::StandardButton click;
    int expected;
  };
  const Case cases[] = {
      {plat::mbYes | plat::mbNo, QMessageBox::Yes, plat::mrYes},
      {plat::mbYes | plat::mbNo, QMessageBox::No, plat::mrNo},
      {plat::mbOK | plat::mbCancel, QMessageBox::Ok, plat::mrOk},
      {plat::mbOK | plat::mbCancel, QMessageBox::Cancel, plat::mrCancel},
      {plat::mbOK | plat::mbCancel, QMessageBox::NoButton, plat::mrCancel},
      {0, QMessageBox::Ok, plat::mrOk},  // no buttons asked for: one OK
  };
  for (const Case& c : cases) {
    QString text;
    bool served = false;
    AnswerFromPlatformQueue(rt.Loop(), c.click, &text, &served);
    const int r =
        rt.Dialogs().MessageDlg("Удалить? αβ ° →", plat::TMsgDlgType::Confirmation, c.buttons);
    EXPECT_TRUE(served);
    EXPECT_EQ(r, c.expected) << c.buttons << " " << c.click;
    EXPECT_EQ(text, QString::fromUtf8("Удалить? αβ ° →"));
  }
}

// A worker that shows a message box and waits for its answer.
struct MessageWorker : plat::TThread {
  std::atomic<bool> done{false};
  void Execute() override {
    plat::ShowMessage("from a worker");
    done = true;
  }
};

TEST(QtDialogs, ShowMessageFromWorkerGoesThroughUiThread) {
  plat::TestRuntime rt;
  rt.SetDialogs(std::make_unique<plat::qt::QtDialogs>());
  plat::qt::LoopBridge bridge(rt.Loop());
  MessageWorker worker;
  QString text;
  bool served = false;
  AnswerFromPlatformQueue(rt.Loop(), QMessageBox::Ok, &text, &served);
  worker.Start();
  EXPECT_TRUE(qtest::SpinUntil([&] { return worker.done.load(); }));
  worker.WaitFor();
  EXPECT_EQ(text, "from a worker");
}

// Long enough for a box to open on a loaded machine; a box that is never answered is closed then.
constexpr int kBoxGuardMs = 10000;

// Waits, serving nothing, until the worker's request is in the platform queue.
bool WaitForQueued(plat::Runtime& rt) {
  return rt.GetClock().WaitFor(kBoxGuardMs, [&] { return rt.Loop().HasQueued(); });
}

// The worker's request and a closure queued behind it share one wake; the request opens a box, so
// only the box's own loop can serve the closure.
TEST(QtDialogs, ClosureQueuedBehindAWorkersBoxIsServedWhileTheBoxIsUp) {
  plat::Runtime rt(plat::Clock::MakeReal(), std::make_unique<plat::qt::QtDialogs>());
  plat::qt::LoopBridge bridge(rt.Loop());
  MessageWorker worker;
  worker.Start();
  EXPECT_TRUE(WaitForQueued(rt));
  QString text;
  bool served = false;
  AnswerFromPlatformQueue(rt.Loop(), QMessageBox::Ok, &text, &served);
  EXPECT_TRUE(qtest::SpinUntil([&] { return worker.done.load(); }, kBoxGuardMs));
  EXPECT_TRUE(served);
  EXPECT_EQ(text, "from a worker");
  worker.WaitFor();
}

// Ticks on the real clock. Under an open box it counts its ticks, has a closure posted from another
// thread, and answers the box once both went on there.
class BoxTicker : public EventLoop::Source {
 public:
  static constexpr std::int64_t kTickMs = 5;
  static constexpr int kTicks = 3;

  explicit BoxTicker(EventLoop& loop) : loop_(loop), due_(loop.GetClock().NowMs() + kTickMs) {}
  ~BoxTicker() override {
    if (poster_.joinable()) poster_.join();
  }
  int TicksUnderBox() const { return ticksUnderBox_; }
  bool PostedRan() const { return postedRan_; }

  std::int64_t NextDueMs() const override { return due_; }
  void Fire(std::int64_t nowMs) override {
    due_ = nowMs + kTickMs;
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    if (++ticksUnderBox_ == 1)
      poster_ = std::thread([this] { loop_.Post([this] { postedRan_ = true; }); });
    if (ticksUnderBox_ >= kTicks && postedRan_) box->button(QMessageBox::Ok)->click();
  }

 private:
  EventLoop& loop_;
  std::int64_t due_;
  int ticksUnderBox_ = 0;
  bool postedRan_ = false;  // UI thread
  std::thread poster_;
};

// A timer whose handler shows a message box, due at once.
struct BoxTimer : EventLoop::Source {
  bool fired = false;
  bool done = false;
  std::int64_t NextDueMs() const override { return fired ? plat::Clock::kForever : 0; }
  void Fire(std::int64_t) override {
    fired = true;
    plat::ShowMessage("from a timer");
    done = true;
  }
};

TEST(QtDialogs, OpenBoxKeepsTimersAndPostedClosuresServed) {
  enum class Opener { Worker, Timer };
  for (const Opener opener : {Opener::Worker, Opener::Timer}) {
    SCOPED_TRACE(opener == Opener::Worker ? "box of a worker" : "box of a timer");
    plat::Runtime rt(plat::Clock::MakeReal(), std::make_unique<plat::qt::QtDialogs>());
    plat::qt::LoopBridge bridge(rt.Loop());
    BoxTicker ticker(rt.Loop());
    rt.Loop().AddSource(&ticker);
    MessageWorker worker;
    BoxTimer timer;
    if (opener == Opener::Worker) {
      worker.Start();
      EXPECT_TRUE(WaitForQueued(rt));
    } else {
      rt.Loop().AddSource(&timer);
    }
    EXPECT_TRUE(qtest::SpinUntil(
        [&] { return opener == Opener::Worker ? worker.done.load() : timer.done; }, kBoxGuardMs));
    EXPECT_GE(ticker.TicksUnderBox(), BoxTicker::kTicks);
    EXPECT_TRUE(ticker.PostedRan());
    rt.Loop().RemoveSource(&timer);
    rt.Loop().RemoveSource(&ticker);
    worker.WaitFor();
  }
}

class EnvGuard {
 public:
  EnvGuard(std::initializer_list<const char*> names) {
    for (const char* n : names) {
      const char* v = std::getenv(n);
      saved_.push_back({n, v ? std::optional<std::string>(v) : std::nullopt});
      unsetenv(n);
    }
  }
  ~EnvGuard() {
    for (auto& [n, v] : saved_) v ? (void)setenv(n, v->c_str(), 1) : (void)unsetenv(n);
  }

 private:
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

TEST(QtApp, DisplayProblemIsFoundBeforeQtStarts) {
  EnvGuard env{"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"};
  EXPECT_NE(plat::qt::App::DisplayProblem(), "");
  setenv("DISPLAY", ":54321", 1);  // nothing listens there
  EXPECT_NE(plat::qt::App::DisplayProblem().find(":54321"), std::string::npos);
  setenv("DISPLAY", "garbage", 1);
  EXPECT_NE(plat::qt::App::DisplayProblem(), "");
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  EXPECT_EQ(plat::qt::App::DisplayProblem(), "");
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  EXPECT_NE(plat::qt::App::DisplayProblem(), "");
}

TEST(QtApp, MainWithoutDisplaySaysSoAndFails) {
  EnvGuard env{"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"};
  char name[] = "/usr/bin/quorvant";
  char* argv[] = {name, nullptr};
  bool setupRan = false;
  testing::internal::CaptureStderr();
  const int rc = plat::qt::App::Main(1, argv, [&](plat::qt::App&) { setupRan = true; });
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(rc, 1);
  EXPECT_FALSE(setupRan);
  EXPECT_NE(err.find("quorvant: cannot open a window"), std::string::npos);
}

}  // namespace
