#pragma once
// The main window on the virtual clock, with headless message boxes and a Bluetooth backend of
// the test's choice (an emulated converter by default). The working folder is a fresh folder of
// the test's own (its state file is the test's alone) that reaches the program's sounds.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "MyLib/Sw/Bluetooth/BTConfig.h"
#include "converter/RXTX.h"
#include "converter/Table_IAT_ECT_CORR.h"
#include "datalog/File.h"
#include "datalog/Log_IAT_ECT_CORR.h"
#include "emulator/BluetoothPeer.h"
#include "emulator/Converter.h"
#include "mainwindow/TabbedFiles.h"
#include "mainwindow/TabbedTemplate.h"
#include "platform/Runtime.h"
#include "tests/support/PeerSpy.h"

namespace mwtest {

inline std::filesystem::path DataFolder() {
  return std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "data";
}

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previousFolder_ = std::filesystem::current_path();
    std::string pattern =
        (std::filesystem::temp_directory_path() / "quorvant-window-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    workFolder_ = pattern;
    std::filesystem::create_directory_symlink(DataFolder() / "Sound", workFolder_ / "Sound");
    std::filesystem::current_path(workFolder_);
    TTabbedForm::ResetUnitStateForTesting();
    backend_ = std::make_unique<plat::bt::ScopedBackendOverride>(MakeBackend());
    form = std::make_unique<TTabbedForm>(nullptr);
    TabbedForm = form.get();
  }

  void TearDown() override {
    form.reset();
    backend_.reset();
    std::filesystem::current_path(previousFolder_);
    std::error_code ec;
    std::filesystem::remove_all(workFolder_, ec);
  }

  // A new window in the same folder, as at the next start of the program.
  void RestartWindow() {
    form.reset();
    TTabbedForm::ResetUnitStateForTesting();
    rt.Headless().ClearMessages();
    form = std::make_unique<TTabbedForm>(nullptr);
    TabbedForm = form.get();
  }

  // The test's working folder.
  const std::filesystem::path& WorkFolder() const { return workFolder_; }

  // The backend the window's Bluetooth adapter gets: the emulated converter, each connection's
  // writes seen by `sent`; tests override it.
  virtual std::shared_ptr<plat::bt::IBluetoothBackend> MakeBackend() {
    return emu::MakeBluetoothBackend([c = converter, watch = sent] {
      return std::make_shared<testsupport::PeerSpy>(emu::MakePeer(c), watch);
    });
  }

  void Show() {
    form->Show();
    rt.Loop().ProcessPending();
  }

  void RunUntil(const std::function<bool()>& done, std::int64_t timeoutMs = 120000) {
    ASSERT_TRUE(rt.Loop().RunUntil(done, timeoutMs)) << "not reached in virtual time";
  }

  void Tap(plat::TControl* c) { form->ClickControl(c); }

  // The file browser's answer: `name` chosen to save or open, for files of `ext`.
  void Choose(bool save, const std::string& ext, const std::string& name) {
    TFileChosenMessage m;
    m.SaveMode = save;
    m.Extension = ext;
    m.FileName = name;
    form->Broadcaster->Broadcast(&m);
  }

  // The search, the identify and the first read, as the user gets them from any page; then no
  // messages are left.
  void ConnectAndRead() {
    form->MTabControl->SetTabIndex(0);
    Tap(form->BTTabSel_rect);
    RunUntil([this] { return form->BTMethod->IsConnected(); });
    RunUntil([this] { return !form->TimerBT->Enabled(); });
    RunUntil([this] { return form->MsgText->Text() == "OK"; });
    RunUntil([this] { return !form->ToastAnimation->Running(); });
    rt.Headless().ClearMessages();
  }

  std::vector<std::string> Messages() { return rt.Headless().Messages(); }

  // A message to the window alone (what the broadcaster would hand it first).
  void Send(std::int32_t id) {
    TOrlekMessage m(id);
    form->Dispatch(m);
  }

  // Sets the link object's last identify reply as the connect code leaves it.
  void SetReply(std::vector<std::uint8_t> bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) form->BTMethod->ReplyBuf[i] = bytes[i];
    form->BTMethod->ReceivedReplyLen = static_cast<std::int32_t>(bytes.size());
  }

  std::vector<int> VisiblePresetItems() const {
    std::vector<int> items;
    for (int i = 0; i < form->SettingsCombo->Count(); ++i)
      if (form->SettingsCombo->ListItem(i)->Visible()) items.push_back(i);
    return items;
  }

  plat::TestRuntime rt;
  std::shared_ptr<emu::Converter> converter = std::make_shared<emu::Converter>();
  // A hook for what the program sends the converter (on the sending thread).
  std::shared_ptr<testsupport::WriteWatch> sent = std::make_shared<testsupport::WriteWatch>();
  std::unique_ptr<TTabbedForm> form;

 private:
  std::filesystem::path previousFolder_;
  std::filesystem::path workFolder_;
  std::unique_ptr<plat::bt::ScopedBackendOverride> backend_;
};

// The window shown, with the start-up's note of the missing state file taken away.
class ShownWindowTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    Show();
    rt.Headless().ClearMessages();
  }
};

// The window shown with the file browser the program creates beside it.
class BrowserWindowTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    browser = std::make_unique<TFile_frm>(nullptr, &MainWindowFileHost());
    File_frm = browser.get();
    Show();
  }
  void TearDown() override {
    File_frm = nullptr;
    browser.reset();
    WindowTest::TearDown();
  }

  std::unique_ptr<TFile_frm> browser;
};

}  // namespace mwtest
