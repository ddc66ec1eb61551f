#pragma once
// The O2 sensor conversion: the value stored for the converter's O2 word and the gauge the
// dashboard shows for it. Sensor types are the O2 selector's items; the log asks only for type 0,
// the narrow-band 0-1 V signal (other types are treated like it).

#include <cstdint>
#include <string>

#include "platform/Graphics.h"

inline constexpr std::int32_t kO2SensorNarrowBand = 0;

// One O2 step is 5/256 V.
inline constexpr double kO2VoltsPerStep = 5.0 / 256.0;

// The gauge colours, by level.
inline constexpr plat::TAlphaColor kO2Lean = 0xFF0080FF;
inline constexpr plat::TAlphaColor kO2Ok = 0xFF00DD00;
inline constexpr plat::TAlphaColor kO2Rich = 0xFFFFFF00;
inline constexpr plat::TAlphaColor kO2VeryRich = 0xFFFF0000;

struct TO2Gauge {
  std::int32_t Level = 0;  // 0..255; 1 V fills it
  plat::TAlphaColor Colour = kO2Lean;
  std::string Text;  // volts to two decimals and "V", e.g. "0.45V"
};

// sensorType: kept, as the system's interface names it; it has no effect (every type is type 0).
// The stored value of an O2 word already shifted right by 2 bits.
std::int32_t O2Convert(std::int32_t raw, std::int32_t sensorType);
void O2Display(std::int32_t value, std::int32_t sensorType, std::int32_t& level,
               plat::TAlphaColor& colour, std::string& text);
TO2Gauge O2Display(std::int32_t value, std::int32_t sensorType);
