/*
 * A folder browser that serves as both the open and the save dialog. ShowOpen and ShowSave set the
 * extension and the mode. FormShow starts in StartFolder, keeps that folder's root as the top that
 * Back can reach, and fills the list. FillList, through List, keeps the full paths of the listed
 * files in files_ and builds one list item per entry. Folder clicks go to Enter and file clicks
 * fill the name box. Ok_btnClick builds FileName through NameFromBox, refuses an open of a file
 * not in files_, then closes and broadcasts TFileChosenMessage.
 */
#include "datalog/File.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/Dialogs.h"
#include "platform/Log.h"
#include "platform/Streams.h"

// Stays null until the program entry creates the browser.
TFile_frm* File_frm = nullptr;

namespace fs = std::filesystem;

namespace {

// Size and style given to every list item that FillList adds.
constexpr float kItemFontSize = 16;
constexpr std::string_view kItemStyle = "ListBoxItem1Style1";

// Absolute, normal, without a trailing delimiter (except the root).
std::string Normal(const std::string& path) {
  // On error, ec is set and an empty path comes back; the empty result then fails the listing in
  // StartFolder and is skipped.
  std::error_code ec;
  fs::path p = fs::absolute(path, ec).lexically_normal();
  std::string s = p.string();
  while (s.size() > 1 && s.back() == TFile_frm::kPathDelim) s.pop_back();
  return s;
}

}  // namespace

bool IsSingleFileName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  return std::none_of(name.begin(), name.end(), [](char ch) {
    // The unsigned cast keeps bytes above 0x7F, such as UTF-8 Cyrillic, from testing as negative
    // control characters, so they pass.
    const auto c = static_cast<unsigned char>(ch);
    return c == '/' || c == '\\' || c < 0x20 || c == 0x7F;
  });
}

bool NameCarriesExtension(std::string_view name, std::string_view ext) {
  // Only the first character after the last dot is compared: with ext "log", "run.log" and "run.l"
  // count as carrying it, "run.txt" does not; a name ending in a dot never does.
  const std::size_t dot = name.rfind('.');
  return dot != std::string_view::npos && dot + 1 < name.size() && !ext.empty() &&
         name[dot + 1] == ext[0];
}

TFile_frm::TFile_frm(plat::TComponent* owner, TFileBrowserHost* host)
    : plat::TForm(owner), host_(host) {
  SetName("File_frm");
  auto& h = Handlers();
  ADD_HANDLER(h, TFile_frm, FormCreate);
  ADD_HANDLER(h, TFile_frm, FormShow);
  ADD_HANDLER(h, TFile_frm, FormKeyDown);
  ADD_HANDLER(h, TFile_frm, Ok_btnClick);
  ADD_HANDLER(h, TFile_frm, Cancel_btnClick);
  ADD_HANDLER(h, TFile_frm, Back_btnClick);
  ADD_HANDLER(h, TFile_frm, DeleteFile_btnClick);
  ADD_HANDLER(h, TFile_frm, FileShare_btnClick);
  ADD_HANDLER(h, TFile_frm, SD_btnClick);
  LoadResourceText(kFileFormResource, "File.form");
  BIND_CONTROL(Files_Rect);
  BIND_CONTROL(BackButton_rect);
  BIND_CONTROL(FileName_rect);
  BIND_CONTROL(Buttons_rect);
  BIND_CONTROL(FileNameEdit);
  BIND_CONTROL(Text1);
  BIND_CONTROL(Back_btn);
  BIND_CONTROL(Path_txt);
  BIND_CONTROL(DirPopup);
  BIND_CONTROL(Cancel_btn);
  BIND_CONTROL(Ok_btn);
  BIND_CONTROL(FilesListBox);
  BIND_CONTROL(LogImg);
  BIND_CONTROL(TabImg);
  BIND_CONTROL(FolderImage);
  BIND_CONTROL(DeleteFile_btn);
  BIND_CONTROL(FileShare_btn);
  // The resource fires no events while it loads.
  FormCreate(this);
}

