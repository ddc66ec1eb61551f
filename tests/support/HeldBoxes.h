#pragma once
// Message boxes that stay up a while, as a user leaves one: each is recorded as the headless ones
// are, then the UI loop is served for the time it is held, as a real box serves it until it is
// answered. Install with rt.SetDialogs; rt.Headless() still reads the texts.

#include <cstdint>
#include <string>

#include "platform/Dialogs.h"
#include "platform/Runtime.h"

namespace testsupport {

class HeldBoxes : public plat::HeadlessDialogs {
 public:
  // Each box from now on stays up for ms of clock time; 0 answers it at once. UI thread.
  void HoldFor(std::int64_t ms) { holdMs_ = ms; }
  // Runs on the UI thread (the program's boxes go there through Synchronize).
  void ShowMessage(const std::string& text) override {
    plat::HeadlessDialogs::ShowMessage(text);
    if (holdMs_ > 0) plat::Runtime::Current().Loop().RunFor(holdMs_);
  }

 private:
  std::int64_t holdMs_ = 0;
};

}  // namespace testsupport
