#pragma once
// The user-interface texts of the main window and the file browser in Russian or English
// (1 English, any other value Russian). Every call writes all its texts again; UI thread only.

#include <cstdint>
#include <string>
#include <vector>

// The Defaults command's toast text; empty until the first SetLanguage.
extern std::string DefaultsText;

// SetMainCaptions, SetMessageTexts, SetSoundFolder and SetHotKeyHelp, in this order.
void SetLanguage(std::uint8_t language);
// Nine captions of the main window, then SetSetupCaptions.
void SetMainCaptions(std::uint8_t language);
// The setup views' texts and the items of the two unit selectors (their selection is kept,
// clamped to the new items).
void SetSetupCaptions(std::uint8_t language);
void SetMessageTexts(std::uint8_t language);
void SetSoundFolder(std::uint8_t language);
// The eighteen lines of the hot-key help memo.
void SetHotKeyHelp(std::uint8_t language);

// The file browser's open title, save title and Cancel caption.
struct TFileDialogCaptions {
  std::string OpenTitle;
  std::string SaveTitle;
  std::string Cancel;
};
TFileDialogCaptions FileDialogTexts(std::uint8_t language);

// ---- the tables, for the window's tests
struct TLanguageText {
  const char* Control;
  const char* English;
  const char* Russian;
};
// Captions of single controls (SetMainCaptions and SetSetupCaptions), in the order written.
const std::vector<TLanguageText>& CaptionTexts();
// Item lists of the unit selectors: the selector's name and its items.
struct TLanguageItems {
  const char* Control;
  std::vector<const char*> English;
  std::vector<const char*> Russian;
};
const std::vector<TLanguageItems>& ItemTexts();
const std::vector<std::string>& HotKeyHelpLines(std::uint8_t language);
