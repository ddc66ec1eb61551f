#pragma once
// Reports for a script that drives the program (tests/mainwindow/xvfb_run.sh), so that it waits on
// what happened instead of sleeping: with QUORVANT_SCREENSHOTS set to a folder, each report
// appends the line "event <name>" to <folder>/events.txt. Without it nothing happens.

#include <filesystem>
#include <string_view>

namespace plat {

// Any thread. The line is written whole with one append, so reports of several threads never
// mix; a line break inside name becomes a space.
void ReportScriptEvent(std::string_view name);

// The same report into <folder>/events.txt, whatever the environment says.
void AppendScriptEvent(const std::filesystem::path& folder, std::string_view name);

}  // namespace plat
