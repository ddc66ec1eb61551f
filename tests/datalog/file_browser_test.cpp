// The file browser without a window: listing and filter, walking folders, the name box, OK,
// Cancel, Delete, the start folder and the back key.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "datalog/File.h"
#include "platform/Runtime.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

// Language 1 gives the English captions and any other value gives the Russian ones. LastFolder
// hands out a reference, so the browser's writes land in lastFolder, where the Cancel test reads
// them back. form must be set before a show asks for captions.
class FakeHost : public TFileBrowserHost {
 public:
  std::uint8_t language = 0;
  std::string lastFolder;
  TOrlekBroadcaster* broadcaster = nullptr;
  TFile_frm* form = nullptr;
  std::uint8_t Language() override { return language; }
  std::string& LastFolder() override { return lastFolder; }
  TOrlekBroadcaster* Broadcaster() override { return broadcaster; }
  void SetFileDialogTexts(std::uint8_t lang) override {
    if (lang == 1)
      form->SetCaptions("Save File:", "Open File:", "Cancel");
    else
      form->SetCaptions("Сохранить файл:", "Открыть файл:", "Отмена");
  }
};

// Keeps a copy of each file-chosen message and ignores all others.
class Recorder : public TOrlekReceiver {
 public:
  std::vector<TFileChosenMessage> got;
  void Dispatch(TOrlekMessage& msg) override {
    if (msg.Msg == msgFileChosen) got.push_back(static_cast<TFileChosenMessage&>(msg));
  }
};

class BrowserTest : public ::testing::Test {
 protected:
  // The recorder is subscribed before any show, and the browser starts in the test's temporary
  // folder.
  BrowserTest() {
    broadcaster.Subscribe(&recorder);
    host.broadcaster = &broadcaster;
    host.form = &browser;
    host.lastFolder = dir.Path();
  }
  std::vector<std::string> Items() const {
    std::vector<std::string> out;
    for (int i = 0; i < browser.FilesListBox->Count(); ++i)
      out.push_back(browser.FilesListBox->ItemText(i));
    return out;
  }
  // A click (press and release) on the item with that text.
  void ClickItem(const std::string& text, plat::TShiftState press = 0) {
    for (int i = 0; i < browser.FilesListBox->Count(); ++i) {
      plat::TListBoxItem* item = browser.FilesListBox->ListItem(i);
      if (item->Text() != text) continue;
      item->MouseDown(plat::TMouseButton::mbLeft, press, 1, 1);
      item->MouseUp(plat::TMouseButton::mbLeft, 0, 1, 1);
      return;
    }
    ADD_FAILURE() << "no item " << text;
  }
  // Sets the name box text directly, without key events.
  void Type(const std::string& name) { browser.FileNameEdit->SetText(name); }
  std::vector<std::string> Messages() { return rt.Headless().Messages(); }

  // Members are built in this order, so the browser, declared last, gets a host, broadcaster and
  // folder that already exist.
  plat::TestRuntime rt;
  TempFolder dir;
  FakeHost host;
  TOrlekBroadcaster broadcaster;
  Recorder recorder;
  TFile_frm browser{nullptr, &host};
};

}  // namespace

// Only names ending in ".log" with exactly that case are listed, including a symlink to a file;
// the pipe, "Other.LOG", a bare "log" and "x.tab" are left out. Folders follow the files whatever
// their names, sorted by byte so "Sub1" comes before "dir.log". Only folders carry the More
// accessory.
TEST_F(BrowserTest, ListsMatchingFilesThenFoldersByName) {
  for (const char* f : {"data.log", "Other.LOG", "a.b.log", "log", "x.tab", "b.log"})
    WriteBytes(dir / f, {});
  fs::create_directory(dir / "Sub2");
  fs::create_directory(dir / "Sub1");
  fs::create_directory(dir / "dir.log");
  ::mkfifo((dir / "pipe.log").c_str(), 0600);
  fs::create_symlink(dir / "data.log", dir / "link.log");
  browser.ShowOpen("log");
  EXPECT_EQ(Items(), (std::vector<std::string>{"a.b.log", "b.log", "data.log", "link.log", "Sub1",
                                               "Sub2", "dir.log"}));
  EXPECT_EQ(browser.FilesListBox->ListItem(4)->Accessory(), plat::TListBoxItemAccessory::More);
  EXPECT_EQ(browser.FilesListBox->ListItem(0)->Accessory(), plat::TListBoxItemAccessory::None);
  EXPECT_EQ(browser.Path_txt->Text(), dir.Path());
}

