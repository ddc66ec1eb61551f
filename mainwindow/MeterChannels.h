#pragma once
// What the Tag of a button of the Lang_txtClick / LangAnimationFinish family picks: 0 the
// language button of the bottom bar, 1 to 6 the multimeter channels (One, Two, AT, REF, O2,
// IAT), which are also the values of TTabbedForm::MeterChannel and of config.cfg's channel byte.

#include <cstdint>

inline constexpr std::intptr_t kLanguageButtonTag = 0;
inline constexpr std::int32_t kFirstMeterChannel = 1;
inline constexpr std::int32_t kO2MeterChannel = 5;
inline constexpr std::int32_t kLastMeterChannel = 6;