// Indexes 0, 1, 2 are read by Show for the title and by FormShow for the Cancel button.
void TFile_frm::SetCaptions(std::string saveTitle, std::string openTitle, std::string cancel) {
  captions_[0] = std::move(saveTitle);
  captions_[1] = std::move(openTitle);
  captions_[2] = std::move(cancel);
}

void TFile_frm::FormCreate(plat::TComponent* /*sender*/) {
  firstShow_ = true;
}

void TFile_frm::ShowSave(const std::string& ext) {
  // With FileName "run1" and ext "log", the box shows "run1.log".
  FileNameEdit->SetText(FileName + "." + ext);
  Show(ext, true);
}

void TFile_frm::ShowOpen(const std::string& ext) {
  Show(ext, false);
}

void TFile_frm::Show(const std::string& ext, bool save) {
  // Set before the form shows, because the listing built in FormShow keeps only files with this
  // extension.
  extension_ = ext;
  plat::TForm::Show();
  saveMode_ = save;
  Text1->SetText(captions_[save ? 0 : 1]);
}

// The remembered folder when it can be listed, else the current folder, else the home folder.
std::string TFile_frm::StartFolder() {
  std::vector<std::string> candidates;
  if (host_ && !host_->LastFolder().empty()) candidates.push_back(host_->LastFolder());
  std::error_code ec;
  const fs::path cwd = fs::current_path(ec);
  if (!ec) candidates.push_back(cwd.string());
  // HOME is taken only when it is set and not empty.
  if (const char* home = std::getenv("HOME"); home && *home) candidates.emplace_back(home);
  // The first candidate whose directory can be opened wins, in its normalized form.
  for (const std::string& c : candidates) {
    const std::string p = Normal(c);
    std::error_code lec;
    fs::directory_iterator it(p, lec);
    if (!lec) return p;
  }
  // None could be listed: the root itself.
  return std::string(1, kPathDelim);
}

void TFile_frm::FormShow(plat::TComponent* /*sender*/) {
  FileShare_btn->SetVisible(false);
  const std::uint8_t language = host_ ? host_->Language() : 0;
  if (host_) host_->SetFileDialogTexts(language);
  if (!broadcaster_ && host_) broadcaster_ = host_->Broadcaster();
  // Every show starts again from StartFolder, not from where the last show ended.
  currentPath_ = StartFolder();
  firstShow_ = false;
  // For "/home/user/logs" this gives "/", the only folder where Back is disabled.
  rootPath_ = fs::path(currentPath_).root_path().string();
  UpdateBack();
  FillList();
  FolderImage->SetVisible(false);
  LogImg->SetVisible(false);
  TabImg->SetVisible(false);
  Cancel_btn->SetText(captions_[2]);
}

bool TFile_frm::List(const std::string& path, TListing& out) const {
  std::vector<std::string> names;
  try {
    // On failure out is left untouched, so the caller keeps its current list.
    names = plat::ListDirectory(path);  // sorted, so each list below is too
  } catch (const plat::EStreamError& e) {
    plat::log::Warning(plat::log::TCategory::DataLog,
                       "folder not listed: " + path + ": " + e.what());
    plat::ShowMessage(e.what());
    return false;
  }
  for (const std::string& name : names) {
    std::error_code ec;
    // Links are followed; FIFOs, devices and sockets are never offered.
    const fs::file_status st = fs::status(fs::path(path) / name, ec);
    if (fs::is_directory(st)) {
      out.Dirs.push_back(name);
    } else if (fs::is_regular_file(st)) {
      const std::size_t dot = name.rfind('.');
      // The text after the last dot must equal the extension exactly: with "log", "a.log" is
      // listed but "a.LOG", "a.log.bak" and "README" are not.
      if (dot != std::string::npos && name.compare(dot + 1, std::string::npos, extension_) == 0)
        out.Files.push_back(name);
    }
  }
  return true;
}

