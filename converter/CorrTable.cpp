#include "converter/CorrTable.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

namespace corr {

// The default rounding mode rounds ties to even.
std::int64_t RoundExtended(long double x) {
  return static_cast<std::int64_t>(std::nearbyint(x));
}

std::int32_t LeadingInt(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
  std::int64_t v = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
    if (v <= kLimit) v = v * 10 + (text[i] - '0');
  if (negative) return static_cast<std::int32_t>(std::max(-v, -kLimit));
  return static_cast<std::int32_t>(std::min(v, kLimit - 1));
}

}  // namespace corr
