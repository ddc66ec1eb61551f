// The correction screens of the dashboard, the table tab's editing buttons, msgAutoCorrStep and
// msgMafSmoothing.
// The panel is hidden in the window, so the handlers are driven as the hot keys drive them.

#include <gtest/gtest.h>

#include "mainwindow/SetupViews.h"
#include "platform/Animations.h"
#include "tests/mainwindow/SettingsFixture.h"

namespace {

// Builds on SettingsTest's form and emulated converter; the helpers below drive the correction
// box, its targets and the correction table the way the hot keys and buttons do.
class CorrectionScreens : public mwtest::SettingsTest {
 protected:
  // Sets only the window bounds and the delta, so a test that needs Colour, ResetCorr or Apply
  // sets that field itself on the returned message.
  static TAutoCorrStepMessage Step(std::int32_t beg, std::int32_t end, std::int32_t delta) {
    TAutoCorrStepMessage m;
    m.MafBeg = beg;
    m.MafEnd = end;
    m.CorrDelta = delta;
    return m;
  }
  // Checking a radio button runs the form's change handlers, which switch Corr_numbox between its
  // ranges, so every test picks its target through this helper first.
  void Target(plat::TRadioButton* rb) { rb->SetIsChecked(true); }
  // The dial's value change steps Corr_numbox by the checked target's step, depending on how far
  // and which way the dial turned.
  void Dial(double degrees) { form->Corr_dial->SetValue(degrees); }
  double Corr() const { return form->Corr_numbox->Value(); }
  // The cast lets the tests index with signed cell numbers such as corr constants while the table
  // takes a size_t.
  std::int32_t At(std::int32_t i) const {
    return form->Table->CorrTable[static_cast<std::size_t>(i)];
  }
  // The correction is applied when the button's animation ends, so the loop runs until it stops;
  // checks made right after the click would still see the old table.
  void Apply() {
    form->DashApplyToTable_rectClick(form->DashApplyToTable_rect);
    RunUntil([this] { return !form->DashApplyToTable_ani->Running(); });
  }
  // The connect as SettingsTest makes it, from a converter of id 3, firmware 0x11.
  void Connect() {
    // The identity is set before the base connect so that it is already in place while
    // SettingsTest::Connect runs.
    converter->SetIdentify(3, 0x11);
    SettingsTest::Connect();
  }
};

// A 45-degree turn moves the value by one step: -1 with RadioButton1 and -0.5 with RadioButton2;
// turning back to 0 undoes it, so the step is the only difference between the two targets.
TEST_F(CorrectionScreens, DialStepsTheValueByTheTargetsStep) {
  Target(form->RadioButton1);
  Dial(45);
  EXPECT_EQ(Corr(), -1);
  Dial(0);
  EXPECT_EQ(Corr(), 0);
  Target(form->RadioButton2);
  Dial(45);
  EXPECT_EQ(Corr(), -0.5);
  Dial(0);
  EXPECT_EQ(Corr(), 0);
}

// Worked through: 0 to -180 raises the value by one step to 1; -180 to 135 crosses the end stop
// and changes nothing; 135 back to 90 is a 45-degree turn that adds one more step, giving 2.
TEST_F(CorrectionScreens, DialPassingItsEndStopLeavesTheValue) {
  Target(form->RadioButton1);
  Dial(-180);
  EXPECT_EQ(Corr(), 1);
  Dial(135);
  EXPECT_EQ(Corr(), 1);
  Dial(90);
  EXPECT_EQ(Corr(), 2);
}

// SmoothTps_nb is set first to show where the offset target takes its value: after switching to
// RadioButton2 the box reads 3.5. RadioButton1 gives a visible integer box up to 255 starting at
// 0; RadioButton2 gives a hidden float box from -12.5.
TEST_F(CorrectionScreens, TargetsSwitchTheBoxBetweenItsTwoRanges) {
  form->SmoothTps_nb->SetValue(3.5);
  Target(form->RadioButton1);
  EXPECT_TRUE(form->Corr_numbox->Visible());
  EXPECT_EQ(form->Corr_numbox->ValueType(), plat::TNumValueType::Integer);
  EXPECT_EQ(form->Corr_numbox->Max(), 255);
  EXPECT_EQ(Corr(), 0);
  Target(form->RadioButton2);
  EXPECT_FALSE(form->Corr_numbox->Visible());
  EXPECT_EQ(form->Corr_numbox->ValueType(), plat::TNumValueType::Float);
  EXPECT_EQ(form->Corr_numbox->Min(), -12.5);
  EXPECT_EQ(Corr(), 3.5);
}

// RadioButton1 shows the value as a percent of 255 (128 gives 50.2%, -3 gives -1.18%, 255 gives
// 100%); RadioButton2 shows half the value in degrees (12.5 gives 6.25°). Each change restarts the
// overlay fade from opacity 0.5.
TEST_F(CorrectionScreens, OverlayShowsPercentOfTheCurveOrHalfDegrees) {
  struct Case {
    // A member pointer lets one case table name either radio button, resolved against the live
    // form inside the loop.
    plat::TRadioButton* TTabbedForm::*target;
    double value;
    const char* text;
  } cases[] = {{&TTabbedForm::RadioButton1, 128, "50.2%"},
               {&TTabbedForm::RadioButton1, 255, "100%"},
               {&TTabbedForm::RadioButton1, -3, "-1.18%"},
               {&TTabbedForm::RadioButton2, 12.5, "6.25°"},
               {&TTabbedForm::RadioButton2, -1, "-0.5°"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Target(form.get()->*c.target);
    form->Corr_numbox->SetValue(c.value);
    EXPECT_EQ(form->Corr_txt->Text(), c.text);
    EXPECT_EQ(form->Corr_txt->Opacity(), 0.5);
    EXPECT_TRUE(form->CorrTxt_ani->Running());
  }
  // The last case set -1 with RadioButton2, and SmoothTps_nb now holds -1, so a value set on the
  // offset target is written back to that box.
  EXPECT_EQ(form->SmoothTps_nb->Value(), -1);
}

// The overlay colour is chosen from whether DashChart is visible when the value changes: black
// over the chart, and a different colour once the chart is hidden.
TEST_F(CorrectionScreens, OverlayTextIsBlackOnlyOverTheChart) {
  form->Corr_numbox->SetValue(1);
  EXPECT_EQ(form->Corr_txt->Color(), 0xFF000000u);
  form->DashChart->SetVisible(false);
  form->Corr_numbox->SetValue(2);
  EXPECT_EQ(form->Corr_txt->Color(), 0xFFFFF8DCu);
}

// With RadioButton2 each value goes out as fiub followed by one byte of ten times the value in
// two's complement: 12.5 gives 125, and -12.5 gives -125, which is 0x83.
TEST_F(CorrectionScreens, OffsetGoesOutAsOneSignedByte) {
  Connect();
  Target(form->RadioButton1);  // the offset target starts checked but unprepared
  // Because RadioButton1 was checked first, checking RadioButton2 is a real change and its handler
  // prepares the box.
  Target(form->RadioButton2);
  // Each SetValue sends its own command, so both values show up in Received in order.
  for (double v : {12.5, -12.5}) form->Corr_numbox->SetValue(v);
  EXPECT_EQ(converter->Received(), (emu::Bytes{'f', 'i', 'u', 'b', 125, 'f', 'i', 'u', 'b', 0x83}));
}

// RadioButton1's value goes out as fiuc with the bytes 5 and 1 for -5, while the log keeps the
// signed value -5.
TEST_F(CorrectionScreens, OutValueGoesOutAsACorrectionStep) {
  Connect();
  Target(form->RadioButton1);
  form->Corr_numbox->SetValue(-5);
  EXPECT_EQ(converter->Received(), (emu::Bytes{'f', 'i', 'u', 'c', 5, 1}));
  EXPECT_EQ(form->Log->CorrValue, -5);
}

// No target is chosen here, so the offset target that starts checked is used; Apply then leaves
// both the value and all 256 cells as they were.
TEST_F(CorrectionScreens, ApplyWithTheOffsetTargetChangesNothing) {
  form->Corr_numbox->SetValue(4);
  Apply();
  EXPECT_EQ(Corr(), 4);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(At(i), 0);
}

// The window is 10 to 12 and Learned is cleared on each pass. With logging stopped, cell 10 is
// trained as well as 11; while logging only cell 11 is, and the value returns to 0 either way.
TEST_F(CorrectionScreens, ApplyToTheTabLearnsTheWindowOnlyWhileNotLogging) {
  for (bool logging : {false, true}) {
    SCOPED_TRACE(logging);
    form->Table->ClearTrained(0, 255);
    form->Log->Stopped = !logging;
    Target(form->RadioButton1);
    form->TrackBarMafNach->SetValue(10);
    form->TrackBarMafKon->SetValue(12);
    form->Corr_numbox->SetValue(5);
    Apply();
    EXPECT_EQ(form->Table->Learned[10] > 0, !logging);
    EXPECT_GT(form->Table->Learned[11], 0);
    EXPECT_EQ(Corr(), 0);
  }
}

// ClearRecord empties the record after the value change, so Words holds only what Apply sent, and
// the last of those is fiut.
TEST_F(CorrectionScreens, ApplyResetsTheValueAndSendsTheSettingsLive) {
  Connect();
  Target(form->RadioButton1);
  form->Corr_numbox->SetValue(3);
  converter->ClearRecord();
  Apply();
  EXPECT_EQ(Corr(), 0);
  ASSERT_FALSE(converter->Words().empty());
  EXPECT_EQ(converter->Words().back(), "fiut");
}

// Type 1 nudges cell 328 and type 2 cell 264; from a box value of 40 the tested cell ends at 30.
// The table is not reset between cases, so each case checks a different cell.
TEST_F(CorrectionScreens, ApplyWithEctOrIatTypeNudgesTheirCell) {
  struct Case {
    int type;
    std::int32_t cell;
  } cases[] = {{1, 328}, {2, 264}};
  for (const Case& c : cases) {
    form->ComboBoxAutoCorrType->SetItemIndex(c.type);
    Target(form->RadioButton1);
    form->Corr_numbox->SetValue(40);
    Apply();
    EXPECT_EQ(At(c.cell), 30);
  }
}

// RadioButton3 writes the first cell and RadioButton4 the last two cells, 254 and 255.
TEST_F(CorrectionScreens, ApplyToMinOrMaxSetsTheCurveEnd) {
  Target(form->RadioButton3);
  form->Corr_numbox->SetValue(7);
  Apply();
  EXPECT_EQ(At(0), 7);
  Target(form->RadioButton4);
  form->Corr_numbox->SetValue(9);
  Apply();
  EXPECT_EQ(At(254), 9);
  EXPECT_EQ(At(255), 9);
}

// Only type 0 turns the auto button on. The log's state checked afterwards comes from the last
// case, type 3: auto-correction is off and type 3 is recorded.
TEST_F(CorrectionScreens, AutoToggleWorksOnlyForTabAndSmoothing) {
  struct Case {
    int type;
    bool enabled;
  } cases[] = {{1, false}, {2, false}, {0, true}, {3, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    form->ComboBoxAutoCorrType->SetItemIndex(c.type);
    form->DashAutoRectClick(form->DashAutoRect);
    EXPECT_EQ(form->DashAutoEnabled_img->Visible(), c.enabled);
    EXPECT_NE(form->DashAutoDisabled_img->Visible(), c.enabled);
  }
  EXPECT_FALSE(form->Log->AutoCorrEnabled);
  EXPECT_EQ(form->Log->AutoCorrType, 3);
}

// Worked through: Kon at 200, then Nach at 100 pulls Kon down to 100 and Pulsations reads 0; Kon
// at 150 gives 150 - 100 = 50; Kon at 60 drags Nach down to 60, and the number boxes and the
// table's window follow.
TEST_F(CorrectionScreens, FirstSliderCollapsesTheWindowAndTheSecondDragsTheFirst) {
  form->TrackBarMafKon->SetValue(200);
  form->TrackBarMafNach->SetValue(100);
  EXPECT_EQ(form->TrackBarMafKon->Value(), 100);
  EXPECT_EQ(form->Pulsations_lbl->Text(), "Pulsations=0");
  EXPECT_EQ(form->MafBeg_nbox->Value(), 100);
  form->TrackBarMafKon->SetValue(150);
  EXPECT_EQ(form->Pulsations_lbl->Text(), "Pulsations=50");
  form->TrackBarMafKon->SetValue(60);
  EXPECT_EQ(form->TrackBarMafNach->Value(), 60);
  EXPECT_EQ(form->MafEnd_nbox->Value(), 60);
  EXPECT_EQ(form->Table->WindowFirst, 60);
  EXPECT_EQ(form->Table->WindowLast, 60);
}

// The expected bytes are exactly what a single move of Kon to 100 sends, with nothing else
// recorded after the connect.
TEST_F(CorrectionScreens, SliderMoveSendsTheWindowEnd) {
  Connect();
  form->TrackBarMafKon->SetValue(100);
  EXPECT_EQ(converter->Received(), (emu::Bytes{'f', 'i', 'u', 'g', 0x00, 0xFF}));
}

// Each click toggles the sliders' rectangle, and the button's fill colour follows that state.
TEST_F(CorrectionScreens, BordersButtonShowsAndHidesTheSliders) {
  form->ShowBordersSliders_rectClick(form->ShowBordersSliders_rect);
  EXPECT_TRUE(form->Borders_rect->Visible());
  EXPECT_EQ(form->ShowBordersSliders_rect->Fill().Color(), 0xFFF45151u);
  form->ShowBordersSliders_rectClick(form->ShowBordersSliders_rect);
  EXPECT_FALSE(form->Borders_rect->Visible());
  EXPECT_EQ(form->ShowBordersSliders_rect->Fill().Color(), 0xFFA7A7A7u);
}

// With the window 40 to 60, clearing the window zeroes cell 50 and keeps cell 5; clearing all
// zeroes the rest.
TEST_F(CorrectionScreens, ClearButtonsClearTheWindowOrEverything) {
  for (int i : {5, 50, 200}) form->Table->Learned[static_cast<std::size_t>(i)] = 9;
  form->TrackBarMafNach->SetValue(40);
  form->TrackBarMafKon->SetValue(60);
  form->ClearTrainedInWindow_sbtnClick(nullptr);
  EXPECT_EQ(form->Table->Learned[50], 0);
  EXPECT_EQ(form->Table->Learned[5], 9);
  form->ClearTrainedAll_sbtnClick(nullptr);
  EXPECT_EQ(form->Table->Learned[5], 0);
  EXPECT_EQ(form->Table->Learned[200], 0);
}

// The attention animation alone must not open the setup layout, and a tap on the hidden button is
// ignored; only calling the click handler opens it, fading in to opacity 0.95.
TEST_F(CorrectionScreens, SetupOpensOnlyFromItsOwnButton) {
  form->CorrSetup_ani->Tag = kAttentionPlayTag;
  form->CorrSetup_ani->Start();
  RunUntil([this] { return !form->CorrSetup_ani->Running(); });
  EXPECT_FALSE(form->Corr_Setup_layout->Visible());
  Tap(form->CorrSetup_rect);  // hidden: a tap does nothing, the handler does
  form->CorrSetup_rectClick(form->CorrSetup_rect);
  RunUntil(
      [this] { return !form->Corr_Setup_ani->Running() && form->Corr_Setup_layout->Visible(); });
  EXPECT_NEAR(form->Corr_Setup_layout->Opacity(), 0.95, 1e-6);
}

// The type label follows the combo box's index, here 2.
TEST_F(CorrectionScreens, TypeChoiceNamesTheType) {
  form->ComboBoxAutoCorrType->SetItemIndex(2);
  EXPECT_EQ(form->CorrType_lbl->Text(), "IAT");
}

// MarkerPressed is read with load(), so it is atomic; mouse down sets it and turns the fill red,
// and mouse up clears it and restores the dark gradient.
TEST_F(CorrectionScreens, MarkerIsSetWhileHeldAndColoured) {
  form->Marker_rectMouseDown(form->Marker_rect, plat::TMouseButton::mbLeft, {}, 0, 0);
  EXPECT_TRUE(form->Log->MarkerPressed.load());
  EXPECT_EQ(form->Marker_rect->Fill().Gradient(), plat::TGradient::Linear(0xFFFFFFFF, 0xFFFF0000));
  form->Marker_rectMouseUp(form->Marker_rect, plat::TMouseButton::mbLeft, {}, 0, 0);
  EXPECT_FALSE(form->Log->MarkerPressed.load());
  EXPECT_EQ(form->Marker_rect->Fill().Gradient(), plat::TGradient::Linear(0xFF282727, 0xFF444343));
}

// ---- table tab buttons -----------------------------------------------------------------------

TEST_F(CorrectionScreens, OneToOneSetsTheFirstCellsAndOneUndoRestores) {
  // Cells 10, 300 and 256 are set beforehand so both the change and the undo show: 0 to 16 become
  // their own index, 17 and 300 become 0, and 256 becomes 4. One undo restores 10 and 300, and the
  // chart shows 99 as a percent of 255.
  form->Table->CorrTable[10] = 99;
  form->Table->CorrTable[300] = 5;
  form->Table->CorrTable[256] = 77;
  form->OneToOne_aniFinish(nullptr);
  for (int i = 0; i <= 16; ++i) EXPECT_EQ(At(i), i);
  EXPECT_EQ(At(17), 0);
  EXPECT_EQ(At(300), 0);
  EXPECT_EQ(At(256), 4);
  form->TabUndo_btnClick(nullptr);
  EXPECT_EQ(At(10), 99);
  EXPECT_EQ(At(300), 5);
  EXPECT_EQ(form->TableChart->Series(0)->YValue(10), 99 * 100.0f / 255.0f);
}

// Clicking any one extrapolation button presses all three and sets Extrapolate; interpolation also
// clears EditMarks, as cell 3's mark shows.
TEST_F(CorrectionScreens, ExtrapolationAndInterpolationButtonsMoveTogether) {
  form->LogExtrap_btn->Click();
  for (auto* b : {form->TabExtrap_btn, form->LogExtrap_btn, form->DashExtrap_btn})
    EXPECT_TRUE(b->IsPressed());
  EXPECT_EQ(form->Table->Extrapolate, 1);
  form->Table->EditMarks[3] = 255;
  form->TabInterp_btn->Click();
  EXPECT_TRUE(form->LogInterp_btn->IsPressed());
  EXPECT_TRUE(form->Table->Interpolate);
  EXPECT_EQ(form->Table->EditMarks[3], 0);
}

// Each curve button sets its edit target (3, 1, 2, 0) and writes its name into the chart label.
TEST_F(CorrectionScreens, CurveButtonsChooseTheEditTarget) {
  struct Case {
    void (TTabbedForm::*click)(plat::TComponent*);
    std::int32_t target;
    const char* label;
  } cases[] = {{&TTabbedForm::TrainedEdit_spbtnClick, 3, "Обученные/Trained"},
               {&TTabbedForm::IatCorrEdit_spbtnClick, 1, "IAT"},
               {&TTabbedForm::EctCorrEdit_spbtnClick, 2, "ECT"},
               {&TTabbedForm::TabEdit_spbtnClick, 0, "Tab"}};
  for (const Case& c : cases) {
    (form.get()->*c.click)(nullptr);
    EXPECT_EQ(form->Table->EditTarget(), c.target);
    EXPECT_EQ(form->TabChartCurve_lbl->Text(), c.label);
  }
}

// With RadioButton1's step of 1, two plus clicks and one minus click leave 1.
TEST_F(CorrectionScreens, PlusAndMinusStepTheValue) {
  Target(form->RadioButton1);
  form->ButtonPlusClick(nullptr);
  form->ButtonPlusClick(nullptr);
  form->ButtonMinusClick(nullptr);
  EXPECT_EQ(Corr(), 1);
}

// The same gesture info and handled flag are reused: the first long tap hides the bars and the
// second shows them again.
TEST_F(CorrectionScreens, LongTapOnTheTableChartTogglesTheBars) {
  bool handled = false;
  plat::TGestureEventInfo info;
  info.GestureID = plat::igiLongTap;
  form->TableChartGesture(form->TableChart, info, handled);
  EXPECT_FALSE(form->Rectangle18->Visible());
  EXPECT_FALSE(form->TabTopRectangle->Visible());
  form->TableChartGesture(form->TableChart, info, handled);
  EXPECT_TRUE(form->Rectangle18->Visible());
  EXPECT_TRUE(form->Rectangle8->Visible());
}

// A click puts both chart axes under manual scaling; a long tap hides the chart, and SpeedButton3
// brings it back.
TEST_F(CorrectionScreens, DashChartClickSwitchesItsAxesAndLongTapHidesIt) {
  form->DashChartClick(form->DashChart);
  EXPECT_FALSE(form->DashChart->BottomAxis().Automatic());
  EXPECT_FALSE(form->DashChart->LeftAxis().Automatic());
  bool handled = false;
  plat::TGestureEventInfo info;
  info.GestureID = plat::igiLongTap;
  form->DashChartGesture(form->DashChart, info, handled);
  EXPECT_FALSE(form->DashChart->Visible());
  form->SpeedButton3Click(nullptr);
  EXPECT_TRUE(form->DashChart->Visible());
}

// ---- msgAutoCorrStep and msgMafSmoothing -----------------------------------------------------

TEST_F(CorrectionScreens, AutoCorrStepMovesTheWindowAndTheValue) {
  // A step moves both sliders and sets the value to the delta, and its colour goes into the chart
  // gradient. With ResetCorr set and the chart hidden, the value is cleared and the colour goes to
  // the meter rectangle instead.
  Target(form->RadioButton1);
  TAutoCorrStepMessage m = Step(20, 30, 4);
  m.Colour = 0xFF112233;
  form->Dispatch(m);
  EXPECT_EQ(form->TrackBarMafNach->Value(), 20);
  EXPECT_EQ(form->TrackBarMafKon->Value(), 30);
  EXPECT_EQ(Corr(), 4);
  EXPECT_EQ(form->DashChart->Gradient().MidColor, 0xFF112233u);
  m.ResetCorr = true;
  form->DashChart->SetVisible(false);
  form->Dispatch(m);
  EXPECT_EQ(Corr(), 0);
  EXPECT_EQ(form->DashMafMeter_rect->Fill().Color(), 0xFF112233u);
}

// With Apply set, the message starts the apply button's animation, so the test waits for it to end
// before reading cell 50 of the single-cell window.
TEST_F(CorrectionScreens, AutoCorrStepWithApplyPressesTheApplyButton) {
  Target(form->RadioButton1);
  TAutoCorrStepMessage m = Step(50, 50, 6);
  m.Apply = true;
  form->Dispatch(m);
  RunUntil([this] { return !form->DashApplyToTable_ani->Running(); });
  EXPECT_EQ(At(50), 12);  // window and centre modes
  EXPECT_EQ(Corr(), 0);
}

// Factors 20 and 7 each play their number's sound, while 21 plays nothing; every case clears the
// value and shows no message.
TEST_F(CorrectionScreens, MafSmoothingSetsTheFactorAndSaysItsNumber) {
  struct Case {
    std::int32_t factor;
    std::vector<std::string> played;
  } cases[] = {{20, {"Sound/Ru/20.mp3"}}, {21, {}}, {7, {"Sound/Ru/7.mp3"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.factor);
    // A copy of the history is kept so that each case compares only the sounds it added.
    const std::vector<std::string> before = form->MediaPlayer1->PlayHistory();
    form->Corr_numbox->SetValue(3);
    TMafSmoothingMessage m(c.factor);
    form->Dispatch(m);
    EXPECT_EQ(form->SmoothMaf_nb->Value(), c.factor);
    EXPECT_EQ(Corr(), 0);
    const std::vector<std::string>& now = form->MediaPlayer1->PlayHistory();
    EXPECT_EQ(std::vector<std::string>(now.begin() + static_cast<std::ptrdiff_t>(before.size()),
                                       now.end()),
              c.played);
  }
  EXPECT_EQ(Messages(), std::vector<std::string>{});
}

// A failure shows one message that starts with that text, and it does not set the factor box.
TEST_F(CorrectionScreens, MafSmoothingFailureOnlyShowsItsMessage) {
  TMafSmoothingMessage m(TMafSmoothingMessage::kSmoothingFailed);
  form->Dispatch(m);
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0].rfind("Maf Smooth Factor=1", 0), 0u);
  EXPECT_NE(form->SmoothMaf_nb->Value(), 255);
}

// With a folder that holds no sounds, the factor is still set and no message is shown.
TEST_F(CorrectionScreens, MissingSoundIsSkippedQuietly) {
  form->SoundFolder = "Sound/None/";
  TMafSmoothingMessage m(5);
  form->Dispatch(m);
  EXPECT_EQ(form->SmoothMaf_nb->Value(), 5);
  EXPECT_TRUE(Messages().empty());
}

}  // namespace
