// The window's side of the correction table: the table tab's editing buttons and chart gestures,
// the dashboard's correction panel, window sliders, clear buttons, setup view and log marker,
// and the automatic-correction and MAF-smoothing messages. UI thread only.

#include <cmath>
#include <exception>
#include <string>
#include <string_view>

#include "converter/Table_IAT_ECT_CORR.h"
#include "datalog/Log_IAT_ECT_CORR.h"
#include "mainwindow/DialTurn.h"
#include "mainwindow/SetupViews.h"
#include "mainwindow/TabbedTemplate.h"
#include "platform/Dialogs.h"
#include "platform/Format.h"

namespace {

// The plot colours of the table's two curves, passed to Table->Init.
constexpr std::uint32_t kCurveColour = 0xFFFF0000;
constexpr std::uint32_t kSecondColour = 0xFF0000FF;
constexpr plat::TAlphaColor kCorrTextOnChart = 0xFF000000;
constexpr plat::TAlphaColor kCorrTextOffChart = 0xFFFFF8DC;
constexpr plat::TAlphaColor kBordersShownFill = 0xFFF45151;
constexpr plat::TAlphaColor kBordersHiddenFill = 0xFFA7A7A7;
constexpr plat::TAlphaColor kMarkerDownFrom = 0xFFFFFFFF;
constexpr plat::TAlphaColor kMarkerDownTo = 0xFFFF0000;
constexpr plat::TAlphaColor kMarkerUpFrom = 0xFF282727;
constexpr plat::TAlphaColor kMarkerUpTo = 0xFF444343;
constexpr double kCorrTextOpacity = 0.5;
// Corr_numbox's range in offset mode, which takes floats, and in output mode, which takes
// integers, and the value one dial click adds in each.
constexpr double kOffsetRange = 12.5;
constexpr double kOutRange = 255;
constexpr double kOffsetStep = 0.5;
constexpr double kOutStep = 1;
// The offset box holds half degrees; the converter takes tenths of its value as one byte.
constexpr double kOffsetByteScale = 10;
// Divides the box's half-degree value into degrees for the caption: 5 shows as 2.5°.
constexpr double kHalfDegree = 2;
// Autocorrection types of ComboBoxAutoCorrType.
constexpr int kTypeTab = 0, kTypeEct = 1, kTypeIat = 2, kTypeSmoothing = 3;
// Apply modes of Table::ApplyDelta and the live modes of Table::SetCorrection.
constexpr std::int32_t kApplyWindow = 0, kApplyCentre = 1, kApplyMin = 3, kApplyMax = 4;
constexpr std::int32_t kLiveStep = 1, kLiveWindow = 2;
// msgMafSmoothing plays numbered sounds up to this factor.
constexpr double kLastNumberedSound = 20;
constexpr std::string_view kSmoothingFailedText =
    "Maf Smooth Factor=1, but the pulsations of it's signal is still high!/n Please check MAF "
    "installation./n/n Сглаживание MAF=1, но пульсации его сигнала/n все равно превышают "
    "допустимый предел./n Возможно MAF неправильно установлен";

// Truncates toward zero, so -2.7 gives -2, with no saturation.
std::int32_t Trunc(double v) {
  return static_cast<std::int32_t>(std::trunc(v));
}

bool Pressed(plat::TComponent* sender) {
  // Any sender that is not a button counts as not pressed.
  auto* b = dynamic_cast<plat::TCustomButton*>(sender);
  return b && b->IsPressed();
}

}  // namespace

void TTabbedForm::InitCorrectionTable() {
  // The window is passed as its TMafBoxes part, and the two lambdas capture this to route the
  // table's toast requests to the window's toast.
  Table->Init(
      TableChart, true, true, "Tab1", kCurveColour, "Tab2", kSecondColour,
      static_cast<const TMafBoxes&>(*this), [this](const std::string& t) { ToastMessage_On(t); },
      [this](const std::string& t) { ToastMessage_Off(t); });
  Table->InitDashChart(DashChart);
}

