#pragma once
// Text the user edits: the memo and the one-line edit box.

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

// One-line edit box. Typed characters go to the end, Backspace deletes the last character.
// OnChange fires on every real change of the text, from code too.
class TEdit : public TControl {
 public:
  explicit TEdit(TComponent* owner);
  PLAT_KIND("Edit")
  const std::string& Text() const { return text_; }
  void SetText(const std::string& t);
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool r);
  int MaxLength() const { return maxLength_; }  // 0: no limit (in characters)
  void SetMaxLength(int m);
  TTextSettings& TextSettings() { return ts_; }
  const TTextSettings& TextSettings() const { return ts_; }
  TNotifyEvent OnChange;
  void KeyDown(std::uint16_t& key, char32_t& keyChar, TShiftState shift) override;
  bool ApplyProperty(const TPropValue& v) override;

 private:
  std::string text_;
  bool readOnly_ = false;
  int maxLength_ = 0;
  TTextSettings ts_;
};

}  // namespace plat
