/*
 * Applies the settings table's rules: stepping an entry within its limits, keeping angle
 * neighbours in order and pushing them along, copying coupled values for the selected preset,
 * checking a received block, and turning counts into shown numbers, captions and chart points.
 * Every function works on a cmd::TSettingsValues array indexed by TIndex, and the TTable passed in
 * supplies each row's limits, neighbours, formats and couplings. Step drives the recursive Move,
 * which may shift a chain of neighbours, and the header has ApplyCouplings run after every step so
 * coupled rows follow their sources. Scaled repeats the converter's integer arithmetic and
 * half-to-even rounding, so captions and the chart show the same number.
 */
#include "mainwindow/SettingsRules.h"

#include <algorithm>
#include <cstdlib>

#include "converter/Presets.h"

namespace settings {

namespace {

// The x of the last point of each track line.
constexpr double kChartRightDegrees = 90;
// Preset masks hold one bit per position of an item in kPresetItemTexts, matching the bit that
// ApplyCouplings computes; kStiloOr3Pin covers two presets.
constexpr std::uint32_t kStilo = 1u << kFiatStiloPresetItem;
constexpr std::uint32_t kStiloOr3Pin = kStilo | 1u << kBmw3PinPresetItem;

// Integer division rounded to the nearest, ties to even (d > 0).
std::int64_t DivHalfEven(std::int64_t n, std::int64_t d) {
  // C++ division truncates toward zero, so a negative remainder is moved into 0 to d-1 and the
  // quotient floored. For example, -7/2 gives q=-3, r=-1, which becomes r=1, q=-4; that is a tie
  // with an even q, so the result stays -4.
  std::int64_t q = n / d;
  std::int64_t r = n % d;
  if (r < 0) {
    r += d;
    --q;
  }
  // Rounds up past half, and rounds a tie only when q is odd: 7/2 gives 4, 5/2 gives 2.
  if (2 * r > d || (2 * r == d && (q % 2) != 0)) ++q;
  return q;
}

// A zero or negative n gives 1.
std::int64_t PowerOfTen(int n) {
  std::int64_t p = 1;
  while (n-- > 0) p *= 10;
  return p;
}

// Moves entry i by d (a plus when d > 0) within its limit, or within its neighbour on that side;
// with push, a neighbour in the way is moved first. True when the entry moved.
bool Move(const TTable& t, cmd::TSettingsValues& v, std::size_t i, int d, bool push) {
  // With no neighbour, the step stops at the row's limit: an up-step of 5 from 1020 with max 1023
  // gives 1023. At or past the limit, the value is set to the limit only when the clamp flag is
  // set, and either way the result is false.
  const TRow& r = t[i];
  const bool up = d > 0;
  const int x = v[i];
  auto set = [&v, i](int value) { v[i] = static_cast<std::int16_t>(value); };
  const std::size_t n = up ? r.above : r.below;
  if (n == kNoNeighbour) {
    const int limit = up ? r.max : r.min;
    if (up ? x < limit : x > limit) {
      set(up ? std::min(x + d, limit) : std::max(x + d, limit));
      return true;
    }
    if (up ? r.plusClamps : r.minusClamps) set(limit);
    return false;
  }
  // How far the entry may go before it meets its neighbour.
  const int room = up ? v[n] - 1 - x : x - 1 - v[n];
  // The entry stays put when the step exceeds the room and either pushing is off or the neighbour
  // itself could not move; a successful push moves the neighbour by the full d.
  if (room < std::abs(d) && !(push && Move(t, v, n, d, true))) return false;
  set(x + d);
  return true;
}

// Both rows take one source's value after every step of the same presets, so they are equal in
// every block those presets' steps make.
bool CoupledAlike(const TRow& a, const TRow& b) {
  // A zero preset mask is excluded, so two uncoupled rows never count as alike.
  return a.coupling.presets != 0 && a.coupling.presets == b.coupling.presets &&
         a.coupling.source == b.coupling.source && a.coupling.mirrored == b.coupling.mirrored;
}

// Entry i lies on the wrong side of its neighbour n, `up` the neighbour above it.
bool OutOfOrder(const TTable& t, const cmd::TSettingsValues& v, std::size_t i, std::size_t n,
                bool up) {
  // Equal neighbours are out of order unless coupled alike: OUT2 αwot and αmax both copy OUT1
  // αhyst under the Stilo preset and may be equal, while αmin and αhyst of OUT1 may not.
  if (n == kNoNeighbour) return false;
  if (v[i] == v[n]) return !CoupledAlike(t[i], t[n]);
  return up ? v[i] > v[n] : v[i] < v[n];
}

}  // namespace

// The rows in index order; a row's limits are those the plus and minus keep.
constexpr TTable kSettingsTable{{{
    {.name = "OUT1 min",
     .button = "RB_OUT1_MIN",
     .caption = "min=",
     .countsCaption = "min=",
     .format = kVolts10,
     .step = 1,
     .min = 0,
     .max = kTenBitMax,
     .minusClamps = true},
    {.name = "OUT1 hyst",
     .button = "RB_OUT1",
     .caption = "hyst=",
     .countsCaption = "hyst= ",
     .format = kVolts10,
     .step = 1,
     .min = 0,
     .max = kTenBitMax,
     .plusClamps = true,
     .minusClamps = true},
    {.name = "OUT1 αmin",
     .button = "Rb_Out1_AlphaMin",
     .caption = "αmin=",
     .format = kAngle,
     .step = 1,
     .min = 0,
     .max = kOut1AngleMax,
     .above = kOut1AlphaHyst,
     .pushes = true},
    {.name = "OUT1 αhyst",
     .button = "RbHyst2",
     .caption = "αhyst=",
     .format = kAngle,
     .step = 1,
     .min = 0,
     .max = kOut1AngleMax,
     .below = kOut1AlphaMin,
     .pushes = true},
    {.name = "OUT1 lim",
     .button = "Track1MaxRB",
     .caption = "lim=",
     .countsCaption = "lim=",
     .format = kVolts10,
     .step = 1,
     .min = 0,
     .max = kTenBitMax,
     .plusClamps = true,
     .coupling = {kStiloOr3Pin, kOut1Hyst}},
    {.name = "OUT2 min",
     .button = "Track2MinRB",
     .caption = "min=",
     .countsCaption = "min=",
     .format = kVolts10,
     .step = 1,
     .min = 0,
     .max = kTenBitMax,
     .coupling = {kStilo, kOut1Min, true}},
    {.name = "OUT2 wot",
     .button = "RB_OUT_WOT_K",
     .caption = "wot=",
     .countsCaption = "wot=",
     .format = kVolts10,
     .step = 1,
     .min = 0,
     .max = kTenBitMax,
     .plusClamps = true,
     .coupling = {kStilo, kOut1Hyst, true}},
    {.name = "OUT2 αmin",
     .button = "Alpha2RB",
     .caption = "αmin=",
     .format = kAngle,
     .step = 1,
     .min = 0,
     .max = kAngleMax,
     .above = kOut2AlphaWot,
     .pushes = true,
     .coupling = {kStilo, kOut1AlphaMin}},
    {.name = "OUT2 αwot",
     .button = "RB_AlphaWot",
     .caption = "αwot=",
     .format = kAngle,
     .step = 1,
     .min = 0,
     .max = kAngleMax,
     .below = kOut2AlphaMin,
     .above = kOut2AlphaMax,
     .coupling = {kStilo, kOut1AlphaHyst}},
    {.name = "OUT2 αmax",
     .button = "RB_OUT2_MaxAlpha",
     .caption = "αmax=",
     .format = kAngle,
     .step = 1,
     .min = 0,
     .max = kAngleMax,
     .below = kOut2AlphaWot,
     .coupling = {kStilo, kOut1AlphaHyst}},
    {.name = "OUT2 lim",
     .button = "Track2MaxRB",
     .caption = "lim=",
     .countsCaption = "lim=",
     .format = kVolts10,
     .step = 1,
     .min = 0,
     .max = kTenBitMax,
     .plusClamps = true,
     .coupling = {kStilo, kOut2Wot}},
    {.name = "AT min",
     .button = "RB_AT_MIN",
     .caption = "min=",
     .countsCaption = "min=",
     .format = kVolts8,
     .step = 1,
     .min = 0,
     .max = kEightBitMax,
     .plusClamps = true,
     .minusClamps = true},
    {.name = "AT max",
     .button = "RB_AT",
     .caption = "max=",
     .countsCaption = "max=",
     .format = kVolts8,
     .step = 1,
     .min = 0,
     .max = kEightBitMax,
     .plusClamps = true},
    {.name = "AT αmin",
     .button = "RB_AT_AlphaMin",
     .caption = "αmin=",
     .format = kAngle,
     .step = 1,
     .min = 0,
     .max = kAngleMax},
    {.name = "AT αmax",
     .button = "RB_AT_AlphaMax",
     .caption = "αmax=",
     .format = kAngle,
     .step = 1,
     .min = 0,
     .max = kAngleMax},
    // Carried as it comes: neither shown nor edited, any value will do.
    {.name = "entry 15", .format = kCounts, .step = 0, .min = INT16_MIN, .max = INT16_MAX},
    {.name = "α offset",
     .button = "RbAlpha",
     .caption = "α=",
     .format = kAngle,
     .step = 1,
     .min = -kAngleOffsetLimit,
     .max = kAngleOffsetLimit,
     .plusClamps = true,
     .minusClamps = true},
}}};

void Step(const TTable& table, cmd::TSettingsValues& v, std::size_t index, bool plus) {
  // An index past the table and a row with step 0, such as entry 15, are ignored, and whether Move
  // succeeded is dropped.
  if (index >= table.size()) return;
  const TRow& r = table[index];
  if (r.step == 0) return;
  Move(table, v, index, plus ? r.step : -r.step, r.pushes);
}

void ApplyCouplings(const TTable& table, cmd::TSettingsValues& v, std::string_view presetText) {
  // A preset text absent from kPresetItemTexts leaves every value unchanged.
  const auto item = std::find(kPresetItemTexts.begin(), kPresetItemTexts.end(), presetText);
  if (item == kPresetItemTexts.end()) return;
  const std::uint32_t bit = 1u << (item - kPresetItemTexts.begin());
  for (std::size_t i = 0; i < table.size(); ++i) {
    const TCoupling& c = table[i].coupling;
    // Rows are visited in index order, so a row whose source has an earlier index gets that
    // source's value as already coupled in this pass: under Stilo, OUT2 lim copies OUT2 wot, which
    // has just taken OUT1 hyst.
    if ((c.presets & bit) == 0) continue;
    // A mirrored row takes the max minus the source: with OUT1 min at 100, OUT2 min becomes 1023 -
    // 100 = 923.
    v[i] = c.mirrored ? static_cast<std::int16_t>(table[i].max - v[c.source]) : v[c.source];
  }
}

std::vector<std::size_t> OutOfRange(const TTable& table, const cmd::TSettingsValues& v) {
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < table.size(); ++i) {
    const TRow& r = table[i];
    const int x = v[i];
    // Each entry is checked against its own limits and against both neighbours; entry 15's limits
    // span the whole int16 range, so only order could flag it.
    const bool outside = x < r.min || x > r.max || OutOfOrder(table, v, i, r.below, false) ||
                         OutOfOrder(table, v, i, r.above, true);
    if (outside) out.push_back(i);
  }
  return out;
}