bool TFile_frm::FillList() {
  TListing listing;
  // Nothing is changed before a listing succeeds, so a failure leaves the path text, files_, dirs_
  // and the list box showing the old folder.
  if (!List(currentPath_, listing)) return false;
  Path_txt->SetText(currentPath_);
  files_.clear();
  dirs_.clear();
  for (const auto& f : listing.Files) files_.push_back(Join(currentPath_, f));
  for (const auto& d : listing.Dirs) dirs_.push_back(Join(currentPath_, d));
  // Only "log" and "tab" have an icon; any other extension gets none.
  const std::string icon = extension_ == "log"   ? LogImg->Bitmap()
                           : extension_ == "tab" ? TabImg->Bitmap()
                                                 : std::string();
  FilesListBox->BeginUpdate();
  FilesListBox->Clear();
  auto add = [this](const std::string& text, const std::string& picture, bool folder) {
    plat::TListBoxItem* item = FilesListBox->AddItem(text);
    item->SetItemBitmap(picture);
    item->SetStyleLookup(std::string(kItemStyle));
    item->TextSettings().Font().SetSize(kItemFontSize);
    item->SetSelectable(true);
    item->SetAccessory(folder ? plat::TListBoxItemAccessory::More
                              : plat::TListBoxItemAccessory::None);
    // The mouse-down remembers whether this press is the second of a double click, for the
    // mouse-up that follows.
    item->OnMouseDown = [this](plat::TComponent*, plat::TMouseButton, plat::TShiftState shift,
                               float, float) { doublePress_ = (shift & plat::ssDouble) != 0; };
    item->OnMouseUp = [this](plat::TComponent* s, plat::TMouseButton b, plat::TShiftState sh,
                             float x, float y) { FileItemClick(s, b, sh, x, y); };
    // A double click on a file acts as OK; folders have no such handler.
    if (!folder) item->OnDblClick = [this](plat::TComponent* s) { Ok_btnClick(s); };
  };
  // Files are added first and folders after them, each group in ListDirectory's order.
  for (const auto& f : listing.Files) add(f, icon, false);
  for (const auto& d : listing.Dirs) add(d, FolderImage->Bitmap(), true);
  FilesListBox->EndUpdate();
  // A scroll position kept from a longer list would show this one as empty.
  FilesListBox->SetViewportY(0);
  FilesListBox->Repaint();
  return true;
}

std::string TFile_frm::Join(const std::string& folder, const std::string& name) const {
  // The root already ends with the delimiter: "/" + "home" gives "/home", while "/home" + "user"
  // gives "/home/user".
  return folder == rootPath_ ? folder + name : folder + kPathDelim + name;
}

bool TFile_frm::Enter(const std::string& path) {
  const std::string previous = currentPath_;
  // FillList reads currentPath_, so it is set first and restored if the listing fails.
  currentPath_ = path;
  if (!FillList()) {
    currentPath_ = previous;
    return false;
  }
  UpdateBack();
  return true;
}

void TFile_frm::FileItemClick(plat::TComponent* /*sender*/, plat::TMouseButton /*button*/,
                              plat::TShiftState /*shift*/, float /*x*/, float /*y*/) {
  const bool secondOfDouble = doublePress_;
  // Cleared at once so that a later single click is not taken for a double.
  doublePress_ = false;
  plat::TListBoxItem* item = FilesListBox->Selected();
  if (!item) return;
  if (item->Accessory() != plat::TListBoxItemAccessory::More) {
    // Only folders carry the More accessory; a file click just copies its name.
    FileNameEdit->SetText(item->Text());
    return;
  }
  // The list under the pointer has just changed: a double click must not descend twice.
  if (secondOfDouble) return;
  const std::string path = Join(currentPath_, item->Text());
  // The name box is cleared only after the folder was actually entered.
  if (Enter(path)) FileNameEdit->SetText("");
}

