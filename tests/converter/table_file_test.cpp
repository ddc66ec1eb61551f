// Table files: the 17 bytes, the name rules, what a load resets by length, failed saves.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "converter/Presets.h"
#include "converter/SaveFile.h"
#include "converter/TableFile.h"
#include "converter/Table_IAT_ECT_CORR.h"
#include "platform/Runtime.h"
#include "support/LogLines.h"
#include "support/TempFolder.h"

namespace {

// rt collects the message boxes shown headlessly, and Messages returns their texts. Each test gets
// a fresh temporary folder and a table with no owner.
class TableFileTest : public ::testing::Test {
 protected:
  plat::TestRuntime rt;
  TempFolder dir;
  Table table{nullptr};
  std::vector<std::string> Messages() { return rt.Headless().Messages(); }
};

// What a load resets, by the number of bytes the file holds.
constexpr struct {
  // clearCells tells whether the IAT/ECT cells are zeroed, and defaultMaf whether the MAF settings
  // return to their defaults. Files under 17 bytes do both and 17 to 256 bytes do only the MAF
  // reset. From 257 bytes up neither applies, except at exactly 512, which zeroes the cells alone.
  std::size_t n;
  bool clearCells, defaultMaf;
} kResetsByLength[] = {
    {0, true, true},      {5, true, true},     {16, true, true},    {17, false, true},
    {256, false, true},   {257, false, false}, {300, false, false}, {511, false, false},
    {512, true, false},   {513, false, false}, {600, false, false}, {601, false, false},
    {5000, false, false},
};

}  // namespace

// A name without an extension gets ".tab", each setting keeps only its low byte, and a good save
// shows no box.
TEST_F(TableFileTest, SavedNewStandardIsItsSeventeenLowBytes) {
  table.LoadPresetNewStandard();
  const cmd::TSettingsValues v = table.Tab.Values();
  table.SaveToFile(dir / "car");
  const std::vector<std::uint8_t> bytes = ReadBytes(dir / "car.tab");
  ASSERT_EQ(bytes.size(), 17u);
  for (std::size_t i = 0; i < 17; ++i)
    EXPECT_EQ(bytes[i], static_cast<std::uint8_t>(v[i] & 0xFF)) << "byte " << i;
  EXPECT_TRUE(Messages().empty());
}

// Only an exact, case-sensitive ".tab" ending is left alone: ".TAB", ".tabs" and a bare name "tab"
// all get the extension added.
TEST(TableFileName, ExtensionAppendedUnlessExactlyDotTab) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"/d/a", "/d/a.tab"},           {"/d/a.tab", "/d/a.tab"}, {"/d/a.TAB", "/d/a.TAB.tab"},
      {"/d/a.tabs", "/d/a.tabs.tab"}, {"/d/tab", "/d/tab.tab"},
  };
  for (const auto& c : cases) EXPECT_EQ(files::WithExtension(c.in, ".tab"), c.out) << c.in;
}

// 1000 is 0x3E8, so its byte is 0xE8 and reads back as 232. -5 becomes 0xFB, which reads as 251 in
// slot 1 but as -5 in slot 16, the one signed slot.
TEST(TableFileBytes, HighBytesDropAndAngleOffsetIsSigned) {
  cmd::TSettingsValues v{};
  v[0] = 1000;
  v[1] = -5;
  v[16] = -5;
  const auto bytes = tabfile::EncodeTableFile(v);
  EXPECT_EQ(bytes[0], 0xE8);
  EXPECT_EQ(bytes[1], 0xFB);
  EXPECT_EQ(bytes[16], 0xFB);
  const auto load = tabfile::DecodeTableFile(bytes);
  EXPECT_EQ(load.Settings[0], 232);
  EXPECT_EQ(load.Settings[1], 251);  // only the angle offset is signed
  EXPECT_EQ(load.Settings[16], -5);
}