// Entering a folder lists its contents, empties the name box and enables Back.
TEST_F(BrowserTest, ClickingAFolderEntersItAndBackReturns) {
  fs::create_directory(dir / "Data");
  WriteBytes(dir / "Data/in.tab", {});
  browser.ShowOpen("tab");
  Type("typed");
  ClickItem("Data");
  EXPECT_EQ(browser.CurrentPath(), dir / "Data");
  EXPECT_EQ(Items(), std::vector<std::string>{"in.tab"});
  EXPECT_EQ(browser.FileNameEdit->Text(), "");
  EXPECT_TRUE(browser.Back_btn->Enabled());
  browser.Back_btnClick(browser.Back_btn);
  EXPECT_EQ(browser.CurrentPath(), dir.Path());
}

// At "/" Back is disabled and does nothing; from "/tmp" one Back reaches "/" and disables it
// again.
TEST_F(BrowserTest, BackStopsAtTheRoot) {
  host.lastFolder = "/";
  browser.ShowOpen("tab");
  EXPECT_EQ(browser.CurrentPath(), "/");
  EXPECT_FALSE(browser.Back_btn->Enabled());
  browser.Back_btnClick(browser.Back_btn);
  EXPECT_EQ(browser.CurrentPath(), "/");
  host.lastFolder = "/tmp";
  browser.Hide();
  browser.ShowOpen("tab");
  browser.Back_btnClick(browser.Back_btn);
  EXPECT_EQ(browser.CurrentPath(), "/");
  EXPECT_FALSE(browser.Back_btn->Enabled());
}

// The second click of a double click arrives with ssDouble and must not enter A/A.
TEST_F(BrowserTest, SecondClickOfADoubleClickDoesNotDescendAgain) {
  fs::create_directories(dir / "A/A");
  browser.ShowOpen("tab");
  ClickItem("A");
  ClickItem("A", plat::ssDouble);
  EXPECT_EQ(browser.CurrentPath(), dir / "A");
}

// Sixty files make a list long enough to scroll, and after each kind of refill the list is back at
// the top.
TEST_F(BrowserTest, EveryRefillStartsAtTheTopOfTheList) {
  for (int i = 0; i < 60; ++i) WriteBytes(dir / ("run" + std::to_string(i) + ".log"), {});
  fs::create_directories(dir / "Short/Inner");
  WriteBytes(dir / "Short/one.log", {});
  browser.ShowOpen("log");
  const struct {
    const char* how;
    std::function<void()> act;
  } refills[] = {
      {"into a folder", [this] { ClickItem("Short"); }},
      {"back", [this] { browser.Back_btnClick(browser.Back_btn); }},
      {"after a delete",
       [this] {
         Type("run0.log");
         // The delete asks first, so an OK is queued for its box.
         rt.Headless().QueueAnswer(plat::mrOk);
         browser.DeleteFile_btnClick(browser.DeleteFile_btn);
       }},
  };
  for (const auto& r : refills) {
    browser.FilesListBox->SetViewportY(900);  // scrolled far down a long list
    r.act();
    EXPECT_EQ(browser.FilesListBox->ViewportY(), 0) << r.how;
  }
}

// After Back the box still says run.log, which the shown folder does not list. OK refuses it with
// one box naming it and the browser stays open; only a file listed in the shown folder is sent.
TEST_F(BrowserTest, OpenTakesOnlyAFileListedInTheFolderShown) {
  fs::create_directory(dir / "Sub");
  WriteBytes(dir / "Sub/run.log", {});
  WriteBytes(dir / "other.log", {});
  host.lastFolder = dir / "Sub";
  browser.ShowOpen("log");
  ClickItem("run.log");
  browser.Back_btnClick(browser.Back_btn);  // the box still names the file of Sub
  browser.Ok_btnClick(browser.Ok_btn);
  EXPECT_TRUE(recorder.got.empty());
  EXPECT_TRUE(browser.Visible());
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_NE(Messages()[0].find("run.log"), std::string::npos) << Messages()[0];
  ClickItem("other.log");
  browser.Ok_btnClick(browser.Ok_btn);
  ASSERT_EQ(recorder.got.size(), 1u);
  EXPECT_EQ(recorder.got[0].FileName, dir / "other.log");
}

// A click on a file copies its name to the box and does not change folder.
TEST_F(BrowserTest, ClickingAFilePutsItsNameInTheBox) {
  WriteBytes(dir / "car.tab", {});
  browser.ShowOpen("tab");
  ClickItem("car.tab");
  EXPECT_EQ(browser.FileNameEdit->Text(), "car.tab");
  EXPECT_EQ(browser.CurrentPath(), dir.Path());
}

