// The state file "config.cfg": the bytes a first start writes on close, a byte-identical round
// trip, damaged and odd files, and the saves that must leave the old file alone.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "converter/Tabgrid.h"
#include "mainwindow/SaveLoadProgramState.h"
#include "tests/mainwindow/WindowFixture.h"
#include "tests/support/BlockingOpenGuard.h"
#include "tests/support/LogLines.h"
#include "tests/support/TempFolder.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The file layout, worked from the encoder below: language (1 byte), four selector indexes (4),
// the falling-voltage flag (1), seven numbers (28) and the chart flag (4) give 38 bytes, so the
// grid section starts at kGridOffset. Min and Max take 8 more, and 1499 two-byte cells take 2998,
// which puts the texts at 38 + 8 + 2998 = 3044.
constexpr int kCols = 15;
constexpr int kRows = 100;
constexpr std::size_t kGridOffset = 38;
constexpr std::size_t kTextsOffset = 3044;
// Only the prefix is matched, because the text after the newline varies with the failure.
const char* const kLoadError2 = "SaveLoadProgramState_LoadError_2:\n";

// The file's fields, encoded here independently of the program's writer.
struct StateFile {
  // Defaults are the values a first start writes, so a default-built StateFile with the right
  // folder encodes to the same bytes as that save.
  std::uint8_t language = 0;
  std::uint8_t combos[4] = {0, 0, 0, 0};
  std::uint8_t vfall = 0;
  std::int32_t numbers[7] = {10, 2, 4, 1500, 2, 25, 0};
  std::int32_t chart = 1;
  std::int32_t min = 0, max = 255;
  // Default grid: column 0 counts down from 100 at row 0, the last row rises by 464 per column,
  // and every other cell is 25.
  std::function<std::uint16_t(int col, int row)> cell = [](int col, int row) -> std::uint16_t {
    if (col == 0) return static_cast<std::uint16_t>(100 - 1 * row);  // left axis
    if (row == kRows - 1) return static_cast<std::uint16_t>(464 * col);
    return 25;
  };
  std::string address = "UNKNOWN_ADDRESS";
  std::string folder;
  std::uint8_t minCell = 0, maxCell = 255, kickCell = 255, channel = 1;

  Bytes Encode() const {
    Bytes b;
    // Four-byte numbers go least significant byte first, while the grid cells below go high byte
    // first.
    auto i32 = [&b](std::int32_t v) {
      const auto u = static_cast<std::uint32_t>(v);
      for (int k = 0; k < 4; ++k) b.push_back(static_cast<std::uint8_t>(u >> (8 * k)));
    };
    b.push_back(language);
    for (auto c : combos) b.push_back(c);
    b.push_back(vfall);
    for (auto n : numbers) i32(n);
    i32(chart);
    i32(min);
    i32(max);
    for (int r = 0; r < kRows; ++r)
      for (int c = 0; c < kCols; ++c) {
        // Column 0 of the last row is never stored, so the grid holds 15 * 100 - 1 = 1499 cells.
        if (c == 0 && r == kRows - 1) continue;
        const std::uint16_t v = cell(c, r);
        b.push_back(static_cast<std::uint8_t>(v >> 8));
        b.push_back(static_cast<std::uint8_t>(v));
      }
    // Both texts end in a zero byte. An empty text is that single byte, which is how two empty
    // texts give 3050 bytes.
    for (const std::string* t : {&address, &folder}) {
      b.insert(b.end(), t->begin(), t->end());
      b.push_back(0);
    }
    // Four trailing single bytes follow the texts, and the channel comes last.
    for (auto v : {minCell, maxCell, kickCell, channel}) b.push_back(v);
    return b;
  }
};