void TTabbedForm::RegisterCorrectionHandlers() {
  auto& h = Handlers();
  ADD_HANDLER(h, TTabbedForm, OneToOne_txtClick);
  ADD_HANDLER(h, TTabbedForm, OneToOne_aniFinish);
  ADD_HANDLER(h, TTabbedForm, TabExtrap_btnClick);
  ADD_HANDLER(h, TTabbedForm, TabInterp_btnClick);
  ADD_HANDLER(h, TTabbedForm, TabUndo_btnClick);
  ADD_HANDLER(h, TTabbedForm, TabRedo_btnClick);
  ADD_HANDLER(h, TTabbedForm, TableChartGesture);
  ADD_HANDLER(h, TTabbedForm, DashChartGesture);
  ADD_HANDLER(h, TTabbedForm, DashChartClick);
  ADD_HANDLER(h, TTabbedForm, SpeedButton3Click);
  ADD_HANDLER(h, TTabbedForm, TabEdit_spbtnClick);
  ADD_HANDLER(h, TTabbedForm, IatCorrEdit_spbtnClick);
  ADD_HANDLER(h, TTabbedForm, EctCorrEdit_spbtnClick);
  ADD_HANDLER(h, TTabbedForm, TrainedEdit_spbtnClick);
  ADD_HANDLER(h, TTabbedForm, ButtonPlusClick);
  ADD_HANDLER(h, TTabbedForm, ButtonMinusClick);
  ADD_HANDLER(h, TTabbedForm, Corr_dialChange);
  ADD_HANDLER(h, TTabbedForm, Corr_numboxChange);
  ADD_HANDLER(h, TTabbedForm, RadioButton1Change);
  ADD_HANDLER(h, TTabbedForm, DashApplyToTable_rectClick);
  ADD_HANDLER(h, TTabbedForm, DashApplyToTable_aniFinish);
  ADD_HANDLER(h, TTabbedForm, DashAutoRectClick);
  ADD_HANDLER(h, TTabbedForm, TrackBarMafNachChange);
  ADD_HANDLER(h, TTabbedForm, ShowBordersSliders_rectClick);
  ADD_HANDLER(h, TTabbedForm, ClearTrainedInWindow_sbtnClick);
  ADD_HANDLER(h, TTabbedForm, ClearTrainedAll_sbtnClick);
  ADD_HANDLER(h, TTabbedForm, CorrSetup_rectClick);
  ADD_HANDLER(h, TTabbedForm, CorrSetup_aniFinish);
  ADD_HANDLER(h, TTabbedForm, Corr_Setup_aniFinish);
  ADD_HANDLER(h, TTabbedForm, ComboBoxAutoCorrTypeChange);
  ADD_HANDLER(h, TTabbedForm, Marker_rectMouseDown);
  ADD_HANDLER(h, TTabbedForm, Marker_rectMouseUp);
}

