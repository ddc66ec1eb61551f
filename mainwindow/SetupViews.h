#pragma once
// The dashboard's setup views (TPS, O2 sensor, correction) open when their tile's animation
// (Throttle_ani, Ox_ani, CorrSetup_ani) ends. Its Tag says who started it: a tap on the tile
// opens the view; the attention play when the dashboard is chosen opens nothing.

#include <cstdint>

inline constexpr std::intptr_t kAttentionPlayTag = 0;
inline constexpr std::intptr_t kOpenViewTag = 1;
