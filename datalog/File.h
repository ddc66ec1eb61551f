#pragma once
// The file browser: the program's own file dialog, a second window. It lists one folder (files
// of one extension first, then sub-folders), walks down and up, takes a name, deletes a file,
// and answers OK with msgFileChosen (TFileChosenMessage). Cancel sends nothing. UI thread only.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "MyLib/Sw/Bluetooth/OrlekBroadcaster.h"
#include "platform/Controls.h"

// msgFileChosen: the user chose a file to open or a name to save under.
struct TFileChosenMessage : TOrlekMessage {
  TFileChosenMessage() : TOrlekMessage(msgFileChosen) {}
  bool SaveMode = false;
  std::string Extension;  // without the dot
  std::string FileName;   // full path
};

// What the browser takes from the main window.
class TFileBrowserHost {
 public:
  virtual ~TFileBrowserHost() = default;
  virtual std::uint8_t Language() = 0;
  virtual std::string& LastFolder() = 0;
  virtual TOrlekBroadcaster* Broadcaster() = 0;
  // Stores the three captions of the language in the browser (SetCaptions).
  virtual void SetFileDialogTexts(std::uint8_t language) = 0;
};

class TFile_frm : public plat::TForm {
 public:
  static constexpr char kPathDelim = '/';
  static constexpr std::string_view kCancelledName = "0";
  static constexpr std::string_view kDeleteQuestion = "Delete/Удалить?";
  static constexpr std::string_view kDeleteError = "DeleteFile_Error";
  static constexpr std::string_view kEmptyNameText = "Введите имя файла/Enter a file name";
  static constexpr std::string_view kBadNameText = "Недопустимое имя файла/Invalid file name: ";
  static constexpr std::string_view kNotListedText =
      "Нет такого файла в этой папке/No such file in this folder: ";

  TFile_frm(plat::TComponent* owner, TFileBrowserHost* host);

  void ShowOpen(const std::string& ext);
  void ShowSave(const std::string& ext);
  // Refills the list for CurrentPath and Extension; false (with a message, nothing changed)
  // when the folder cannot be listed.
  bool FillList();
  void FileItemClick(plat::TComponent* sender, plat::TMouseButton button, plat::TShiftState shift,
                     float x, float y);

  void FormCreate(plat::TComponent* sender);
  void FormShow(plat::TComponent* sender);
  void FormKeyDown(plat::TComponent* sender, std::uint16_t& key, char32_t& keyChar,
                   plat::TShiftState shift);
  void Ok_btnClick(plat::TComponent* sender);
  void Cancel_btnClick(plat::TComponent* sender);
  void Back_btnClick(plat::TComponent* sender);
  void DeleteFile_btnClick(plat::TComponent* sender);
  void FileShare_btnClick(plat::TComponent* sender);
  void SD_btnClick(plat::TComponent* sender);

  // Set by the language texts at every show.
  void SetCaptions(std::string saveTitle, std::string openTitle, std::string cancel);

  // The chosen file: preset by the caller before ShowSave (name only), built by OK and Delete.
  std::string FileName;

  bool SaveMode() const { return saveMode_; }
  const std::string& Extension() const { return extension_; }
  const std::string& CurrentPath() const { return currentPath_; }
  const std::string& RootPath() const { return rootPath_; }

  plat::TRectangle* Files_Rect = nullptr;
  plat::TRectangle* BackButton_rect = nullptr;
  plat::TRectangle* FileName_rect = nullptr;
  plat::TRectangle* Buttons_rect = nullptr;
  plat::TEdit* FileNameEdit = nullptr;
  plat::TText* Text1 = nullptr;
  plat::TSpeedButton* Back_btn = nullptr;
  plat::TText* Path_txt = nullptr;
  plat::TPopup* DirPopup = nullptr;
  plat::TButton* Cancel_btn = nullptr;
  plat::TButton* Ok_btn = nullptr;
  plat::TListBox* FilesListBox = nullptr;
  plat::TImage* LogImg = nullptr;
  plat::TImage* TabImg = nullptr;
  plat::TImage* FolderImage = nullptr;
  plat::TButton* DeleteFile_btn = nullptr;
  plat::TButton* FileShare_btn = nullptr;

 private:
  struct TListing {
    std::vector<std::string> Files;  // names with the extension, sorted
    std::vector<std::string> Dirs;   // sorted
  };
  void Show(const std::string& ext, bool save);
  // Lists path; false with a message when it cannot be listed.
  bool List(const std::string& path, TListing& out) const;
  // Shows path when it can be listed; otherwise stays where it is.
  bool Enter(const std::string& path);
  std::string StartFolder();
  std::string Join(const std::string& folder, const std::string& name) const;
  // Builds FileName from the name box; false (with a message) when the name is refused.
  bool NameFromBox();
  // Whether path is one of the files listed for the folder shown.
  bool ListedHere(const std::string& path) const;
  void UpdateBack() { Back_btn->SetEnabled(currentPath_ != rootPath_); }

  TFileBrowserHost* host_;
  TOrlekBroadcaster* broadcaster_ = nullptr;
  bool saveMode_ = false;
  std::string captions_[3];  // save title, open title, Cancel caption
  bool firstShow_ = false;
  std::string extension_;
  std::string rootPath_;
  std::string currentPath_;
  std::vector<std::string> dirs_;
  std::vector<std::string> files_;
  // The press that ends in the current mouse-up was the second of a double click.
  bool doublePress_ = false;
};

// The one browser, created by the program entry right after the main window.
extern TFile_frm* File_frm;

// A name typed into the name box is one path component: not empty, not "." or "..", without
// "/", "\" or control characters.
bool IsSingleFileName(std::string_view name);
// Whether name already carries ext: the character after its last '.' is ext's first.
bool NameCarriesExtension(std::string_view name, std::string_view ext);
// The form resource, built into the program.
extern const char* const kFileFormResource;
