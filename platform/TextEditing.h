#pragma once
// Text the user edits: the memo and the one-line edit box.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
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
// With the left button a press places the caret at the nearest character boundary (with Shift it
// extends the selection), a drag selects, and a double click selects the word under it.
// OnChange fires on every real change of the text, from code too. Positions are byte offsets in
// Text() at character boundaries.
//
// The box lays its text out itself, measured by its form (TForm::TextWidth): text that fits is
// placed as HorzAlign says; wider text starts at the box's left and scrolls so that the caret
// stays in view. Text set from code shows from its start.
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
  // Selects the word (or the run of spaces or of other signs) that holds the character at pos.
  void SelectWordAt(std::size_t pos);
  TTextSettings& TextSettings() { return ts_; }
  const TTextSettings& TextSettings() const { return ts_; }
  TNotifyEvent OnChange;
  void KeyDown(std::uint16_t& key, char32_t& keyChar, TShiftState shift) override;
  void MouseDown(TMouseButton button, TShiftState shift, float x, float y) override;
  void MouseMove(TShiftState shift, float x, float y) override;
  void MouseUp(TMouseButton button, TShiftState shift, float x, float y) override;
  bool ApplyProperty(const TPropValue& v) override;

  // ---- layout, in local pixels ----
  // The text shows between this far in from the left and right edges.
  static constexpr float kTextInset = 5;
  // How far text wider than the box is scrolled to the left (0 while it fits).
  float ScrollX() const;
  // The x of a position (the caret's, a selection's end).
  float XOf(std::size_t pos) const;
  // The character boundary nearest to x.
  std::size_t PositionAt(float x) const;

 private:
  // Ctrl+letter; false for any other letter.
  bool Shortcut(char32_t letter);
  // Moves the caret; extend keeps the anchor, so that the selection grows or shrinks.
  void MoveCaret(std::size_t to, bool extend);
  float Measure(std::string_view s) const;
  float TextAreaWidth() const { return std::max(0.0f, Width() - 2 * kTextInset); }
  // How far the text may scroll: what it is wider than the box.
  float MaxScroll() const;
  // Scrolls just enough for the caret to show.
  void ScrollToCaret();
  // Replaces the selection with s (cut to what MaxLength leaves room for); the caret follows it.
  void ReplaceSelection(const std::string& s);
  // Edits the selection, or the character before (back) or after the caret when none is selected.
  void DeleteBack();
  void DeleteForward();

  std::string text_;
  std::size_t caret_ = 0, anchor_ = 0;
  float scroll_ = 0;
  bool selecting_ = false;  // the left button went down in the box and is held
  bool readOnly_ = false;
  int maxLength_ = 0;
  TTextSettings ts_;
};

}  // namespace plat
