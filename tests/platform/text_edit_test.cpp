// The one-line edit box takes the editing keys of any line edit: caret, selection, clipboard.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Controls.h"
#include "platform/Runtime.h"

using namespace plat;

namespace {

// A virtual key code, a character and a shift state; Ch, Ctrl and Vk build a typed character, a
// Ctrl+character press and a virtual-key press.
struct Key {
  std::uint16_t key;
  char32_t ch;
  TShiftState shift;
};
Key Ch(char32_t c) {
  return {0, c, 0};
}
Key Ctrl(char32_t c) {
  return {0, c, ssCtrl};
}
Key Vk(std::uint16_t k, TShiftState shift = 0) {
  return {k, 0, shift};
}

class EditKeys : public ::testing::Test {
 protected:
  // The edit is focused so that keys handed to the form reach it.
  EditKeys() {
    form.SetClientSize(400, 300);
    edit->SetParent(&form);
    edit->SetBounds(10, 10, 200, 30);
    edit->SetFocus();
  }
  // Through the form, as the window hands every key down.
  void Press(const std::vector<Key>& keys) {
    for (const Key& k : keys) form.KeyDown(k.key, k.ch, k.shift);
  }

  // Members are constructed in declaration order, so the runtime exists before the form and the
  // edit, and is destroyed after them.
  TestRuntime rt;
  TForm form{nullptr};
  TEdit* edit = new TEdit(&form);
};

TEST_F(EditKeys, CtrlASelectsAllAndTypingReplacesIt) {
  edit->SetText("FileName");
  // Ctrl+A selects without changing the text, and the next typed character replaces the whole
  // selection.
  Press({Ctrl(U'a')});
  EXPECT_EQ(edit->Text(), "FileName");
  EXPECT_EQ(edit->SelText(), "FileName");
  Press({Ch(U'r'), Ch(U'u'), Ch(U'n')});
  EXPECT_EQ(edit->Text(), "run");
}

TEST_F(EditKeys, KeysEditAtTheCaretAndTheSelection) {
  const struct {
    const char* what;
    std::string text;
    std::vector<Key> keys;
    std::string want;
  } cases[] = {
      {"Home types at the start", "abc", {Vk(vk::Home), Ch(U'x')}, "xabc"},
      {"End types at the end again", "abc", {Vk(vk::Home), Vk(vk::End), Ch(U'x')}, "abcx"},
      {"Left moves one character", "Пр", {Vk(vk::Left), Ch(U'x')}, "Пxр"},
      {"Delete takes the character after the caret",
       "abc",
       {Vk(vk::Left), Vk(vk::Left), Vk(vk::Delete)},
       "ac"},
      {"Backspace takes the character before it", "aПb", {Vk(vk::Left), Vk(vk::Back)}, "ab"},
      {"Shift+Home selects to the start",
       "abc",
       {Vk(vk::Left), Vk(vk::Home, ssShift), Vk(vk::Back)},
       "c"},
      {"Shift+End selects to the end", "abc", {Vk(vk::Home), Vk(vk::End, ssShift), Ch(U'z')}, "z"},
      {"Left ends a selection at its start", "abc", {Ctrl(U'a'), Vk(vk::Left), Ch(U'x')}, "xabc"},
      {"Ctrl+C and Ctrl+V copy and paste",
       "ab",
       {Ctrl(U'a'), Ctrl(U'c'), Vk(vk::End), Ctrl(U'v')},
       "abab"},
      {"Ctrl+X cuts, Ctrl+V puts it back",
       "abc",
       {Vk(vk::Left, ssShift), Ctrl(U'x'), Vk(vk::Home), Ctrl(U'v')},
       "cab"},
      {"Ctrl+Insert copies, Shift+Insert pastes",
       "ab",
       {Ctrl(U'a'), Vk(vk::Insert, ssCtrl), Vk(vk::End), Vk(vk::Insert, ssShift)},
       "abab"},
      {"Shift+Delete cuts", "abc", {Vk(vk::Left, ssShift), Vk(vk::Delete, ssShift)}, "ab"},
      {"Ctrl with another letter types nothing", "ab", {Ctrl(U'z'), Ctrl(U'S')}, "ab"},
      {"Ctrl+Alt types its character (AltGr)", "ab", {{0, U'@', ssCtrl | ssAlt}}, "ab@"},
  };
  // Each case starts with SetText, which puts the caret at the end with no selection. "Left moves
  // one character" steps over a whole two-byte letter, and Ctrl+Alt counts as AltGr, so it types.
  for (const auto& c : cases) {
    edit->SetText(c.text);
    Press(c.keys);
    EXPECT_EQ(edit->Text(), c.want) << c.what;
  }
}

TEST_F(EditKeys, CopyAndCutFillTheClipboardPasteKeepsOneLine) {
  edit->SetText("data.log");
  // Three Shift+Left presses from the end select "log".
  Press({Vk(vk::Left, ssShift), Vk(vk::Left, ssShift), Vk(vk::Left, ssShift), Ctrl(U'c')});
  EXPECT_EQ(rt.Clipboard().Text(), "log");
  EXPECT_EQ(edit->Text(), "data.log");
  Press({Ctrl(U'x')});
  EXPECT_EQ(edit->Text(), "data.");
  EXPECT_EQ(rt.Clipboard().Text(), "log");
  // Pasting drops the line break and the tab, so "a\nb\tc" goes in as "abc".
  rt.Clipboard().SetText("a\nb\tc");
  Press({Ctrl(U'v')});
  EXPECT_EQ(edit->Text(), "data.abc");
}

TEST_F(EditKeys, PasteStopsAtMaxLength) {
  // The maximum counts characters: "abc" plus the first two letters of "Привет" makes 5. The caret
  // is a byte offset, 4, after those two-byte letters.
  edit->SetMaxLength(5);
  edit->SetText("abc");
  rt.Clipboard().SetText("Привет");
  Press({Vk(vk::Home), Ctrl(U'v')});
  EXPECT_EQ(edit->Text(), "Прabc");
  EXPECT_EQ(edit->CaretPosition(), std::string("Пр").size());
}

TEST_F(EditKeys, ReadOnlySelectsAndCopiesButNeverChanges) {
  edit->SetText("fixed");
  edit->SetReadOnly(true);
  rt.Clipboard().SetText("other");
  // Selecting and copying work, so the clipboard ends as "fixed"; the typing, deletions, cut and
  // paste are all ignored.
  Press({Ctrl(U'a'), Ctrl(U'c'), Ch(U'x'), Vk(vk::Back), Ctrl(U'x'), Ctrl(U'v'), Vk(vk::Delete)});
  EXPECT_EQ(edit->Text(), "fixed");
  EXPECT_EQ(rt.Clipboard().Text(), "fixed");
}

// The count goes 1 on SetText("abc"), stays 1 through the caret moves, becomes 2 on SetText("xy")
// and 3 on typing "z".
TEST_F(EditKeys, TextFromCodePutsTheCaretAtTheEndAndFiresOnChangeOnlyOnChanges) {
  int changes = 0;
  edit->OnChange = [&](TComponent*) { ++changes; };
  edit->SetText("abc");
  Press({Vk(vk::Home), Vk(vk::Right, ssShift), Vk(vk::Left)});  // no change of the text
  EXPECT_EQ(changes, 1);
  edit->SetText("xy");
  EXPECT_EQ(edit->CaretPosition(), 2u);
  EXPECT_EQ(edit->SelLength(), 0u);
  Press({Ch(U'z')});
  EXPECT_EQ(edit->Text(), "xyz");
  EXPECT_EQ(changes, 3);
}

// ---- layout and mouse, with every character 10 pixels wide ----

constexpr float kCharWidth = 10;
// 50 characters: far wider than the box's 190 pixels of text.
const std::string kLongName = "measurements_of_the_throttle_body_2026_12_13_a.log";

// first, then key n times.
std::vector<Key> Repeated(Key key, int n, Key first) {
  // Returns first, followed by n copies of key.
  std::vector<Key> keys(1, first);
  keys.insert(keys.end(), static_cast<std::size_t>(n), key);
  return keys;
}

class EditBox : public ::testing::Test {
 protected:
  EditBox() {
    form.SetClientSize(400, 300);
    // Counts UTF-8 lead bytes, those whose top two bits are not 10, so every character, Cyrillic
    // included, is 10 pixels wide.
    form.OnMeasureText = [](const TFont&, std::string_view text) {
      return kCharWidth * static_cast<float>(std::count_if(text.begin(), text.end(), [](char c) {
               return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
             }));
    };
    edit->SetParent(&form);
    edit->SetBounds(kLeft, kTop, kWidth, 30);
    edit->SetFocus();
  }
  void Press(const std::vector<Key>& keys) {
    for (const Key& k : keys) form.KeyDown(k.key, k.ch, k.shift);
  }
  // Mouse input through the form, at x in the edit's own pixels.
  void Down(float x, TShiftState shift = 0) {
    // y is kTop + 15, the vertical middle of the 30-pixel box.
    form.MouseDown(TMouseButton::mbLeft, ssLeft | shift, kLeft + x, kTop + 15);
  }
  void MoveTo(float x, TShiftState held = ssLeft) { form.MouseMove(held, kLeft + x, kTop + 15); }
  void Up(float x) { form.MouseUp(TMouseButton::mbLeft, 0, kLeft + x, kTop + 15); }
  void Click(float x, TShiftState shift = 0) {
    Down(x, shift);
    Up(x);
  }
  // A double click is a first click, then a press flagged ssDouble, DblClick and the release, in
  // that order.
  void DoubleClick(float x) {
    Click(x);
    Down(x, ssDouble);
    form.DblClick(kLeft + x, kTop + 15);
    Up(x);
  }
  // Whether the caret lies where the text shows.
  bool CaretShows() const {
    const float x = edit->XOf(edit->CaretPosition());
    // The caret counts as visible when it lies within the text insets on both sides.
    return x >= TEdit::kTextInset && x <= kWidth - TEdit::kTextInset;
  }

