/*
 * Formats the four counters as one report line, each read on its own rather than together.
 */
#include "platform/RunCounters.h"

namespace plat {

std::string RunCounters::Line() const {
  return "counters wakeups=" + std::to_string(Wakeups()) + " paints=" + std::to_string(Paints()) +
         " painted_px=" + std::to_string(PaintedPixels()) + " live=" + std::to_string(Live());
}

}  // namespace plat
