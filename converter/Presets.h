#pragma once
// The items of the preset selector. Item 0 restores the user's own values (the backup copy);
// items 1 to 5 load fixed values into indexes 0 to 15 and set the angle offset (index 16) to 0.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

inline constexpr std::size_t kPresetItemCount = 6;
inline constexpr std::size_t kMinePresetItem = 0;
inline constexpr std::size_t kNewStandardPresetItem = 1;
inline constexpr std::size_t kOldStandardPresetItem = 2;
// The presets whose outputs the window treats apart.
inline constexpr std::size_t kBmw4PinPresetItem = 3;
inline constexpr std::size_t kBmw3PinPresetItem = 4;
inline constexpr std::size_t kFiatStiloPresetItem = 5;

// Converter ids of the identify reply that show preset items: the two BMW items, the two
// standard items. The id that shows "Fiat Stilo" depends on the build (BuildVariant.h).
inline constexpr std::int32_t kBmwPresetsConverterId = 0;
inline constexpr std::int32_t kStandardPresetsConverterId = 3;

inline constexpr std::array<std::string_view, kPresetItemCount> kPresetItemTexts = {
    "Мои/Mine",  "NEW Стандарт/Standard", "OLD Стандарт/Standard", "BMW 4Pin", "BMW 3Pin",
    "Fiat Stilo"};

// Values of indexes 0 to 15 of the preset items 1 to 5 (entry 0 is item 1).
inline constexpr std::array<std::array<std::int16_t, 16>, kPresetItemCount - 1> kPresetValues = {{
    {0, 1000, 0, 250, 1000, 0, 900, 150, 899, 900, 900, 20, 224, 0, 850, 1023},
    {30, 931, 0, 225, 992, 0, 814, 144, 800, 900, 938, 20, 224, 0, 850, 1023},
    {76, 995, 0, 247, 995, 0, 964, 134, 880, 900, 993, 0, 0, 0, 850, 1023},
    {162, 860, 0, 875, 860, 0, 1, 0, 899, 900, 1, 0, 0, 0, 850, 1023},
    {922, 102, 0, 875, 102, 102, 922, 0, 875, 876, 922, 0, 0, 0, 850, 1023},
}};
