/*
 * Keeps one process-wide current runtime. Each new Runtime becomes current and restores the
 * previous one when destroyed, so nested runtimes end in reverse order. Worker threads count
 * themselves in and out under a mutex, and the destructor waits for them. The free functions wait
 * or read time through whichever runtime is current.
 */
#include "platform/Runtime.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "platform/Exception.h"

namespace plat {
namespace {
// The application object of the process, as the class library has one.
Runtime* gCurrent = nullptr;
}  // namespace

Runtime::Runtime(std::unique_ptr<Clock> clock, std::unique_ptr<IDialogs> dialogs)
    : clock_(std::move(clock)), dialogs_(std::move(dialogs)), previous_(gCurrent) {
  // The loop is built only after the clock exists, since it is given the clock.
  loop_ = std::make_unique<EventLoop>(*clock_);
  clock_->Attach();
  clock_->AdoptCurrentThread();
  gCurrent = this;
}

Runtime::~Runtime() {
  loop_->Terminate();
  clock_->LeaveCurrentThread();
  clock_->Detach();  // lets virtual time run for workers that still sleep
  // Waits 20000 ms of real time; if workers still run after that, the process aborts rather than
  // destroy the runtime under them.
  if (!WaitWorkers(20000)) {
    std::fprintf(stderr, "quorvant: %d worker thread(s) did not end at shut-down\n", LiveWorkers());
    std::abort();
  }
  gCurrent = previous_;
}

Runtime& Runtime::Current() {
  if (!gCurrent) throw Exception("No application object");
  return *gCurrent;
}

Runtime* Runtime::TryCurrent() {
  return gCurrent;
}

void Runtime::WorkerStarted() {
  std::lock_guard lk(m_);
  ++workers_;
}

void Runtime::WorkerEnded() {
  std::lock_guard lk(m_);
  --workers_;
  // notify_all wakes WaitWorkers, whose predicate then rechecks the count.
  cv_.notify_all();
}

int Runtime::LiveWorkers() const {
  std::lock_guard lk(m_);
  return workers_;
}

bool Runtime::WaitWorkers(int realMs) {
  std::unique_lock lk(m_);
  // wait_for with a predicate returns the predicate's last value, which is false on a time-out
  // with workers left.
  return cv_.wait_for(lk, std::chrono::milliseconds(realMs), [&] { return workers_ == 0; });
}

TestRuntime::TestRuntime() : Runtime(Clock::MakeVirtual(), std::make_unique<HeadlessDialogs>()) {
  SetLogSink(std::make_unique<log::TMemorySink>());
}

void WaitServingLoop(const std::function<bool()>& done) {
  Runtime* rt = Runtime::TryCurrent();
  if (!rt || done()) return;
  // When RunUntil returns false, the wait goes on on the clock.
  if (rt->Loop().OnUiThread() && rt->Loop().RunUntil(done)) return;
  rt->GetClock().WaitUntil(Clock::kForever, done);
}

bool WaitServingLoop(const std::function<bool()>& done, std::int64_t ms) {
  Runtime* rt = Runtime::TryCurrent();
  if (!rt || done()) return true;
  // Unlike the overload above, a stopped loop goes straight to the clock, and the loop's own
  // result is returned.
  if (rt->Loop().OnUiThread() && !rt->Loop().Terminated()) return rt->Loop().RunUntil(done, ms);
  return rt->GetClock().WaitFor(ms, done);
}

std::int64_t NowMs() {
  // Throws when there is no runtime, unlike the waits above.
  return Runtime::Current().GetClock().NowMs();
}
void Sleep(std::int64_t ms) {
  Runtime::Current().GetClock().Sleep(ms);
}

}  // namespace plat
