#pragma once
// The UI timer: OnTimer every Interval ms while Enabled, on the UI loop's clock (virtual time in
// tests). Enabling it, or changing Interval while enabled, starts a new period from now. An
// Interval of 0 never fires. Like the class library's timer it is enabled when created.

#include <cstdint>

#include "platform/Controls.h"
#include "platform/EventLoop.h"

namespace plat {

class TTimer : public TFmxObject, private EventLoop::Source {
 public:
  explicit TTimer(TComponent* owner);
  ~TTimer() override;
  PLAT_KIND("Timer")

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool e);
  std::uint32_t Interval() const { return interval_; }
  void SetInterval(std::uint32_t ms);

  TNotifyEvent OnTimer;

  bool ApplyProperty(const TPropValue& v) override;

 private:
  std::int64_t NextDueMs() const override;
  void Fire(std::int64_t nowMs) override;
  void Restart();

  EventLoop* loop_ = nullptr;
  bool enabled_ = true;
  std::uint32_t interval_ = 1000;
  std::int64_t due_ = 0;
};

}  // namespace plat
