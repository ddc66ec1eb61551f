// The one-line edit box takes the editing keys of any line edit: caret, selection, clipboard.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Controls.h"
#include "platform/Runtime.h"

using namespace plat;

namespace {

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

  TestRuntime rt;
  TForm form{nullptr};
  TEdit* edit = new TEdit(&form);
};

TEST_F(EditKeys, CtrlASelectsAllAndTypingReplacesIt) {
  edit->SetText("FileName");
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
  for (const auto& c : cases) {
    edit->SetText(c.text);
    Press(c.keys);
    EXPECT_EQ(edit->Text(), c.want) << c.what;
  }
}

TEST_F(EditKeys, CopyAndCutFillTheClipboardPasteKeepsOneLine) {
  edit->SetText("data.log");
  Press({Vk(vk::Left, ssShift), Vk(vk::Left, ssShift), Vk(vk::Left, ssShift), Ctrl(U'c')});
  EXPECT_EQ(rt.Clipboard().Text(), "log");
  EXPECT_EQ(edit->Text(), "data.log");
  Press({Ctrl(U'x')});
  EXPECT_EQ(edit->Text(), "data.");
  EXPECT_EQ(rt.Clipboard().Text(), "log");
  rt.Clipboard().SetText("a\nb\tc");
  Press({Ctrl(U'v')});
  EXPECT_EQ(edit->Text(), "data.abc");
}

TEST_F(EditKeys, PasteStopsAtMaxLength) {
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
  Press({Ctrl(U'a'), Ctrl(U'c'), Ch(U'x'), Vk(vk::Back), Ctrl(U'x'), Ctrl(U'v'), Vk(vk::Delete)});
  EXPECT_EQ(edit->Text(), "fixed");
  EXPECT_EQ(rt.Clipboard().Text(), "fixed");
}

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

}  // namespace
