// The hot keys: what each key does, with and without a converter, on any page.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "converter/CorrTable.h"
#include "mainwindow/HeldHotKey.h"
#include "tests/mainwindow/SettingsFixture.h"

namespace {

using mwtest::SettingsTest;

class HotKeyTest : public SettingsTest {
 protected:
  void Char(char32_t c) { form->KeyDown(0, c, 0); }
  void CharUp(char32_t c) { form->KeyUp(0, c, 0); }
  void Key(std::uint16_t key) { form->KeyDown(key, 0, 0); }
  // A press and its release.
  void Hit(char32_t c) {
    Char(c);
    CharUp(c);
  }
  bool Streaming() const { return form->Stop_img->Visible(); }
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
  form->Corr_numbox->SetValue(17);
  for (const Step& s : steps) {
    form->KeyDown(s.key, s.c, 0);
    EXPECT_EQ(form->Corr_numbox->Value(), s.after) << s.key << " " << static_cast<int>(s.c);
  }
}

TEST_F(HotKeyTest, UpStopsAtTheBoxsMaximum) {
  form->Corr_numbox->SetValue(255);
  Key(plat::vk::Up);
  EXPECT_EQ(form->Corr_numbox->Value(), 255);
}

// Enter plays the apply button's animation, whose end applies the correction to the window.
TEST_F(HotKeyTest, EnterAppliesTheCorrectionAfterTheButtonsAnimation) {
  form->RadioButton1->SetIsChecked(true);  // the output target
  form->TrackBarMafNach->SetValue(10);
  form->TrackBarMafKon->SetValue(12);
  form->Corr_numbox->SetValue(5);
  Key(plat::vk::Return);
  EXPECT_TRUE(form->DashApplyToTable_ani->Running());
  RunUntil([this] { return !form->DashApplyToTable_ani->Running(); });
  EXPECT_GT(form->Table->Learned[11], 0);
  EXPECT_EQ(form->Corr_numbox->Value(), 0);
}

TEST_F(HotKeyTest, SpaceHoldsTheLogMarkerUntilItsRelease) {
  Char(U' ');
  EXPECT_TRUE(form->Log->MarkerPressed);
  EXPECT_EQ(form->Marker_rect->Fill().Gradient(), plat::TGradient::Linear(0xFFFFFFFF, 0xFFFF0000));
  Char(U' ');  // a repeat
  CharUp(U'x');
  EXPECT_TRUE(form->Log->MarkerPressed);
  CharUp(U' ');
  EXPECT_FALSE(form->Log->MarkerPressed);
  EXPECT_EQ(form->Marker_rect->Fill().Gradient(), plat::TGradient::Linear(0xFF041C51, 0xFF484F6E));
}

TEST_F(HotKeyTest, IAndOResetTheCorrectionWithoutAConverter) {
  for (char32_t c : {U'i', U'O'}) {
    form->Corr_numbox->SetValue(-3);
    form->Log->CorrValue = 9;
    Char(c);
    EXPECT_EQ(form->Corr_numbox->Value(), 0);
    EXPECT_EQ(form->Log->CorrValue, 0);
  }
}

TEST_F(HotKeyTest, IAndOSendTheSettingsLiveToAConverter) {
  Tap(form->BTTabSel_rect);  // to the Bluetooth page
  Tap(form->BTTabSel_rect);  // the search
  RunUntil([this] { return form->MsgText->Text() == "OK"; });
  const std::size_t before = converter->Words().size();
  form->Corr_numbox->SetValue(5);
  Char(U'o');
  RunUntil([&] { return converter->Words().size() > before; });
  EXPECT_EQ(converter->Words().back(), "fiut");
  EXPECT_EQ(form->Corr_numbox->Value(), 0);
}

TEST_F(HotKeyTest, SStartsAndStopsStreaming) {
  Connect();
  Hit(U's');
  EXPECT_TRUE(Streaming());
  EXPECT_EQ(converter->Words().back(), "fiusfiul");
  RunUntil([this] { return form->Log->Channels().Size(logch::kWord0Low) > 20; });
  Hit(U'S');
  EXPECT_FALSE(Streaming());
  EXPECT_FALSE(form->Log->Recording);
  EXPECT_EQ(converter->Words().back(), "fius");
  EXPECT_TRUE(Messages().empty());
}

TEST_F(HotKeyTest, HeldSStartsStreamingOnce) {
  Connect();
  for (int repeat = 0; repeat < 3; ++repeat) Char(U's');
  EXPECT_TRUE(Streaming());
  CharUp(U's');
  EXPECT_TRUE(Streaming());
  const auto words = converter->Words();
  EXPECT_EQ(std::count(words.begin(), words.end(), "fiusfiul"), 1);
  EXPECT_EQ(std::count(words.begin(), words.end(), "fius"), 0);
}

TEST_F(HotKeyTest, SAndRWithoutAConverterOnlySayItIsNotConnected) {
  for (char32_t c : {U's', U'r'}) {
    rt.Headless().ClearMessages();
    Hit(c);
    rt.Loop().RunFor(1000);
    EXPECT_EQ(Messages(), std::vector<std::string>{std::string(TRXTX::kNotConnectedText)})
        << static_cast<char>(c);
    EXPECT_FALSE(Streaming());
  }
  EXPECT_TRUE(converter->Words().empty());
}

// The box that says so takes the input, so the key's release never reaches the window: the next
// press is a new one all the same.
TEST_F(HotKeyTest, APressWhoseReleaseWentToAMessageBoxIsNotHeld) {
  for (int press = 1; press <= 2; ++press) {
    Char(U's');
    form->CancelCapture();  // what the toolkit does when the box takes the input
    EXPECT_EQ(Messages().size(), static_cast<std::size_t>(press));
  }
}

// A Space whose release went elsewhere counts as released: a marker left on would mark every
// sample from then on. The same holds for a press of the marker itself.
TEST_F(HotKeyTest, LostReleaseTurnsTheLogMarkerOff) {
  const struct {
    const char* name;
    std::function<void()> press;
    plat::TGradient rest;
  } cases[] = {
      {"space", [this] { Char(U' '); }, plat::TGradient::Linear(0xFF041C51, 0xFF484F6E)},
      {"mouse",
       [this] {
         const plat::TRectF r = form->Marker_rect->AbsoluteRect();  // its margin beside the log
         form->MouseDown(plat::TMouseButton::mbLeft, 0, r.Left + 4, r.Bottom - 4);
       },
       plat::TGradient::Linear(0xFF282727, 0xFF444343)},
  };
  form->MTabControl->SetTabIndex(0);  // the marker's page
  for (const auto& c : cases) {
    c.press();
    ASSERT_TRUE(form->Log->MarkerPressed) << c.name;
    form->CancelCapture();
    EXPECT_FALSE(form->Log->MarkerPressed) << c.name;
    EXPECT_EQ(form->Marker_rect->Fill().Gradient(), c.rest) << c.name;
  }
}

TEST_F(HotKeyTest, RResetsTheConverterThenReads) {
  Connect();
  Hit(U'r');
  RunUntil([this] { return !form->DashReadTab_ani->Running() && !form->ReadTab_ani->Running(); });
  EXPECT_EQ(converter->Words(), (std::vector<std::string>{"fiuk", "fiusfiur"}));
  EXPECT_TRUE(Messages().empty());
}

TEST_F(HotKeyTest, RWhileStreamingStopsTheStreamBeforeTheReset) {
  Connect();
  Hit(U's');
  RunUntil([this] { return form->Log->Channels().Size(logch::kWord0Low) > 20; });
  converter->ClearRecord();
  Hit(U'r');
  RunUntil([this] { return !CommandsOf("fiusfiur").empty(); });
  EXPECT_EQ(converter->Words(), (std::vector<std::string>{"fius", "fiuk", "fiusfiur"}));
  EXPECT_FALSE(Streaming());
}

// A works the auto-correction button (which types have one is the button's own rule).
TEST_F(HotKeyTest, ATurnsTheAutoCorrectionOnAndOff) {
  form->ComboBoxAutoCorrType->SetItemIndex(0);
  for (bool on : {true, false}) {
    Hit(on ? U'a' : U'A');
    EXPECT_EQ(form->DashAutoEnabled_img->Visible(), on);
    EXPECT_EQ(form->Log->AutoCorrEnabled, on);
  }
}

TEST_F(HotKeyTest, WClearsTheTrainedPointsOfTheWindowAndEAllOfThem) {
  auto& learned = form->Table->Learned;
  for (int i : {5, 50, 200}) learned[static_cast<std::size_t>(i)] = 9;
  form->TrackBarMafNach->SetValue(40);
  form->TrackBarMafKon->SetValue(60);
  Hit(U'w');
  EXPECT_EQ(learned[50], 0);
  EXPECT_EQ(learned[5], 9);
  EXPECT_EQ(learned[200], 9);
  Hit(U'E');
  EXPECT_EQ(learned[5], 0);
  EXPECT_EQ(learned[200], 0);
}

// I and O nudge the IAT or ECT cell under its cursor by the value truncated toward zero.
TEST_F(HotKeyTest, IAndONudgeTheirTableByTheTruncatedCorrection) {
  const struct {
    char32_t key;
    double value;
    std::int32_t cell;
    std::int16_t after;
  } cases[] = {
      {U'i', -3.5, corr::kIatFirst, -3},
      {U'I', 2.9, corr::kIatFirst, 2},
      {U'o', 7.5, corr::kEctFirst, 7},
      {U'O', -0.5, corr::kEctFirst, 0},
  };
  // The offset target takes fractions; it starts checked, so its change handler runs here.
  form->RadioButton1Change(form->RadioButton2);
  for (const auto& c : cases) {
    form->Table->IatCursor = 0;
    form->Table->EctCursor = 0;
    form->Table->CorrTable[static_cast<std::size_t>(c.cell)] = 0;
    form->Corr_numbox->SetValue(c.value);
    Hit(c.key);
    EXPECT_EQ(form->Table->CorrTable[static_cast<std::size_t>(c.cell)], c.after)
        << static_cast<char>(c.key) << " " << c.value;
    EXPECT_EQ(form->Corr_numbox->Value(), 0);
  }
}

TEST_F(HotKeyTest, HotKeysWorkOnEveryPage) {
  for (int page = 0; page < form->MTabControl->TabCount(); ++page) {
    form->MTabControl->SetTabIndex(page);
    form->Corr_numbox->SetValue(10);
    Char(U'q');
    EXPECT_EQ(form->Corr_numbox->Value(), 0) << page;
  }
}

TEST_F(HotKeyTest, OtherKeysDoNothing) {
  form->Corr_numbox->SetValue(10);
  for (char32_t c : {U'x', U'z', U'1', U'й', U'~'}) Char(c);
  Key(plat::vk::Left);
  EXPECT_EQ(form->Corr_numbox->Value(), 10);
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
