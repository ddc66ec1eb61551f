/*
 * Runs a procedure on a detached thread, with a status that moves from Created to WaitingToRun to
 * Running and then to Completed or Exception. A cancel mark is kept apart from that status, and
 * Status reports it over the status. Start keeps the task alive through a shared pointer captured
 * by the thread, and it registers a worker and a clock attachment that Body releases once the
 * procedure has ended. Body and any waiter meet on the runtime's clock: each status change is
 * followed by Notify, and Wait blocks on that clock until ended_ is set.
 */
#include "platform/Task.h"

#include <exception>
#include <thread>

#include "platform/Exception.h"
#include "platform/Log.h"
#include "platform/Runtime.h"

namespace plat {

// Each enumerator gets a fixed name; a value outside the enum falls through the switch and gives
// "?".
const char* TaskStatusName(TTaskStatus s) {
  switch (s) {
    case TTaskStatus::Created:
      return "Created";
    case TTaskStatus::WaitingToRun:
      return "WaitingToRun";
    case TTaskStatus::Running:
      return "Running";
    case TTaskStatus::Completed:
      return "Completed";
    case TTaskStatus::WaitingForChildren:
      return "WaitingForChildren";
    case TTaskStatus::Canceled:
      return "Canceled";
    case TTaskStatus::Exception:
      return "Exception";
  }
  return "?";
}

ITask TTask::Create(std::function<void()> proc) {
  return std::make_shared<TTask>(std::move(proc));
}

ITask TTask::Run(std::function<void()> proc) {
  return Create(std::move(proc))->Start();
}

// The runtime is the one current on the constructing thread, so Start and Body use it even when
// they run on another thread.
TTask::TTask(std::function<void()> proc) : runtime_(Runtime::Current()), proc_(std::move(proc)) {}

ITask TTask::Start() {
  // The compare-exchange lets only one Start succeed; any later call, from any thread, throws.
  TTaskStatus expected = TTaskStatus::Created;
  if (!status_.compare_exchange_strong(expected, TTaskStatus::WaitingToRun))
    throw Exception("Task already started");
  // The thread holds this shared pointer, so the task outlives its callers until Body returns.
  ITask self = shared_from_this();
  runtime_.WorkerStarted();
  runtime_.GetClock().Attach();
  // If the thread cannot be created, the worker count and the clock attachment are undone before
  // rethrowing, so they stay balanced.
  try {
    std::thread([self] { self->Body(); }).detach();
  } catch (...) {
    runtime_.GetClock().Detach();
    runtime_.WorkerEnded();
    throw;
  }
  return self;
}

void TTask::Body() {
  Runtime& rt = runtime_;
  Clock& clock = rt.GetClock();
  clock.AdoptCurrentThread();
  status_ = TTaskStatus::Running;
  clock.Notify();
  TTaskStatus end = TTaskStatus::Completed;
  try {
    proc_();
  } catch (const std::exception& e) {
    error_ = e.what();
    end = TTaskStatus::Exception;
  } catch (...) {
    error_ = "Unknown error";
    end = TTaskStatus::Exception;
  }
  // A task that was cancelled may end by its cancel mark's exception: no failure.
  if (end == TTaskStatus::Exception)
    (cancel_ ? log::Debug : log::Warning)(log::TCategory::Platform, "task ended by: " + error_);
  proc_ = nullptr;  // drops what the closure holds before anyone sees the end
  // error_ is written before status_ and ended_, so a reader that sees ended_ set also sees the
  // final error text.
  status_ = end;
  ended_ = true;
  // Wakes Wait, which checks ended_ on the same clock.
  clock.Notify();
  clock.LeaveCurrentThread();
  clock.Detach();
  rt.WorkerEnded();
}

void TTask::Cancel() {
  cancel_ = true;
  runtime_.GetClock().Notify();
}

TTaskStatus TTask::Status() const {
  const TTaskStatus s = status_;
  // The cancel mark hides Running and Completed but not Exception; for example, a cancelled task
  // whose body returned normally reports Canceled.
  if (cancel_ && s != TTaskStatus::Exception) return TTaskStatus::Canceled;
  return s;
}

bool TTask::Wait(std::int64_t timeoutMs) {
  Clock& clock = runtime_.GetClock();
  // A negative time-out, such as the default -1, waits without a deadline.
  const std::int64_t deadline = timeoutMs < 0 ? Clock::kForever : clock.Deadline(timeoutMs);
  return clock.WaitUntil(deadline, [this] { return ended_.load(); });
}

std::string TTask::ErrorText() const {
  // Gives an empty string until the body has ended, because error_ is only final once ended_ is
  // set.
  return ended_ ? error_ : std::string();
}

}  // namespace plat
