#pragma once
// Tells a socket operation's errors apart by their type.

#include <functional>
#include <string>

#include "platform/bluetooth/Bluetooth.h"

namespace testsupport {

// "loss" when the operation found the link broken, "other" for any other Bluetooth error,
// "nothing" when it ran through.
inline std::string Raised(const std::function<void()>& op) {
  try {
    op();
  } catch (const plat::bt::ELinkLost&) {
    return "loss";
  } catch (const plat::bt::EBluetooth&) {
    return "other";
  }
  return "nothing";
}

}  // namespace testsupport