  static constexpr float kLeft = 10, kTop = 10, kWidth = 200;
  TestRuntime rt;
  TForm form{nullptr};
  TEdit* edit = new TEdit(&form);
};

TEST_F(EditBox, LongTextScrollsToKeepTheCaretInView) {
  const struct {
    const char* what;
    std::vector<Key> keys;
    std::size_t caret;
  } cases[] = {
      {"Shift+Home", {Vk(vk::End), Vk(vk::Home, ssShift)}, 0},
      {"End after Home", {Vk(vk::Home), Vk(vk::End)}, kLongName.size()},
      {"Right past the right edge", Repeated(Vk(vk::Right), 25, Vk(vk::Home)), 25},
      {"Left past the left edge", Repeated(Vk(vk::Left), 40, Vk(vk::End)), kLongName.size() - 40},
      {"typing after text from code", {Ch(U'x')}, kLongName.size() + 1},
      {"Ctrl+A", {Ctrl(U'a')}, kLongName.size()},
      {"Shift+Left after End", {Vk(vk::End), Vk(vk::Left, ssShift)}, kLongName.size() - 1},
      {"Backspace near the start", {Vk(vk::End), Vk(vk::Home), Vk(vk::Right), Vk(vk::Back)}, 0},
  };
  for (const auto& c : cases) {
    edit->SetText(kLongName);
    Press(c.keys);
    EXPECT_EQ(edit->CaretPosition(), c.caret) << c.what;
    EXPECT_TRUE(CaretShows()) << c.what << ": caret at x " << edit->XOf(edit->CaretPosition());
  }
}

TEST_F(EditBox, TextFromCodeShowsItsStart) {
  // The second pass sets the same text again, which must still reset the scroll to 0.
  for (const std::string& next : {"2" + kLongName, kLongName}) {
    edit->SetText(kLongName);
    Press({Vk(vk::Home), Vk(vk::End)});  // scrolled to the end
    edit->SetText(next);
    EXPECT_EQ(edit->ScrollX(), 0) << next;
    EXPECT_EQ(edit->XOf(0), TEdit::kTextInset) << next;
  }
}

TEST_F(EditBox, TextThatFitsIsPlacedAsAlignedAfterAnyScroll) {
  const struct {
    TTextAlign align;
    float x;  // of the text's start
  } cases[] = {
      {TTextAlign::Leading, TEdit::kTextInset},
      {TTextAlign::Center, TEdit::kTextInset + (kWidth - 2 * TEdit::kTextInset - 50) / 2},
      {TTextAlign::Trailing, kWidth - TEdit::kTextInset - 50},
  };
  for (const auto& c : cases) {
    edit->TextSettings().SetHorzAlign(c.align);
    edit->SetText(kLongName);
    Press(
        {Vk(vk::Home), Vk(vk::End), Ctrl(U'a'), Ch(U'a'), Ch(U'b'), Ch(U'c'), Ch(U'd'), Ch(U'e')});
    EXPECT_EQ(edit->XOf(0), c.x) << static_cast<int>(c.align);
  }
}

TEST_F(EditBox, PressPlacesTheCaretAtTheNearestBoundary) {
  edit->TextSettings().SetHorzAlign(TTextAlign::Leading);
  // Boundaries at 5, 15, 25... while the text is not scrolled.
  const struct {
    const char* what;
    std::string text;
    std::vector<Key> keys;
    float x;
    std::size_t caret;
  } cases[] = {
      {"left of the text", "abcdef", {}, 1, 0},
      {"just short of a middle", "abcdef", {}, 19, 1},
      {"just past a middle", "abcdef", {}, 21, 2},
      {"past the end", "abcdef", {Vk(vk::Home)}, 190, 6},
      {"in a two-byte text", "Привет", {}, 36, 6},
      {"with a selection", "abcdef", {Ctrl(U'a')}, 44, 4},
      // Scrolled to its end the text starts 310 pixels left of the box.
      {"in scrolled text", kLongName, {Vk(vk::Home), Vk(vk::End)}, 6, 31},
  };
  for (const auto& c : cases) {
    edit->SetText(c.text);
    Press(c.keys);
    Click(c.x);
    EXPECT_EQ(edit->CaretPosition(), c.caret) << c.what;
    EXPECT_EQ(edit->SelLength(), 0u) << c.what;
  }
}

TEST_F(EditBox, ShiftPressExtendsTheSelectionFromTheCaret) {
  edit->TextSettings().SetHorzAlign(TTextAlign::Leading);
  edit->SetText("abcdef");
  // x 26 puts the caret at boundary 25, which is 2. Shift+click at 56 extends to 5, selecting
  // "cde".
  Click(26);
  Click(56, ssShift);
  EXPECT_EQ(edit->SelText(), "cde");
  // The anchor stays at 2, so extending to 0 selects "ab".
  Click(6, ssShift);  // to the other side of where the selection began
  EXPECT_EQ(edit->SelText(), "ab");
}

TEST_F(EditBox, DragSelectsAndAMoveWithoutTheButtonDoesNot) {
  edit->TextSettings().SetHorzAlign(TTextAlign::Leading);
  edit->SetText("abcdef");
  // Pressing at 16 anchors at 1 and dragging to 56 reaches 5. A later move with no button held
  // leaves the selection unchanged.
  Down(16);
  MoveTo(46);
  MoveTo(56);
  Up(56);
  EXPECT_EQ(edit->SelText(), "bcde");
  MoveTo(6, 0);
  EXPECT_EQ(edit->SelText(), "bcde");
}

TEST_F(EditBox, DragPastTheRightEdgeScrollsTheTextOn) {
  edit->SetText(kLongName);
  Press({Vk(vk::Home)});
  Down(10);
  // Each move beyond the right edge scrolls further and extends the selection. The loop stops at
  // the end of the text or after 50 moves.
  for (int i = 0; i < 50 && edit->CaretPosition() < kLongName.size(); ++i) {
    MoveTo(kWidth + 20);
    ASSERT_TRUE(CaretShows()) << "after move " << i;
  }
  Up(kWidth + 20);
  EXPECT_EQ(edit->SelText(), kLongName.substr(1));
}

TEST_F(EditBox, DoubleClickSelectsTheWordUnderThePointer) {
  edit->TextSettings().SetHorzAlign(TTextAlign::Leading);
  // "run_2" 5..55, "." 55..65, "log" 65..95, "  " 95..115, "Пуск" 115..155.
  const std::string text = "run_2.log  Пуск";
  const struct {
    float x;
    std::string word;
  } cases[] = {
      {7, "run_2"}, {53, "run_2"}, {60, "."},     {90, "log"},
      {100, "  "},  {130, "Пуск"}, {190, "Пуск"},
  };
  for (const auto& c : cases) {
    edit->SetText(text);
    DoubleClick(c.x);
    EXPECT_EQ(edit->SelText(), c.word) << "at x " << c.x;
  }
  edit->SetText("");
  // In empty text a double click selects nothing.
  DoubleClick(50);
  EXPECT_EQ(edit->SelLength(), 0u);
}

}  // namespace
