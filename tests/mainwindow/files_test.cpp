// The window's file commands: the default name, the open and save buttons showing the browser,
// save-all, and the routing of the browser's answer.

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <memory>
#include <string>

#include "converter/CorrTable.h"
#include "converter/TableFile.h"
#include "datalog/File.h"
#include "mainwindow/TabbedFiles.h"
#include "mainwindow/WindowFixture.h"
#include "platform/ValueControls.h"
#include "support/TempFolder.h"

namespace {

// LastFolder points at a fresh temporary folder, so the browser opens there and saves land there,
// where the tests can read them.
class FilesTest : public mwtest::BrowserWindowTest {
 protected:
  // LastFolder is set after the base SetUp, because that is where the form is made.
  void SetUp() override {
    BrowserWindowTest::SetUp();
    form->LastFolder = dir.Path();
  }
  // Clicks the button and lets its animation end.
  void Press(plat::TControl* button) {
    // The assertion ends the helper early when a button has no click handler, rather than calling
    // an empty one.
    ASSERT_TRUE(button->OnClick);
    button->OnClick(button);
    // The predicate is never true, so the loop runs for the full 500 and lets the button's
    // animation finish.
    rt.Loop().RunUntil([] { return false; }, 500);
  }

  TempFolder dir;
};

// Searches the whole form by name; dynamic_cast yields null when the found object is not a
// TControl.
plat::TControl* Control(TTabbedForm& f, const std::string& name) {
  return dynamic_cast<plat::TControl*>(f.FindDeep(name));
}

}  // namespace

// tm_mon counts from 0 and tm_year from 1900, so 11 and 124 print as month 12 and year 124 + 1900.
// The current-time name has no separators and is 18 characters long.
TEST(DefaultFileName, DayMonthYearTHoursMinutesSeconds) {
  std::tm t{};
  t.tm_mday = 10;
  t.tm_mon = 11;
  t.tm_year = 124;
  t.tm_hour = 14;
  t.tm_min = 5;
  t.tm_sec = 9;
  EXPECT_EQ(TTabbedForm::DefaultFileName(t), "D10122024T14_05_09");
  const std::string now = TTabbedForm::DefaultFileName();
  EXPECT_EQ(now.find_first_of(":./ "), std::string::npos) << now;
  EXPECT_EQ(now.size(), 18u);
}

// Each button opens the browser with its own extension and mode in the remembered folder, and a
// save suggests a name that starts with D.
TEST_F(FilesTest, OpenAndSaveButtonsShowTheBrowser) {
  const struct {
    const char* button;
    const char* ext;
    bool save;
  } cases[] = {{"TabOpen_rect", "tab", false},
               {"TabSave_rect", "tab", true},
               {"LogOpen_rect", "log", false},
               {"LogSave_rect", "log", true}};
  for (const auto& c : cases) {
    browser->Hide();
    Press(Control(*form, c.button));
    EXPECT_TRUE(browser->Visible()) << c.button;
    EXPECT_EQ(browser->Extension(), c.ext) << c.button;
    EXPECT_EQ(browser->SaveMode(), c.save) << c.button;
    EXPECT_EQ(browser->CurrentPath(), dir.Path()) << c.button;
    if (c.save) {
      EXPECT_EQ(browser->FileNameEdit->Text().rfind("D", 0), 0u) << c.button;
    }
  }
}

// Saving writes EncodeTableFile of the current settings. Loading after switching to another preset
// brings back the decoded settings.
TEST_F(FilesTest, TabAnswersSaveAndLoadTheSettings) {
  form->Table->LoadPresetNewStandard();
  const auto saved = form->Table->Tab.Values();
  Choose(true, "tab", dir / "car.tab");
  EXPECT_EQ(ReadBytes(dir / "car.tab"), tabfile::EncodeTableFile(saved));
  form->Table->LoadPresetOldStandard();
  Choose(false, "tab", dir / "car.tab");
  EXPECT_EQ(form->Table->Tab.Values(),
            tabfile::DecodeTableFile(ReadBytes(dir / "car.tab")).Settings);
}

// Every caption ShowOutputSettings writes, in one string.
std::string SettingsCaptions(TTabbedForm& f) {
  std::string all;
  for (plat::TRadioButton* rb :
       {f.RbHyst2, f.Rb_Out1_AlphaMin, f.RbAlpha, f.Alpha2RB, f.RB_AT_AlphaMin, f.RB_AT_AlphaMax,
        f.RB_AlphaWot, f.RB_OUT2_MaxAlpha, f.RB_OUT1_MIN, f.RB_OUT1, f.Track2MinRB})
    all += rb->Text() + "|";
  return all;
}

// The assertion first makes sure the two presets really give different captions. The load must
// then show the same captions as an explicit ShowOutputSettings call does.
TEST_F(FilesTest, LoadedTableShowsItsSettingsOnTheDashboard) {
  form->Table->LoadPresetNewStandard();
  Choose(true, "tab", dir / "car.tab");
  form->Table->LoadPresetOldStandard();
  form->ShowOutputSettings();
  const std::string before = SettingsCaptions(*form);
  Choose(false, "tab", dir / "car.tab");
  const std::string afterLoad = SettingsCaptions(*form);
  form->ShowOutputSettings();  // what the loaded values look like
  ASSERT_NE(SettingsCaptions(*form), before);
  EXPECT_EQ(afterLoad, SettingsCaptions(*form));
}

// A 17-byte file sets MafTime_nb to the first MAF default instead of leaving 50.
TEST_F(FilesTest, ShortTableFileShowsTheMafDefaultsInTheirBoxes) {
  form->MafTime_nb->SetValue(50);
  WriteBytes(dir / "short.tab", std::vector<std::uint8_t>(17, 1));
  Choose(false, "tab", dir / "short.tab");
  EXPECT_EQ(form->MafTime_nb->Value(), corr::kMafDefaults[0]);
}

// Matching is case-sensitive: TAB, txt, an enc save and an empty extension all leave the folder
// empty and show no message.
TEST_F(FilesTest, OtherExtensionsAndEncSavesDoNothing) {
  rt.Headless().ClearMessages();
  for (const char* ext : {"TAB", "txt", "enc", ""}) Choose(true, ext, dir / "x");
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
  EXPECT_TRUE(Messages().empty());
}

// The name typed without an extension is saved with .tab added, and the file is 17 bytes.
TEST_F(FilesTest, BrowserOkSavesTheTableFileThroughMessageTen) {
  Press(Control(*form, "TabSave_rect"));
  browser->FileNameEdit->SetText("mycar");
  browser->Ok_btnClick(browser->Ok_btn);
  EXPECT_EQ(ReadBytes(dir / "mycar.tab").size(), 17u);
}

// Save-all writes only the table file, with a default name.
TEST_F(FilesTest, SaveAllWritesTheTableFileIntoTheRememberedFolder) {
  Press(Control(*form, "SaveAll_rect"));
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir.Path()))
    names.push_back(e.path().filename().string());
  ASSERT_EQ(names.size(), 1u);  // an empty log writes nothing
  EXPECT_EQ(names[0].rfind("D", 0), 0u);
  EXPECT_EQ(names[0].substr(names[0].size() - 4), ".tab");
}

// With Language 1 the browser shows English titles.
TEST_F(FilesTest, BrowserTakesItsTitlesFromTheWindowsLanguage) {
  form->Language = 1;
  Press(Control(*form, "LogOpen_rect"));
  EXPECT_EQ(browser->Text1->Text(), "Open File:");
  EXPECT_EQ(browser->Cancel_btn->Text(), "Cancel");
}