// Every field changed from its default.
StateFile NonDefaults() {
  StateFile f;
  f.language = 1;
  f.combos[0] = 3;
  f.combos[1] = 2;
  f.combos[2] = 2;
  f.combos[3] = 1;
  f.vfall = 1;
  const std::int32_t numbers[7] = {200, 100, 50, 2500, 7, 147, -17};
  std::copy(std::begin(numbers), std::end(numbers), std::begin(f.numbers));
  f.chart = 0;
  f.min = -5;
  f.max = 1234;
  // The product is cut to 16 bits, so large indexes wrap. For example, column 14 of row 99 gives
  // 1499 * 641 = 960859, stored as 43355, which exercises both grid bytes. Cell (1, 0) stays at
  // 641, the value the load test reads back.
  f.cell = [](int col, int row) { return static_cast<std::uint16_t>((row * kCols + col) * 641); };
  f.address = "02:51:55:4F:52:56";
  f.folder = "/tmp/Папка с логами";
  f.minCell = 5;
  f.maxCell = 200;
  f.kickCell = 17;
  f.channel = 4;
  return f;
}

class StateFileTest : public mwtest::WindowTest {
 protected:
  // Every helper works on config.cfg in the fixture's work folder, the file the window loads on
  // show and saves on close.
  std::string ConfigPath() const { return (WorkFolder() / "config.cfg").string(); }

  void WriteConfig(const Bytes& bytes) { WriteBytes(ConfigPath(), bytes); }
  Bytes ReadConfig() const { return ReadBytes(ConfigPath()); }

  // Controls are found by name, so one helper serves every selector the file sets.
  plat::TComboBox& Combo(const char* name) {
    return *dynamic_cast<plat::TComboBox*>(form->FindByName(name));
  }
  plat::TCustomNumberBox& Box(const char* name) {
    return *dynamic_cast<plat::TCustomNumberBox*>(form->FindByName(name));
  }
  // Any recorded message that starts with the load-error prefix counts, wherever it falls in the
  // list.
  bool HasLoadError2() {
    for (const std::string& m : Messages())
      if (m.rfind(kLoadError2, 0) == 0) return true;
    return false;
  }
};

TEST_F(StateFileTest, AFirstStartWritesTheDefaultsOnClose) {
  Show();
  form->Close();
  StateFile expected;
  expected.folder = WorkFolder().string();
  const Bytes bytes = ReadConfig();
  // 3044 bytes before the texts, plus the two texts, plus their two zero bytes and the four
  // trailing bytes.
  ASSERT_EQ(bytes.size(), kTextsOffset + expected.address.size() + expected.folder.size() + 6);
  EXPECT_EQ(bytes, expected.Encode());
  // The grid's section: Min 0, Max 255, then the top-left cell (100) high byte first.
  EXPECT_EQ(Bytes(bytes.begin() + kGridOffset, bytes.begin() + kGridOffset + 10),
            (Bytes{0, 0, 0, 0, 0xFF, 0, 0, 0, 0, 100}));
}

TEST_F(StateFileTest, ACompleteFileRoundTripsByteForByte) {
  const Bytes original = NonDefaults().Encode();
  WriteConfig(original);
  Show();
  // A complete file loads without any message.
  EXPECT_TRUE(Messages().empty());
  rt.Loop().RunFor(1000);  // the remembered channel's animation selects it
  form->Close();
  // The save must reproduce every byte, so any field the load drops or the save rewrites would
  // show up here.
  EXPECT_EQ(ReadConfig(), original);
}

