/*
 * Appends "event <name>" lines to events.txt in a folder given by the environment or by the
 * caller, for a script to wait on. ReportScriptEvent writes through the current runtime's
 * ScriptEventsFile, which keeps one descriptor open under a mutex. Without a runtime it uses
 * AppendScriptEvent, which opens and closes the file for each line.
 */
#include "platform/ScriptEvents.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "platform/Runtime.h"

namespace plat {

namespace {

int OpenEvents(const std::filesystem::path& folder) {
  return ::open((folder / "events.txt").c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
}

// One write with O_APPEND: the line lands whole at the end, whoever else appends.
void WriteEvent(int fd, std::string_view name) {
  std::string line = "event ";
  line += name;
  // Replacing line breaks before the final newline keeps each report to one line: "a\nb" becomes
  // "event a b\n".
  std::replace(line.begin(), line.end(), '\n', ' ');
  line += '\n';
  [[maybe_unused]] const ssize_t written = ::write(fd, line.data(), line.size());
}

}  // namespace

void ReportScriptEvent(std::string_view name) {
  const char* folder = std::getenv("QUORVANT_SCREENSHOTS");
  if (!folder || !*folder) return;
  if (Runtime* rt = Runtime::TryCurrent())
    rt->ScriptEvents().Append(folder, name);
  else
    AppendScriptEvent(folder, name);
}

void AppendScriptEvent(const std::filesystem::path& folder, std::string_view name) {
  const int fd = OpenEvents(folder);
  if (fd < 0) return;  // a report must never disturb the program
  WriteEvent(fd, name);
  ::close(fd);
}

ScriptEventsFile::~ScriptEventsFile() {
  if (fd_ >= 0) ::close(fd_);
}

void ScriptEventsFile::Append(const std::filesystem::path& folder, std::string_view name) {
  std::lock_guard lk(m_);
  // A new folder closes the old descriptor first; a failed open leaves fd_ at -1, so the next
  // report tries again.
  if (fd_ < 0 || folder != folder_) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = OpenEvents(folder);
    folder_ = folder;
  }
  if (fd_ >= 0) WriteEvent(fd_, name);
}

}  // namespace plat
