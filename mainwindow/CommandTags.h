#pragma once
// What the Tag of a button of the ReadTab_rectClick / ReadTab_aniFinish family (and of its
// animation) picks: the read and write buttons of the table tab and of the dashboard, the
// dashboard's engine-temperature button and the back button of the setup views.

#include <cstdint>

inline constexpr std::intptr_t kTabReadTag = 0;     // ReadTab_rect
inline constexpr std::intptr_t kTabWriteTag = 1;    // WriteTab_rect
inline constexpr std::intptr_t kDashReadTag = 2;    // DashReadTab_rect
inline constexpr std::intptr_t kDashWriteTag = 3;   // DashWriteTab_rect
inline constexpr std::intptr_t kEngineTempTag = 4;  // DashEngineTemp_rect
inline constexpr std::intptr_t kBackTag = 5;        // BackButton_rect
