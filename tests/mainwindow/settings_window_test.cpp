// The dashboard's settings group in the window: captions and track chart, plus and minus with
// auto-repeat on the virtual clock, presets, the service gestures, and the read and write
// buttons' handling of refusals.

#include <cstdlib>

#include "converter/Presets.h"
#include "mainwindow/SettingsRules.h"
#include "tests/mainwindow/SettingsFixture.h"
#include "tests/support/OnScreen.h"

namespace {

using mwtest::SettingsTest;

// Seventeen raw settings shared by several tests. The captions test reads them through the button
// map in EachRadioButtonStepsItsOwnSetting. For example, index 1 holds 1000 and shows as
// "hyst=4.883V" on RB_OUT1, and index 16 holds -12 and shows as "α=-1.2°", so that angle is kept
// in tenths of a degree.
const cmd::TSettingsValues kSample = {64,  1000, 50, 300, 1023, 0,   900, 150, 600,
                                      700, 512,  20, 224, 100,  800, 0,   -12};

TEST_F(SettingsTest, CaptionsShowTheSettingsInVolts) {
  SetTab(kSample);
  form->ShowOutputSettings();
  // Each button's caption comes from the index it steps. Track1MaxRB reads index 4 (1023) as
  // "lim=4.995V", Track2MaxRB reads index 10 (512) as "lim=2.5V", and RbHyst2 reads index 3 (300)
  // as "αhyst=30°".
  const std::pair<plat::TRadioButton*, const char*> want[] = {
      {form->RbHyst2, "αhyst=30°"},       {form->Rb_Out1_AlphaMin, "αmin=5°"},
      {form->RbAlpha, "α=-1.2°"},         {form->Alpha2RB, "αmin=15°"},
      {form->RB_AT_AlphaMin, "αmin=10°"}, {form->RB_AT_AlphaMax, "αmax=80°"},
      {form->RB_AlphaWot, "αwot=60°"},    {form->RB_OUT2_MaxAlpha, "αmax=70°"},
      {form->RB_OUT1_MIN, "min=0.312V"},  {form->RB_OUT1, "hyst=4.883V"},
      {form->Track2MinRB, "min=0V"},      {form->RB_OUT_WOT_K, "wot=4.395V"},
      {form->RB_AT_MIN, "min=0.39V"},     {form->RB_AT, "max=4.39V"},
      {form->Track1MaxRB, "lim=4.995V"},  {form->Track2MaxRB, "lim=2.5V"},
  };
  for (const auto& [rb, text] : want) EXPECT_EQ(rb->Text(), text) << rb->Name();
}

TEST_F(SettingsTest, CountsModeNeedsTheServiceGestureAndTheBox) {
  SetTab(kSample);
  form->InCounts_CheckBox->SetIsChecked(true);  // checked, but the gesture is not done
  EXPECT_EQ(form->RB_OUT1->Text(), "hyst=4.883V");
  // Tab 4 is where Rectangle16 takes the service gesture, and stopping one tap short must leave
  // the box hidden.
  form->MTabControl->SetTabIndex(4);
  for (int i = 0; i < TTabbedForm::kServiceClicksNeeded - 1; ++i) Tap(form->Rectangle16);
  EXPECT_FALSE(form->InCounts_CheckBox->Visible());
  Tap(form->Rectangle16);
  EXPECT_TRUE(form->InCounts_CheckBox->Visible());
  // The box is already checked, so it is unchecked and checked again to make a real change that
  // switches the captions to counts.
  form->InCounts_CheckBox->SetIsChecked(false);
  form->InCounts_CheckBox->SetIsChecked(true);
  // In counts mode RB_OUT1 shows the raw 1000 from index 1 and RB_AT the raw 224 from index 12,
  // while the angle caption keeps degrees.
  EXPECT_EQ(form->RB_OUT1->Text(), "hyst= 1000");
  EXPECT_EQ(form->RB_AT->Text(), "max=224");
  EXPECT_EQ(form->RbAlpha->Text(), "α=-1.2°");
  // The chart stays in volts.
  EXPECT_DOUBLE_EQ(form->TracksChart->Series(0)->YValue(2), 4.883);
}

TEST_F(SettingsTest, ServiceGestureShowsEveryPresetAndGreysTheBackground) {
  form->MTabControl->SetTabIndex(4);
  for (int i = 0; i < TTabbedForm::kServiceClicksNeeded; ++i) Tap(form->Rectangle16);
  // After the gesture, all six items of SettingsCombo are visible, item 0 included.
  EXPECT_EQ(VisiblePresetItems(), (std::vector<int>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(form->Rectangle16->Fill().Color(), 0xFF808080u);
  EXPECT_FALSE(IsShownOnScreen(form->InCounts_CheckBox));  // it lives on the dashboard
  form->MTabControl->SetTabIndex(3);
  EXPECT_TRUE(IsShownOnScreen(form->InCounts_CheckBox));
}

// Every radio button the OUT1 gesture brings, as the user sees it: the control and all its parents.
std::vector<plat::TRadioButton*> OutputButtons(TTabbedForm& form) {
  return {form.RB_OUT1_MIN, form.RB_OUT1,          form.Rb_Out1_AlphaMin, form.RbHyst2,
          form.Track1MaxRB, form.Track2MinRB,      form.RB_OUT_WOT_K,     form.Alpha2RB,
          form.RB_AlphaWot, form.RB_OUT2_MaxAlpha, form.Track2MaxRB,      form.RB_AT_MIN,
          form.RB_AT,       form.RB_AT_AlphaMin,   form.RB_AT_AlphaMax};
}

TEST_F(SettingsTest, Out1GestureShowsEveryOutputsButtonsOnScreenOnceReached) {
  // The window opens on the dashboard, tab 3, where Out1Rect takes the OUT1 gesture.
  ASSERT_EQ(form->MTabControl->TabIndex(), 3);
  for (int i = 0; i < TTabbedForm::kOut1ClicksNeeded - 1; ++i) Tap(form->Out1Rect);
  EXPECT_FALSE(IsShownOnScreen(form->Layout44));
  EXPECT_FALSE(IsShownOnScreen(form->Layout45));
  Tap(form->Out1Rect);
  for (plat::TRadioButton* rb : OutputButtons(*form))
    EXPECT_TRUE(IsShownOnScreen(rb)) << rb->Name();
  // Layout44 is hidden by hand and tapped again to prove the gesture does not show it a second
  // time once it has fired.
  form->Layout44->SetVisible(false);
  Tap(form->Out1Rect);  // fired once; later clicks do nothing
  EXPECT_FALSE(form->Layout44->Visible());
}

// The panels the gesture brings sit beside the chart, which stays whole and readable.
TEST_F(SettingsTest, OutputPanelsLeaveTheTrackChartUncovered) {
  for (int i = 0; i < TTabbedForm::kOut1ClicksNeeded; ++i) Tap(form->Out1Rect);
  const plat::TRectF chart = form->TracksChart->AbsoluteRect();
  for (plat::TControl* panel : {static_cast<plat::TControl*>(form->Layout44),
                                static_cast<plat::TControl*>(form->Layout45)}) {
    const plat::TRectF r = panel->AbsoluteRect();
    // Two rectangles are apart when one lies wholly left of, right of, above or below the other,
    // and touching edges count as apart.
    EXPECT_TRUE(r.Right <= chart.Left || r.Left >= chart.Right || r.Bottom <= chart.Top ||
                r.Top >= chart.Bottom)
        << panel->Name();
  }
  EXPECT_TRUE(IsShownOnScreen(form->TracksChart));
  // The chart must keep at least 150 by 150 after the panels take their place.
  EXPECT_GE(chart.Width(), 150);
  EXPECT_GE(chart.Height(), 150);
}

TEST_F(SettingsTest, TrackChartDrawsTheOutputsInAngleOrder) {
  cmd::TSettingsValues v = kSample;
  v[2] = 400;  // OUT1 alpha-min above its alpha-hyst
  SetTab(v);
  form->ShowOutputSettings();
  plat::TChartSeries* out1 = form->TracksChart->Series(0);
  ASSERT_EQ(out1->Count(), 5);
  std::vector<double> xs;
  for (int i = 0; i < out1->Count(); ++i) xs.push_back(out1->XValue(i));
  // αhyst is 30° from index 3 and αmin is now 40° from index 2. The points therefore sort to 0,
  // 30, 30, 40, 90 by angle rather than by the order the settings are read.
  EXPECT_EQ(xs, (std::vector<double>{0, 30, 30, 40, 90}));
  // Equal angles keep the order added: the step up at alpha-hyst goes from hyst to lim.
  EXPECT_DOUBLE_EQ(out1->YValue(1), 4.883);
  EXPECT_DOUBLE_EQ(out1->YValue(2), 4.995);
  EXPECT_EQ(form->TracksChart->Series(2)->Count(), 3);
  EXPECT_DOUBLE_EQ(form->TracksChart->Series(2)->XValue(0), 60);
  EXPECT_EQ(form->TracksChart->Series(4)->Count(), 0);  // the live angle is not drawn here
}

TEST_F(SettingsTest, EachRadioButtonStepsItsOwnSetting) {
  // Each button must change only its mapped index, and by exactly one. The expected value goes
  // through int16_t, the block's element type.
  const cmd::TSettingsValues start = {500, 500, 100, 300, 500, 500, 500, 100, 300,
                                      600, 500, 100, 100, 100, 600, 0,   0};
  const std::pair<plat::TRadioButton*, std::size_t> buttons[] = {
      {form->RbAlpha, 16},         {form->Alpha2RB, 7},     {form->RB_AT_AlphaMin, 13},
      {form->RB_AT_AlphaMax, 14},  {form->RB_AlphaWot, 8},  {form->RbHyst2, 3},
      {form->Rb_Out1_AlphaMin, 2}, {form->RB_OUT1_MIN, 0},  {form->RB_OUT1, 1},
      {form->RB_OUT2_MaxAlpha, 9}, {form->RB_OUT_WOT_K, 6}, {form->RB_AT_MIN, 11},
      {form->RB_AT, 12},           {form->Track1MaxRB, 4},  {form->Track2MaxRB, 10},
      {form->Track2MinRB, 5}};
  for (const auto& [rb, index] : buttons) {
    for (plat::TComponent* button : {static_cast<plat::TComponent*>(form->PlusBtn),
                                     static_cast<plat::TComponent*>(form->MinusBtn)}) {
      // The block is reset before each pair so the expected block differs from start in one place
      // only.
      SetTab(start);
      rb->SetIsChecked(true);
      // MinusBtnClick serves both buttons and picks the direction from the sender's Tag, so
      // passing PlusBtn steps up.
      form->MinusBtnClick(button);
      cmd::TSettingsValues want = start;
      const bool plus = button->Tag == TTabbedForm::kPlusTag;
      want[index] = static_cast<std::int16_t>(want[index] + (plus ? 1 : -1));
      EXPECT_EQ(Tab(), want) << rb->Name() << (plus ? " plus" : " minus");
    }
  }
}

TEST_F(SettingsTest, ButtonWithAnotherTagStepsNothingButStillRedraws) {
  SetTab(kSample);
  form->RB_OUT1->SetText("");
  // A bare component whose Tag matches neither button. The caption blanked just before comes back,
  // which proves the redraw still runs though no value moved.
  plat::TComponent other(nullptr);
  other.Tag = 2;
  form->MinusBtnClick(&other);
  EXPECT_EQ(Tab(), kSample);
  EXPECT_EQ(form->RB_OUT1->Text(), "hyst=4.883V");
}

TEST_F(SettingsTest, CaptionsUseTheUsersDecimalSeparator) {
  // LC_ALL is saved and restored by hand so later tests keep the locale they started with. The
  // captions are built while ru_RU is set, whose decimal separator is a comma.
  const char* old = std::getenv("LC_ALL");
  const std::string saved = old ? old : "";
  setenv("LC_ALL", "ru_RU.UTF-8", 1);
  SetTab(kSample);
  form->ShowOutputSettings();
  if (old)
    setenv("LC_ALL", saved.c_str(), 1);
  else
    unsetenv("LC_ALL");
  // These are checked after the restore: the text was fixed when it was drawn.
  EXPECT_EQ(form->RB_OUT1->Text(), "hyst=4,883V");
  EXPECT_EQ(form->RbAlpha->Text(), "α=-1,2°");
}

TEST_F(SettingsTest, ATapOnPlusStepsTheCheckedSettingAndSendsOneBlock) {
  // Connect gives a live link, so releasing the tap sends the block.
  Connect();
  form->RB_OUT1_MIN->SetIsChecked(true);
  const std::int16_t before = Tab()[0];
  Tap(form->PlusBtn);
  EXPECT_EQ(Tab()[0], before + 1);
  EXPECT_NE(form->RB_OUT1_MIN->Text().find("min="), std::string::npos);
  // The send happens on the virtual clock, so 100 ms is run before looking for the "fiub"
  // commands.
  rt.Loop().RunFor(100);
  const auto blocks = CommandsOf("fiub");
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].payload, emu::SettingsImage(Tab()));
  // Only one command is sent in all, so the edit causes no other traffic.
  EXPECT_EQ(converter->Commands().size(), 1u);
}

TEST_F(SettingsTest, HeldButtonRepeatsFasterOnTheVirtualClock) {
  Connect();
  SetTab(kSample);
  form->Track2MinRB->SetIsChecked(true);  // [5] from 0, no limit within the test
  Press(form->PlusBtn);
  // The interval starts at 100 ms. Ticks at 100 and 200 ms only wait, and tick 3 at 300 ms steps
  // [5] to 1.
  rt.Loop().RunFor(250);
  EXPECT_EQ(Tab()[5], 0) << "ticks 1 and 2 only wait";
  rt.Loop().RunFor(100);
  EXPECT_EQ(Tab()[5], 1);
  // The clock stops 1 ms short of 2000 ms, just before tick 20, so the interval is still 100.
  rt.Loop().RunFor(2000 - 350 - 1);
  EXPECT_EQ(form->TimerPlusMinusButtons->Interval(), 100u);
  // Tick 20 at 2000 ms shortens the interval to 50, by which point ticks 3 to 20 have made 18
  // steps.
  rt.Loop().RunFor(1);
  EXPECT_EQ(form->PlusMinusTicks, 20);
  EXPECT_EQ(form->TimerPlusMinusButtons->Interval(), 50u);
  // Forty more ticks at 50 ms reach tick 60, which shortens the interval to 10. That gives 58
  // steps, one per tick from tick 3 on.
  rt.Loop().RunFor(40 * 50);
  EXPECT_EQ(form->PlusMinusTicks, 60);
  EXPECT_EQ(form->TimerPlusMinusButtons->Interval(), 10u);
  EXPECT_EQ(Tab()[5], 58);
  EXPECT_TRUE(CommandsOf("fiub").empty()) << "nothing is sent while held";
  Release(form->PlusBtn);
  EXPECT_EQ(Tab()[5], 59) << "the release steps once more";
  EXPECT_FALSE(form->TimerPlusMinusButtons->Enabled());
  rt.Loop().RunFor(100);
  const auto blocks = CommandsOf("fiub");
  ASSERT_EQ(blocks.size(), 1u);
  // 34 bytes, two for each of the 17 int16_t values.
  EXPECT_EQ(blocks[0].payload.size(), 34u);
  EXPECT_EQ(blocks[0].payload, emu::SettingsImage(Tab()));
}

TEST_F(SettingsTest, LostReleaseEndsTheRepeatAndSendsOnce) {
  Connect();
  form->Track2MinRB->SetIsChecked(true);
  Press(form->MinusBtn);
  // The button is held for 500 ms so that repeat steps have happened before the capture is lost.
  rt.Loop().RunFor(500);
  form->CancelCapture();  // a message box or another window took the input
  rt.Loop().RunFor(100);
  // Losing the capture stops the timer as a release would, and the block goes out once.
  EXPECT_FALSE(form->TimerPlusMinusButtons->Enabled());
  const cmd::TSettingsValues after = Tab();
  // A further second on the clock must change nothing.
  rt.Loop().RunFor(1000);
  EXPECT_EQ(Tab(), after);
  Release(form->MinusBtn);  // the release that comes late does nothing more
  rt.Loop().RunFor(100);
  EXPECT_EQ(CommandsOf("fiub").size(), 1u);
}

TEST_F(SettingsTest, ReleaseWhileNotConnectedSendsNothingAndKeepsTheEdit) {
  form->RbAlpha->SetIsChecked(true);
  // These controls are enabled by hand so the tap reaches the handler without Connect.
  form->MinusBtn->SetEnabled(true);
  form->Layout10->SetEnabled(true);
  form->Layout1->SetEnabled(true);
  const std::int16_t before = Tab()[16];
  Tap(form->PlusBtn);
  EXPECT_EQ(Tab()[16], before + 1);
  EXPECT_TRUE(converter->Commands().empty());
  EXPECT_TRUE(Messages().empty());
}

TEST_F(SettingsTest, EditOnMineUpdatesTheBackupButNotOnAPreset) {
  Connect();
  form->RbAlpha->SetIsChecked(true);
  Tap(form->PlusBtn);
  // While "Mine" is chosen, each edit is copied into TabBackup at once.
  EXPECT_EQ(form->Table->TabBackup.Values(), Tab());
  // Rectangle16 is made visible and clicked directly, without switching to tab 4, to unlock the
  // preset items.
  form->Rectangle16->SetVisible(true);
  for (int i = 0; i < TTabbedForm::kServiceClicksNeeded; ++i) form->Rectangle16Click(nullptr);
  // Item 1 is a preset, so its edits must leave TabBackup alone.
  form->SettingsCombo->SetItemIndex(1);
  const cmd::TSettingsValues mine = form->Table->TabBackup.Values();
  Tap(form->PlusBtn);
  EXPECT_EQ(form->Table->TabBackup.Values(), mine);
  // Going back to item 0 brings back the saved values over the preset's edited ones.
  form->SettingsCombo->SetItemIndex(0);
  EXPECT_EQ(Tab(), mine);
}

TEST_F(SettingsTest, PresetChoiceAppliesItsValuesAndSendsTheBlock) {
  Connect();
  for (int i = 0; i < TTabbedForm::kServiceClicksNeeded; ++i) form->Rectangle16Click(nullptr);
  struct Case {
    int item;
    bool at, out2;
  } cases[] = {{3, false, true}, {4, false, false}, {5, false, false}, {1, true, true}};
  for (const Case& c : cases) {
    converter->ClearRecord();
    // The box is checked before each choice to prove that applying a preset clears it.
    form->K2Fixed_checkbox->SetIsChecked(true);
    form->SettingsCombo->SetItemIndex(c.item);
    rt.Loop().RunFor(100);
    // kPresetValues is indexed from item 1, because item 0 is "Mine".
    EXPECT_EQ(Tab()[0], kPresetValues[static_cast<std::size_t>(c.item - 1)][0]) << c.item;
    EXPECT_FALSE(form->K2Fixed_checkbox->IsChecked());
    EXPECT_EQ(form->LayoutAT->Enabled(), c.at) << c.item;
    EXPECT_EQ(form->LayoutOUT2->Enabled(), c.out2) << c.item;
    EXPECT_EQ(form->Track1MaxRB->Enabled(), c.out2) << c.item;
    const auto blocks = CommandsOf("fiub");
    ASSERT_EQ(blocks.size(), 1u) << c.item;
    EXPECT_EQ(blocks[0].payload, emu::SettingsImage(Tab()));
  }
}

TEST_F(SettingsTest, SelectorStepAppliesTheNextVisiblePresetWithItsCouplings) {
  Connect();
  for (int i = 0; i < TTabbedForm::kServiceClicksNeeded; ++i) form->Rectangle16Click(nullptr);
  // Item 5 is made visible explicitly so the step from item 4 can land on it.
  form->SettingsCombo->ListItem(5)->SetVisible(true);
  form->SettingsCombo->SetItemIndex(4);
  // With Settings_rb checked, plus and minus move the combo instead of a setting.
  form->Settings_rb->SetIsChecked(true);
  converter->ClearRecord();
  Tap(form->PlusBtn);  // to "Fiat Stilo", coupled at once: [9] follows [3]
  EXPECT_EQ(form->SettingsCombo->ItemIndex(), 5);
  EXPECT_EQ(Tab()[9], Tab()[3]);
  // The coupling also sets [5] to 1023 minus [0].
  EXPECT_EQ(Tab()[5], 1023 - Tab()[0]);
  rt.Loop().RunFor(100);
  const auto blocks = CommandsOf("fiub");
  ASSERT_EQ(blocks.size(), 2u);  // the preset choice, then the release
  EXPECT_EQ(blocks[1].payload, emu::SettingsImage(Tab()));
  Tap(form->PlusBtn);  // past the last item to item 0
  EXPECT_EQ(form->SettingsCombo->ItemIndex(), 0);
}

TEST_F(SettingsTest, RefusedReadKeepsThePresetAndTheUsersValues) {
  // Index 0 is set to 77 and backed up so the user's values differ from the preset's.
  form->Table->Tab.Set(0, 77);
  form->Table->BackupTab();  // the user's own values
  form->SettingsCombo->SetItemIndex(2);
  const cmd::TSettingsValues shown = Tab();
  const cmd::TSettingsValues mine = form->Table->TabBackup.Values();
  for (plat::TComponent* button : {static_cast<plat::TComponent*>(form->ReadTab_rect),
                                   static_cast<plat::TComponent*>(form->WriteTab_rect)}) {
    // One handler serves both read and write, choosing by the sender. Without Connect, both are
    // refused.
    form->ReadTab_rectClick(button);
    // The test waits for both animations to stop so the refusal has been fully handled.
    RunUntil([this] { return !form->ReadTab_ani->Running() && !form->WriteTab_ani->Running(); });
  }
  // One not-connected message for each click.
  EXPECT_EQ(Messages(), (std::vector<std::string>{std::string(TRXTX::kNotConnectedText),
                                                  std::string(TRXTX::kNotConnectedText)}));
  EXPECT_EQ(form->SettingsCombo->ItemIndex(), 2);
  EXPECT_EQ(Tab(), shown);
  EXPECT_EQ(form->Table->TabBackup.Values(), mine);
}

// Before any backup "Mine" holds zeros the user never had: a refused read or write makes the
// block shown the user's own instead and goes to "Mine", as a successful one would.
TEST_F(SettingsTest, RefusedCommandBeforeAnyBackupMakesTheShownBlockMine) {
  for (const bool write : {false, true}) {
    SCOPED_TRACE(write ? "write" : "read");
    // Each case runs on a fresh window, so no backup exists yet.
    RestartWindow();
    form->Show();
    // Startup work runs first and its messages are cleared, so only the refusal's message is
    // counted.
    rt.Loop().ProcessPending();
    rt.Headless().ClearMessages();
    plat::TComponent* button = write ? form->WriteTab_rect : form->ReadTab_rect;
    form->SettingsCombo->SetItemIndex(2);
    const cmd::TSettingsValues shown = Tab();
    ASSERT_FALSE(form->Table->HasBackup());
    form->ReadTab_rectClick(button);
    RunUntil([this] { return !form->ReadTab_ani->Running() && !form->WriteTab_ani->Running(); });
    EXPECT_EQ(Messages(), std::vector<std::string>{std::string(TRXTX::kNotConnectedText)});
    // The combo returns to item 0, and the preset block that was shown becomes the backup.
    EXPECT_EQ(form->SettingsCombo->ItemIndex(), 0);
    EXPECT_EQ(Tab(), shown);
    EXPECT_EQ(form->Table->TabBackup.Values(), shown);
  }
}

// A first read answered short leaves "Mine" with the block the window shows, not zeros: a preset
// chosen and then "Mine" sends that block, and a write stores it.
TEST_F(SettingsTest, MineAfterAFailedFirstReadIsTheBlockShown) {
  // The converter identifies itself with an id that has the standard presets.
  converter->SetIdentify(kStandardPresetsConverterId, TBTMethod::kCurrentFirmware);
  emu::Faults f;
  // A 33-byte reply is one byte short of the 34-byte block, so the first read fails with the
  // firmware message.
  f.settingsReplyBytes = 33;
  converter->SetFaults(f);
  form->MTabControl->SetTabIndex(0);
  // This opens the connection from tab 0, then waits until the settings exchange has been sent and
  // the message box reads OK.
  Tap(form->BTTabSel_rect);
  RunUntil([this] { return !CommandsOf("fiusfiur").empty() && form->MsgText->Text() == "OK"; });
  EXPECT_EQ(Messages(), std::vector<std::string>{std::string(Table::kUpdateFirmwareText)});
  const cmd::TSettingsValues shown = Tab();
  converter->SetFaults({});
  converter->ClearRecord();

  // A preset is chosen and then "Mine". Each choice sends a block, and the second carries the
  // block shown after the failed read.
  form->SettingsCombo->SetItemIndex(static_cast<int>(kOldStandardPresetItem));
  form->SettingsCombo->SetItemIndex(static_cast<int>(kMinePresetItem));
  rt.Loop().RunFor(100);
  const auto blocks = CommandsOf("fiub");
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blocks[1].payload, emu::SettingsImage(shown));
  EXPECT_EQ(Tab(), shown);