// ".log" is added to "data" and to "data.tab" but not to "data.log" or "data.lg", and a dot in the
// folder name is ignored. Each OK sends one message in save mode with the extension and hides the
// browser, which is why Hide comes before each ShowSave.
TEST_F(BrowserTest, OkBuildsTheNameAndSendsMessageTen) {
  fs::create_directory(dir / "x.logs");
  const struct {
    const char* folder;
    const char* typed;
    const char* ext;
    const char* want;
  } cases[] = {
      {"", "data", "log", "data.log"},
      {"", "data.log", "log", "data.log"},
      {"", "data.lg", "log", "data.lg"},
      {"", "data.tab", "log", "data.tab.log"},
      {"x.logs", "data", "log", "x.logs/data.log"},  // the folder's dot does not count
      {"", "a b", "tab", "a b.tab"},
  };
  for (const auto& c : cases) {
    host.lastFolder = dir / c.folder;
    browser.Hide();
    browser.ShowSave(c.ext);
    Type(c.typed);
    recorder.got.clear();
    browser.Ok_btnClick(browser.Ok_btn);
    ASSERT_EQ(recorder.got.size(), 1u) << c.typed;
    EXPECT_EQ(recorder.got[0].FileName, dir / c.want) << c.typed;
    EXPECT_TRUE(recorder.got[0].SaveMode);
    EXPECT_EQ(recorder.got[0].Extension, c.ext);
    EXPECT_FALSE(browser.Visible());
  }
}

// At "/" the folder and name are joined without a doubled delimiter.
TEST_F(BrowserTest, AtTheRootTheNameHasOneDelimiter) {
  host.lastFolder = "/";
  browser.ShowSave("log");
  Type("data");
  browser.Ok_btnClick(browser.Ok_btn);
  ASSERT_EQ(recorder.got.size(), 1u);
  EXPECT_EQ(recorder.got[0].FileName, "/data.log");
}

// Empty and dot-only names, any slash or backslash, and control characters are all refused:
// nothing is sent, the browser stays shown and one box explains.
TEST_F(BrowserTest, NameBoxRefusesAnythingButOneName) {
  const std::vector<std::string> refused{"",     ".",    "..",   "a/b", "../x", "/etc/passwd",
                                         "a\\b", "a\nb", "a\x7f"};
  for (const std::string& bad : refused) {
    browser.ShowSave("tab");
    Type(bad);
    rt.Headless().ClearMessages();
    browser.Ok_btnClick(browser.Ok_btn);
    EXPECT_TRUE(recorder.got.empty()) << bad;
    EXPECT_TRUE(browser.Visible()) << bad;
    EXPECT_EQ(Messages().size(), 1u) << bad;
  }
}

// Clicking first selects item 0, and the double click then sends it as an open, not a save.
TEST_F(BrowserTest, DoubleClickOnAFileChoosesIt) {
  WriteBytes(dir / "run.log", {});
  browser.ShowOpen("log");
  ClickItem("run.log");
  browser.FilesListBox->ListItem(0)->DblClick();
  ASSERT_EQ(recorder.got.size(), 1u);
  EXPECT_EQ(recorder.got[0].FileName, dir / "run.log");
  EXPECT_FALSE(recorder.got[0].SaveMode);
}

// Cancel sends nothing, sets FileName to "0" and stores the shown folder as the host's last
// folder, where the next show starts.
TEST_F(BrowserTest, CancelSendsNothingAndTheNextShowStartsThere) {
  fs::create_directory(dir / "Sub");
  browser.ShowOpen("tab");
  ClickItem("Sub");
  browser.Cancel_btnClick(browser.Cancel_btn);
  EXPECT_TRUE(recorder.got.empty());
  EXPECT_EQ(browser.FileName, "0");
  EXPECT_EQ(host.lastFolder, dir / "Sub");
  EXPECT_FALSE(browser.Visible());
  browser.ShowOpen("tab");
  EXPECT_EQ(browser.CurrentPath(), dir / "Sub");
}

// Redundant ".." parts and a trailing slash are removed, and an empty or missing folder falls back
// to the current working directory.
TEST_F(BrowserTest, StartFolderIsNormalAndFallsBack) {
  fs::create_directory(dir / "Sub");
  const struct {
    std::string last;
    std::string want;
  } cases[] = {
      {dir / "Sub/../Sub/", dir / "Sub"},
      {dir / "Sub/", dir / "Sub"},
      {"", fs::current_path().string()},
      {dir / "missing", fs::current_path().string()},
  };
  for (const auto& c : cases) {
    host.lastFolder = c.last;
    browser.Hide();
    browser.ShowOpen("tab");
    EXPECT_EQ(browser.CurrentPath(), c.want) << c.last;
  }
}

// The folder is removed after the list was filled, so clicking it fails. The path and the stale
// list stay as they were, and one box is shown.
TEST_F(BrowserTest, AFolderThatCannotBeListedLeavesTheBrowserWhereItWas) {
  fs::create_directory(dir / "Gone");
  WriteBytes(dir / "a.tab", {});
  browser.ShowOpen("tab");
  fs::remove(dir / "Gone");
  ClickItem("Gone");
  EXPECT_EQ(browser.CurrentPath(), dir.Path());
  EXPECT_EQ(browser.Path_txt->Text(), dir.Path());
  EXPECT_EQ(Items(), (std::vector<std::string>{"a.tab", "Gone"}));
  EXPECT_EQ(Messages().size(), 1u);
}