void TTabbedForm::BindCorrectionControls() {
  // The handlers below dereference control members such as these without checking for null.
  BIND_CONTROL(Corr_dial);
  BIND_CONTROL(Corr_numbox);
  BIND_CONTROL(RadioButton1);
  BIND_CONTROL(RadioButton2);
  BIND_CONTROL(RadioButton3);
  BIND_CONTROL(RadioButton4);
  BIND_CONTROL(DashApplyToTable_rect);
  BIND_CONTROL(DashApplyToTable_ani);
  BIND_CONTROL(DashAutoRect);
  BIND_CONTROL(DashAutoDisabled_img);
  BIND_CONTROL(DashAutoEnabled_img);
  BIND_CONTROL(CorrSetup_rect);
  BIND_CONTROL(CorrType_lbl);
  BIND_CONTROL(Borders_rect);
  BIND_CONTROL(MafBeg_nbox);
  BIND_CONTROL(MafEnd_nbox);
  BIND_CONTROL(Pulsations_lbl);
  BIND_CONTROL(ShowBordersSliders_rect);
  BIND_CONTROL(CorrTxt_ani);
  BIND_CONTROL(Corr_Setup_ani);
  BIND_CONTROL(ComboBoxAutoCorrType);
  BIND_CONTROL(Marker_rect);
  BIND_CONTROL(DashMafMeter_rect);
  BIND_CONTROL(SmoothTps_nb);
  BIND_CONTROL(SmoothMaf_nb);
  BIND_CONTROL(SmoothRpm_nb);
  BIND_CONTROL(MafTime_nb);
  BIND_CONTROL(Treshold_nb);
  BIND_CONTROL(EnrichmentFactor_nb);
  BIND_CONTROL(EnleanmentFactor_nb);
  BIND_CONTROL(TpsThreshold_nb);
  BIND_CONTROL(OneToOne_ani);
  BIND_CONTROL(TabExtrap_btn);
  BIND_CONTROL(LogExtrap_btn);
  BIND_CONTROL(DashExtrap_btn);
  BIND_CONTROL(TabInterp_btn);
  BIND_CONTROL(LogInterp_btn);
  BIND_CONTROL(DashInterp_btn);
  BIND_CONTROL(TabChartCurve_lbl);
  BIND_CONTROL(TabTopRectangle);
  BIND_CONTROL(Rectangle8);
}

std::int32_t TTabbedForm::CorrValue() const {
  // Fractions are dropped toward zero: 12.9 gives 12 and -0.5 gives 0.
  return Trunc(Corr_numbox->Value());
}
std::int32_t TTabbedForm::WindowFirst() const {
  return Trunc(TrackBarMafNach->Value());
}
std::int32_t TTabbedForm::WindowLast() const {
  return Trunc(TrackBarMafKon->Value());
}

// ---- table tab -------------------------------------------------------------------------------

void TTabbedForm::OneToOne_txtClick(plat::TComponent* /*sender*/) {
  // The reset runs only when the animation finishes, in OneToOne_aniFinish.
  OneToOne_ani->Start();
}

