// The real program under Xvfb with the emulated converter (tests/mainwindow/xvfb_run.sh): it must
// come up, connect, read, visit every page and end cleanly. The screenshots of each step go to
// screenshots/ in the build folder for review. Skipped where Xvfb, xdotool or the program are
// missing.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

bool OnPath(const char* tool) {
  return std::system(("command -v " + std::string(tool) + " >/dev/null 2>&1").c_str()) == 0;
}

std::string LastLines(const fs::path& file, std::size_t count) {
  std::ifstream in(file);
  std::deque<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    lines.push_back(line);
    if (lines.size() > count) lines.pop_front();
  }
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

TEST(XvfbRun, ProgramConnectsReadsAndShowsEveryPage) {
  const fs::path source = fs::path(__FILE__).parent_path();
  // The test program lives in <build>/tests, the program in <build>.
  const fs::path program =
      fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "quorvant";
  if (!fs::exists(program)) GTEST_SKIP() << "no program at " << program;
  if (!OnPath("Xvfb") || !OnPath("xdotool")) GTEST_SKIP() << "Xvfb or xdotool missing";
  const fs::path shots = program.parent_path() / "screenshots";
  // The script's own words go to a file beside the screenshots; a failure shows their end.
  const fs::path log = program.parent_path() / "xvfb_run.log";
  const std::string cmd = "'" + (source / "xvfb_run.sh").string() + "' '" + program.string() +
                          "' '" + shots.string() + "' >'" + log.string() + "' 2>&1";
  const int status = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << cmd << "\n" << LastLines(log, 15);
}

}  // namespace
