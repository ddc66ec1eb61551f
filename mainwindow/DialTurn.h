#pragma once
// The round dials of the correction panel and the O2 setup step a value by one notch per move.

namespace dial {

// The dial's value at either end stop (degrees).
inline constexpr double kEndStop = 180;

// -1 when the dial moved up from last to now (the value goes down), +1 when it moved down, and 0
// when it did not move or passed an end stop, which wraps it from one side to the other.
inline int Turn(double now, double last) {
  if (now == last) return 0;
  const bool wrapped = (now >= 0 && last == -kEndStop) || (now < 0 && last == kEndStop);
  if (wrapped) return 0;
  return now > last ? -1 : 1;
}

}  // namespace dial
