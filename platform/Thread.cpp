#include "platform/Thread.h"

#include <exception>
#include <mutex>
#include <system_error>
#include <utility>

#include "platform/Exception.h"
#include "platform/Log.h"
#include "platform/Runtime.h"

namespace plat {

TThread::TThread() : runtime_(Runtime::Current()) {}

TThread::~TThread() {
  if (thread_.joinable()) {
    if (thread_.get_id() == std::this_thread::get_id()) {
      thread_.detach();
    } else {
      Terminate();
      WaitFor();
      thread_.join();
    }
  }
}

void TThread::Start() {
  if (started_.exchange(true)) throw Exception("Thread already started");
  runtime_.WorkerStarted();
  runtime_.GetClock().Attach();
  // A self-freeing body may end and delete this object before the constructor of std::thread
  // returns: decide before, create into a local, and touch no member afterwards in that case.
  const bool selfFree = FreeOnTerminate;
  std::thread t;
  try {
    if (runtime_.TakeThreadStartFault())
      throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    t = std::thread([this] { Body(); });
  } catch (...) {
    runtime_.GetClock().Detach();
    runtime_.WorkerEnded();
    // Never ran: a wait for its end must not wait for ever.
    started_ = false;
    throw;
  }
  if (selfFree)
    t.detach();
  else
    thread_ = std::move(t);
}

void TThread::Body() {
  Runtime& rt = runtime_;
  Clock& clock = rt.GetClock();
  clock.AdoptCurrentThread();
  try {
    Execute();
  } catch (const std::exception& e) {
    fatal_ = e.what();
  } catch (...) {
    fatal_ = "Unknown error";
  }
  if (!fatal_.empty()) log::Warning(log::TCategory::Platform, "thread ended by: " + fatal_);
  const bool selfFree = FreeOnTerminate;
  if (selfFree && !fatal_.empty()) {
    std::string text = fatal_;
    try {
      rt.Loop().Post([text] { ShowMessage(text); });
    } catch (const ELoopStopped&) {
      log::Debug(log::TCategory::Platform, "thread failure not shown: the loop has stopped");
    }
  }
  finished_ = true;
  clock.Notify();
  if (selfFree) delete this;
  clock.LeaveCurrentThread();
  clock.Detach();
  rt.WorkerEnded();
}

void TThread::Terminate() {
  terminated_ = true;
  TerminatedSet();
  runtime_.GetClock().Notify();
}

void TThread::WaitFor() {
  if (!started_) return;
  runtime_.GetClock().WaitUntil(Clock::kForever, [this] { return finished_.load(); });
}

std::string TThread::FatalException() const {
  return finished_ ? fatal_ : std::string();
}

bool TThread::IsMainThread() {
  return Runtime::Current().Loop().OnUiThread();
}

void TThread::Synchronize(TThread*, const std::function<void()>& proc) {
  Runtime& rt = Runtime::Current();
  if (rt.Loop().OnUiThread()) {
    proc();
    return;
  }
  struct State {
    std::atomic<int> phase{0};  // 0 waiting, 1 done, 2 abandoned
    std::exception_ptr error;
  };
  auto st = std::make_shared<State>();
  Clock& clock = rt.GetClock();
  rt.Loop().Post(
      [st, &proc, &clock] {
        try {
          proc();
        } catch (...) {
          st->error = std::current_exception();
        }
        st->phase = 1;
        clock.Notify();
      },
      [st, &clock] {
        st->phase = 2;
        clock.Notify();
      });
  clock.WaitUntil(Clock::kForever, [&] { return st->phase.load() != 0; });
  if (st->phase == 2) throw ELoopStopped();
  // Taken out of the shared state, so that this thread drops the last hold of the exception
  // and not the UI thread when it frees the posted closure afterwards.
  if (std::exception_ptr error = std::exchange(st->error, nullptr)) std::rethrow_exception(error);
}

void TThread::Queue(TThread*, std::function<void()> proc) {
  Runtime& rt = Runtime::Current();
  if (rt.Loop().OnUiThread()) {
    Guarded(proc);
    return;
  }
  rt.Loop().Post(std::move(proc));
}

void TThread::ForceQueue(TThread*, std::function<void()> proc) {
  Runtime::Current().Loop().Post(std::move(proc));
}

}  // namespace plat