  // The dashboard's write button goes through the same handler, and afterwards the converter must
  // hold the shown block.
  form->ReadTab_rectClick(form->DashWriteTab_rect);
  RunUntil([this] { return !form->DashWriteTab_ani->Running() && !form->Table->WriteRunning(); });
  EXPECT_EQ(converter->GetSettings(), shown);
}

TEST_F(SettingsTest, FailedReadKeepsThePresetAndTheUsersValues) {
  Connect();
  for (int i = 0; i < TTabbedForm::kServiceClicksNeeded; ++i) form->Rectangle16Click(nullptr);
  form->SettingsCombo->SetItemIndex(2);
  const cmd::TSettingsValues mine = form->Table->TabBackup.Values();
  emu::Faults f;
  // A 10-byte reply makes the read fail.
  f.settingsReplyBytes = 10;
  converter->SetFaults(f);
  form->ReadTab_rectClick(form->DashReadTab_rect);
  RunUntil([this] { return !form->DashReadTab_ani->Running(); });
  EXPECT_EQ(Messages(), std::vector<std::string>{std::string(Table::kUpdateFirmwareText)});
  EXPECT_EQ(form->SettingsCombo->ItemIndex(), 2);
  EXPECT_EQ(form->Table->TabBackup.Values(), mine);
}

