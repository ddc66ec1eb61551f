// Saves that replace a file: permissions kept, temporaries of killed saves cleaned up.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/SafeSave.h"
#include "tests/support/TempFolder.h"

namespace {

// Keeps the permission bits, including setuid, setgid and sticky, and drops the file-type bits. It
// uses EXPECT because ASSERT cannot be used in a function that returns a value.
mode_t ModeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

TEST(SafeSave, TheNewFileKeepsThePermissionsOfTheFileItReplaces) {
  // Each mode is applied to an existing file before the save replaces it, and the replacement must
  // keep that exact mode.
  for (const mode_t mode : {0600, 0640, 0604, 0755}) {
    SCOPED_TRACE(mode);
    TempFolder dir;
    const std::string path = dir / "config.cfg";
    WriteBytes(path, {1});
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    ASSERT_TRUE(plat::SaveReplacing(path, {2, 3}).Ok());
    EXPECT_EQ(ModeOf(path), mode);
    EXPECT_EQ(ReadBytes(path), (std::vector<std::uint8_t>{2, 3}));
  }
}

TEST(SafeSave, ANewFileGetsTheUsualPermissionsOfTheProcess) {
  TempFolder dir;
  // With umask 027, a new file gets 0666 & ~027 = 0640.
  const mode_t old = ::umask(027);
  const bool ok = plat::SaveReplacing(dir / "new.log", {1}).Ok();
  // umask returns the mask in effect, so this reads back whatever mask was set during the save
  // while restoring the old one.
  const mode_t during = ::umask(old);
  EXPECT_TRUE(ok);
  EXPECT_EQ(during, 027u) << "the save changed the process's umask";
  EXPECT_EQ(ModeOf(dir / "new.log"), 0640u);
}

TEST(SafeSave, AbandonedTemporariesOfTheSameTargetGoOthersStay) {
  struct Case {
    const char* name;
    bool removed;
  };
  // A temporary is named "." + target name + "." + six letters or digits. Only names of that exact
  // shape for this target are removed; a seventh character, a '-', another target's name or a
  // missing leading dot all keep the file.
  const Case cases[] = {
      {".config.cfg.Ab12Cd", true},                                  // a killed save of this target
      {".config.cfg.zzzzzz", true},   {".other.cfg.Ab12Cd", false},  // another target's
      {".config.cfg.Ab12Cd7", false},                                // not the temporary's shape
      {".config.cfg.Ab-2Cd", false},  {"config.cfg.Ab12Cd", false},  // not hidden
  };
  TempFolder dir;
  for (const Case& c : cases) WriteBytes(dir / c.name, {9});
  ASSERT_TRUE(plat::SaveReplacing(dir / "config.cfg", {1}).Ok());
  for (const Case& c : cases)
    EXPECT_EQ(std::filesystem::exists(dir / c.name), !c.removed) << c.name;
}

TEST(SafeSave, ATemporaryOfASaveStillRunningIsLeftAlone) {
  TempFolder dir;
  const std::string running = dir / ".config.cfg.Ab12Cd";
  WriteBytes(running, {9});
  // Another save holds its temporary locked while it writes.
  const int fd = ::open(running.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  ASSERT_TRUE(plat::SaveReplacing(dir / "config.cfg", {1}).Ok());
  EXPECT_TRUE(std::filesystem::exists(running));
  ::close(fd);
}

// Neither the first save nor a replacing one may leave a temporary or a backup beside the target.
TEST(SafeSave, ASaveLeavesOnlyTheTarget) {
  TempFolder dir;
  ASSERT_TRUE(plat::SaveReplacing(dir / "a.tab", {1, 2}).Ok());
  ASSERT_TRUE(plat::SaveReplacing(dir / "a.tab", {3}).Ok());
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir.Path()))
    names.push_back(e.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"a.tab"});
}

TEST(SafeSave, ChunksAreWrittenInOrderAndAGivenUpSaveKeepsTheOldFile) {
  TempFolder dir;
  const std::string path = dir / "a.log";
  WriteBytes(path, {1, 2, 3});
  // Returns a chunk writer that writes {4, 5} and then, unless giveUp is set, {6}. With giveUp, &&
  // short-circuits after the first chunk and the writer returns false.
  auto chunks = [](bool giveUp) {
    return [giveUp](const plat::TChunkWriter& write) {
      const std::uint8_t a[] = {4, 5}, b[] = {6};
      return write(a, sizeof a) && !giveUp && write(b, sizeof b);
    };
  };
  // A writer returning false makes the outcome WriteFailed. The old content stays, and the
  // directory count of 1 shows the temporary was removed.
  const plat::TSaveResult r = plat::SaveReplacingChunks(path, chunks(true));
  EXPECT_EQ(r.Outcome, plat::TSaveOutcome::WriteFailed);
  EXPECT_EQ(ReadBytes(path), (std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
  ASSERT_TRUE(plat::SaveReplacingChunks(path, chunks(false)).Ok());
  EXPECT_EQ(ReadBytes(path), (std::vector<std::uint8_t>{4, 5, 6}));
}

}  // namespace
