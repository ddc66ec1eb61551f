#include "platform/EventLoop.h"

#include <algorithm>
#include <exception>

#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "platform/Log.h"

namespace plat {

void Guarded(const std::function<void()>& fn) {
  try {
    fn();
  } catch (...) {
    const std::string text = log::CaughtText();
    log::Warning(log::TCategory::Platform, "handler failed: " + text);
    ShowMessage(text);
  }
}

EventLoop::EventLoop(Clock& clock) : clock_(clock), uiThread_(std::this_thread::get_id()) {}

EventLoop::~EventLoop() {
  Terminate();
}

void EventLoop::Post(std::function<void()> fn, std::function<void()> abandon) {
  bool stopped = false;
  {
    std::lock_guard lk(m_);
    stopped = terminated_;
    if (!stopped) {
      queue_.push_back({std::move(fn), std::move(abandon)});
      ++wakeups_;
    }
  }
  if (stopped) {
    if (abandon) abandon();
    throw ELoopStopped();
  }
  clock_.Notify();
  if (OnWake) OnWake();
}

void EventLoop::AddSource(Source* s) {
  {
    std::lock_guard lk(m_);
    sources_.push_back(s);
  }
  Wake();
}

void EventLoop::RemoveSource(Source* s) {
  std::lock_guard lk(m_);
  sources_.erase(std::remove(sources_.begin(), sources_.end(), s), sources_.end());
}

void EventLoop::Wake() {
  {
    std::lock_guard lk(m_);
    ++wakeups_;
  }
  clock_.Notify();
  if (OnWake) OnWake();
}

bool EventLoop::HasQueued() const {
  std::lock_guard lk(m_);
  return !queue_.empty();
}

std::int64_t EventLoop::NextDueMs() const {
  std::lock_guard lk(m_);
  std::int64_t next = Clock::kForever;
  for (Source* s : sources_) next = std::min(next, s->NextDueMs());
  return next;
}

EventLoop::Source* EventLoop::DueSource(std::int64_t now) const {
  std::lock_guard lk(m_);
  Source* due = nullptr;
  std::int64_t best = Clock::kForever;
  for (Source* s : sources_) {
    const std::int64_t t = s->NextDueMs();
    if (t <= now && t < best) best = t, due = s;
  }
  return due;
}

bool EventLoop::OthersWait() const {
  std::lock_guard lk(m_);
  if (!queue_.empty()) return true;
  return std::any_of(sources_.begin(), sources_.end(),
                     [](const Source* s) { return s->NextDueMs() != Clock::kForever; });
}

bool EventLoop::OnlySourcesWait() const {
  std::lock_guard lk(m_);
  if (!queue_.empty()) return false;
  return std::any_of(sources_.begin(), sources_.end(),
                     [](const Source* s) { return s->NextDueMs() != Clock::kForever; });
}

void EventLoop::RunServed(const std::function<void()>& fn) {
  // fn may serve the loop again before it returns: a modal box's nested loop, a wait that serves,
  // a toast's pass. The wake that brought us here was spent on this serve, so whatever else waits
  // needs a new one first, or a nested loop driven by wakes would never run it.
  // When only sources wait, arming the integration's timer does it without another turn of
  // its loop.
  if (OnArm && OnlySourcesWait())
    OnArm();
  else if (OnWake && OthersWait())
    OnWake();
  Guarded(fn);
}

bool EventLoop::ProcessOne() {
  Item item;
  {
    std::lock_guard lk(m_);
    if (!queue_.empty()) {
      item = std::move(queue_.front());
      queue_.pop_front();
    }
  }
  if (item.fn) {
    RunServed(item.fn);
    return true;
  }
  const std::int64_t now = clock_.NowMs();
  Source* due = DueSource(now);
  if (!due) return false;
  RunServed([due, now] { due->Fire(now); });
  return true;
}

void EventLoop::ProcessPending() {
  // A queued closure that runs a pass, run by a pass, would nest once per such closure queued
  // (a burst of toasts); the outer pass runs the rest right after it returns.
  if (inPass_) return;
  inPass_ = true;
  struct EndPass {
    bool& inPass;
    ~EndPass() { inPass = false; }
  } endPass{inPass_};
  // Bounded so that a source that is always due cannot hold the caller forever.
  for (int i = 0; i < 100000 && ProcessOne(); ++i) {
  }
}

bool EventLoop::RunUntil(const std::function<bool()>& done, std::int64_t timeoutMs) {
  const std::int64_t deadline = clock_.Deadline(timeoutMs);
  for (;;) {
    while (!done() && ProcessOne()) {
    }
    if (done()) return true;
    if (Terminated()) return false;
    std::uint64_t seen;
    {
      std::lock_guard lk(m_);
      seen = wakeups_;
    }
    const std::int64_t wakeAt = std::min(deadline, NextDueMs());
    if (clock_.NowMs() >= deadline) return done();
    clock_.WaitUntil(wakeAt, [&] {
      if (done()) return true;
      std::lock_guard lk(m_);
      return wakeups_ != seen || !queue_.empty() || terminated_;
    });
  }
}

void EventLoop::RunFor(std::int64_t ms) {
  RunUntil([] { return false; }, ms);
}

void EventLoop::Run() {
  RunUntil([this] { return Terminated(); });
}

void EventLoop::Terminate() {
  std::deque<Item> left;
  {
    std::lock_guard lk(m_);
    terminated_ = true;
    left.swap(queue_);
    ++wakeups_;
  }
  for (Item& i : left)
    if (i.abandon) i.abandon();
  clock_.Notify();
  if (OnWake) OnWake();
}

bool EventLoop::Terminated() const {
  std::lock_guard lk(m_);
  return terminated_;
}

}  // namespace plat