// What the dashboard shows of the block: every caption and every point of the track chart.
std::vector<std::string> Shown(TTabbedForm& form) {
  // This collects the captions of all output buttons and the angle caption, then each point of
  // series 0 to 3 as "x,y". A missing series adds nothing.
  std::vector<std::string> shown;
  for (plat::TRadioButton* rb : OutputButtons(form)) shown.push_back(rb->Text());
  shown.push_back(form.RbAlpha->Text());
  for (int s = 0; s < 4; ++s) {
    const plat::TChartSeries* series = form.TracksChart->Series(s);
    for (int i = 0; series && i < series->Count(); ++i)
      shown.push_back(std::to_string(series->XValue(i)) + "," + std::to_string(series->YValue(i)));
  }
  return shown;
}

// Whatever way a read ends, the dashboard shows what the block holds: a write sends nothing the
// user has not seen.
class DashboardAfterRead : public SettingsTest, public ::testing::WithParamInterface<const char*> {
 protected:
  // Makes the converter answer the settings read with 33 bytes.
  void AnswerShort() {
    emu::Faults f;
    f.settingsReplyBytes = 33;
    converter->SetFaults(f);
  }
  // Brings the window to the read outcome named by the parameter. The two cases after the first
  // start from Connect.
  void Act(const std::string& how) {
    if (how == "FirstReadAnsweredShort") {
      AnswerShort();
      ConnectAndRead();
      return;
    }
    Connect();
    if (how == "ReadButtonAnsweredShort") {
      AnswerShort();
      form->ReadTab_rectClick(form->DashReadTab_rect);
      RunUntil([this] { return !form->DashReadTab_ani->Running(); });
    } else if (how == "ResetThenItsRead") {
      emu::Settings s = emu::kPresetOldStandard;
      s[1] = 1000;
      converter->SetSettings(s);
      form->TabReset_aniFinish(form->TabReset_ani);
    }
  }
};