TEST_F(StateFileTest, AFileLoadsIntoTheWindow) {
  WriteConfig(NonDefaults().Encode());
  Show();
  EXPECT_EQ(form->Language, 1);
  EXPECT_EQ(form->Lang_txt->Text(), "En");
  EXPECT_EQ(Combo("ComboBoxO2").ItemIndex(), 3);
  EXPECT_EQ(Combo("ComboBoxTpsSetup").ItemIndex(), 1);
  EXPECT_EQ(Box("O2Offset_numbox").Value(), -17);
  EXPECT_FALSE(form->DashChart->Visible());
  EXPECT_EQ(form->O2Grid->Min, -5);
  EXPECT_EQ(form->O2Grid->Max, 1234);
  // The grid's Min and Max also reach the two labels as text.
  EXPECT_EQ(dynamic_cast<plat::TLabel*>(form->FindByName("TpsMin_lbl"))->Text(), "Min=-5");
  EXPECT_EQ(dynamic_cast<plat::TLabel*>(form->FindByName("TpsMax_lbl"))->Text(), "Max=1234");
  // The grid comes from the file, after the sensor type's fill.
  EXPECT_EQ(form->StringGrid2->Cells(1, 0), std::to_string(641));
  EXPECT_EQ(form->BTMethod->DeviceAddress.load(), "02:51:55:4F:52:56");
  EXPECT_EQ(form->LastFolder, "/tmp/Папка с логами");
  EXPECT_EQ(form->KickDownCell, 17);
  EXPECT_EQ(form->MeterChannel, 4);
}

// A file cut at each field boundary: the fields before the cut stay applied, the others keep
// their defaults (INIT then overwrites language, folder, grid and channel).
TEST_F(StateFileTest, AFileCutAtAFieldBoundaryStopsThereWithLoadError2) {
  const StateFile file = NonDefaults();
  const StateFile defaults;
  const Bytes full = file.Encode();
  // The offsets just past each text's zero byte depend on the text lengths, so they are computed
  // rather than fixed.
  const std::size_t afterAddress = kTextsOffset + file.address.size() + 1;
  const std::size_t afterFolder = afterAddress + file.folder.size() + 1;
  // Each field pairs the offset where its last byte ends with a reader of the window's current
  // value and the value expected from a given StateFile.
  struct Field {
    std::size_t end;  // the offset where the field ends
    std::function<std::string()> get;
    std::function<std::string(const StateFile&)> want;
  };
  auto combo = [this](int i, const char* name) {
    // Selector i is stored in byte 1 + i, so it is complete once the file reaches 2 + i bytes.
    return Field{static_cast<std::size_t>(2 + i),
                 [this, name]() { return std::to_string(Combo(name).ItemIndex()); },
                 [i](const StateFile& f) { return std::to_string(f.combos[i]); }};
  };
  auto number = [this](int i, const char* name) {
    // Number i occupies bytes 6 + 4i to 9 + 4i. The expected text goes through double because the
    // box reports a double, so both sides format alike.
    return Field{static_cast<std::size_t>(10 + 4 * i),
                 [this, name]() { return std::to_string(Box(name).Value()); },
                 [i](const StateFile& f) { return std::to_string(double(f.numbers[i])); }};
  };
  const std::vector<Field> fields = {
      combo(0, "ComboBoxO2"),
      combo(1, "ComboBoxO2Output"),
      combo(2, "ComboBoxAutoCorrType"),
      combo(3, "ComboBoxTpsSetup"),
      {6, [this]() { return std::to_string(form->VFall_rb->IsChecked()); },
       [](const StateFile& f) { return std::to_string(f.vfall); }},
      number(0, "MafPulsations_nbox"),
      number(1, "Fast_nbox"),
      number(2, "Fine_nbox"),
      number(3, "ForcedIdleRpm_nbox"),
      number(4, "ForcedIdleTps_nbox"),
      number(5, "O2Ref_numbox"),
      number(6, "O2Offset_numbox"),
      {38, [this]() { return std::to_string(form->DashChart->Visible()); },
       [](const StateFile& f) { return std::to_string(f.chart); }},
      {afterAddress, [this]() { return form->BTMethod->DeviceAddress.load(); },
       [](const StateFile& f) { return f.address; }},
      {afterFolder + 1, [this]() { return std::to_string(form->MinCorrCell); },
       [](const StateFile& f) { return std::to_string(f.minCell); }},
      {afterFolder + 2, [this]() { return std::to_string(form->MaxCorrCell); },
       [](const StateFile& f) { return std::to_string(f.maxCell); }},
      {afterFolder + 3, [this]() { return std::to_string(form->KickDownCell); },
       [](const StateFile& f) { return std::to_string(f.kickCell); }},
  };
  // Besides every field end, the cuts fall inside the grid (after Min, after Max, after the first
  // cell), at the texts' start, after each text, and one byte short of the full file, which drops
  // only the channel.
  std::vector<std::size_t> cuts = {1,
                                   kGridOffset,
                                   kGridOffset + 4,
                                   kGridOffset + 8,
                                   kGridOffset + 10,
                                   kTextsOffset,
                                   afterAddress,
                                   afterFolder,
                                   full.size() - 1};
  for (const Field& f : fields) cuts.push_back(f.end);
  // Expected values come from the file for a field that ends at or before the cut, and from the
  // defaults otherwise. For a cut at 10, for example, all four selectors and the flag come from
  // the file and the seven numbers keep their defaults.
  for (std::size_t cut : cuts) {
    SCOPED_TRACE("cut at " + std::to_string(cut));
    // Each cut needs a fresh window and work folder, so the fixture is torn down and set up again
    // inside the loop.
    TearDown();
    SetUp();
    // Clearing the recorded messages keeps HasLoadError2 from seeing messages left over from
    // earlier.
    rt.Headless().ClearMessages();
    WriteConfig(Bytes(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(cut)));
    Show();
    EXPECT_TRUE(HasLoadError2());
    for (const Field& f : fields)
      EXPECT_EQ(f.get(), f.want(f.end <= cut ? file : defaults)) << "field ending at " << f.end;
    // INIT's defaults after a failed load.
    EXPECT_EQ(form->Language, 0);
    EXPECT_EQ(form->LastFolder, WorkFolder().string());
    EXPECT_EQ(form->O2Grid->Max, 255);
    EXPECT_EQ(form->MeterChannel, 1);
  }
}

