// The window's file commands: the open and save buttons of the table and log pages, save-all,
// the default file name, and what it does with the browser's answer (msgFileChosen).

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>

#include "converter/Table_IAT_ECT_CORR.h"
#include "datalog/File.h"
#include "datalog/Log_IAT_ECT_CORR.h"
#include "mainwindow/Language.h"
#include "mainwindow/TabbedTemplate.h"
#include "platform/ScriptEvents.h"

namespace {

// What the buttons' Tags mean.
enum TFileCommand : std::intptr_t { kOpenTab = 0, kSaveTab = 1, kOpenLog = 2, kSaveLog = 3 };

constexpr const char* kTabExt = "tab";
constexpr const char* kLogExt = "log";

}  // namespace

void TTabbedForm::RegisterFilesHandlers() {
  auto& h = Handlers();
  ADD_HANDLER(h, TTabbedForm, TabOpen_rectClick);
  ADD_HANDLER(h, TTabbedForm, TabOpen_aniFinish);
  ADD_HANDLER(h, TTabbedForm, SaveAll_rectClick);
  ADD_HANDLER(h, TTabbedForm, SaveAll_aniFinish);
}

void TTabbedForm::BindFilesControls() {
  BIND_CONTROL(TabOpen_ani);
  BIND_CONTROL(TabSave_ani);
  BIND_CONTROL(LogOpen_ani);
  BIND_CONTROL(LogSave_ani);
  BIND_CONTROL(SaveAll_ani);
}

std::string TTabbedForm::DefaultFileName(const std::tm& t) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "D%02d%02d%04dT%02d_%02d_%02d", t.tm_mday, t.tm_mon + 1,
                t.tm_year + 1900, t.tm_hour, t.tm_min, t.tm_sec);
  return buf;
}

std::string TTabbedForm::DefaultFileName() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return DefaultFileName(local);
}

void TTabbedForm::TabOpen_rectClick(plat::TComponent* sender) {
  if (!sender) return;
  plat::TBitmapAnimation* anis[] = {TabOpen_ani, TabSave_ani, LogOpen_ani, LogSave_ani};
  const std::intptr_t tag = sender->Tag;
  if (tag < kOpenTab || tag > kSaveLog) return;
  anis[tag]->SetDelay(0);
  anis[tag]->Start();
}

void TTabbedForm::TabOpen_aniFinish(plat::TComponent* sender) {
  if (!sender || !File_frm) return;
  const struct {
    plat::TBitmapAnimation* ani;
    const char* ext;
    bool save;
  } commands[] = {{TabOpen_ani, kTabExt, false},
                  {TabSave_ani, kTabExt, true},
                  {LogOpen_ani, kLogExt, false},
                  {LogSave_ani, kLogExt, true}};
  const std::intptr_t tag = sender->Tag;
  if (tag < kOpenTab || tag > kSaveLog) return;
  const auto& c = commands[tag];
  c.ani->Stop();
  if (c.save) {
    File_frm->FileName = DefaultFileName();
    File_frm->ShowSave(c.ext);
  } else {
    File_frm->ShowOpen(c.ext);
  }
}

void TTabbedForm::SaveAll_rectClick(plat::TComponent* /*sender*/) {
  SaveAll_ani->Start();
}

void TTabbedForm::SaveAll_aniFinish(plat::TComponent* /*sender*/) {
  SaveAll_ani->Stop();
  // Without a remembered folder the files go to the current folder, not to the root. Each save
  // adds its own extension.
  const std::string path = (std::filesystem::path(LastFolder) / DefaultFileName()).string();
  Table->SaveToFile(path);
  if (Log) Log->SaveLog(path);
}

void TTabbedForm::FileChosen(const TOrlekMessage& msg) {
  const auto& m = static_cast<const TFileChosenMessage&>(msg);
  if (m.Extension == kTabExt) {
    if (m.SaveMode)
      Table->SaveToFile(m.FileName);
    else {
      Table->LoadFromFile(m.FileName);
      // The dashboard's captions show the settings block; a load changes it.
      ShowOutputSettings();
    }
  } else if (m.Extension == kLogExt && Log) {
    if (m.SaveMode)
      Log->SaveLog(m.FileName);
    else
      Log->LoadLog(m.FileName);
  }
  plat::ReportScriptEvent(std::string(m.SaveMode ? "file saved " : "file opened ") + m.Extension);
}

// ---- the browser's view of the main window

namespace {

class TMainWindowFileHost : public TFileBrowserHost {
 public:
  std::uint8_t Language() override { return TabbedForm ? TabbedForm->Language : 0; }
  // Without a window the browser keeps its folder here.
  std::string& LastFolder() override { return TabbedForm ? TabbedForm->LastFolder : noWindow_; }
  TOrlekBroadcaster* Broadcaster() override {
    return TabbedForm ? TabbedForm->Broadcaster : nullptr;
  }
  void SetFileDialogTexts(std::uint8_t language) override {
    if (!File_frm) return;
    const TFileDialogCaptions c = FileDialogTexts(language);
    File_frm->SetCaptions(c.SaveTitle, c.OpenTitle, c.Cancel);
  }

 private:
  std::string noWindow_;
};

}  // namespace

TFileBrowserHost& MainWindowFileHost() {
  static TMainWindowFileHost host;
  return host;
}
