/*
 * Turns a stored O2 value into the dashboard gauge: a level from 0 to 255, a colour chosen by that
 * level, and the voltage text. The sensor type is passed along but changes nothing.
 */
#include "datalog/O2Sensor.h"

#include "platform/Format.h"

namespace {
// 255 / 51.2 rounded: 1 V (51.2 steps) fills the gauge.
constexpr double kLevelPerStep = 4.98;
constexpr std::int32_t kLevelMax = 255;
constexpr double kOkFrom = 124.5;
constexpr double kRichAbove = 199.2;
constexpr double kVeryRichAbove = 224.1;
}  // namespace

std::int32_t O2Convert(std::int32_t raw, std::int32_t /*sensorType*/) {
  return raw;
}

void O2Display(std::int32_t value, std::int32_t /*sensorType*/, std::int32_t& level,
               plat::TAlphaColor& colour, std::string& text) {
  const double scaled = value * kLevelPerStep;
  // For example, value 30 scales to 149.4, which is truncated to level 149 and falls in the OK
  // band. Value 600 scales to 2988 and is capped at 255.
  level = scaled > kLevelMax ? kLevelMax : static_cast<std::int32_t>(scaled < 0 ? 0 : scaled);
  if (level < kOkFrom)
    colour = kO2Lean;
  else if (level <= kRichAbove)
    colour = kO2Ok;
  else if (level <= kVeryRichAbove)
    colour = kO2Rich;
  else
    colour = kO2VeryRich;
  // 30 steps are 0.5859 V, shown as "0.59V".
  text = plat::FloatToStr(plat::RoundHalfEvenTo(value * kO2VoltsPerStep, 2)) + "V";
}

TO2Gauge O2Display(std::int32_t value, std::int32_t sensorType) {
  TO2Gauge g;
  O2Display(value, sensorType, g.Level, g.Colour, g.Text);
  return g;
}
