// The real program ends with a non-zero status and says why when its window cannot be built.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

TEST(Program, WindowThatCannotBeBuiltEndsWithAFailureAndItsReason) {
  // The program is looked for two directories above the test binary, found through /proc/self/exe.
  const fs::path program =
      fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "quorvant";
  if (!fs::exists(program)) GTEST_SKIP() << "no program at " << program;
  // The process id in the folder name keeps concurrent runs apart.
  const fs::path dir =
      fs::temp_directory_path() / ("quorvant-broken-form-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  // A form file with an unknown property makes building the window fail.
  std::ofstream(dir / "TabbedForm.form") << "Form TabbedForm {\n  NoSuchProperty: 1\n}\n";
  const fs::path err = dir / "stderr.txt";
  // The window forms come from the temporary folder, and Qt uses its offscreen platform; timeout
  // limits a hang to 60 seconds, and stderr is saved to a file.
  const std::string cmd = "cd '" + dir.string() + "' && QUORVANT_FORMS='" + dir.string() +
                          "' QUORVANT_BLUETOOTH=none QT_QPA_PLATFORM=offscreen timeout 60 '" +
                          program.string() + "' >/dev/null 2>'" + err.string() + "'";
  const int status = std::system(cmd.c_str());
  std::stringstream text;
  text << std::ifstream(err).rdbuf();
  fs::remove_all(dir);
  // The program must have exited by itself rather than been ended by a signal.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_NE(WEXITSTATUS(status), 0);
  // The saved error output must name the bad property.
  EXPECT_NE(text.str().find("NoSuchProperty"), std::string::npos) << text.str();
}

}  // namespace