TEST_P(DashboardAfterRead, ShowsWhatTheBlockHolds) {
  Act(GetParam());
  // The screen is captured before and after a fresh ShowOutputSettings, so any difference means
  // the read left stale text or points.
  const std::vector<std::string> shown = Shown(*form);
  form->ShowOutputSettings();  // what the block holds
  EXPECT_EQ(shown, Shown(*form));
}

INSTANTIATE_TEST_SUITE_P(EveryWay, DashboardAfterRead,
                         ::testing::Values("FirstReadAnsweredShort", "ReadButtonAnsweredShort",
                                           "ResetThenItsRead"));

TEST_F(SettingsTest, WrittenPresetBecomesMineOnlyOnceTheConverterHoldsIt) {
  Connect();
  for (int i = 0; i < TTabbedForm::kServiceClicksNeeded; ++i) form->Rectangle16Click(nullptr);
  const cmd::TSettingsValues mine = form->Table->TabBackup.Values();
  struct Case {
    const char* name;
    bool fault;
  } cases[] = {{"echo fault", true}, {"good write", false}};
  for (const Case& c : cases) {
    emu::Faults f;
    if (c.fault) {
      // An echo fault at 3 of the Wrong kind makes the write fail.
      f.echoFaultAt = 3;
      f.echoFault = emu::EchoFault::Wrong;
    }
    converter->SetFaults(f);
    form->SettingsCombo->SetItemIndex(3);
    const cmd::TSettingsValues preset = Tab();
    form->ReadTab_rectClick(form->DashWriteTab_rect);
    RunUntil([this] { return !form->Table->WriteRunning() && !form->DashWriteTab_ani->Running(); });
    // Pending work is run so the outcome of the write is applied before the checks.
    rt.Loop().ProcessPending();
    if (c.fault) {
      EXPECT_EQ(form->SettingsCombo->ItemIndex(), 3) << c.name;
      EXPECT_EQ(form->Table->TabBackup.Values(), mine) << c.name;
    } else {
      EXPECT_EQ(form->SettingsCombo->ItemIndex(), 0) << c.name;
      EXPECT_EQ(form->Table->TabBackup.Values(), preset) << c.name;
      EXPECT_EQ(Tab(), preset) << c.name;
    }
    // Messages from one case are cleared before the next case runs.
    rt.Headless().ClearMessages();
  }
}

