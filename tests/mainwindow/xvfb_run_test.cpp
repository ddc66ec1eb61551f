// The real program under Xvfb with the emulated converter (tests/mainwindow/xvfb_run.sh): it must
// come up, connect, read, visit every page and end cleanly. The screenshots of each step go to
// screenshots/ in the build folder for review. Skipped where Xvfb, xdotool or the program are
// missing.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

bool OnPath(const char* tool) {
  return std::system(("command -v " + std::string(tool) + " >/dev/null 2>&1").c_str()) == 0;
}

TEST(XvfbRun, ProgramConnectsReadsAndShowsEveryPage) {
  const fs::path source = fs::path(__FILE__).parent_path();
  // The test program lives in <build>/tests, the program in <build>.
  const fs::path program =
      fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "quorvant";
  if (!fs::exists(program)) GTEST_SKIP() << "no program at " << program;
  if (!OnPath("Xvfb") || !OnPath("xdotool")) GTEST_SKIP() << "Xvfb or xdotool missing";
  const fs::path shots = program.parent_path() / "screenshots";
  const std::string cmd = "'" + (source / "xvfb_run.sh").string() + "' '" + program.string() +
                          "' '" + shots.string() + "' >/dev/null 2>&1";
  const int status = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << cmd;
}

}  // namespace
