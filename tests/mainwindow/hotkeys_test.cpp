// The hot keys: what each key does, with and without a converter, on any page.

#include <cstdint>

#include "mainwindow/HeldHotKey.h"
#include "tests/mainwindow/WindowFixture.h"

namespace {

using mwtest::WindowTest;

class HotKeyTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    Show();
    box = dynamic_cast<plat::TCustomNumberBox*>(form->FindByName("Corr_numbox"));
    marker = dynamic_cast<plat::TShape*>(form->FindByName("Marker_rect"));
    ASSERT_NE(box, nullptr);
    ASSERT_NE(marker, nullptr);
  }
  void Char(char32_t c) { form->KeyDown(0, c, 0); }
  void CharUp(char32_t c) { form->KeyUp(0, c, 0); }
  void Key(std::uint16_t key) { form->KeyDown(key, 0, 0); }

  plat::TCustomNumberBox* box = nullptr;
  plat::TShape* marker = nullptr;
};

TEST_F(HotKeyTest, QUpAndDownSetTheCorrection) {
  struct Step {
    std::uint16_t key;
    char32_t c;
    double after;
  } steps[] = {
      {0, U'q', 0}, {plat::vk::Up, 0, 1}, {plat::vk::Down, 0, 0}, {plat::vk::Down, 0, -1},
      {0, U'Q', 0},
  };
  box->SetValue(17);
  for (const Step& s : steps) {
    form->KeyDown(s.key, s.c, 0);
    EXPECT_EQ(box->Value(), s.after) << s.key << " " << static_cast<int>(s.c);
  }
}

TEST_F(HotKeyTest, UpStopsAtTheBoxsMaximum) {
  box->SetValue(255);
  Key(plat::vk::Up);
  EXPECT_EQ(box->Value(), 255);
}

TEST_F(HotKeyTest, EnterStartsTheApplyAnimation) {
  auto* ani = dynamic_cast<plat::TAnimation*>(form->FindByName("DashApplyToTable_ani"));
  Key(plat::vk::Return);
  EXPECT_TRUE(ani->Running());
}

TEST_F(HotKeyTest, SpaceHoldsTheLogMarkerUntilItsRelease) {
  Char(U' ');
  EXPECT_TRUE(form->Log->MarkerPressed);
  EXPECT_EQ(marker->Fill().Gradient(), plat::TGradient::Linear(0xFFFFFFFF, 0xFFFF0000));
  Char(U' ');  // a repeat
  CharUp(U'x');
  EXPECT_TRUE(form->Log->MarkerPressed);
  CharUp(U' ');
  EXPECT_FALSE(form->Log->MarkerPressed);
  EXPECT_EQ(marker->Fill().Gradient(), plat::TGradient::Linear(0xFF041C51, 0xFF484F6E));
}

TEST_F(HotKeyTest, IAndOResetTheCorrectionWithoutAConverter) {
  for (char32_t c : {U'i', U'O'}) {
    box->SetValue(-3);
    form->Log->CorrValue = 9;
    Char(c);
    EXPECT_EQ(box->Value(), 0);
    EXPECT_EQ(form->Log->CorrValue, 0);
  }
}

TEST_F(HotKeyTest, IAndOSendTheSettingsLiveToAConverter) {
  Tap(form->BTTabSel_rect);  // to the Bluetooth page
  Tap(form->BTTabSel_rect);  // the search
  RunUntil([this] { return form->MsgText->Text() == "OK"; });
  const std::size_t before = converter->Words().size();
  box->SetValue(5);
  Char(U'o');
  RunUntil([&] { return converter->Words().size() > before; });
  EXPECT_EQ(converter->Words().back(), "fiut");
  EXPECT_EQ(box->Value(), 0);
}

TEST_F(HotKeyTest, HotKeysWorkOnEveryPage) {
  for (int page = 0; page < form->MTabControl->TabCount(); ++page) {
    form->MTabControl->SetTabIndex(page);
    box->SetValue(10);
    Char(U'q');
    EXPECT_EQ(box->Value(), 0) << page;
  }
}

TEST_F(HotKeyTest, OtherKeysDoNothing) {
  box->SetValue(10);
  for (char32_t c : {U'x', U'z', U'1', U'й', U'~'}) Char(c);
  Key(plat::vk::Left);
  EXPECT_EQ(box->Value(), 10);
}

// S, A and R act once per press: the toolkit's auto-repeat is no new press.
TEST(HeldHotKey, ARepeatIsNoNewPress) {
  struct Step {
    bool press;
    char32_t key;
    bool accepted;
  } steps[] = {
      {true, U's', true},  {true, U's', false},  {true, U's', false}, {false, U's', false},
      {true, U's', true},  {true, U'r', true},   {true, U'r', false}, {false, U'x', false},
      {true, U'r', false}, {false, U'r', false}, {true, U'r', true},
  };
  THeldHotKey held;
  int i = 0;
  for (const Step& s : steps) {
    if (s.press)
      EXPECT_EQ(held.Press(s.key), s.accepted) << "step " << i;
    else
      held.Release(s.key);
    ++i;
  }
}

}  // namespace