// Every length in the table above is decoded with all bytes set to 7, so only the byte count
// decides the two flags.
TEST(TableFileBytes, ResetsFollowTheByteCount) {
  for (const auto& c : kResetsByLength) {
    const std::vector<std::uint8_t> bytes(c.n, 7);
    const auto load = tabfile::DecodeTableFile(bytes);
    EXPECT_EQ(load.ClearIatEct, c.clearCells) << c.n;
    EXPECT_EQ(load.DefaultMaf, c.defaultMaf) << c.n;
  }
}

// Settings past the end of a short file become zero, as the aggregate initialiser of want shows.
TEST(TableFileBytes, ShortFileFillsTheRestWithZero) {
  const auto load = tabfile::DecodeTableFile(std::vector<std::uint8_t>{1, 2, 3, 4, 5});
  const cmd::TSettingsValues want{1, 2, 3, 4, 5};
  EXPECT_EQ(load.Settings, want);
}

// A 300-byte file is long enough that neither reset applies. Bytes 0 to 15 go in as given, and
// 0xF6 in the signed slot 16 becomes -10.
TEST_F(TableFileTest, LoadSetsTheSettingsFromTheFile) {
  std::vector<std::uint8_t> bytes(300, 0);
  for (std::size_t i = 0; i < 17; ++i) bytes[i] = static_cast<std::uint8_t>(i * 10);
  bytes[16] = 0xF6;
  WriteBytes(dir / "x.tab", bytes);
  table.LoadFromFile(dir / "x.tab");
  const auto v = table.Tab.Values();
  for (std::size_t i = 0; i < 16; ++i) EXPECT_EQ(v[i], static_cast<std::int16_t>(i * 10));
  EXPECT_EQ(v[16], -10);
  EXPECT_TRUE(Messages().empty());
}

// A missing file, a named pipe and a folder are each refused. The settings stay at the preset
// loaded just before, and exactly one box names the file.
TEST_F(TableFileTest, RefusedLoadsChangeNothing) {
  ::mkfifo((dir / "fifo.tab").c_str(), 0600);
  std::filesystem::create_directory(dir / "folder.tab");
  for (const std::string name : {"missing.tab", "fifo.tab", "folder.tab"}) {
    table.LoadPresetNewStandard();
    const auto before = table.Tab.Values();
    rt.Headless().ClearMessages();
    table.LoadFromFile(dir / name);
    EXPECT_EQ(table.Tab.Values(), before) << name;
    ASSERT_EQ(Messages().size(), 1u) << name;
    EXPECT_NE(Messages()[0].find(name), std::string::npos) << Messages()[0];
  }
}

// A refused load and a refused save each log a converter warning made of a fixed prefix and the
// exact text of their box, in the order they happened.
TEST_F(TableFileTest, RefusedLoadsAndSavesWriteAConverterWarningWithTheBoxText) {
  table.LoadFromFile(dir / "missing.tab");
  table.SaveToFile("/proc/quorvant-test");
  const auto boxes = Messages();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(testsupport::LoggedTexts(rt, plat::log::TCategory::Converter),
            (std::vector<std::string>{"table file not loaded: " + boxes[0],
                                      "table file not saved: " + boxes[1]}));
}

// The 3-byte file is replaced by the 17 new bytes, and the folder holding only that one entry
// shows that no temporary file was left.
TEST_F(TableFileTest, SaveReplacesAnExistingFile) {
  WriteBytes(dir / "a.tab", {9, 9, 9});
  table.SaveToFile(dir / "a.tab");
  EXPECT_EQ(ReadBytes(dir / "a.tab").size(), 17u);
  EXPECT_TRUE(Messages().empty());
  // No temporary file stays behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
}

