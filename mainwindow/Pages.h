#pragma once
// The pages of the main window's tab control (MTabControl), in tab order. The Tag of each
// bottom-bar button (BTTabSel_rect, TabTabSel_rect, LogTabSel_rect, DashTabSel_rect,
// MoreTabSel_rect) and of its animation is the page it shows.

inline constexpr int kBluetoothPage = 0;
inline constexpr int kTablePage = 1;
inline constexpr int kLogPage = 2;
inline constexpr int kDashboardPage = 3;
inline constexpr int kMorePage = 4;
