#include "platform/ScriptEvents.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace plat {

void ReportScriptEvent(std::string_view name) {
  const char* folder = std::getenv("QUORVANT_SCREENSHOTS");
  if (folder && *folder) AppendScriptEvent(folder, name);
}

void AppendScriptEvent(const std::filesystem::path& folder, std::string_view name) {
  std::string line = "event ";
  line += name;
  std::replace(line.begin(), line.end(), '\n', ' ');
  line += '\n';
  // One write with O_APPEND: the line lands whole at the end, whoever else appends.
  const int fd =
      ::open((folder / "events.txt").c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;  // a report must never disturb the program
  [[maybe_unused]] const ssize_t written = ::write(fd, line.data(), line.size());
  ::close(fd);
}

}  // namespace plat
