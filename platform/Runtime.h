#pragma once
// The application object: the clock, the UI loop and the message boxes of this process. The
// thread that creates it is the UI thread.

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/Clipboard.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/EventLoop.h"
#include "platform/Log.h"
#include "platform/RunCounters.h"
#include "platform/ScriptEvents.h"

namespace plat {

class Runtime {
 public:
  Runtime(std::unique_ptr<Clock> clock, std::unique_ptr<IDialogs> dialogs);
  virtual ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  static Runtime& Current();
  static Runtime* TryCurrent();

  Clock& GetClock() { return *clock_; }
  EventLoop& Loop() { return *loop_; }
  IDialogs& Dialogs() { return *dialogs_; }
  void SetDialogs(std::unique_ptr<IDialogs> d) { dialogs_ = std::move(d); }
  IClipboard& Clipboard() { return *clipboard_; }
  ScriptEventsFile& ScriptEvents() { return scriptEvents_; }
  RunCounters& Counters() { return counters_; }
  void SetClipboard(std::unique_ptr<IClipboard> c) { clipboard_ = std::move(c); }
  // Where plat::log lines go (stderr unless set). Set it before any worker starts.
  log::ISink& LogSink() { return *logSink_; }
  void SetLogSink(std::unique_ptr<log::ISink> s) { logSink_ = std::move(s); }

  // Worker threads of the platform (threads, tasks) count themselves in and out, so that the
  // runtime can wait for them before it goes.
  void WorkerStarted();
  void WorkerEnded();
  int LiveWorkers() const;
  // Waits (in real time) until no worker runs; false when some still run after realMs.
  [[nodiscard]] bool WaitWorkers(int realMs);
  // The next count thread starts fail as the system's would without resources (tests).
  void FailThreadStarts(int count) { threadStartFaults_ = count; }
  // One of those failures is due: TThread::Start takes it.
  bool TakeThreadStartFault() {
    int n = threadStartFaults_.load();
    while (n > 0 && !threadStartFaults_.compare_exchange_weak(n, n - 1)) {
    }
    return n > 0;
  }

 private:
  std::unique_ptr<Clock> clock_;
  std::unique_ptr<IDialogs> dialogs_;
  std::unique_ptr<IClipboard> clipboard_ = std::make_unique<TMemoryClipboard>();
  std::unique_ptr<log::ISink> logSink_ = std::make_unique<log::TStderrSink>();
  std::unique_ptr<EventLoop> loop_;
  ScriptEventsFile scriptEvents_;
  RunCounters counters_;
  Runtime* previous_;
  mutable std::mutex m_;
  std::condition_variable cv_;
  int workers_ = 0;
  std::atomic<int> threadStartFaults_{0};
};

// Virtual time, headless message boxes, and log lines kept in memory.
class TestRuntime : public Runtime {
 public:
  TestRuntime();
  HeadlessDialogs& Headless() { return static_cast<HeadlessDialogs&>(Dialogs()); }
  log::TMemorySink& Logged() { return static_cast<log::TMemorySink&>(LogSink()); }
};

// Waits until done() holds (done as for Clock::WaitUntil). On the UI thread the loop is served
// meanwhile, so a worker that waits for the UI thread in Synchronize can still end; elsewhere, or
// once the loop has stopped, it waits on the clock. Without a runtime it returns at once.
void WaitServingLoop(const std::function<bool()>& done);
// The same for at most ms of clock time; true when done() held.
[[nodiscard]] bool WaitServingLoop(const std::function<bool()>& done, std::int64_t ms);

// Shorthands for the current runtime's clock.
std::int64_t NowMs();
void Sleep(std::int64_t ms);

}  // namespace plat
