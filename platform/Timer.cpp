/*
 * Schedules OnTimer as an event loop source: the loop reads NextDueMs and calls Fire once that
 * time has passed. When no runtime is current, the timer has no loop, Restart does nothing and the
 * timer is never scheduled. Restart sets the due time one interval from the clock's current time
 * and wakes the loop so that it reads the new due time.
 */
#include "platform/Timer.h"

#include "platform/Runtime.h"

namespace plat {

TTimer::TTimer(TComponent* owner) : TFmxObject(owner) {
  if (Runtime* rt = Runtime::TryCurrent()) {
    loop_ = &rt->Loop();
    loop_->AddSource(this);
  }
  Restart();
}

TTimer::~TTimer() {
  if (loop_) loop_->RemoveSource(this);
}

std::int64_t TTimer::NextDueMs() const {
  // A disabled timer, or one with an interval of 0, reports kForever and is never due.
  return enabled_ && interval_ > 0 ? due_ : Clock::kForever;
}

void TTimer::Restart() {
  if (!loop_) return;
  due_ = loop_->GetClock().NowMs() + interval_;
  loop_->Wake();
}

void TTimer::SetEnabled(bool e) {
  if (e == enabled_) return;
  enabled_ = e;
  if (e) Restart();
}

void TTimer::SetInterval(std::uint32_t ms) {
  if (ms == interval_) return;
  interval_ = ms;
  if (enabled_) Restart();
}

void TTimer::Fire(std::int64_t nowMs) {
  if (!enabled_ || interval_ == 0) return;
  // Next period first: the handler may change Interval or Enabled, or free the timer.
  due_ += interval_;
  // Missed periods are skipped instead of fired in a burst. For example, with an interval of 100,
  // a due time of 1000 and a current time of 1350, the due time becomes 1100 and then 1450.
  if (due_ <= nowMs) due_ = nowMs + interval_;
  Raise(OnTimer, this);
}

bool TTimer::ApplyProperty(const TPropValue& v) {
  if (v.Key() == "Enabled") {
    SetEnabled(v.Bool());
  } else if (v.Key() == "Interval") {
    const int ms = v.Int();
    // Negative values are rejected before the cast to unsigned.
    if (ms < 0) throw v.Fail("negative interval");
    SetInterval(static_cast<std::uint32_t>(ms));
  } else if (v.Key() == "OnTimer") {
    OnTimer = v.Handler<void(TComponent*)>(v.Key());
  } else {
    // Keys not handled here go to the base class.
    return TFmxObject::ApplyProperty(v);
  }
  return true;
}

}  // namespace plat
