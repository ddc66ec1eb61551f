// The sounds are found in the working folder, beside the program, or in its installed data
// folder, in that order.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "mainwindow/SoundFiles.h"

namespace {

namespace fs = std::filesystem;

// One case: which of the three folders get a Sound folder, and the base the search should return.
struct SoundPlace {
  const char* name;
  bool inWorking, besideProgram, installed;
  const char* expected;  // relative to the test's root; "" for the working folder
};

class SoundBaseTest : public ::testing::TestWithParam<SoundPlace> {
 protected:
  void SetUp() override {
    // The tree lives under a temporary folder named with the process id, cleared first in case an
    // earlier run left it behind.
    root = fs::temp_directory_path() / ("quorvant-sounds-" + std::to_string(::getpid()));
    fs::remove_all(root);
    for (const char* d : {"work", "prefix/bin", "prefix/share/quorvant"})
      fs::create_directories(root / d);
  }
  void TearDown() override { fs::remove_all(root); }
  fs::path root;
};

TEST_P(SoundBaseTest, FindsTheFirstFolderThatHoldsSounds) {
  const SoundPlace& c = GetParam();
  if (c.inWorking) fs::create_directories(root / "work/Sound");
  if (c.besideProgram) fs::create_directories(root / "prefix/bin/Sound");
  if (c.installed) fs::create_directories(root / "prefix/share/quorvant/Sound");
  // The working folder is root/work and the program's folder is root/prefix/bin. The data folder
  // prefix/share/quorvant is never passed in, yet the search must still find it.
  const fs::path base = FindSoundBase(root / "work", root / "prefix/bin");
  // An empty expected value means an empty path, which is the result both when Sound is in the
  // working folder and when it is nowhere.
  EXPECT_EQ(base, std::string(c.expected).empty() ? fs::path() : root / c.expected) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Places, SoundBaseTest,
    ::testing::Values(SoundPlace{"working", true, true, true, ""},
                      SoundPlace{"beside", false, true, true, "prefix/bin"},
                      SoundPlace{"installed", false, false, true, "prefix/share/quorvant"},
                      SoundPlace{"nowhere", false, false, false, ""}),
    [](const ::testing::TestParamInfo<SoundPlace>& info) { return std::string(info.param.name); });

}  // namespace
