// The TPS setup view and the converter commands of the dashboard and the table page:
// calibration with its countdown, the reference switch, the angle offset, reset, their refusals,
// and the zoom-mode buttons.

#include <functional>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "mainwindow/Language.h"
#include "mainwindow/SettingsRules.h"

#include "tests/mainwindow/SettingsFixture.h"

namespace {

using mwtest::SettingsTest;

// Fixture for the TPS setup view on top of SettingsTest, which supplies the form, the emulated
// converter, the runtime and helpers such as Tap, RunUntil, Messages and CommandsOf.
class TpsSetupTest : public SettingsTest {
 protected:
  // Waiting until the throttle animation stops lets callers check the settled view. While a stream
  // runs (Start_img hidden), the tap leaves the view closed, as the first test shows.
  void OpenView() {
    Tap(form->Throttle_rect);
    RunUntil([this] { return !form->Throttle_ani->Running(); });
  }
  // The converter's record lists the words it heard in order, since the last ClearRecord.
  std::vector<std::string> Words() { return converter->Words(); }
  using Command = std::pair<const char*, std::function<void()>>;
  // Runs each command on its own: each shows `text` and nothing else.
  void ExpectEachOnlyShows(const std::vector<Command>& commands, std::string_view text) {
    // Messages are cleared before each command and the loop runs 100 ms after it, so every message
    // is matched to the command that caused it, even one posted late.
    for (const auto& [name, run] : commands) {
      rt.Headless().ClearMessages();
      run();
      rt.Loop().RunFor(100);
      EXPECT_EQ(Messages(), std::vector<std::string>{std::string(text)}) << name;
    }
  }
  // The switch as a tap leaves it: turned on, then its handler.
  void FlipReference() {
    // The handler sees the switch already on, which is the state it must either act on or refuse
    // and turn back off.
    form->RefSwitch->SetIsChecked(true);
    form->RefSwitchClick(form->RefSwitch);
  }
};

TEST_F(TpsSetupTest, ThrottleTapOpensTheViewUnlessStreaming) {
  OpenView();
  EXPECT_TRUE(form->TPS_Setup_layout->Visible());
  EXPECT_TRUE(form->BackButton_rect->Visible());
  // Closing the view first makes the second OpenView start from a closed view, so a hidden layout
  // afterwards comes from the refusal.
  form->BtnOkClosesViewClick(form->Button4);
  form->Start_img->SetVisible(false);
  OpenView();
  EXPECT_FALSE(form->TPS_Setup_layout->Visible());
}

TEST_F(TpsSetupTest, CalibrationSendsTheWordOfTheCheckedPositionAfterAPurge) {
  Connect();
  struct Case {
    bool closed;
    const char* word;
  } cases[] = {{true, "fiusfiug"}, {false, "fiusfiuz"}};
  // The checked radio button picks the word: Closed gives the first word, Open the second.
  for (const Case& c : cases) {
    converter->ClearRecord();
    OpenView();
    (c.closed ? form->Closed_rb : static_cast<plat::TRadioButton*>(form->FindByName("Open_rb")))
        ->SetIsChecked(true);
    // Taken before the tap, so the gap to the word's time includes the whole purge wait.
    const std::int64_t start = plat::NowMs();
    Tap(form->Calibrate_btn);
    rt.Loop().RunFor(100);
    const auto sent = CommandsOf(c.word);
    ASSERT_EQ(sent.size(), 1u) << c.word;
    // The purge waits for one silent pull before the word goes out.
    EXPECT_GE(sent[0].atMs - start, cmd::kPurgeTimeoutMs) << c.word;
    // Waiting for the countdown and then the read's animation returns the form to idle before the
    // next case.
    RunUntil([this] { return !form->TimerCalibration->Enabled(); });
    RunUntil([this] { return !form->DashReadTab_ani->Running(); });
  }
}

TEST_F(TpsSetupTest, CalibrationCountsTenSecondsThenReads) {
  Connect();
  OpenView();
  Tap(form->Calibrate_btn);
  EXPECT_EQ(form->BtTime_lbl->Text(), "10");
  EXPECT_TRUE(form->BtAniIndicator->Visible());
  EXPECT_FALSE(form->Menu_rect->Enabled());
  EXPECT_FALSE(form->Calibrate_btn->Enabled());
  // The value 1 would make a shared counter end early, so the countdown still taking the full ten
  // seconds shows the two are separate.
  form->Countdown = 1;  // the search countdown is its own counter
  // After 9 s the label has gone from 10 to 1 and no read word has gone out; the last second
  // brings 0, closes the view, frees the menu and the button, and then the read follows.
  rt.Loop().RunFor(9000);
  EXPECT_EQ(form->BtTime_lbl->Text(), "1");
  EXPECT_TRUE(CommandsOf("fiusfiur").empty());
  rt.Loop().RunFor(1000);
  EXPECT_EQ(form->BtTime_lbl->Text(), "0");
  EXPECT_FALSE(form->TimerCalibration->Enabled());
  EXPECT_TRUE(form->Menu_rect->Enabled());
  EXPECT_TRUE(form->Calibrate_btn->Enabled());
  EXPECT_FALSE(form->TPS_Setup_layout->Visible());
  RunUntil([this] { return !form->DashReadTab_ani->Running(); });
  EXPECT_EQ(CommandsOf("fiusfiur").size(), 1u);
  EXPECT_FALSE(form->BtAniIndicator->Visible());
}

TEST_F(TpsSetupTest, ReferenceSwitchSendsWarnsAndDropsTheLink) {
  Connect();
  OpenView();
  // The switch sends one word, shows the wait message and the warning, recolours both labels and
  // disconnects both link objects.
  Tap(form->RefSwitch);
  rt.Loop().RunFor(100);
  EXPECT_EQ(CommandsOf("fiusfiuk").size(), 1u);
  EXPECT_EQ(Messages(), std::vector<std::string>{
                            "Подождите 5 ceк. затем нажмите OK \n Wait 5 sec.  and then press OK"});
  EXPECT_EQ(
      form->TextConnection->Text(),
      "ВНИМАНИЕ!!!\nВыключите зажигание и подключите к  входу Ref\nпровод ЛЗ или "
      "IAT\nATTENTION!\nTurn off the ignition\nand connect O2 or IAT signal\nto the Ref input");
  EXPECT_EQ(form->Label9->TextSettings().FontColor(), 0xFFFF0000u);
  EXPECT_EQ(form->Label8->TextSettings().FontColor(), 0xFFC0C0C0u);
  EXPECT_FALSE(form->BTMethod->IsConnected());
  EXPECT_FALSE(form->Link->IsConnected());
  rt.Headless().ClearMessages();
  // A read refused with the not-connected text proves the link was really dropped, not only shown
  // as dropped.
  form->ReadTab_rectClick(form->ReadTab_rect);
  RunUntil([this] { return !form->ReadTab_ani->Running(); });
  EXPECT_EQ(Messages(), std::vector<std::string>{std::string(TRXTX::kNotConnectedText)});
}

TEST_F(TpsSetupTest, ReferenceSwitchOffShowsTheVoltageWarning) {
  Connect();
  form->RefSwitch->SetIsChecked(true);  // as if switched before
  OpenView();
  // With the switch already on, this tap turns it off, so the warning asks for the reference
  // voltage and Label8 takes the warning colour.
  Tap(form->RefSwitch);
  EXPECT_NE(form->TextConnection->Text().find("connect reference voltage"), std::string::npos);
  EXPECT_EQ(form->Label8->TextSettings().FontColor(), 0xFFFF0000u);
}

TEST_F(TpsSetupTest, RefusedReferenceSwitchGoesBack) {
  struct Case {
    const char* name;
    bool connect;
    std::string message;
  } cases[] = {{"not connected", false, std::string(TRXTX::kNotConnectedText)},
               {"busy", true, std::string(TRXTX::kBusyText)}};
  for (const Case& c : cases) {
    // Claim makes the link look held by a settings write, which gives the busy refusal.
    if (c.connect) {
      Connect();
      form->Link->Claim();  // a settings write has started
    }
    OpenView();
    Tap(form->RefSwitch);
    // Either refusal sets the switch back off, colours Label8, shows one message and sends no
    // word. A busy refusal also keeps the connection.
    EXPECT_FALSE(form->RefSwitch->IsChecked()) << c.name;
    EXPECT_EQ(form->Label8->TextSettings().FontColor(), 0xFFFF0000u) << c.name;
    EXPECT_EQ(Messages(), std::vector<std::string>{c.message}) << c.name;
    EXPECT_TRUE(CommandsOf("fiusfiuk").empty()) << c.name;
    if (c.connect) {
      EXPECT_TRUE(form->BTMethod->IsConnected());
      // Unclaim frees the link again so the fixture's teardown finds it released.
      form->Link->Unclaim();
    }
    rt.Headless().ClearMessages();
  }
}

TEST_F(TpsSetupTest, ResetSendsTheWordThenReads) {
  Connect();
  form->TabReset_rectClick(nullptr);
  RunUntil([this] { return !form->TabReset_ani->Running(); });
  // The reset word is followed by a read word, with no message shown.
  EXPECT_EQ(Words(), (std::vector<std::string>{"fiuk", "fiusfiur"}));
  EXPECT_TRUE(Messages().empty());
}

TEST_F(TpsSetupTest, ResetThatReadsSettingsOutOfRangeWarnsNamingThem) {
  Connect();
  emu::Settings s = emu::kPresetOldStandard;
  // -7588 lies outside the angle offset's range. The reset's read still stores every value in the
  // table, and the warning names only this setting.
  s[settings::kAngleOffset] = -7588;
  converter->SetSettings(s);
  form->TabReset_rectClick(nullptr);
  RunUntil([this] { return !form->TabReset_ani->Running(); });
  EXPECT_EQ(form->Table->Tab.Values(), s);
  EXPECT_EQ(Messages(), std::vector<std::string>{settings::OutOfRangeWarning(
                            settings::kSettingsTable, {settings::kAngleOffset})});
}

TEST_F(TpsSetupTest, CommandsRefuseWithoutAConverter) {
  // With no Connect, each of the five paths shows only the not-connected text. Read and write
  // share one handler and are told apart by the sender animation.
  ExpectEachOnlyShows(
      {
          {"calibration", [this] { form->Calibrate_btnClick(nullptr); }},
          {"reset", [this] { form->TabReset_aniFinish(nullptr); }},
          {"read", [this] { form->ReadTab_aniFinish(form->ReadTab_ani); }},
          {"write", [this] { form->ReadTab_aniFinish(form->WriteTab_ani); }},
          {"reference", [this] { FlipReference(); }},
      },
      TRXTX::kNotConnectedText);
  EXPECT_FALSE(form->TimerCalibration->Enabled());
  EXPECT_TRUE(converter->Commands().empty());
}

TEST_F(TpsSetupTest, CommandsRefuseWhileAWriteHoldsTheLink) {
  Connect();
  form->Link->Claim();
  for (auto run : {std::function<void()>([this] { form->Calibrate_btnClick(nullptr); }),
                   std::function<void()>([this] { form->TabReset_aniFinish(nullptr); })}) {
    rt.Headless().ClearMessages();
    run();
    EXPECT_EQ(Messages(), std::vector<std::string>{std::string(TRXTX::kBusyText)});
  }
  // After the link is freed, the timer is off, the button is enabled and nothing is sent within
  // 100 ms, so refused commands are dropped, not queued.
  form->Link->Unclaim();
  EXPECT_FALSE(form->TimerCalibration->Enabled());
  EXPECT_TRUE(form->Calibrate_btn->Enabled());
  rt.Loop().RunFor(100);
  EXPECT_TRUE(converter->Commands().empty());
}

// Each command stops a running stream first: the converter hears the stop word before the
// command, and the samples of the run stay in the log.
TEST_F(TpsSetupTest, CommandsStopStreamingBeforeTheyAreSent) {
  const struct {
    const char* name;
    std::function<void()> run;
    const char* word;
  } cases[] = {
      {"calibration", [this] { form->Calibrate_btnClick(form->Calibrate_btn); }, "fiusfiug"},
      {"reset", [this] { form->TabReset_aniFinish(form->TabReset_ani); }, "fiuk"},
      {"reference", [this] { FlipReference(); }, "fiusfiuk"},
  };
  for (const auto& c : cases) {
    // Connect is called only when needed, because the reference case drops the link.
    if (!form->Link || !form->Link->IsConnected()) Connect();
    // With Closed checked, the calibration case sends the closed-position word, as in the first
    // test.
    form->Closed_rb->SetIsChecked(true);
    form->StartStop_rectClick(form->StartStop_rect);
    // More than 50 samples proves the stream is really running before the command cuts in.
    RunUntil([this] { return form->Log->Channels().Size(logch::kWord0Low) > 50; });
    converter->ClearRecord();
    const std::size_t samples = form->Log->Channels().Size(logch::kWord0Low);
    c.run();
    RunUntil([&] { return !CommandsOf(c.word).empty(); });
    const std::vector<std::string> words = Words();
    ASSERT_GE(words.size(), 2u) << c.name;
    EXPECT_EQ(words[0], "fius") << c.name;
    EXPECT_EQ(words[1], c.word) << c.name;
    EXPECT_TRUE(form->Start_img->Visible()) << c.name;
    EXPECT_FALSE(form->Log->Recording) << c.name;
    // The count may only grow, so stopping the stream keeps the samples already logged.
    EXPECT_GE(form->Log->Channels().Size(logch::kWord0Low), samples) << c.name;
    RunUntil([this] { return !form->TimerCalibration->Enabled(); });
    // Waiting for the countdown, both animations and the log thread, and then one more second,
    // lets late messages arrive before the check. Only the reference case may show its wait
    // message.
    RunUntil([this] {
      return !form->DashReadTab_ani->Running() && !form->TabReset_ani->Running() &&
             !form->Log->ThreadAlive();
    });
    rt.Loop().RunFor(1000);
    const std::vector<std::string> shown = Messages();
    const std::vector<std::string> expected =
        std::string(c.name) == "reference"
            ? std::vector<
                  std::
                      string>{"Подождите 5 ceк. затем нажмите OK \n Wait 5 sec.  and then press OK"}
            : std::vector<std::string>{};
    EXPECT_EQ(shown, expected) << c.name;
    rt.Headless().ClearMessages();
  }
}

// The converter falls silent mid-stream, so the log's thread waits in a read when the reset
// stops the stream: the reset's read waits for it instead of being refused.
TEST_F(TpsSetupTest, ResetWhileTheStreamStallsReadsAfterTheLogEnds) {
  Connect();
  emu::Faults f;
  // The emulated converter falls silent at the silentFrom fault setting, so the log thread is left
  // blocked in a read.
  f.silentFrom = 40;
  converter->SetFaults(f);
  form->StartStop_rectClick(form->StartStop_rect);
  RunUntil([this] { return form->Log->Channels().Size(logch::kWord0Low) > 20; });
  rt.Loop().RunFor(300);  // past the last frame: the thread waits for the next
  converter->ClearRecord();
  form->TabReset_aniFinish(form->TabReset_ani);
  RunUntil([this] { return !CommandsOf("fiusfiur").empty(); });
  rt.Loop().RunFor(1000);
  // The stop word, then the reset word, then the read word, with no refusal shown.
  EXPECT_EQ(Words(), (std::vector<std::string>{"fius", "fiuk", "fiusfiur"}));
  EXPECT_TRUE(Messages().empty());
}

// The hot keys reach streaming and the reset whatever is disabled, and the setup view keeps the
// reference switch: none of them may cut into a calibration, whose countdown ends with a read.
TEST_F(TpsSetupTest, StreamingAndCommandsRefuseWhileACalibrationCountsDown) {
  Connect();
  OpenView();
  Tap(form->Calibrate_btn);
  // One second into the ten-second countdown, the timer must still be running.
  rt.Loop().RunFor(1000);
  ASSERT_TRUE(form->TimerCalibration->Enabled());
  ExpectEachOnlyShows(
      {
          {"streaming", [this] { form->StartStop_rectClick(form->StartStop_rect); }},
          {"reset", [this] { form->TabReset_aniFinish(form->TabReset_ani); }},
          {"reference", [this] { FlipReference(); }},
      },
      TRXTX::kBusyText);
  EXPECT_FALSE(form->RefSwitch->IsChecked());
  RunUntil([this] { return !form->TimerCalibration->Enabled(); });
  RunUntil([this] { return !form->DashReadTab_ani->Running(); });
  // Only the calibration's word and its closing read reached the converter; every interruption was
  // refused.
  EXPECT_EQ(Words(), (std::vector<std::string>{"fiusfiuz", "fiusfiur"}));
}

// The kick-down switch marks its cell of the curve at the curve's value, and clears it when off.
TEST_F(TpsSetupTest, KickDownSwitchMarksItsCurveCell) {
  auto& t = *form->Table;
  // The cells test the last, a middle and the first position of the curve.
  const std::uint8_t cells[] = {255, 17, 0};
  // The layout and the switch are made visible directly, without OpenView.
  form->TPS_Setup_layout->SetVisible(true);
  form->KickDown_switch->SetVisible(true);
  for (std::uint8_t cell : cells) {
    form->KickDownCell = cell;
    t.CorrTable[cell] = 123;
    // For 255 the neighbour below is used, because cell + 1 would be 256. The neighbour set to 7
    // must keep that value, so only the switch's own cell is written.
    const std::size_t next = cell == 255 ? 254u : cell + 1u;
    t.Learned[next] = 7;
    Tap(form->KickDown_switch);  // on
    ASSERT_TRUE(form->KickDown_switch->IsChecked());
    EXPECT_EQ(t.Learned[cell], 123) << int(cell);
    EXPECT_EQ(t.EditMarks[cell], 123) << int(cell);
    EXPECT_EQ(t.Learned[next], 7) << int(cell);
    Tap(form->KickDown_switch);  // off
    EXPECT_EQ(t.Learned[cell], 0) << int(cell);
    EXPECT_EQ(t.EditMarks[cell], 0) << int(cell);
  }
}

TEST_F(TpsSetupTest, AngleOffsetGoesAsTenthsInOneByte) {
  Connect();
  struct Case {
    double degrees;
    std::uint8_t byte;
  } cases[] = {{0.25, 2}, {12.5, 125}, {-12.5, 0x83}, {0, 0}};
  for (const Case& c : cases) {
    converter->ClearRecord();
    form->Angle_SpinBox->SetValue(c.degrees);
    rt.Loop().RunFor(100);
    // The emulator keeps a short payload open until the next bytes show where it ended.
    const auto sent = CommandsOf("fiub");
    ASSERT_FALSE(sent.empty()) << c.degrees;
    // The last fiub payload holds the offset byte followed by 0xFF.
    EXPECT_EQ(sent.back().payload, (emu::Bytes{c.byte, 0xFF})) << c.degrees;
  }
}

TEST_F(TpsSetupTest, SmoothingBoxTurnsTheThrottlePicture) {
  auto* smooth = form->SmoothTps_nb;
  // A smoothing value of 10 turns the throttle picture by 20 and shows 5 in the angle box. The box
  // itself stays unrotated.
  smooth->SetValue(10);
  EXPECT_EQ(form->Throttle_img->RotationAngle(), 20);
  EXPECT_EQ(form->TPSAngle_numbox->Value(), 5);
  EXPECT_EQ(form->TPSAngle_numbox->RotationAngle(), 0);
}

TEST_F(TpsSetupTest, DefaultsShowsItsToastAndChangesNothing) {
  // A recognisable DefaultsText shows that the toast carries that text. It is cleared at the end
  // so later tests start without it.
  DefaultsText = "Defaults";
  const cmd::TSettingsValues before = Tab();
  form->Defaults_rctClick(nullptr);
  // The first pending pass sets the message text. The second, after the animation, starts the
  // toast.
  rt.Loop().ProcessPending();
  EXPECT_EQ(form->MsgText->Text(), "Defaults");
  RunUntil([this] { return !form->Defaults_ani->Running(); });
  rt.Loop().ProcessPending();
  EXPECT_TRUE(form->ToastAnimation->Running());
  EXPECT_EQ(Tab(), before);
  DefaultsText.clear();
}

TEST_F(TpsSetupTest, ZoomModeButtonsSwapZoomAndScroll) {
  plat::TChart* chart = form->TableChart;
  // Each click swaps the modes. The first gives "+/-" with zoom on the right button and scroll on
  // the left; the second gives "←/→" and the reverse.
  form->ZoomMoveTable_sbtnClick(form->ZoomMoveTable_sbtn);
  EXPECT_EQ(form->ZoomMoveTable_sbtn->Text(), "+/-");
  EXPECT_EQ(chart->ZoomMouseButton(), plat::TMouseButton::mbRight);
  EXPECT_EQ(chart->ScrollMouseButton(), plat::TMouseButton::mbLeft);
  form->ZoomMoveTable_sbtnClick(form->ZoomMoveTable_sbtn);
  EXPECT_EQ(form->ZoomMoveTable_sbtn->Text(), "←/→");
  EXPECT_EQ(chart->ZoomMouseButton(), plat::TMouseButton::mbLeft);
  EXPECT_EQ(chart->ScrollMouseButton(), plat::TMouseButton::mbRight);
  // Starting from text the button never shows, one click on the log button ends at "←/→" with zoom
  // on the right button.
  form->ZoomMoveLog_sbtn->SetText("other");
  form->ZoomMoveLog_sbtnClick(form->ZoomMoveLog_sbtn);
  EXPECT_EQ(form->ZoomMoveLog_sbtn->Text(), "←/→");
  EXPECT_EQ(form->ChartLog->ZoomMouseButton(), plat::TMouseButton::mbRight);
  form->ZoomMoveDashChart_sbtnClick(form->ZoomMoveDashChart_sbtn);
  EXPECT_EQ(form->DashChart->ZoomMouseButton(), plat::TMouseButton::mbRight);
}

}  // namespace
