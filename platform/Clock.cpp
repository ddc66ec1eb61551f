/*
 * Implements a clock in one of two modes. A real clock waits on a condition variable against
 * steady time. A virtual clock registers each wait as a Waiter and moves virtualNow_ only when
 * every attached thread is blocked, or when Advance is called. Notify, Advance and
 * MaybeAdvanceLocked clear a waiter's blocked flag, and its WaitUntil loop then rechecks its
 * predicate and deadline.
 */
#include "platform/Clock.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace plat {
namespace {

std::int64_t SteadyMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Which clock, if any, counts the calling thread's waits.
thread_local const Clock* tAdoptedBy = nullptr;

}  // namespace

std::unique_ptr<Clock> Clock::MakeReal() {
  return std::make_unique<Clock>(false);
}
std::unique_ptr<Clock> Clock::MakeVirtual() {
  return std::make_unique<Clock>(true);
}

Clock::Clock(bool isVirtual) : virtual_(isVirtual), realStart_(SteadyMs()) {}
Clock::~Clock() = default;

std::int64_t Clock::NowMs() const {
  if (!virtual_) return SteadyMs() - realStart_;
  std::lock_guard lk(m_);
  return virtualNow_;
}

std::int64_t Clock::Deadline(std::int64_t ms) const {
  // Treating half of kForever or more as forever keeps NowMs() + ms from overflowing. A negative
  // ms gives a deadline of now.
  if (ms >= kForever / 2) return kForever;
  return NowMs() + std::max<std::int64_t>(ms, 0);
}

void Clock::Sleep(std::int64_t ms) {
  static const std::function<bool()> never = [] { return false; };
  WaitUntil(Deadline(ms), never);
}

bool Clock::WaitUntil(std::int64_t deadlineMs, const std::function<bool()>& pred) {
  std::unique_lock lk(m_);
  if (pred()) return true;
  if (!virtual_) {
    for (;;) {
      if (deadlineMs == kForever) {
        cv_.wait(lk);
      } else {
        const std::int64_t now = SteadyMs() - realStart_;
        if (now >= deadlineMs) return false;
        // A wakeup may come from Notify or be spurious, so the loop rechecks the predicate and the
        // remaining time.
        cv_.wait_for(lk, std::chrono::milliseconds(deadlineMs - now));
      }
      if (pred()) return true;
    }
  }
  if (virtualNow_ >= deadlineMs) return false;
  // The waiter lives on this stack frame and stays in waiters_ until the erase below. It counts as
  // a participant only on a thread adopted by this clock.
  Waiter w{&pred, deadlineMs, tAdoptedBy == this, true};
  waiters_.push_back(&w);
  bool result = false;
  for (;;) {
    // This wait may be the last attached thread to block, so it tries to move time before
    // sleeping.
    MaybeAdvanceLocked();
    cv_.wait(lk, [&] { return !w.blocked; });
    if (pred()) {
      result = true;
      break;
    }
    if (virtualNow_ >= deadlineMs) break;
    w.blocked = true;  // woken for someone else
  }
  waiters_.erase(std::find(waiters_.begin(), waiters_.end(), &w));
  return result;
}

void Clock::Notify() {
  std::lock_guard lk(m_);
  if (virtual_) {
    for (Waiter* w : waiters_)
      if (w->blocked && (*w->pred)()) w->blocked = false;
  }
  cv_.notify_all();
}

void Clock::MaybeAdvanceLocked() {
  int blockedParticipants = 0;
  std::int64_t next = kForever;
  for (Waiter* w : waiters_) {
    if (!w->blocked) continue;
    if (w->participant) ++blockedParticipants;
    next = std::min(next, w->deadline);
  }
  // Example: with 2 participants and 1 blocked, time stays put.
  if (participants_ == 0 || blockedParticipants < participants_) return;
  if (next == kForever) return;  // everyone waits for something only another thread can give
  virtualNow_ = std::max(virtualNow_, next);
  for (Waiter* w : waiters_)
    if (w->blocked && w->deadline <= virtualNow_) w->blocked = false;
  cv_.notify_all();
}

void Clock::Attach() {
  std::lock_guard lk(m_);
  ++participants_;
}

void Clock::Detach() {
  std::lock_guard lk(m_);
  --participants_;
  // The detached thread may have been the last one busy, so the remaining waiters may now let time
  // advance.
  if (virtual_) MaybeAdvanceLocked();
}

void Clock::AdoptCurrentThread() {
  tAdoptedBy = this;
}
void Clock::LeaveCurrentThread() {
  if (tAdoptedBy == this) tAdoptedBy = nullptr;
}

void Clock::Advance(std::int64_t ms) {
  std::lock_guard lk(m_);
  if (!virtual_) return;
  virtualNow_ += std::max<std::int64_t>(ms, 0);
  for (Waiter* w : waiters_)
    if (w->blocked && w->deadline <= virtualNow_) w->blocked = false;
  cv_.notify_all();
}

}  // namespace plat
