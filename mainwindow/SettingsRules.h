#pragma once
// The rules of the dashboard's settings group, free of controls. One table holds a row per
// setting of the block: its radio button, caption, number format, step, limits and couplings.
// The captions, the track chart, the plus and minus steps, the preset couplings and the range
// check of a read all take that table by reference, so a changed row changes all of them.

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
  kCarried = 15,
  kAngleOffset = 16,
};

// Limits of the steps: tenths of a degree, converter counts.
inline constexpr int kAngleOffsetLimit = 125;
inline constexpr int kOut1AngleMax = 895;
inline constexpr int kAngleMax = 900;
inline constexpr int kTenBitMax = 1023;
inline constexpr int kEightBitMax = 255;

// How a setting's counts become the number of its caption and chart: counts × num / den, rounded
// half to even to `decimals` places, then `unit`. In counts mode an output level shows its bare
// counts instead; an angle never does.
struct TFormat {
  std::int64_t num;
  std::int64_t den;
  int decimals;
  std::string_view unit;
  bool level;
};
inline constexpr TFormat kAngle{1, 10, 1, "°", false};
inline constexpr TFormat kVolts10{5, 1024, 3, "V", true};
inline constexpr TFormat kVolts8{5, 255, 2, "V", true};
inline constexpr TFormat kCounts{1, 1, 0, "", true};

inline constexpr std::size_t kNoNeighbour = static_cast<std::size_t>(-1);

// A value the setting takes from another after every step while one of some presets is selected.
struct TCoupling {
  // Bit k: while selector item k is selected.
  std::uint32_t presets = 0;
  std::size_t source = 0;
  // The row's max minus the source, instead of the source itself.
  bool mirrored = false;
};

struct TRow {
  // How messages name the setting.
  std::string_view name{};
  // The radio button that selects and shows it; empty for a setting neither shown nor edited.
  std::string_view button{};
  // What the caption shows before the number, and before the bare counts in counts mode.
  std::string_view caption{};
  std::string_view countsCaption{};
  TFormat format = kCounts;
  // What one plus adds and one minus takes; 0 for a setting that is not edited.
  int step = 0;
  int min = 0;
  int max = 0;
  // A plus at or above max sets max, a minus at or below min sets min; otherwise such a step
  // leaves the value alone.
  bool plusClamps = false;
  bool minusClamps = false;
  // The angles of one output keep their order: a step towards a neighbour is bounded by it
  // instead of by min or max, and with `pushes` a step that the neighbour blocks moves the
  // neighbour along (and that one its own, the same way). A read is checked against both; a
  // neighbour that a preset's coupling sets from the same source as this one may equal it.
  std::size_t below = kNoNeighbour;
  std::size_t above = kNoNeighbour;
  bool pushes = false;
  TCoupling coupling{};
};

// Row k is entry k of the block.
struct TTable {
  std::array<TRow, cmd::kSettingsCount> rows;
  static constexpr std::size_t size() { return cmd::kSettingsCount; }
  const TRow& operator[](std::size_t i) const { return rows[i]; }
  TRow& operator[](std::size_t i) { return rows[i]; }
};

// The converter's settings as the program edits and shows them.
extern const TTable kSettingsTable;

// One plus (true) or minus step of entry `index`; a row whose step is 0 changes nothing.
void Step(const TTable& table, cmd::TSettingsValues& v, std::size_t index, bool plus);

// The couplings of the selected preset (by its item text), in index order, after every step.
void ApplyCouplings(const TTable& table, cmd::TSettingsValues& v, std::string_view presetText);

// The entries whose values lie outside their row's limits or out of order with their neighbours.
[[nodiscard]] std::vector<std::size_t> OutOfRange(const TTable& table,
                                                  const cmd::TSettingsValues& v);
// The warning that names those entries, in English and Russian; empty when there are none.
// `keptShown`: the dashboard shows the tuner's kept block, not the values read.
std::string OutOfRangeWarning(const TTable& table, const std::vector<std::size_t>& entries,
                              bool keptShown = false);

// The item a selector step selects, given which items are visible and the selected one (-1 for
// none); -1 when no item is visible.
int StepSelector(const std::vector<bool>& visible, int selected, bool plus);

// The number as shown: "15", "-1.2", "0.312" (the user's decimal separator).
double Scaled(const TFormat& format, std::int16_t counts);
std::string ScaledText(const TFormat& format, std::int16_t counts, const plat::TFormatSettings& fs);
// A radio button's caption: "αmin=15°", "hyst=4.883V", in counts mode "hyst= 1000".
std::string Caption(const TRow& row, std::int16_t counts, bool countsMode,
                    const plat::TFormatSettings& fs);

struct TPoint {
  double x;
  double y;
  bool operator==(const TPoint&) const = default;
};

// The points of the OUT1, OUT2 (up to alpha-wot), WOT and AT lines, in the order added.
std::array<std::vector<TPoint>, 4> TrackPoints(const TTable& table, const cmd::TSettingsValues& v);

}  // namespace settings
