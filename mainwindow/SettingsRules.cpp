#include "mainwindow/SettingsRules.h"

#include "converter/Presets.h"

namespace settings {

namespace {

constexpr double kChartRightDegrees = 90;
constexpr std::string_view kFiatStilo = kPresetItemTexts[kFiatStiloPresetItem];
constexpr std::string_view kBmw3Pin = kPresetItemTexts[kBmw3PinPresetItem];

// Integer division rounded to the nearest, ties to even (d > 0).
std::int64_t DivHalfEven(std::int64_t n, std::int64_t d) {
  std::int64_t q = n / d;
  std::int64_t r = n % d;
  if (r < 0) {
    r += d;
    --q;
  }
  if (2 * r > d || (2 * r == d && (q % 2) != 0)) ++q;
  return q;
}

// The 32-bit product of the converter's arithmetic, before the division.
std::int64_t TimesFive(std::int16_t counts) {
  return static_cast<std::int32_t>(counts) * 5;
}

}  // namespace

void Step(cmd::TSettingsValues& v, TTarget target, bool plus) {
  auto at = [&v](std::size_t i) -> int { return v[i]; };
  auto add = [&v](std::size_t i, int d) { v[i] = static_cast<std::int16_t>(v[i] + d); };
  auto set = [&v](std::size_t i, int x) { v[i] = static_cast<std::int16_t>(x); };
  switch (target) {
    case TTarget::AngleOffset:
      if (plus)
        at(kAngleOffset) >= kAngleOffsetLimit ? set(kAngleOffset, kAngleOffsetLimit)
                                              : add(kAngleOffset, 1);
      else
        at(kAngleOffset) <= -kAngleOffsetLimit ? set(kAngleOffset, -kAngleOffsetLimit)
                                               : add(kAngleOffset, -1);
      return;
    case TTarget::Out2AlphaMin:
      if (!plus) {
        if (at(kOut2AlphaMin) > 0) add(kOut2AlphaMin, -1);
      } else if (at(kOut2AlphaMin) < at(kOut2AlphaWot) - 1) {
        add(kOut2AlphaMin, 1);
      } else if (at(kOut2AlphaWot) < at(kOut2AlphaMax) - 1) {
        add(kOut2AlphaWot, 1), add(kOut2AlphaMin, 1);
      } else if (at(kOut2AlphaMax) < kAngleMax) {
        add(kOut2AlphaMax, 1), add(kOut2AlphaWot, 1), add(kOut2AlphaMin, 1);
      }
      return;
    case TTarget::Out2AlphaWot:
      if (plus ? at(kOut2AlphaWot) < at(kOut2AlphaMax) - 1
               : at(kOut2AlphaMin) + 1 < at(kOut2AlphaWot))
        add(kOut2AlphaWot, plus ? 1 : -1);
      return;
    case TTarget::Out2AlphaMax:
      if (plus ? at(kOut2AlphaMax) < kAngleMax : at(kOut2AlphaWot) + 1 < at(kOut2AlphaMax))
        add(kOut2AlphaMax, plus ? 1 : -1);
      return;
    case TTarget::Out1AlphaHyst:
      if (plus) {
        if (at(kOut1AlphaHyst) < kOut1AngleMax) add(kOut1AlphaHyst, 1);
      } else if (at(kOut1AlphaMin) + 1 < at(kOut1AlphaHyst)) {
        add(kOut1AlphaHyst, -1);
      } else if (at(kOut1AlphaMin) > 0) {
        add(kOut1AlphaMin, -1), add(kOut1AlphaHyst, -1);
      }
      return;
    case TTarget::Out1AlphaMin:
      if (!plus) {
        if (at(kOut1AlphaMin) > 0) add(kOut1AlphaMin, -1);
      } else if (at(kOut1AlphaMin) < at(kOut1AlphaHyst) - 1) {
        add(kOut1AlphaMin, 1);
      } else if (at(kOut1AlphaHyst) < kOut1AngleMax) {
        add(kOut1AlphaHyst, 1), add(kOut1AlphaMin, 1);
      }
      return;
    case TTarget::Selector:
      return;
    default:
      break;
  }

  // The remaining entries differ only in their limit and in what happens past it: a plus at or
  // above the limit sets the limit for some entries and leaves the others alone, a minus below 1
  // sets 0 for some and leaves the others alone (as the converter's own tool always did).
  struct TRule {
    std::size_t index;
    int max;
    bool plusClamps;
    bool minusClamps;
  };
  TRule r{};
  switch (target) {
    case TTarget::AtAlphaMin:
      r = {kAtAlphaMin, kAngleMax, false, false};
      break;
    case TTarget::AtAlphaMax:
      r = {kAtAlphaMax, kAngleMax, false, false};
      break;
    case TTarget::Out1Min:
      r = {kOut1Min, kTenBitMax, false, true};
      break;
    case TTarget::Out1Hyst:
      r = {kOut1Hyst, kTenBitMax, true, true};
      break;
    case TTarget::Out2Wot:
      r = {kOut2Wot, kTenBitMax, true, false};
      break;
    case TTarget::AtMin:
      r = {kAtMin, kEightBitMax, true, true};
      break;
    case TTarget::AtMax:
      r = {kAtMax, kEightBitMax, true, false};
      break;
    case TTarget::Out1Lim:
      r = {kOut1Lim, kTenBitMax, true, false};
      break;
    case TTarget::Out2Lim:
      r = {kOut2Lim, kTenBitMax, true, false};
      break;
    case TTarget::Out2Min:
      r = {kOut2Min, kTenBitMax, false, false};
      break;
    default:
      return;
  }
  const int x = at(r.index);
  if (plus) {
    if (x < r.max)
      add(r.index, 1);
    else if (r.plusClamps)
      set(r.index, r.max);
  } else {
    if (x > 0)
      add(r.index, -1);
    else if (r.minusClamps)
      set(r.index, 0);
  }
}

void ApplyCouplings(cmd::TSettingsValues& v, std::string_view presetText) {
  const bool stilo = presetText == kFiatStilo;
  if (stilo || presetText == kBmw3Pin) v[kOut1Lim] = v[kOut1Hyst];
  if (!stilo) return;
  v[kOut2AlphaMin] = v[kOut1AlphaMin];
  v[kOut2AlphaWot] = v[kOut1AlphaHyst];
  v[kOut2AlphaMax] = v[kOut1AlphaHyst];
  v[kOut2Min] = static_cast<std::int16_t>(kTenBitMax - v[kOut1Min]);
  v[kOut2Wot] = static_cast<std::int16_t>(kTenBitMax - v[kOut1Hyst]);
  v[kOut2Lim] = v[kOut2Wot];
}

int StepSelector(const std::vector<bool>& visible, int selected, bool plus) {
  const int n = static_cast<int>(visible.size());
  if (n == 0) return -1;
  auto shown = [&visible](int i) { return visible[static_cast<std::size_t>(i)]; };
  if (plus) {
    const int start = (selected < 0 || selected >= n - 1) ? 0 : selected + 1;
    for (int i = start; i < n; ++i)
      if (shown(i)) return i;
    for (int i = 0; i <= start; ++i)
      if (shown(i)) return i;
    return -1;
  }
  const int start = (selected <= 0 || selected >= n) ? n - 1 : selected - 1;
  for (int i = start; i >= 0; --i)
    if (shown(i)) return i;
  return -1;
}

double Degrees(std::int16_t tenths) {
  return tenths / 10.0;
}

double Volts10(std::int16_t counts) {
  return static_cast<double>(DivHalfEven(TimesFive(counts) * 1000, 1024)) / 1000.0;
}

double Volts8(std::int16_t counts) {
  return static_cast<double>(DivHalfEven(TimesFive(counts) * 100, 255)) / 100.0;
}

std::string AngleText(std::int16_t tenths, const plat::TFormatSettings& fs) {
  return plat::FloatToStr(Degrees(tenths), fs);
}

std::string Volts10Text(std::int16_t counts, const plat::TFormatSettings& fs) {
  return plat::FloatToStr(Volts10(counts), fs);
}

std::string Volts8Text(std::int16_t counts, const plat::TFormatSettings& fs) {
  return plat::FloatToStr(Volts8(counts), fs);
}

std::array<std::vector<TPoint>, 4> TrackPoints(const cmd::TSettingsValues& v) {
  auto a = [&v](std::size_t i) { return Degrees(v[i]); };
  auto u = [&v](std::size_t i) { return Volts10(v[i]); };
  auto w = [&v](std::size_t i) { return Volts8(v[i]); };
  const double right = kChartRightDegrees;
  return {{
      {{0, u(kOut1Min)},
       {a(kOut1AlphaMin), u(kOut1Min)},
       {a(kOut1AlphaHyst), u(kOut1Hyst)},
       {a(kOut1AlphaHyst), u(kOut1Lim)},
       {right, u(kOut1Lim)}},
      {{0, u(kOut2Min)}, {a(kOut2AlphaMin), u(kOut2Min)}, {a(kOut2AlphaWot), u(kOut2Wot)}},
      {{a(kOut2AlphaWot), u(kOut2Wot)}, {a(kOut2AlphaMax), u(kOut2Lim)}, {right, u(kOut2Lim)}},
      {{0, w(kAtMin)},
       {a(kAtAlphaMin), w(kAtMin)},
       {a(kAtAlphaMax), w(kAtMax)},
       {right, w(kAtMax)}},
  }};
}

}  // namespace settings