TEST_F(StateFileTest, ALanguageByteOtherThanOneIsRussian) {
  StateFile file = NonDefaults();
  // Only the value 1 selects English; 2 must fall back to Russian in the label, the sound folder
  // and the translated texts.
  file.language = 2;
  WriteConfig(file.Encode());
  Show();
  EXPECT_EQ(form->Lang_txt->Text(), "Ru");
  EXPECT_EQ(form->SoundFolder, "Sound/Ru/");
  EXPECT_EQ(dynamic_cast<plat::TTextControl*>(form->FindByName("Bt_txt"))->Text(),
            "Bluetooth устройства");
}

TEST_F(StateFileTest, BytesAfterTheLastFieldAreIgnored) {
  Bytes bytes = NonDefaults().Encode();
  // Extra bytes after the channel must neither be read as a field nor raise a load error.
  bytes.insert(bytes.end(), {'x', 'y', 'z'});
  WriteConfig(bytes);
  Show();
  EXPECT_TRUE(Messages().empty());
  EXPECT_EQ(form->Language, 1);
}

TEST_F(StateFileTest, TwoEmptyTextsMakeACompleteFileOf3050Bytes) {
  StateFile file;
  file.address.clear();
  file.folder.clear();
  const Bytes bytes = file.Encode();
  ASSERT_EQ(bytes.size(), 3050u);
  WriteConfig(bytes);
  Show();
  EXPECT_TRUE(Messages().empty());
  EXPECT_EQ(form->BTMethod->DeviceAddress.load(), "");
  EXPECT_EQ(form->LastFolder, "");
}