std::string OutOfRangeWarning(const TTable& table, const std::vector<std::size_t>& entries,
                              bool keptShown) {
  // The same comma-separated names appear in the English text and again in the Russian one, and
  // keptShown picks the explanation used in both.
  if (entries.empty()) return {};
  std::string names;
  for (std::size_t i : entries) {
    if (!names.empty()) names += ", ";
    names += table[i].name;
  }
  const std::string_view english =
      keptShown ? ".\nThe settings shown are yours, kept through the reconnect; the write stores "
                  "them in place of the converter's.\n\n"
                : ".\nThey are shown as read; please check them before you change or write "
                  "them.\n\n";
  const std::string_view russian =
      keptShown ? ".\nПоказаны ваши настройки, сохранённые при переподключении; запись сохранит "
                  "их в конвертере вместо его собственных."
                : ".\nОни показаны как считаны; проверьте их, прежде чем менять или записывать.";
  return "The converter sent settings out of range: " + names + std::string(english) +
         "Конвертер прислал настройки вне допустимых пределов: " + names + std::string(russian);
}

int StepSelector(const std::vector<bool>& visible, int selected, bool plus) {
  const int n = static_cast<int>(visible.size());
  if (n == 0) return -1;
  auto shown = [&visible](int i) { return visible[static_cast<std::size_t>(i)]; };
  if (plus) {
    // Plus searches forward from the next item and wraps to 0: with visible {F,T,F,T} and item 3
    // selected, start is 0 and item 1 is chosen; no selection, or the last item selected, also
    // starts at 0.
    const int start = (selected < 0 || selected >= n - 1) ? 0 : selected + 1;
    for (int i = start; i < n; ++i)
      if (shown(i)) return i;
    for (int i = 0; i <= start; ++i)
      if (shown(i)) return i;
    return -1;
  }
  // Minus searches downward from the previous item, or from the last item when nothing or item 0
  // is selected: with visible {F,T,F,T} and item 3 selected, it finds item 1.
  const int start = (selected <= 0 || selected >= n) ? n - 1 : selected - 1;
  for (int i = start; i >= 0; --i)
    if (shown(i)) return i;
  return -1;
}