TEST_F(SettingsTest, ReadShowsTheConverterSettingsAndMakesThemMine) {
  Connect();
  emu::Settings s = emu::kPresetOldStandard;
  s[1] = 1000;
  converter->SetSettings(s);
  form->ReadTab_rectClick(form->ReadTab_rect);
  // s[1] is 1000, so RB_OUT1 reading "hyst=4.883V" shows that the read has been applied.
  RunUntil([this] { return form->RB_OUT1->Text() == "hyst=4.883V"; });
  EXPECT_EQ(form->Table->TabBackup.Values(), Tab());
  EXPECT_EQ(form->SettingsCombo->ItemIndex(), 0);
}

TEST_F(SettingsTest, LiveSendIsSkippedSilentlyWhileTheLinkIsHeld) {
  Connect();
  // The link is claimed and a TryLive lock is held, so the live send after the tap cannot get the
  // link.
  form->Link->Claim();
  TExchangeLock held(*form->Link, TExchangeLock::TMode::TryLive);
  ASSERT_TRUE(held.OwnsLock());
  Tap(form->PlusBtn);
  rt.Loop().RunFor(100);
  held.Unlock();
  form->Link->Unclaim();
  // The send is skipped rather than queued, and no message tells the user.
  EXPECT_TRUE(converter->Commands().empty());
  EXPECT_TRUE(Messages().empty());
}