// 255 (a selector saved without a selection) or an index past the items: no selection, which
// the sensor type's handler copes with, saved back as 255.
TEST_F(StateFileTest, ASelectorIndexThatNamesNoItemMeansNoSelection) {
  StateFile file;
  file.combos[0] = 255;
  // Indexes are 0-based, so 3 is one past the last of three items.
  file.combos[1] = 3;  // three items
  file.combos[3] = 2;  // two items
  WriteConfig(file.Encode());
  Show();
  EXPECT_TRUE(Messages().empty());
  EXPECT_EQ(Combo("ComboBoxO2").ItemIndex(), -1);
  EXPECT_EQ(Combo("ComboBoxO2Output").ItemIndex(), -1);
  EXPECT_EQ(Combo("ComboBoxTpsSetup").ItemIndex(), -1);
  // The handler runs with no selection and must not fail.
  form->ComboBoxO2Change(&Combo("ComboBoxO2"));
  form->Close();
  const Bytes saved = ReadConfig();
  // Bytes 1, 2 and 4 hold selectors 0, 1 and 3, each saved back as 255.
  EXPECT_EQ(saved[1], 255);
  EXPECT_EQ(saved[2], 255);
  EXPECT_EQ(saved[4], 255);
}

TEST_F(StateFileTest, NumbersFromTheFileAreClampedByTheirBoxes) {
  StateFile file;
  file.numbers[0] = std::numeric_limits<std::int32_t>::max();  // max 255
  file.numbers[6] = -100000;                                   // -255..255
  WriteConfig(file.Encode());
  Show();
  EXPECT_EQ(Box("MafPulsations_nbox").Value(), 255);
  EXPECT_EQ(Box("O2Offset_numbox").Value(), -255);
}

TEST_F(StateFileTest, AChannelOutsideOneToSixSelectsNoButton) {
  StateFile file;
  file.channel = 7;
  WriteConfig(file.Encode());
  Show();
  rt.Loop().RunFor(1000);
  // The out-of-range channel is still kept as read.
  EXPECT_EQ(form->MeterChannel, 7);
  // All six buttons must show the same fill, so none stands out as selected.
  for (const char* name : {"One_rect", "Two_rect", "AT_rect", "REF_rect", "O2_rect", "IAT_rect"})
    EXPECT_EQ(dynamic_cast<plat::TShape*>(form->FindByName(name))->Fill().Color(), 0xFFFFA500u)
        << name;
}

// A FIFO, a folder or a device named config.cfg: the start shows load error 2 and goes on with
// the defaults, instead of blocking in the open or reading endless bytes.
TEST_F(StateFileTest, ASpecialFileGivesLoadError2AndTheStartGoesOn) {
  // A FIFO would block a plain open, a folder cannot be read as bytes, and a link to /dev/zero
  // never reaches end of file.
  const std::vector<std::pair<const char*, std::function<void(const std::string&)>>> cases = {
      {"fifo", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); }},
      {"folder", [](const std::string& p) { ASSERT_EQ(mkdir(p.c_str(), 0755), 0); }},
      {"device", [](const std::string& p) { ASSERT_EQ(symlink("/dev/zero", p.c_str()), 0); }},
  };
  for (const auto& [what, make] : cases) {
    SCOPED_TRACE(what);
    TearDown();
    SetUp();
    rt.Headless().ClearMessages();
    make(ConfigPath());
    // The guard watches opens of the path for up to 10 seconds. Stop() reporting true is read as
    // the start having blocked.
    BlockingOpenGuard guard(ConfigPath(), std::chrono::seconds(10));
    Show();
    EXPECT_FALSE(guard.Stop()) << "the start blocked on the file";
    EXPECT_TRUE(HasLoadError2());
    EXPECT_EQ(form->Language, 0);
    EXPECT_EQ(form->MeterChannel, 1);
  }
}

TEST_F(StateFileTest, AnUnreadableFileWritesAWindowWarning) {
  ASSERT_EQ(mkdir(ConfigPath().c_str(), 0755), 0);
  Show();
  ASSERT_TRUE(HasLoadError2());
  const std::string prefix = "state not loaded: config.cfg: ";
  const auto lines = testsupport::LoggedTexts(rt, plat::log::TCategory::Window);
  // Exactly one Window-category log line carries the prefix, so the failure is logged once, not
  // once per attempt.
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }),
            1);
}