double Scaled(const TFormat& format, std::int16_t counts) {
  // For kVolts10 with counts 1000, the product is 5000, times 1000 places gives 5,000,000, and
  // divided by 1024 with rounding gives 4883, so the result is 4.883.
  const std::int64_t places = PowerOfTen(format.decimals);
  // The product with num is the converter's 32-bit arithmetic, before the division.
  const std::int64_t product =
      static_cast<std::int32_t>(counts) * static_cast<std::int32_t>(format.num);
  return static_cast<double>(DivHalfEven(product * places, format.den)) /
         static_cast<double>(places);
}

std::string ScaledText(const TFormat& format, std::int16_t counts,
                       const plat::TFormatSettings& fs) {
  return plat::FloatToStr(Scaled(format, counts), fs);
}

std::string Caption(const TRow& row, std::int16_t counts, bool countsMode,
                    const plat::TFormatSettings& fs) {
  // Only level formats show bare counts in counts mode; an angle keeps its scaled number and unit.
  if (countsMode && row.format.level)
    return std::string(row.countsCaption) + plat::IntToStr(counts);
  return std::string(row.caption) + ScaledText(row.format, counts, fs) +
         std::string(row.format.unit);
}

std::array<std::vector<TPoint>, 4> TrackPoints(const TTable& table, const cmd::TSettingsValues& v) {
  // Each point pairs an angle, scaled to degrees, with an output level, scaled to volts.
  auto at = [&](std::size_t i) { return Scaled(table[i].format, v[i]); };
  const double right = kChartRightDegrees;
  // OUT1 stays flat at min up to αmin, ramps to hyst at αhyst, rises straight to lim and runs flat
  // to the right edge. OUT2 is split at αwot into its ramp and a WOT line from wot to lim at αmax;
  // AT stays flat, ramps from αmin to αmax, then stays flat.
  return {{
      {{0, at(kOut1Min)},
       {at(kOut1AlphaMin), at(kOut1Min)},
       {at(kOut1AlphaHyst), at(kOut1Hyst)},
       {at(kOut1AlphaHyst), at(kOut1Lim)},
       {right, at(kOut1Lim)}},
      {{0, at(kOut2Min)}, {at(kOut2AlphaMin), at(kOut2Min)}, {at(kOut2AlphaWot), at(kOut2Wot)}},
      {{at(kOut2AlphaWot), at(kOut2Wot)}, {at(kOut2AlphaMax), at(kOut2Lim)}, {right, at(kOut2Lim)}},
      {{0, at(kAtMin)},
       {at(kAtAlphaMin), at(kAtMin)},
       {at(kAtAlphaMax), at(kAtMax)},
       {right, at(kAtMax)}},
  }};
}

}  // namespace settings