// "old" is typed without an extension and the file removed is old.tab. The confirmation names the
// full path, and the list is refilled empty.
TEST_F(BrowserTest, DeleteAsksNamingTheFileAndRemovesIt) {
  WriteBytes(dir / "old.tab", {});
  browser.ShowOpen("tab");
  Type("old");
  rt.Headless().QueueAnswer(plat::mrOk);
  browser.DeleteFile_btnClick(browser.DeleteFile_btn);
  EXPECT_FALSE(fs::exists(dir / "old.tab"));
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_NE(Messages()[0].find(dir / "old.tab"), std::string::npos) << Messages()[0];
  EXPECT_TRUE(Items().empty());
}

// Cancelling the confirmation leaves the file in place.
TEST_F(BrowserTest, DeleteCancelledKeepsTheFile) {
  WriteBytes(dir / "old.tab", {});
  browser.ShowOpen("tab");
  Type("old.tab");
  rt.Headless().QueueAnswer(plat::mrCancel);
  browser.DeleteFile_btnClick(browser.DeleteFile_btn);
  EXPECT_TRUE(fs::exists(dir / "old.tab"));
}

// A folder with the typed name survives, and the last box shown is the delete error.
TEST_F(BrowserTest, DeleteNeverRemovesAFolder) {
  fs::create_directory(dir / "keep.tab");
  browser.ShowOpen("tab");
  Type("keep.tab");
  rt.Headless().QueueAnswer(plat::mrOk);
  browser.DeleteFile_btnClick(browser.DeleteFile_btn);
  EXPECT_TRUE(fs::is_directory(dir / "keep.tab"));
  EXPECT_EQ(Messages().back(), TFile_frm::kDeleteError);
}

// Language 1 gives English titles; 0 and any other value, such as 7, give Russian ones.
TEST_F(BrowserTest, TitlesFollowTheLanguage) {
  const struct {
    std::uint8_t lang;
    bool save;
    const char* title;
    const char* cancel;
  } cases[] = {
      {1, false, "Open File:", "Cancel"},
      {1, true, "Save File:", "Cancel"},
      {0, false, "Открыть файл:", "Отмена"},
      {7, true, "Сохранить файл:", "Отмена"},
  };
  for (const auto& c : cases) {
    host.language = c.lang;
    browser.Hide();
    if (c.save)
      browser.ShowSave("tab");
    else
      browser.ShowOpen("tab");
    EXPECT_EQ(browser.Text1->Text(), c.title);
    EXPECT_EQ(browser.Cancel_btn->Text(), c.cancel);
  }
}

// The first ShowOpen shows "FileName". ShowSave proposes FileName plus the extension, and a later
// ShowOpen keeps whatever the box holds.
TEST_F(BrowserTest, ShowSaveProposesTheNameAndShowOpenKeepsTheBox) {
  browser.ShowOpen("tab");
  EXPECT_EQ(browser.FileNameEdit->Text(), "FileName");
  browser.Hide();
  browser.FileName = "D10122024T14_05_09";
  browser.ShowSave("log");
  EXPECT_EQ(browser.FileNameEdit->Text(), "D10122024T14_05_09.log");
  browser.Hide();
  browser.ShowOpen("tab");
  EXPECT_EQ(browser.FileNameEdit->Text(), "D10122024T14_05_09.log");
}

// Hardware back, Escape and Alt+Left each go up one folder and are consumed by setting the key to
// 0; a plain Left is left unchanged.
TEST_F(BrowserTest, BackKeysGoUpOneFolderAndAreConsumed) {
  fs::create_directory(dir / "Sub");
  const struct {
    std::uint16_t key;
    plat::TShiftState shift;
  } keys[] = {{plat::vk::HardwareBack, 0}, {plat::vk::Escape, 0}, {plat::vk::Left, plat::ssAlt}};
  for (const auto& k : keys) {
    host.lastFolder = dir / "Sub";
    browser.Hide();
    browser.ShowOpen("tab");
    std::uint16_t key = k.key;
    char32_t ch = 0;
    browser.FormKeyDown(&browser, key, ch, k.shift);
    EXPECT_EQ(key, 0) << k.key;
    EXPECT_EQ(browser.CurrentPath(), dir.Path()) << k.key;
  }
  std::uint16_t left = plat::vk::Left;
  char32_t ch = 0;
  browser.FormKeyDown(&browser, left, ch, 0);
  EXPECT_EQ(left, plat::vk::Left);
}
