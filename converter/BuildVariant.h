#pragma once
// The two builds of the program differ in these four points only. The build is chosen by the
// compile definition QUORVANT_BUILD_VARIANT (1 or 2); both tables exist in every build.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#ifndef QUORVANT_BUILD_VARIANT
#define QUORVANT_BUILD_VARIANT 1
#endif

struct TBuildVariant {
  int Number;
  // Converter ids the identify accepts, in the order they are added (duplicates kept).
  std::array<std::int32_t, 4> AcceptedIds;
  // Controls the main window hides when it is first shown.
  std::span<const std::string_view> HiddenAtStart;
  // Converter id that makes the "Fiat Stilo" preset item visible.
  std::int32_t FiatStiloPresetId;
  // Pause after each firmware block.
  std::int32_t FirmwareBlockPauseMs;
};

namespace build_variant_detail {
inline constexpr std::array<std::string_view, 6> kHidden1 = {
    "Layout44", "Layout45", "RB_AT", "RB_AT_AlphaMax", "RB_AT_AlphaMin", "RB_AT_MIN"};
inline constexpr std::array<std::string_view, 2> kHidden2 = {"Layout44", "Layout45"};
}  // namespace build_variant_detail

inline constexpr TBuildVariant kBuildVariant1{
    1, {0, 3, 4, 4}, build_variant_detail::kHidden1, 4, 10};
inline constexpr TBuildVariant kBuildVariant2{
    2, {0, 3, 5, 4}, build_variant_detail::kHidden2, 5, 5};

// The table of the build being compiled.
constexpr const TBuildVariant& ActiveBuildVariant() {
#if QUORVANT_BUILD_VARIANT == 2
  return kBuildVariant2;
#elif QUORVANT_BUILD_VARIANT == 1
  return kBuildVariant1;
#else
#error "QUORVANT_BUILD_VARIANT must be 1 or 2"
#endif
}
