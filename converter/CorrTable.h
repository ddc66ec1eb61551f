#pragma once
// Layout, scales and number helpers of the in-memory correction table (MAF curve, eight MAF
// settings, IAT and ECT corrections), which lives beside the settings block and is never sent
// or saved.

#include <cstdint>
#include <string>
#include <vector>

namespace plat {
class TNumberBox;
}

namespace corr {

inline constexpr std::int32_t kCurveSize = 256;
inline constexpr std::int32_t kCurveLast = 255;
inline constexpr std::int32_t kMafSettingsFirst = 256;
inline constexpr std::int32_t kMafSettingsCount = 8;
inline constexpr std::int32_t kIatFirst = 264;
inline constexpr std::int32_t kIatLast = 327;
inline constexpr std::int32_t kEctFirst = 328;
inline constexpr std::int32_t kEctLast = 391;
inline constexpr std::int32_t kTableSize = 392;
// Curve positions per IAT/ECT cell.
inline constexpr std::int32_t kCellsPerCorr = 4;
// The cells OneToOne and the settings editor walk.
inline constexpr std::int32_t kPointCount = 17;

// Edit and learned marks.
inline constexpr std::int32_t kMarked = 255;
inline constexpr std::int32_t kCurveMax = 255;
// IAT/ECT corrections and nudges stay within this many steps either way.
inline constexpr std::int32_t kCorrLimit = 30;
// The chart's IAT/ECT band in percent: 30 * 100 / 255 in single precision.
inline constexpr float kCorrBandPercent = 11.764706f;
// The ECT chart edit scales by 256 where every other edit scales by 255.
inline constexpr double kEctEditScale = 256.0;
inline constexpr double kEditScale = 255.0;

// MAF settings (indexes into the table) and their defaults.
inline constexpr std::int32_t kMafTime = 256;
inline constexpr std::int32_t kTreshold = 257;
inline constexpr std::int32_t kEnrichmentFactor = 258;
inline constexpr std::int32_t kEnleanmentFactor = 259;
inline constexpr std::int32_t kSmoothMaf = 260;
inline constexpr std::int32_t kSmoothTps = 261;
inline constexpr std::int32_t kSmoothRpm = 262;
inline constexpr std::int32_t kTpsThreshold = 263;
inline constexpr std::int16_t kMafDefaults[kMafSettingsCount] = {4, 5, 128, 64, 128, 0, 128, 255};
// Box percent scale and the enrichment box's zero point.
inline constexpr double kBoxScale = 1.28;
inline constexpr std::int32_t kEnrichmentZero = 128;
inline constexpr double kSmoothTpsScale = 10.0;

// Edit targets of the table chart.
enum TEditTarget : std::int32_t {
  kTargetCurve = 0,
  kTargetIat = 1,
  kTargetEct = 2,
  kTargetLearned = 3
};

// The charts' full scale in percent.
inline constexpr double kFullPercent = 100.0;

// Chart position of a stored value: v * 100 / 255 in single precision.
inline float ToPercent(std::int32_t v) {
  return static_cast<float>(v) * 100.0f / 255.0f;
}
// The same as 100 * v / 255, the order the dash chart's upper window bounds use (single
// precision rounds the two orders differently).
inline float ToPercentScaledFirst(std::int32_t v) {
  return 100.0f * static_cast<float>(v) / 255.0f;
}

// Stored entries are 16 bits wide: v wrapped into them.
inline std::int16_t To16(std::int64_t v) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(v & 0xFFFF));
}
// An entry of which only the low byte counts, read as a signed byte.
inline std::int8_t SignedLowByte(std::int16_t v) {
  return static_cast<std::int8_t>(static_cast<std::uint16_t>(v) & 0xFF);
}

// Nearest integer, ties to even, computed in extended precision.
std::int64_t RoundExtended(long double x);

}  // namespace corr

// One snapshot of the correction table state, each vector whole.
struct TUndoEntry {
  std::vector<std::int32_t> Table;
  std::vector<std::int32_t> EditMarks;
  std::vector<std::int32_t> LearnedMarks;
  std::vector<std::int32_t> Learned;
  bool operator==(const TUndoEntry&) const = default;
};

// The eight number boxes of the MAF settings, bound by name.
struct TMafBoxes {
  plat::TNumberBox* SmoothTps_nb = nullptr;
  plat::TNumberBox* SmoothMaf_nb = nullptr;
  plat::TNumberBox* SmoothRpm_nb = nullptr;
  plat::TNumberBox* MafTime_nb = nullptr;
  plat::TNumberBox* Treshold_nb = nullptr;
  plat::TNumberBox* EnrichmentFactor_nb = nullptr;
  plat::TNumberBox* EnleanmentFactor_nb = nullptr;
  plat::TNumberBox* TpsThreshold_nb = nullptr;
};
