#include "platform/TextEditing.h"

#include <cstddef>
#include <string>
#include <vector>

#include "platform/Format.h"

namespace plat {
namespace {

// Byte length of the first n code points of s.
std::size_t Utf8Prefix(const std::string& s, std::size_t n) {
  std::size_t i = 0;
  for (std::size_t k = 0; k < n && i < s.size(); ++k) {
    ++i;
    while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
  }
  return i;
}

void PopUtf8(std::string& s) {
  while (!s.empty()) {
    const auto c = static_cast<unsigned char>(s.back());
    s.pop_back();
    if ((c & 0xC0) != 0x80) break;
  }
}

}  // namespace

TMemo::TMemo(TComponent* owner) : TControl(owner), ts_(this) {
  SetCanFocus(true);
}

void TMemo::SetText(const std::string& t) {
  if (t == text_) return;
  text_ = t;
  Changed();
  Raise(OnChange, this);
}

std::vector<std::string> TMemo::Lines() const {
  std::vector<std::string> out;
  if (text_.empty()) return out;
  std::size_t start = 0;
  for (;;) {
    const std::size_t nl = text_.find('\n', start);
    if (nl == std::string::npos) {
      out.push_back(text_.substr(start));
      break;
    }
    out.push_back(text_.substr(start, nl - start));
    start = nl + 1;
  }
  return out;
}

int TMemo::LineCount() const {
  return static_cast<int>(Lines().size());
}

void TMemo::SetLines(const std::vector<std::string>& lines) {
  std::string t;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i) t += '\n';
    t += lines[i];
  }
  SetText(t);
}

void TMemo::LinesAdd(const std::string& line) {
  SetText(text_.empty() ? line : text_ + "\n" + line);
}

void TMemo::SetReadOnly(bool r) {
  if (r == readOnly_) return;
  readOnly_ = r;
  Changed();
}

void TMemo::GoToTextEnd() {
  ++scrollRequests_;
  Changed();
}

TEdit::TEdit(TComponent* owner) : TControl(owner), ts_(this) {
  SetCanFocus(true);
}

void TEdit::SetText(const std::string& t) {
  std::string s = t;
  if (maxLength_ > 0) s.resize(Utf8Prefix(s, static_cast<std::size_t>(maxLength_)));
  if (s == text_) return;
  text_ = s;
  Changed();
  Raise(OnChange, this);
}

void TEdit::SetReadOnly(bool r) {
  if (r == readOnly_) return;
  readOnly_ = r;
  Changed();
}

void TEdit::SetMaxLength(int m) {
  if (m == maxLength_) return;
  maxLength_ = m;
  SetText(text_);
}

void TEdit::KeyDown(std::uint16_t& key, char32_t& keyChar, TShiftState) {
  if (readOnly_) return;
  if (keyChar >= 0x20 && keyChar != 0x7F) {
    std::string t = text_;
    AppendUtf8(t, keyChar);
    SetText(t);
    keyChar = 0;
  } else if (key == vk::Back) {
    std::string t = text_;
    PopUtf8(t);
    SetText(t);
    key = 0;
  }
}

}  // namespace plat