TEST_F(TableFileTest, FailedWriteKeepsTheOldFileAndSaysSo) {
  const std::vector<std::uint8_t> old{1, 2, 3};
  WriteBytes(dir / "a.tab", old);
  {
    // The size limit holds only inside this block, so the file can be read back after it.
    FileSizeLimit full(10);  // the 17 bytes do not fit
    table.SaveToFile(dir / "a.tab");
  }
  EXPECT_EQ(ReadBytes(dir / "a.tab"), old);
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_NE(Messages()[0].find("Cannot write file"), std::string::npos) << Messages()[0];
  // What did not happen, in both languages.
  EXPECT_NE(Messages()[0].find(files::kNotSavedText), std::string::npos) << Messages()[0];
  EXPECT_TRUE(Messages()[0].ends_with(files::kNotSavedTextRu)) << Messages()[0];
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
}

// The folder is made read and search only, so the existing file cannot be replaced and the new one
// cannot be created; each save shows its own box. Permissions are restored before any check.
TEST_F(TableFileTest, ReadOnlyFolderGivesTheTwoTexts) {
  if (RunningAsRoot()) GTEST_SKIP() << "root writes into read-only folders";
  const std::vector<std::uint8_t> old{1, 2, 3};
  WriteBytes(dir / "old.tab", old);
  std::filesystem::permissions(
      dir.Path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  table.SaveToFile(dir / "old.tab");
  table.SaveToFile(dir / "new.tab");
  std::filesystem::permissions(dir.Path(), std::filesystem::perms::owner_all);
  EXPECT_EQ(ReadBytes(dir / "old.tab"), old);
  EXPECT_FALSE(std::filesystem::exists(dir / "new.tab"));
  const std::vector<std::string> want{std::string(files::kCantDeleteText),
                                      std::string(files::kNoPermissionText)};
  EXPECT_EQ(Messages(), want);
}

// A folder with the file's name stays in place, and the save reports that it cannot delete what is
// there.
TEST_F(TableFileTest, AFolderInTheWayIsNotReplaced) {
  std::filesystem::create_directory(dir / "d.tab");
  table.SaveToFile(dir / "d.tab");
  EXPECT_TRUE(std::filesystem::is_directory(dir / "d.tab"));
  EXPECT_EQ(Messages(), std::vector<std::string>{std::string(files::kCantDeleteText)});
}

// /proc refuses new files even to root, so this runs everywhere.
TEST_F(TableFileTest, AFolderThatRefusesNewFilesGivesThePermissionText) {
  table.SaveToFile("/proc/quorvant-test");
  EXPECT_FALSE(std::filesystem::exists("/proc/quorvant-test.tab"));
  EXPECT_EQ(Messages(), std::vector<std::string>{std::string(files::kNoPermissionText)});
}

// ---- what a load resets, through the table itself

namespace {

// The cell value differs from the zero a cleared cell gets, and all three differ from the byte 3
// that fills the load test's files.
constexpr std::int16_t kOldCell = 7;
constexpr std::int16_t kOldMaf = 9;
constexpr std::int16_t kOldCurve = 33;

// A table whose curve, MAF settings and IAT/ECT cells all differ from what a load puts there.
void FillTable(Table& t) {
  // Fills three index ranges: the curve below the first MAF setting, the MAF settings, and the IAT
  // to ECT cells inclusive.
  for (std::int32_t i = 0; i < corr::kMafSettingsFirst; ++i)
    t.CorrTable[static_cast<std::size_t>(i)] = kOldCurve;
  for (std::int32_t i = 0; i < corr::kMafSettingsCount; ++i)
    t.CorrTable[static_cast<std::size_t>(corr::kMafSettingsFirst + i)] = kOldMaf;
  for (std::int32_t i = corr::kIatFirst; i <= corr::kEctLast; ++i)
    t.CorrTable[static_cast<std::size_t>(i)] = kOldCell;
}

// Both ends are inclusive, and an empty range (first greater than last) counts as true.
bool AllOf(const Table& t, std::int32_t first, std::int32_t last, std::int16_t value) {
  for (std::int32_t i = first; i <= last; ++i)
    if (t.CorrTable[static_cast<std::size_t>(i)] != value) return false;
  return true;
}

// True only when every MAF setting equals its entry in kMafDefaults.
bool MafAtDefaults(const Table& t) {
  for (std::int32_t i = 0; i < corr::kMafSettingsCount; ++i)
    if (t.CorrTable[static_cast<std::size_t>(corr::kMafSettingsFirst + i)] != corr::kMafDefaults[i])
      return false;
  return true;
}

}  // namespace

// For each length the cells are either all zero or all untouched, and the MAF settings are either
// at their defaults or all old. The curve below them stays at 33 every time, and no length shows a
// box.
TEST_F(TableFileTest, LoadResetsCellsAndMafSettingsByTheFileLength) {
  for (const auto& c : kResetsByLength) {
    FillTable(table);
    WriteBytes(dir / "x.tab", std::vector<std::uint8_t>(c.n, 3));
    table.LoadFromFile(dir / "x.tab");
    EXPECT_EQ(AllOf(table, corr::kIatFirst, corr::kEctLast, 0), c.clearCells) << c.n;
    EXPECT_EQ(AllOf(table, corr::kIatFirst, corr::kEctLast, kOldCell), !c.clearCells) << c.n;
    EXPECT_EQ(MafAtDefaults(table), c.defaultMaf) << c.n;
    EXPECT_EQ(AllOf(table, corr::kMafSettingsFirst, corr::kTpsThreshold, kOldMaf), !c.defaultMaf)
        << c.n;
    EXPECT_TRUE(AllOf(table, 0, corr::kCurveLast, kOldCurve)) << c.n;  // the curve is never reset
  }
  EXPECT_TRUE(Messages().empty());
}

// The 5-byte file sets the first five settings and zeroes the rest, so nothing of the preset is
// kept.
TEST_F(TableFileTest, ShortFileSetsItsBytesAndZeroesTheRestOfTheSettings) {
  table.LoadPresetNewStandard();
  WriteBytes(dir / "x.tab", {1, 2, 3, 4, 5});
  table.LoadFromFile(dir / "x.tab");
  const cmd::TSettingsValues want{1, 2, 3, 4, 5};
  EXPECT_EQ(table.Tab.Values(), want);
}

// A load collapses the history to one entry at position 0, so the three edits before it cannot be
// undone, and both Undo and Redo leave the loaded table. A 17-byte file keeps the cells and resets
// the MAF settings.
TEST_F(TableFileTest, UndoAfterALoadChangesNothing) {
  FillTable(table);
  table.StartHistory();
  for (std::int16_t v : {40, 50, 60}) {
    table.CorrTable[10] = v;
    table.PushUndo();
  }
  WriteBytes(dir / "x.tab", std::vector<std::uint8_t>(17, 3));  // zeroes nothing, MAF defaults
  table.LoadFromFile(dir / "x.tab");
  const std::vector<std::int16_t> loaded = table.CorrTable;
  EXPECT_EQ(table.HistorySize(), 1u);
  EXPECT_EQ(table.HistoryPosition(), 0);
  table.Undo();
  EXPECT_EQ(table.CorrTable, loaded);
  table.Redo();
  EXPECT_EQ(table.CorrTable, loaded);
}

// The edit after the load can be undone back to the loaded table. A second Undo goes no further,
// since the history starts at the load.
TEST_F(TableFileTest, UndoAfterALoadAndAnEditReturnsToTheLoadedState) {
  FillTable(table);
  table.StartHistory();
  table.CorrTable[10] = 40;
  table.PushUndo();
  WriteBytes(dir / "x.tab", std::vector<std::uint8_t>(5, 3));
  table.LoadFromFile(dir / "x.tab");
  const std::vector<std::int16_t> loaded = table.CorrTable;
  table.CorrTable[10] = 90;
  table.PushUndo();
  table.Undo();
  EXPECT_EQ(table.CorrTable, loaded);
  table.Undo();
  EXPECT_EQ(table.CorrTable, loaded);  // nothing from before the load comes back
}