void TFile_frm::Back_btnClick(plat::TComponent* /*sender*/) {
  if (currentPath_ == rootPath_) {
    Back_btn->SetEnabled(false);
    return;
  }
  const std::size_t cut = currentPath_.rfind(kPathDelim);
  // "/home/user" cuts to "/home"; "/home" cuts at 0 to "", which the next line turns into the
  // root.
  std::string parent = cut == std::string::npos ? rootPath_ : currentPath_.substr(0, cut);
  if (parent + kPathDelim == rootPath_ || parent.empty()) parent = rootPath_;
  Enter(parent);
}

bool TFile_frm::NameFromBox() {
  const std::string& name = FileNameEdit->Text();
  if (name.empty()) {
    plat::ShowMessage(std::string(kEmptyNameText));
    return false;
  }
  if (!IsSingleFileName(name)) {
    plat::ShowMessage(std::string(kBadNameText) + "\"" + name + "\"");
    return false;
  }
  // Typing "run" in "/data" with extension "log" gives "/data/run.log".
  FileName = Join(currentPath_, name);
  if (!NameCarriesExtension(name, extension_)) FileName += "." + extension_;
  return true;
}

bool TFile_frm::ListedHere(const std::string& path) const {
  // files_ holds paths built by the same Join as FileName, so an exact string match is enough.
  return std::find(files_.begin(), files_.end(), path) != files_.end();
}

void TFile_frm::Ok_btnClick(plat::TComponent* /*sender*/) {
  if (!NameFromBox()) return;
  // The name box keeps its text across folders and shows: opening takes only a file listed in
  // the folder shown, never one of that name from where the user was before.
  if (!saveMode_ && !ListedHere(FileName)) {
    plat::ShowMessage(std::string(kNotListedText) + "\"" + FileNameEdit->Text() + "\"");
    return;
  }
  Close();
  TFileChosenMessage msg;
  msg.SaveMode = saveMode_;
  msg.Extension = extension_;
  msg.FileName = FileName;
  if (broadcaster_) broadcaster_->Broadcast(&msg);
}

void TFile_frm::Cancel_btnClick(plat::TComponent* /*sender*/) {
  FileName = std::string(kCancelledName);
  // Only Cancel stores the shown folder as the host's LastFolder, which StartFolder tries first.
  if (host_) host_->LastFolder() = currentPath_;
  Close();
}

void TFile_frm::DeleteFile_btnClick(plat::TComponent* /*sender*/) {
  // The name goes through NameFromBox, so the extension is added just as for OK.
  if (!NameFromBox()) return;
  if (plat::MessageDlg(std::string(kDeleteQuestion) + "\n" + FileName,
                       plat::TMsgDlgType::Confirmation, plat::mbOK | plat::mbCancel) != plat::mrOk)
    return;
  // Only files: a folder is never removed from here.
  if (!plat::DeleteFile(FileName)) plat::ShowMessage(std::string(kDeleteError));
  // The list is refilled whether or not the delete succeeded.
  FillList();
}

void TFile_frm::FormKeyDown(plat::TComponent* /*sender*/, std::uint16_t& key, char32_t& /*keyChar*/,
                            plat::TShiftState shift) {
  const bool back = key == plat::vk::HardwareBack || key == plat::vk::Escape ||
                    (key == plat::vk::Left && (shift & plat::ssAlt) != 0);
  if (!back) return;
  // Zeroed so the key is not handled any further; at the root, where Back is disabled, nothing
  // else happens.
  key = 0;
  if (Back_btn->Enabled()) Back_btnClick(Back_btn);
}

// Its button is hidden at every show; the form resource still binds the handler.
void TFile_frm::FileShare_btnClick(plat::TComponent* /*sender*/) {}

void TFile_frm::SD_btnClick(plat::TComponent* /*sender*/) {
  DirPopup->SetVisible(false);
}
