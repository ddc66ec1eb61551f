/*
 * Implements a multi-line memo whose only store is one string split on "\n", and a one-line edit
 * box that keeps its text, caret, anchor and horizontal scroll in step. Positions are UTF-8 byte
 * offsets, moved by NextChar and PrevChar over continuation bytes so that they stay on code point
 * boundaries. Edits of the box go through ReplaceSelection, which applies MaxLength, moves the
 * caret, scrolls the caret into view and raises OnChange only on a real change. Layout is computed
 * on demand: Measure gets widths from the form, XOf and PositionAt convert between positions and
 * pixels, and ScrollToCaret keeps scroll_ within MaxScroll.
 */
#include "platform/TextEditing.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Form.h"
#include "platform/Format.h"
#include "platform/Runtime.h"

namespace plat {
namespace {

// Byte length of the first n code points of s.
std::size_t Utf8Prefix(const std::string& s, std::size_t n) {
  // Steps over one lead byte and its continuation bytes per code point; for example, in "héllo" (é
  // takes two bytes) n = 2 gives 3. If s has fewer than n code points, the result is s.size().
  std::size_t i = 0;
  for (std::size_t k = 0; k < n && i < s.size(); ++k) {
    ++i;
    while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
  }
  return i;
}

// Continuation bytes have the form 10xxxxxx.
bool Continuation(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// At or past the end the result stays s.size(), so repeated calls stop there.
std::size_t NextChar(const std::string& s, std::size_t i) {
  if (i >= s.size()) return s.size();
  ++i;
  while (i < s.size() && Continuation(s[i])) ++i;
  return i;
}

// At 0 the result stays 0.
std::size_t PrevChar(const std::string& s, std::size_t i) {
  if (i == 0) return 0;
  --i;
  while (i > 0 && Continuation(s[i])) --i;
  return i;
}

// Counts code points by counting the bytes that are not continuation bytes.
std::size_t CharCount(std::string_view s) {
  return static_cast<std::size_t>(
      std::count_if(s.begin(), s.end(), [](char c) { return !Continuation(c); }));
}

// A one-line box takes no line breaks or other control characters from the clipboard.
std::string OneLine(const std::string& s) {
  // Drops bytes below 0x20 and the byte 0x7F; bytes of 0x80 and above are kept, so multi-byte
  // characters pass through whole.
  std::string out;
  for (char c : s)
    if (const auto u = static_cast<unsigned char>(c); u >= 0x20 && u != 0x7F) out += c;
  return out;
}

// What a double click selects: a run of characters of one kind.
enum class TCharKind { Space, Word, Sign };

// Judges a character by its lead byte only; every byte up to 0x20, control bytes included, counts
// as space, and (u | 0x20) folds ASCII capitals onto lower case.
TCharKind KindOf(char lead) {
  const auto u = static_cast<unsigned char>(lead);
  if (u <= 0x20) return TCharKind::Space;
  // Letters of any other script count as word characters.
  if (u >= 0x80 || u == '_' || (u >= '0' && u <= '9') || ((u | 0x20) >= 'a' && (u | 0x20) <= 'z'))
    return TCharKind::Word;
  return TCharKind::Sign;
}

// Returns null when no runtime is current, and every clipboard action then does nothing.
IClipboard* TheClipboard() {
  Runtime* rt = Runtime::TryCurrent();
  return rt ? &rt->Clipboard() : nullptr;
}

}  // namespace

TMemo::TMemo(TComponent* owner) : TControl(owner), ts_(this) {
  SetCanFocus(true);
}

// Unchanged text returns early; otherwise Changed is called and then OnChange is raised.
void TMemo::SetText(const std::string& t) {
  if (t == text_) return;
  text_ = t;
  Changed();
  Raise(OnChange, this);
}

// Empty text gives no lines, but a trailing "\n" gives an empty last line: "a\n" gives "a" and "".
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

// Splits the whole text on each call.
int TMemo::LineCount() const {
  return static_cast<int>(Lines().size());
}

// Joins with "\n" and no trailing separator; an empty vector and a vector holding one empty line
// both give "".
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

// Only the request counter changes here, followed by Changed.
void TMemo::GoToTextEnd() {
  ++scrollRequests_;
  Changed();
}

TEdit::TEdit(TComponent* owner) : TControl(owner), ts_(this) {
  SetCanFocus(true);
}

void TEdit::SetText(const std::string& t) {
  std::string s = t;
  // Cuts the text to maxLength_ code points, never inside a multi-byte character.
  if (maxLength_ > 0) s.resize(Utf8Prefix(s, static_cast<std::size_t>(maxLength_)));
  const bool same = s == text_;
  // Returns early only when the text is the same and the caret is already at the end, with no
  // selection and no scroll. Same text in any other state still resets the caret and scroll, but
  // without raising OnChange.
  if (same && caret_ == text_.size() && anchor_ == caret_ && scroll_ == 0) return;
  text_ = std::move(s);
  caret_ = anchor_ = text_.size();
  scroll_ = 0;  // a name longer than the box shows its start
  Changed();
  if (!same) Raise(OnChange, this);
}

void TEdit::SetReadOnly(bool r) {
  if (r == readOnly_) return;
  readOnly_ = r;
  Changed();
}

void TEdit::SetMaxLength(int m) {
  if (m == maxLength_) return;
  maxLength_ = m;
  // Setting the text again cuts it to the new limit, and this also moves the caret to the end.
  SetText(text_);
}

void TEdit::SelectAll() {
  anchor_ = 0;
  caret_ = text_.size();
  ScrollToCaret();
  Changed();
}

void TEdit::SelectWordAt(std::size_t pos) {
  pos = std::min(pos, text_.size());
  // A position at the end steps back onto the last character, and the loop below moves it back to
  // a lead byte.
  if (pos == text_.size()) pos = PrevChar(text_, pos);  // the last character
  while (pos > 0 && Continuation(text_[pos])) --pos;
  std::size_t from = pos, to = pos;
  // Empty text leaves an empty selection at 0.
  if (!text_.empty()) {
    // Grows the range both ways while neighbouring characters have the same kind as the one at
    // pos.
    const TCharKind kind = KindOf(text_[pos]);
    while (from > 0 && KindOf(text_[PrevChar(text_, from)]) == kind) from = PrevChar(text_, from);
    while (to < text_.size() && KindOf(text_[to]) == kind) to = NextChar(text_, to);
  }
  anchor_ = from;
  caret_ = to;
  ScrollToCaret();
  Changed();
}

void TEdit::CopyToClipboard() const {
  // An empty selection leaves the clipboard as it was.
  if (SelLength() == 0) return;
  if (IClipboard* c = TheClipboard()) c->SetText(SelText());
}

void TEdit::CutToClipboard() {
  if (readOnly_ || SelLength() == 0) return;
  CopyToClipboard();
  ReplaceSelection("");
}

void TEdit::PasteFromClipboard() {
  IClipboard* c = TheClipboard();
  if (readOnly_ || !c) return;
  const std::string pasted = OneLine(c->Text());
  // An empty paste with no selection does nothing; an empty paste over a selection deletes the
  // selection.
  if (!pasted.empty() || SelLength() > 0) ReplaceSelection(pasted);
}

void TEdit::MoveCaret(std::size_t to, bool extend) {
  // Clamped so the caret never passes the end of the text.
  caret_ = std::min(to, text_.size());
  if (!extend) anchor_ = caret_;
  ScrollToCaret();
  Changed();
}

void TEdit::ReplaceSelection(const std::string& s) {
  const std::size_t from = SelStart(), to = from + SelLength();
  std::string insert = s;
  if (maxLength_ > 0) {
    // kept is the number of characters outside the selection. With a limit of 5, text "abcd" and
    // "bc" selected, kept is 2, so the insert is cut to 3 characters.
    const std::size_t kept =
        CharCount(text_) - CharCount(std::string_view(text_).substr(from, to - from));
    const auto limit = static_cast<std::size_t>(maxLength_);
    // When the kept characters already reach the limit, nothing is inserted.
    insert.resize(Utf8Prefix(insert, kept < limit ? limit - kept : 0));
  }
  std::string t = text_.substr(0, from) + insert + text_.substr(to);
  caret_ = anchor_ = from + insert.size();
  // Compared after the cut, so a paste that the limit reduces to the selected text raises no
  // OnChange.
  const bool same = t == text_;
  text_ = std::move(t);
  ScrollToCaret();
  Changed();
  if (!same) Raise(OnChange, this);
}

void TEdit::DeleteBack() {
  // With no selection, the anchor moves one character back so that the empty replace deletes that
  // character; at 0 nothing is removed.
  if (SelLength() == 0) anchor_ = PrevChar(text_, caret_);
  ReplaceSelection("");
}

void TEdit::DeleteForward() {
  // With no selection, the anchor moves one character forward; at the end nothing is removed.
  if (SelLength() == 0) anchor_ = NextChar(text_, caret_);
  ReplaceSelection("");
}

bool TEdit::Shortcut(char32_t letter) {
  // OR-ing with 0x20 folds ASCII capitals, so 'A' (0x41) becomes 'a' (0x61).
  switch (letter | 0x20) {  // either case
    case U'a':
      SelectAll();
      return true;
    case U'c':
      CopyToClipboard();
      return true;
    case U'x':
      CutToClipboard();
      return true;
    case U'v':
      PasteFromClipboard();
      return true;
    default:
      return false;
  }
}

void TEdit::KeyDown(std::uint16_t& key, char32_t& keyChar, TShiftState shift) {
  const bool extend = (shift & ssShift) != 0;
  // Ctrl with Alt is AltGr on some systems, which types a character.
  const bool ctrl = (shift & ssCtrl) != 0 && (shift & ssAlt) == 0;
  // keyChar is cleared even for a letter with no shortcut, so a Ctrl chord never types.
  if (ctrl && keyChar != 0) {
    Shortcut(keyChar);
    keyChar = 0;
    return;
  }
  if (keyChar >= 0x20 && keyChar != 0x7F) {
    // In a read-only box a typed character is ignored, and keyChar is left as it was.
    if (readOnly_) return;
    std::string typed;
    AppendUtf8(typed, keyChar);
    ReplaceSelection(typed);
    keyChar = 0;
    return;
  }
  const bool selected = SelLength() > 0;
  switch (key) {
    case vk::Home:
      MoveCaret(0, extend);
      break;
    case vk::End:
      MoveCaret(text_.size(), extend);
      break;
    case vk::Left:
      // Left without Shift collapses a selection to its start instead of moving one character;
      // Right, below, collapses it to its end.
      MoveCaret(selected && !extend ? SelStart() : PrevChar(text_, caret_), extend);
      break;
    case vk::Right:
      MoveCaret(selected && !extend ? SelStart() + SelLength() : NextChar(text_, caret_), extend);
      break;
    case vk::Back:
      if (readOnly_) return;
      DeleteBack();
      break;
    case vk::Delete:
      if (readOnly_) return;
      // Shift+Delete cuts the selection; Ctrl+Insert copies and Shift+Insert pastes.
      if (extend)
        CutToClipboard();
      else
        DeleteForward();
      break;
    case vk::Insert:
      if (ctrl)
        CopyToClipboard();
      else if (extend)
        PasteFromClipboard();
      else
        return;
      break;
    default:
      return;
  }
  // Clearing key tells the caller the key was handled; a key that is not handled returns earlier
  // with key unchanged.
  key = 0;
}

void TEdit::MouseDown(TMouseButton button, TShiftState shift, float x, float y) {
  if (button == TMouseButton::mbLeft) {
    if (shift & ssDouble) {
      // The character under the pointer, not the boundary nearest to it.
      const std::size_t at = PositionAt(x);
      // If x lies left of the nearest boundary, the pointer is over the character before that
      // boundary.
      SelectWordAt(at > 0 && x < XOf(at) ? PrevChar(text_, at) : at);
      selecting_ = false;
    } else {
      MoveCaret(PositionAt(x), (shift & ssShift) != 0);
      // Only a single press starts a drag selection; a double click ends one.
      selecting_ = true;
    }
  }
  TControl::MouseDown(button, shift, x, y);
}

void TEdit::MouseMove(TShiftState shift, float x, float y) {
  // If the button is no longer held, the drag selection ends.
  if (selecting_ && !(shift & ssLeft)) selecting_ = false;  // released where we did not hear it
  if (selecting_) {
    // Past either edge the caret goes to the first hidden character, which scrolls the text on.
    if (const std::size_t to = PositionAt(x); to != caret_) MoveCaret(to, true);
  }
  TControl::MouseMove(shift, x, y);
}

void TEdit::MouseUp(TMouseButton button, TShiftState shift, float x, float y) {
  if (button == TMouseButton::mbLeft) selecting_ = false;
  TControl::MouseUp(button, shift, x, y);
}

float TEdit::Measure(std::string_view s) const {
  // Empty text measures 0 without asking the form.
  if (s.empty()) return 0;
  // Without a parent form, the width comes from the form's estimate instead of its measurement.
  if (const TForm* f = ParentForm()) return f->TextWidth(ts_.Font(), s);
  return TForm::EstimatedTextWidth(ts_.Font(), s);
}

float TEdit::MaxScroll() const {
  return std::max(0.0f, Measure(text_) - TextAreaWidth());
}

// Clamped on each read, because scroll_ can exceed MaxScroll after the text shrinks or the box
// widens.
float TEdit::ScrollX() const {
  return std::clamp(scroll_, 0.0f, MaxScroll());
}

float TEdit::XOf(std::size_t pos) const {
  const float area = TextAreaWidth(), whole = Measure(text_);
  float left = kTextInset - ScrollX();
  // Alignment applies only when the whole text fits; for example, with an area of 100 and a text
  // width of 60, Center adds 20.
  if (whole <= area) {
    if (ts_.HorzAlign() == TTextAlign::Center) left += (area - whole) / 2;
    if (ts_.HorzAlign() == TTextAlign::Trailing) left += area - whole;
  }
  return left + Measure(std::string_view(text_).substr(0, std::min(pos, text_.size())));
}

std::size_t TEdit::PositionAt(float x) const {
  const float left = XOf(0);
  std::size_t best = 0;
  float bestDistance = std::abs(x - left);
  // The loop ends when NextChar returns the end a second time and i is no longer greater than
  // best.
  for (std::size_t i = NextChar(text_, 0); i > best; i = NextChar(text_, i)) {
    const float distance = std::abs(x - (left + Measure(std::string_view(text_).substr(0, i))));
    // Prefix widths grow with each character, so once the distance grows, no later boundary can be
    // nearer.
    if (distance > bestDistance) break;  // boundaries only get further from here on
    best = i, bestDistance = distance;
  }
  return best;
}

void TEdit::ScrollToCaret() {
  const float caret = Measure(std::string_view(text_).substr(0, caret_));
  const float area = TextAreaWidth();
  float s = ScrollX();
  // Scrolls left when the caret is before the visible part, or right when it is past it, then
  // clamps to the allowed range.
  if (caret < s) s = caret;
  if (caret > s + area) s = caret - area;
  scroll_ = std::clamp(s, 0.0f, MaxScroll());
}

}  // namespace plat