TEST_F(SettingsTest, ReadOutOfRangeKeepsTheValuesAndWarnsOnceNamingThem) {
  Connect();
  struct Case {
    const char* name;
    std::vector<std::pair<std::size_t, std::int16_t>> change;
    std::vector<std::size_t> named;
  } cases[] = {
      {"within the limits", {}, {}},
      {"garbage offset and AT min", {{16, -7588}, {11, 300}}, {11, 16}},
  };
  for (const Case& c : cases) {
    emu::Settings s = emu::kPresetOldStandard;
    for (auto [i, x] : c.change) s[i] = x;
    converter->SetSettings(s);
    rt.Headless().ClearMessages();
    form->ReadTab_rectClick(form->ReadTab_rect);
    RunUntil([this] { return !form->ReadTab_ani->Running(); });
    // Out-of-range values are kept exactly as read.
    EXPECT_EQ(Tab(), s) << c.name;
    std::vector<std::string> want;
    if (!c.named.empty())
      want.push_back(settings::OutOfRangeWarning(settings::kSettingsTable, c.named));
    EXPECT_EQ(Messages(), want) << c.name;
  }
  // The last case leaves -7588 in [16], which shows as -758.8°.
  EXPECT_EQ(form->RbAlpha->Text(), "α=-758.8°");
}

TEST_F(SettingsTest, ASettingsTableRowRulesBothThePlusAndMinusAndTheCaption) {
  // A copy of the settings table with a step of 64 for OUT1 min.
  static const settings::TTable rows = [] {
    settings::TTable t = settings::kSettingsTable;
    t[settings::kOut1Min].step = 64;
    return t;
  }();
  form->UseSettingsTable(rows);
  cmd::TSettingsValues v = kSample;
  v[settings::kOut1Min] = 0;
  SetTab(v);
  form->RB_OUT1_MIN->SetIsChecked(true);
  // PlusBtn as the sender steps up by the row's 64. The value goes from 0 to 64 (caption 0.312V),
  // then to 128 (0.625V), and MinusBtn brings it back to 64.
  form->MinusBtnClick(form->PlusBtn);
  EXPECT_EQ(Tab()[settings::kOut1Min], 64);
  EXPECT_EQ(form->RB_OUT1_MIN->Text(), "min=0.312V");
  form->MinusBtnClick(form->PlusBtn);
  EXPECT_EQ(form->RB_OUT1_MIN->Text(), "min=0.625V");
  form->MinusBtnClick(form->MinusBtn);
  EXPECT_EQ(Tab()[settings::kOut1Min], 64);
}

}  // namespace