TEST_F(StateFileTest, AReadOnlyFileIsNotReplaced) {
  WriteConfig(NonDefaults().Encode());
  ASSERT_EQ(chmod(ConfigPath().c_str(), 0444), 0);
  Show();
  // Changing the language makes the new save differ from the file on disk, so an unchanged file
  // shows nothing was written.
  form->Language = 0;
  form->Close();
  EXPECT_EQ(Messages().back(),
            "SaveLoadProgramState_Save_Error_1:\n Can't delete file before saving");
  EXPECT_EQ(ReadConfig(), NonDefaults().Encode());
}

TEST_F(StateFileTest, AFailedSaveKeepsTheOldFileAndSaysWhy) {
  WriteConfig(NonDefaults().Encode());
  Show();
  {
    // A write that stops short, as on a full disk.
    FileSizeLimit full(64);
    form->Close();
  }
  ASSERT_FALSE(Messages().empty());
  EXPECT_EQ(Messages().back().rfind("SaveLoadProgramState_Save_Error_2:\n", 0), 0u)
      << Messages().back();
  EXPECT_EQ(ReadConfig(), NonDefaults().Encode());
}

// A window whose start-up broke off (here: a second window of the process, whose INIT body
// does not run again) saves nothing.
TEST_F(StateFileTest, AWindowWhoseStartUpDidNotFinishSavesNothing) {
  Show();
  // These three bytes must survive unchanged, since this window's own close is not part of the
  // test.
  WriteConfig({1, 2, 3});
  TTabbedForm second(nullptr);
  second.Show();
  ASSERT_TRUE(second.MTabControl->Enabled());
  second.Close();
  // The TabbedForm global is pointed back at the fixture's window before the check and teardown.
  TabbedForm = form.get();
  EXPECT_EQ(ReadConfig(), (Bytes{1, 2, 3}));
}

// ---- field encodings, on a memory stream

TEST(StateFileEncoding, NumberBoxValuesTruncateAndSaturate) {
  // Values are truncated toward zero, saturate at the int32 limits, and NaN is stored as 0.
  struct Case {
    double value;
    std::int32_t stored;
  } cases[] = {
      {10.7, 10},
      {-3.9, -3},
      {1e12, std::numeric_limits<std::int32_t>::max()},
      {-1e12, std::numeric_limits<std::int32_t>::min()},
      {std::nan(""), 0},
      {std::numeric_limits<double>::infinity(), std::numeric_limits<std::int32_t>::max()},
  };
  for (const Case& c : cases) {
    plat::TMemoryStream s;
    WriteNumberValue(s, c.value);
    s.SetPosition(0);
    std::int32_t v = 0;
    // The four bytes are reassembled least significant byte first, matching the file's number
    // encoding.
    for (int k = 0; k < 4; ++k)
      v |= std::int32_t{s.Bytes()[static_cast<std::size_t>(k)]} << (8 * k);
    EXPECT_EQ(v, c.stored) << c.value;
  }
}

TEST(StateFileEncoding, ATextWithoutItsZeroByteOrPastTheLimitIsAReadError) {
  struct Case {
    std::size_t length;
    bool terminated;
    bool ok;
  } cases[] = {
      {0, true, true},
      {kStateTextLimit, true, true},
      {kStateTextLimit + 1, true, false},
      {5, false, false},
  };
  for (const Case& c : cases) {
    plat::TMemoryStream s;
    const std::string text(c.length, 'a');
    s.WriteBuffer(text.data(), static_cast<std::int64_t>(text.size()));
    // An unterminated text of 5 bytes runs off the end of the stream, which must throw rather than
    // return the 5 bytes.
    if (c.terminated) WriteByte(s, 0);
    s.SetPosition(0);
    if (c.ok)
      EXPECT_EQ(ReadText(s), text) << c.length;
    else
      EXPECT_THROW(ReadText(s), plat::EStreamError) << c.length;
  }
}

}  // namespace
