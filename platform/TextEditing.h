#pragma once
// Text the user edits: the memo and the one-line edit box.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/ControlBase.h"

namespace plat {

// The text is the source of truth; Lines are its parts between "\n".
class TMemo : public TControl {
 public:
  explicit TMemo(TComponent* owner);
  PLAT_KIND("Memo")
  const std::string& Text() const { return text_; }
  void SetText(const std::string& t);
  std::vector<std::string> Lines() const;
  int LineCount() const;
  void SetLines(const std::vector<std::string>& lines);
  // Appends a line (no separator before the first).
  void LinesAdd(const std::string& line);
  void LinesClear() { SetText(""); }
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool r);
  TTextSettings& TextSettings() { return ts_; }
  const TTextSettings& TextSettings() const { return ts_; }
  // Moves the caret to the end and asks the renderer to scroll there (ScrollToEndRequests
  // counts the requests).
  void GoToTextEnd();
  int ScrollToEndRequests() const { return scrollRequests_; }
  TNotifyEvent OnChange;
  bool ApplyProperty(const TPropValue& v) override;

 private:
  std::string text_;
  bool readOnly_ = false;
  int scrollRequests_ = 0;
  TTextSettings ts_;
};

// One-line edit box with a caret and a selection, edited by the keys of any line edit: typed
// characters replace the selection or go in at the caret; Backspace and Delete remove the
// selection or the character before or after the caret; Left, Right, Home and End move the caret
// (with Shift they extend the selection); Ctrl+A selects all, Ctrl+C, Ctrl+X and Ctrl+V copy, cut
// and paste through the application object's clipboard. A Ctrl key never types its letter.
// OnChange fires on every real change of the text, from code too. Positions are byte offsets in
// Text() at character boundaries.
class TEdit : public TControl {
 public:
  explicit TEdit(TComponent* owner);
  PLAT_KIND("Edit")
  const std::string& Text() const { return text_; }
  // Puts the caret after the new text, with nothing selected.
  void SetText(const std::string& t);
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool r);
  int MaxLength() const { return maxLength_; }  // 0: no limit (in characters)
  void SetMaxLength(int m);
  std::size_t CaretPosition() const { return caret_; }
  std::size_t SelStart() const { return std::min(caret_, anchor_); }
  std::size_t SelLength() const { return caret_ > anchor_ ? caret_ - anchor_ : anchor_ - caret_; }
  std::string SelText() const { return text_.substr(SelStart(), SelLength()); }
  void SelectAll();
  void CopyToClipboard() const;
  void CutToClipboard();
  void PasteFromClipboard();
  TTextSettings& TextSettings() { return ts_; }
  const TTextSettings& TextSettings() const { return ts_; }
  TNotifyEvent OnChange;
  void KeyDown(std::uint16_t& key, char32_t& keyChar, TShiftState shift) override;
  bool ApplyProperty(const TPropValue& v) override;

 private:
  // Ctrl+letter; false for any other letter.
  bool Shortcut(char32_t letter);
  // Moves the caret; extend keeps the anchor, so that the selection grows or shrinks.
  void MoveCaret(std::size_t to, bool extend);
  // Replaces the selection with s (cut to what MaxLength leaves room for); the caret follows it.
  void ReplaceSelection(const std::string& s);
  // Edits the selection, or the character before (back) or after the caret when none is selected.
  void DeleteBack();
  void DeleteForward();

  std::string text_;
  std::size_t caret_ = 0, anchor_ = 0;
  bool readOnly_ = false;
  int maxLength_ = 0;
  TTextSettings ts_;
};

}  // namespace plat