void TTabbedForm::OneToOne_aniFinish(plat::TComponent* /*sender*/) {
  OneToOne_ani->Stop();
  if (!Table) return;
  // The undo entry is pushed before any point changes, so the whole reset can be undone in one
  // step.
  Table->PushUndo();
  // Every point gets its own index as its value, and the entries from IatCorrFirst to EctCorrLast
  // are then cleared to 0.
  for (std::int32_t i = 0; i < Table->GetPointCount(); ++i)
    Table->CorrTable[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(i);
  for (std::int32_t i = Table->IatCorrFirst(); i <= Table->EctCorrLast(); ++i)
    Table->CorrTable[static_cast<std::size_t>(i)] = 0;
  Table->EmptyHook();
  // Defaults are set before SettingsToControls, so the controls show the new values before the
  // chart is redrawn.
  Table->SetDefaultSettings();
  Table->SettingsToControls();
  Table->RedrawTableChart();
}

void TTabbedForm::TabExtrap_btnClick(plat::TComponent* sender) {
  const bool pressed = Pressed(sender);
  // The sender's state is copied to the extrapolation buttons of all three pages, so they stay in
  // step whichever one was tapped.
  for (plat::TSpeedButton* b : {TabExtrap_btn, LogExtrap_btn, DashExtrap_btn})
    b->SetIsPressed(pressed);
  if (Table) Table->SetExtrapolate(pressed ? 1 : 0);
}

void TTabbedForm::TabInterp_btnClick(plat::TComponent* sender) {
  const bool pressed = Pressed(sender);
  for (plat::TSpeedButton* b : {TabInterp_btn, LogInterp_btn, DashInterp_btn})
    b->SetIsPressed(pressed);
  // The sender is passed on, so the table can read the button's state itself.
  if (Table) Table->ClearTrainedMarks(sender);
}

void TTabbedForm::TabUndo_btnClick(plat::TComponent* /*sender*/) {
  if (!Table) return;
  Table->Undo();
  // The log view is redrawn along with the chart, because both show the table.
  Table->RedrawTableChart();
  if (Log) Log->Redraw();
}

void TTabbedForm::TabRedo_btnClick(plat::TComponent* /*sender*/) {
  if (!Table) return;
  Table->Redo();
  Table->RedrawTableChart();
  if (Log) Log->Redraw();
}

void TTabbedForm::TableChartGesture(plat::TComponent* /*sender*/,
                                    const plat::TGestureEventInfo& info, bool& /*handled*/) {
  if (info.GestureID == plat::igiDoubleTap) {
    if (Table) Table->ChartGesture(this);
  } else if (info.GestureID == plat::igiLongTap) {
    // The three panels all follow the inverse of TabTopRectangle's visibility, so one long tap
    // shows or hides them together even if they differed.
    const bool show = !TabTopRectangle->Visible();
    for (plat::TControl* c :
         {static_cast<plat::TControl*>(TabTopRectangle), static_cast<plat::TControl*>(Rectangle18),
          static_cast<plat::TControl*>(Rectangle8)})
      c->SetVisible(show);
  }
}

void TTabbedForm::DashChartGesture(plat::TComponent* /*sender*/,
                                   const plat::TGestureEventInfo& info, bool& /*handled*/) {
  // A long tap only hides the chart; SpeedButton3Click shows it again.
  if (info.GestureID == plat::igiLongTap && DashChart->Visible()) DashChart->SetVisible(false);
}

void TTabbedForm::SpeedButton3Click(plat::TComponent* /*sender*/) {
  DashChart->SetVisible(true);
}

void TTabbedForm::DashChartClick(plat::TComponent* /*sender*/) {
  // Each axis toggles its automatic scaling independently of the other.
  for (plat::TChartAxis* axis : {&DashChart->BottomAxis(), &DashChart->LeftAxis()})
    axis->SetAutomatic(!axis->Automatic());
}

void TTabbedForm::SelectEditTarget(std::int32_t target, const char* label) {
  if (Table) Table->SetEditTarget(target);
  TabChartCurve_lbl->SetText(label);
}

void TTabbedForm::TabEdit_spbtnClick(plat::TComponent* /*sender*/) {
  SelectEditTarget(corr::kTargetCurve, "Tab");
}
void TTabbedForm::IatCorrEdit_spbtnClick(plat::TComponent* /*sender*/) {
  SelectEditTarget(corr::kTargetIat, "IAT");
}
void TTabbedForm::EctCorrEdit_spbtnClick(plat::TComponent* /*sender*/) {
  SelectEditTarget(corr::kTargetEct, "ECT");
}
void TTabbedForm::TrainedEdit_spbtnClick(plat::TComponent* /*sender*/) {
  SelectEditTarget(corr::kTargetLearned, "Обученные/Trained");
}

void TTabbedForm::ButtonPlusClick(plat::TComponent* /*sender*/) {
  Corr_numbox->SetValue(Corr_numbox->Value() + 1);
}

void TTabbedForm::ButtonMinusClick(plat::TComponent* /*sender*/) {
  Corr_numbox->SetValue(Corr_numbox->Value() - 1);
}

// ---- correction panel ------------------------------------------------------------------------

void TTabbedForm::Corr_dialChange(plat::TComponent* /*sender*/) {
  const auto v = static_cast<float>(Corr_dial->Value());
  // dial::Turn compares the new value with the last one; each click adds 0.5 in offset mode and 1
  // otherwise, so two clicks back in offset mode subtract 1.0.
  if (const int turn = dial::Turn(v, lastDial_); turn != 0) {
    const double step = RadioButton2->IsChecked() ? kOffsetStep : kOutStep;
    Corr_numbox->SetValue(Corr_numbox->Value() + turn * step);
  }
  // The last value is updated on every change, so the next turn is measured from here.
  lastDial_ = v;
}

void TTabbedForm::RadioButton1Change(plat::TComponent* /*sender*/) {
  // Offset mode hides the box, switches it to floats within ±12.5 and loads SmoothTps_nb's value;
  // the other modes show an integer box within ±255, reset to 0. The range is set before the
  // value.
  if (RadioButton2->IsChecked()) {
    Corr_numbox->SetVisible(false);
    Corr_numbox->SetValueType(plat::TNumValueType::Float);
    Corr_numbox->SetRange(-kOffsetRange, kOffsetRange);
    Corr_numbox->SetValue(SmoothTps_nb->Value());
  } else {
    Corr_numbox->SetVisible(true);
    Corr_numbox->SetValueType(plat::TNumValueType::Integer);
    Corr_numbox->SetRange(-kOutRange, kOutRange);
    Corr_numbox->SetValue(0);
  }
}

void TTabbedForm::Corr_numboxChange(plat::TComponent* /*sender*/) {
  const double v = Corr_numbox->Value();
  // The caption animation restarts from half opacity on every change.
  CorrTxt_ani->Stop();
  Corr_txt->SetOpacity(kCorrTextOpacity);
  if (!RadioButton2->IsChecked()) {
    // In single precision, as the charts scale their values.
    const float percent = static_cast<float>(v) * 100.0f / static_cast<float>(corr::kCurveMax);
    Corr_txt->SetText(plat::FloatToStr(plat::RoundHalfEvenTo(percent, 2)) + "%");
  } else {
    Corr_txt->SetText(plat::FloatToStr(plat::RoundHalfEvenTo(v / kHalfDegree, 2)) + "°");
    // In offset mode the value is mirrored into SmoothTps_nb, which is the source of the byte sent
    // below.
    SmoothTps_nb->SetValue(v);
  }
  Corr_txt->SetColor(DashChart->Visible() ? kCorrTextOnChart : kCorrTextOffChart);
  CorrTxt_ani->Start();
  const bool autoOn = DashAutoEnabled_img->Visible();
  // The live correction is sent in output mode, or for the min or max cell only while automatic
  // correction is on.
  if (RadioButton1->IsChecked() ||
      ((RadioButton3->IsChecked() || RadioButton4->IsChecked()) && autoOn)) {
    if (Log) Log->CorrValue = Trunc(v);
    if (Table) Table->SetCorrection(Trunc(v), WindowFirst(), WindowLast(), kLiveStep);
  }
  if (RadioButton2->IsChecked() && Table) {
    // The offset is sent in tenths as the low byte of its two's complement: -2.5 gives -25, which
    // is sent as 231.
    const auto offset = static_cast<std::int16_t>(Trunc(SmoothTps_nb->Value() * kOffsetByteScale));
    Table->SendFiub(static_cast<std::uint8_t>(static_cast<std::uint16_t>(offset) & 0xFF));
  }
}

void TTabbedForm::DashApplyToTable_rectClick(plat::TComponent* /*sender*/) {
  DashApplyToTable_ani->Start();
}

void TTabbedForm::DashApplyToTable_aniFinish(plat::TComponent* /*sender*/) {
  DashApplyToTable_ani->Stop();
  // Nothing is applied in offset mode or without a table.
  if (RadioButton2->IsChecked() || !Table) return;
  const std::int32_t d = CorrValue(), first = WindowFirst(), last = WindowLast();
  if (RadioButton1->IsChecked()) {
    switch (ComboBoxAutoCorrType->ItemIndex()) {
      case kTypeTab:
      case kTypeSmoothing:
        // The whole window gets the delta only when there is no log or the log is stopped; the
        // centre is applied in every case.
        if (!Log || Log->Stopped) Table->ApplyDelta(d, first, last, kApplyWindow);
        Table->ApplyDelta(d, first, last, kApplyCentre);
        break;
      case kTypeEct:
        Table->NudgeCorrection(d, true);
        break;
      case kTypeIat:
        Table->NudgeCorrection(d, false);
        break;
      default:
        break;
    }
  }
  // For each checked min or max radio, that cell's learned value and edit mark are cleared before
  // the delta is applied to the cell alone.
  for (auto [radio, cell, mode] : {std::tuple{RadioButton3, MinCorrCell, kApplyMin},
                                   std::tuple{RadioButton4, MaxCorrCell, kApplyMax}}) {
    if (!radio->IsChecked()) continue;
    Table->Learned[cell] = 0;
    Table->EditMarks[cell] = 0;
    Table->ApplyDelta(d, cell, cell, mode);
  }
  // The box is reset, and the log's value is then read back from the box after that reset.
  Corr_numbox->SetValue(0);
  if (Log) Log->CorrValue = CorrValue();
  Table->SendLive();
}

void TTabbedForm::DashAutoRectClick(plat::TComponent* /*sender*/) {
  const int type = ComboBoxAutoCorrType->ItemIndex();
  // Only the table and smoothing types can toggle the automatic mode.
  if (type != kTypeTab && type != kTypeSmoothing) return;
  // Tapping enables it when the disabled image is showing and disables it otherwise; the log takes
  // its state from the image.
  const bool enable = DashAutoDisabled_img->Visible();
  DashAutoDisabled_img->SetVisible(!enable);
  DashAutoEnabled_img->SetVisible(enable);
  if (Log) {
    Log->AutoCorrEnabled = DashAutoEnabled_img->Visible();
    Log->AutoCorrType = type;
  }
}

void TTabbedForm::TrackBarMafNachChange(plat::TComponent* sender) {
  // Both sliders share this handler. Moving the start drags the end and its box to the same value;
  // moving the end pulls the start down to it when the start is higher.
  if (sender && sender->Name() == "TrackBarMafNach") {
    TrackBarMafKon->SetValue(TrackBarMafNach->Value());
    MafBeg_nbox->SetValue(TrackBarMafNach->Value());
  } else {
    if (TrackBarMafNach->Value() > TrackBarMafKon->Value())
      TrackBarMafNach->SetValue(TrackBarMafKon->Value());
    MafEnd_nbox->SetValue(TrackBarMafKon->Value());
  }
  // The width is truncated: a start of 40 and an end of 52.7 show Pulsations=12.
  Pulsations_lbl->SetText(
      "Pulsations=" + std::to_string(Trunc(TrackBarMafKon->Value() - TrackBarMafNach->Value())));
  if (Table) Table->SetCorrection(CorrValue(), WindowFirst(), WindowLast(), kLiveWindow);
}

void TTabbedForm::ShowBordersSliders_rectClick(plat::TComponent* /*sender*/) {
  // The button's fill colour tracks whether the borders panel is shown.
  if (Borders_rect->Visible()) {
    Borders_rect->SetVisible(false);
    ShowBordersSliders_rect->Fill().SetColor(kBordersHiddenFill);
  } else {
    ShowBordersSliders_rect->Fill().SetColor(kBordersShownFill);
    Borders_rect->SetVisible(true);
  }
}

void TTabbedForm::ClearTrainedInWindow_sbtnClick(plat::TComponent* /*sender*/) {
  // Clears only the current window, while ClearTrainedAll uses the full range from the start
  // slider's minimum to the end slider's maximum.
  if (Table) Table->ClearTrained(WindowFirst(), WindowLast());
}

void TTabbedForm::ClearTrainedAll_sbtnClick(plat::TComponent* /*sender*/) {
  if (Table) Table->ClearTrained(Trunc(TrackBarMafNach->Min()), Trunc(TrackBarMafKon->Max()));
}

// ---- correction setup view -------------------------------------------------------------------

void TTabbedForm::CorrSetup_rectClick(plat::TComponent* /*sender*/) {
  // A tap plays with no delay and marks the animation so that its finish opens the view; the
  // attention play uses the other tag.
  CorrSetup_ani->SetDelay(0);
  CorrSetup_ani->Tag = kOpenViewTag;
  CorrSetup_ani->Start();
}

void TTabbedForm::CorrSetup_aniFinish(plat::TComponent* /*sender*/) {
  CorrSetup_ani->Stop();
  // The attention play when the dashboard is chosen opens nothing.
  if (CorrSetup_ani->Tag != kOpenViewTag) return;
  // The view fades in from full transparency.
  Corr_Setup_layout->SetOpacity(0);
  Corr_Setup_layout->SetVisible(true);
  Corr_Setup_ani->Start();
}

void TTabbedForm::Corr_Setup_aniFinish(plat::TComponent* /*sender*/) {
  Corr_Setup_ani->Stop();
}

// Without a selected item the label keeps its text.
void TTabbedForm::ComboBoxAutoCorrTypeChange(plat::TComponent* /*sender*/) {
  // With no item selected, Selected yields null.
  if (plat::TListBoxItem* item = ComboBoxAutoCorrType->Selected())
    CorrType_lbl->SetText(item->Text());
}

// ---- log marker ------------------------------------------------------------------------------

void TTabbedForm::SetLogMarker(bool pressed, const plat::TGradient& fill) {
  // The log's marker flag follows the button while it is held.
  Marker_rect->Fill().SetGradient(fill);
  if (Log) Log->MarkerPressed = pressed;
  Marker_rect->Repaint();
}

void TTabbedForm::Marker_rectMouseDown(plat::TComponent* /*sender*/, plat::TMouseButton,
                                       plat::TShiftState, float, float) {
  SetLogMarker(true, plat::TGradient::Linear(kMarkerDownFrom, kMarkerDownTo));
}

void TTabbedForm::Marker_rectMouseUp(plat::TComponent* /*sender*/, plat::TMouseButton,
                                     plat::TShiftState, float, float) {
  SetLogMarker(false, plat::TGradient::Linear(kMarkerUpFrom, kMarkerUpTo));
}

// ---- msgAutoCorrStep and msgMafSmoothing -------------------------------------------------------

void TTabbedForm::AutoCorrStep(const TAutoCorrStepMessage& msg) {
  // The window sliders are set before the correction, so the change events below see the new
  // window.
  TrackBarMafNach->SetValue(msg.MafBeg);
  TrackBarMafKon->SetValue(msg.MafEnd);
  // In the Apply case the delta is added and the apply animation is started; the table changes
  // only when that animation finishes.
  if (msg.Apply) {
    Corr_numbox->SetValue(Corr_numbox->Value() + msg.CorrDelta);
    DashApplyToTable_rectClick(DashApplyToTable_rect);
  } else if (msg.ResetCorr) {
    Corr_numbox->SetValue(0);
  } else {
    Corr_numbox->SetValue(Corr_numbox->Value() + msg.CorrDelta);
  }
  // The colour goes to the chart's gradient while the chart is shown, and to the meter rectangle
  // otherwise.
  if (DashChart->Visible()) {
    if (Table) Table->SetDashGradientColor(msg.Colour);
  } else {
    DashMafMeter_rect->Fill().SetColor(msg.Colour);
  }
}

void TTabbedForm::MafSmoothing(const TMafSmoothingMessage& msg) {
  // The failure value only shows the message; the factor and the correction stay as they were.
  if (msg.SmoothFactor == TMafSmoothingMessage::kSmoothingFailed) {
    plat::ShowMessage(std::string(kSmoothingFailedText));
    return;
  }
  SmoothMaf_nb->SetValue(msg.SmoothFactor);
  Corr_numbox->SetValue(0);
  if (Table) Table->SendLive();
  // Factors above 20 play no sound; otherwise the truncated factor names the file, so 7.6 plays
  // SoundFolder + "7.mp3".
  if (SmoothMaf_nb->Value() > kLastNumberedSound) return;
  PlaySound(SoundFolder + std::to_string(Trunc(SmoothMaf_nb->Value())) + ".mp3");
}
