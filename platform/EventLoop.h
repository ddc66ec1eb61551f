#pragma once
// The UI thread's event loop: one FIFO queue of closures plus timer sources, all on the clock.

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/Clock.h"

namespace plat {

class EventLoop {
 public:
  // Something that wants to run at a time: timers, animations.
  class Source {
   public:
    virtual ~Source() = default;
    // Clock::kForever when nothing is due.
    virtual std::int64_t NextDueMs() const = 0;
    virtual void Fire(std::int64_t nowMs) = 0;
  };

  explicit EventLoop(Clock& clock);
  ~EventLoop();

  Clock& GetClock() const { return clock_; }
  bool OnUiThread() const { return std::this_thread::get_id() == uiThread_; }

  // Any thread. abandon runs (on the caller of Terminate) for closures the loop will never run.
  void Post(std::function<void()> fn, std::function<void()> abandon = {});

  void AddSource(Source* s);
  void RemoveSource(Source* s);
  // A source's due time changed; wakes a waiting loop.
  void Wake();

  // Runs one queued closure, else one due source. False when nothing was ready. What it runs may
  // serve the loop again (a modal box, WaitServingLoop, a pass), so it first calls OnWake when
  // anything else waits: a nested loop then serves the rest.
  bool ProcessOne();
  // UI thread. Runs what is ready now (queued closures, including ones they post, and due
  // sources). Called inside another pass, it returns at once: the outer pass runs the rest.
  void ProcessPending();
  // Serves the loop until done() holds or timeoutMs of clock time has passed. Returns done().
  bool RunUntil(const std::function<bool()>& done, std::int64_t timeoutMs = Clock::kForever);
  void RunFor(std::int64_t ms);
  // Serves until Terminate.
  void Run();
  void Terminate();
  bool Terminated() const;

  std::int64_t NextDueMs() const;
  bool HasQueued() const;

  // Called from any thread after something was posted or a due time changed (GUI integration).
  std::function<void()> OnWake;
  // UI thread, before a closure or timer runs while only sources wait (nothing queued): arms the
  // integration's own timer for NextDueMs, so that a nested loop the run opens fires them. Unset,
  // OnWake is called instead.
  std::function<void()> OnArm;
  // UI thread, before it blocks for a while: puts what the model shows now on the screen (set by
  // the GUI integration; headless it does nothing).
  std::function<void()> OnPaintNow;
  void PaintNow() {
    if (OnPaintNow) OnPaintNow();
  }

 private:
  struct Item {
    std::function<void()> fn;
    std::function<void()> abandon;
  };
  Source* DueSource(std::int64_t nowMs) const;
  // Something queued, or a source with a due time.
  bool OthersWait() const;
  // Sources with a due time wait; nothing is queued.
  bool OnlySourcesWait() const;
  void RunServed(const std::function<void()>& fn);

  Clock& clock_;
  const std::thread::id uiThread_;
  mutable std::mutex m_;
  std::deque<Item> queue_;
  std::vector<Source*> sources_;
  bool terminated_ = false;
  std::uint64_t wakeups_ = 0;
  bool inPass_ = false;  // UI thread only
};

// Runs fn under the program's top-level catch: an exception is shown in a message box and the
// program goes on.
void Guarded(const std::function<void()>& fn);

}  // namespace plat
