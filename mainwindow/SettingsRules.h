#pragma once
// The rules of the dashboard's settings group, free of controls: how one plus or minus changes
// a setting, the preset couplings, the preset selector's stepping over hidden items, and the
// captions and track-chart points drawn from the 17 values.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "converter/Commands.h"
#include "platform/Format.h"

namespace settings {

// Indexes of the settings block.
enum TIndex : std::size_t {
  kOut1Min = 0,
  kOut1Hyst = 1,
  kOut1AlphaMin = 2,
  kOut1AlphaHyst = 3,
  kOut1Lim = 4,
  kOut2Min = 5,
  kOut2Wot = 6,
  kOut2AlphaMin = 7,
  kOut2AlphaWot = 8,
  kOut2AlphaMax = 9,
  kOut2Lim = 10,
  kAtMin = 11,
  kAtMax = 12,
  kAtAlphaMin = 13,
  kAtAlphaMax = 14,
  kAngleOffset = 16,
};

// Limits of the steps: tenths of a degree, converter counts.
inline constexpr int kAngleOffsetLimit = 125;
inline constexpr int kOut1AngleMax = 895;
inline constexpr int kAngleMax = 900;
inline constexpr int kTenBitMax = 1023;
inline constexpr int kEightBitMax = 255;

// What the checked radio button steps, in the order the step handler tests the buttons.
enum class TTarget {
  AngleOffset,
  Out2AlphaMin,
  AtAlphaMin,
  AtAlphaMax,
  Out2AlphaWot,
  Out1AlphaHyst,
  Out1AlphaMin,
  Out1Min,
  Out1Hyst,
  Out2AlphaMax,
  Out2Wot,
  AtMin,
  AtMax,
  Selector,
  Out1Lim,
  Out2Lim,
  Out2Min,
};

// One plus (true) or minus step of a setting; Selector changes nothing here.
void Step(cmd::TSettingsValues& v, TTarget target, bool plus);

// The couplings some presets need after every step, chosen by the selected item's text.
void ApplyCouplings(cmd::TSettingsValues& v, std::string_view presetText);

// The item a selector step selects, given which items are visible and the selected one (-1 for
// none); -1 when no item is visible.
int StepSelector(const std::vector<bool>& visible, int selected, bool plus);

// Caption parts: "15", "-1.2", "0.312" (the user's decimal separator).
std::string AngleText(std::int16_t tenths, const plat::TFormatSettings& fs);
std::string Volts10Text(std::int16_t counts, const plat::TFormatSettings& fs);
std::string Volts8Text(std::int16_t counts, const plat::TFormatSettings& fs);
double Degrees(std::int16_t tenths);
// Volts rounded as shown: three decimals for 10-bit outputs, two for the 8-bit one.
double Volts10(std::int16_t counts);
double Volts8(std::int16_t counts);

struct TPoint {
  double x;
  double y;
  bool operator==(const TPoint&) const = default;
};

// The points of the OUT1, OUT2 (up to alpha-wot), WOT and AT lines, in the order added.
std::array<std::vector<TPoint>, 4> TrackPoints(const cmd::TSettingsValues& v);

}  // namespace settings
