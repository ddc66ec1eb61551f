#pragma once
// The one clock every wait of the program goes through.
//
// A real clock follows the monotonic system clock. A virtual clock (tests) stands still while any
// attached thread is busy and jumps to the earliest deadline once every attached thread waits,
// so pauses of seconds cost no real time and runs are repeatable.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

namespace plat {

class Clock {
 public:
  static constexpr std::int64_t kForever = std::numeric_limits<std::int64_t>::max();

  static std::unique_ptr<Clock> MakeReal();
  static std::unique_ptr<Clock> MakeVirtual();

  explicit Clock(bool isVirtual);
  ~Clock();
  Clock(const Clock&) = delete;
  Clock& operator=(const Clock&) = delete;

  bool IsVirtual() const { return virtual_; }
  std::int64_t NowMs() const;

  // Blocks until pred() holds (true) or the clock reaches deadlineMs (false). pred runs under the
  // clock's lock, possibly on another thread: it must only read state and must not block.
  bool WaitUntil(std::int64_t deadlineMs, const std::function<bool()>& pred);
  bool WaitFor(std::int64_t ms, const std::function<bool()>& pred) {
    return WaitUntil(Deadline(ms), pred);
  }
  void Sleep(std::int64_t ms);
  std::int64_t Deadline(std::int64_t ms) const;

  // Call after changing state that a waiting predicate reads.
  void Notify();

  // Virtual time moves only when every attached thread waits. Threads that run program code
  // attach; the creator attaches a new thread before starting it so that no time slips by.
  void Attach();
  void Detach();
  // Marks the calling thread as one whose waits count (it was attached by its creator).
  void AdoptCurrentThread();
  void LeaveCurrentThread();

  // Virtual clock only: moves time forward by hand (for tests that do not wait through the clock).
  void Advance(std::int64_t ms);

 private:
  struct Waiter {
    const std::function<bool()>* pred;
    std::int64_t deadline;
    bool participant;
    bool blocked;
  };
  void MaybeAdvanceLocked();

  const bool virtual_;
  mutable std::mutex m_;
  std::condition_variable cv_;
  std::int64_t virtualNow_ = 0;
  std::int64_t realStart_ = 0;
  int participants_ = 0;
  std::vector<Waiter*> waiters_;
};

// A stopwatch on the program's clock, in whole milliseconds.
class TStopwatch {
 public:
  explicit TStopwatch(Clock& clock) : clock_(clock) {}
  static TStopwatch StartNew(Clock& clock) {
    TStopwatch s(clock);
    s.Start();
    return s;
  }
  void Start() { start_ = clock_.NowMs(), running_ = true; }
  void Stop() { stop_ = clock_.NowMs(), running_ = false; }
  void Reset() { start_ = stop_ = 0, running_ = false; }
  std::int64_t ElapsedMilliseconds() const { return (running_ ? clock_.NowMs() : stop_) - start_; }

 private:
  Clock& clock_;
  std::int64_t start_ = 0, stop_ = 0;
  bool running_ = false;
};

}  // namespace plat
