#pragma once
// Reports for a script that drives the program (tests/mainwindow/xvfb_run.sh), so that it waits on
// what happened instead of sleeping: with QUORVANT_SCREENSHOTS set to a folder, each report
// appends the line "event <name>" to <folder>/events.txt. Without it nothing happens.

#include <filesystem>
#include <mutex>
#include <string_view>

namespace plat {

// Any thread. The line is written whole with one append, so reports of several threads never
// mix; a line break inside name becomes a space.
void ReportScriptEvent(std::string_view name);

// The same report into <folder>/events.txt, whatever the environment says.
void AppendScriptEvent(const std::filesystem::path& folder, std::string_view name);

// The events file held open between reports, so that a report per live sample does not open and
// close it ten times a second. The runtime holds one; ReportScriptEvent writes through it. Any
// thread.
class ScriptEventsFile {
 public:
  ScriptEventsFile() = default;
  ScriptEventsFile(const ScriptEventsFile&) = delete;
  ScriptEventsFile& operator=(const ScriptEventsFile&) = delete;
  ~ScriptEventsFile();
  // As AppendScriptEvent; the file is opened again when the folder is another.
  void Append(const std::filesystem::path& folder, std::string_view name);

 private:
  std::mutex m_;
  std::filesystem::path folder_;
  int fd_ = -1;
};

}  // namespace plat
