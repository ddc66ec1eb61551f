#include "converter/CorrTable.h"

#include <cmath>

namespace corr {

// The default rounding mode rounds ties to even.
std::int64_t RoundExtended(long double x) {
  return static_cast<std::int64_t>(std::nearbyint(x));
}

}  // namespace corr
