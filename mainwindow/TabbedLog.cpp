// The main window's part of the data log: the streaming button, the live values of msgLiveData
// and the log chart's gestures, zoom and scroll.

#include <algorithm>
#include <string>

#include "MyLib/Sw/Bluetooth/BTConfig.h"
#include "converter/Presets.h"
#include "converter/RXTX.h"
#include "converter/Table_IAT_ECT_CORR.h"
#include "datalog/Log_IAT_ECT_CORR.h"
#include "mainwindow/SettingsRules.h"
#include "mainwindow/TabbedTemplate.h"
#include "platform/Dialogs.h"
#include "platform/Format.h"

namespace {

// Full scale of the outputs: 10-bit OUT1 and OUT2, 8-bit AT, all 5 V.
constexpr double kOutFullScale = 1024.0;
constexpr double kAtFullScale = 255.0;
constexpr double kOutVolts = 5.0;
// The throttle bar is full at 90.0 degrees (tenths of a degree).
constexpr double kThrottleFullTenths = 900.0;
constexpr std::int32_t kO2LevelMax = 255;
// The live angle marker on the output chart spans the chart's volts.
constexpr double kAngleMarkerTop = 5.5;
constexpr int kAngleSeriesIndex = 4;

constexpr std::int32_t kHalfDegree = 5;
constexpr plat::TAlphaColor kOut2Low = 0xFFB3D6A4;
constexpr plat::TAlphaColor kOut2Mid = 0xFFDF9BAB;
constexpr plat::TAlphaColor kOut2High = 0xFFEE4040;
// The log-settings button's resting fill.
constexpr plat::TAlphaColor kLogSetupRestFrom = 0xFF2E2F30;
constexpr plat::TAlphaColor kLogSetupRestTo = 0xFF5E5F63;

std::string Volts(std::int32_t counts, double fullScale) {
  return plat::FloatToStr(plat::RoundHalfEvenTo(counts / fullScale * kOutVolts, 2)) + "V";
}

void SetFillKind(plat::TRectangle* r, bool solid) {
  r->Fill().SetKind(solid ? plat::TBrushKind::Solid : plat::TBrushKind::None);
}

}  // namespace

void TTabbedForm::RegisterLogHandlers() {
  auto& h = Handlers();
  ADD_HANDLER(h, TTabbedForm, ChartLogGesture);
  ADD_HANDLER(h, TTabbedForm, ChartLogScroll);
  ADD_HANDLER(h, TTabbedForm, ChartLogUndoZoom);
  ADD_HANDLER(h, TTabbedForm, ChartLogZoom);
  ADD_HANDLER(h, TTabbedForm, LogSetup_rectClick);
  ADD_HANDLER(h, TTabbedForm, LogSetup_aniFinish);
  ADD_HANDLER(h, TTabbedForm, LogSetupLayout_aniFinish);
}

void TTabbedForm::BindLogControls() {
  BIND_CONTROL(LogSetup_rect);
  BIND_CONTROL(LogSetup_ani);
  BIND_CONTROL(LogSetupRect_ani);
  BIND_CONTROL(LogSetupLayout_ani);
  BIND_CONTROL(ChartO2);
  BIND_CONTROL(Log_VScrlBox);
  BIND_CONTROL(LogTop_rect);
  BIND_CONTROL(Rectangle9);
  BIND_CONTROL(GStart_img);
  BIND_CONTROL(GStop_img);
  BIND_CONTROL(Throttle_rect);
  BIND_CONTROL(ThrottleMeter_rect);
  BIND_CONTROL(Out2Rect);
  BIND_CONTROL(Out1_lbl);
  BIND_CONTROL(Out2_lbl);
  BIND_CONTROL(At_lbl);
  BIND_CONTROL(OxMeter_rect);
  BIND_CONTROL(OxValue_lbl);
  BIND_CONTROL(MafPulsations_nbox);
  BIND_CONTROL(VFall_rb);
  BIND_CONTROL(ForcedIdleRpm_nbox);
  BIND_CONTROL(ForcedIdleTps_nbox);
  BIND_CONTROL(Fast_nbox);
  BIND_CONTROL(Fine_nbox);
}

// Starts or stops streaming by the pictures; the log and this window act on msgStreamStarted and
// msgStreamStopped.
void TTabbedForm::StartStop_rectClick(plat::TComponent* /*sender*/) {
  const bool starting = Start_img->Visible();
  // A run whose link is being restored can always be stopped; it stops here without a word to
  // the converter, which is not there.
  const bool restoring = !starting && BTMethod && BTMethod->LogRestartPending.load();
  if (!restoring && (!Link || !Link->IsConnected())) {
    plat::ShowMessage(std::string(TRXTX::kNotConnectedText));
    return;
  }
  if (starting) {
    // A settings write or a firmware transfer owns the link: the start word would cut into it.
    // A transfer counts from its start, before its thread has claimed the link. A calibration
    // counting down reads the settings at its end, which a running stream would refuse.
    if (Link->Busy() || FirmwareUpdateRuns() || TimerCalibration->Enabled()) {
      plat::ShowMessage(std::string(TRXTX::kBusyText));
      return;
    }
    BTMethod->LogRunning = true;
    Start_img->SetVisible(false);
    Stop_img->SetVisible(true);
    GStart_img->SetVisible(false);
    GStop_img->SetVisible(true);
    BTMethod->LogRestartPending = false;
    Log->MafPulsations = static_cast<std::int32_t>(MafPulsations_nbox->Value());
    Log->VFall = VFall_rb->IsChecked();
    Log->AutoCorrEnabled = DashAutoEnabled_img->Visible();
    Log->ForcedIdleRpm = static_cast<std::int32_t>(ForcedIdleRpm_nbox->Value());
    Log->ForcedIdleTps = static_cast<std::int32_t>(ForcedIdleTps_nbox->Value());
    Log->FastInterval = static_cast<std::int32_t>(Fast_nbox->Value());
    Log->FineInterval = static_cast<std::int32_t>(Fine_nbox->Value());
    TStreamStartedMessage started(ComboBoxO2->ItemIndex());
    Broadcaster->Broadcast(&started);
    return;
  }
  BTMethod->LogRunning = false;
  Start_img->SetVisible(true);
  Stop_img->SetVisible(false);
  GStart_img->SetVisible(true);
  GStop_img->SetVisible(false);
  DashEngineTemp_ani->Stop();
  TOrlekMessage stopped(msgStreamStopped);
  Broadcaster->Broadcast(&stopped);
}

void TTabbedForm::ShowLiveData(const TLiveDataMessage& live) {
  const std::int32_t angle = live.Raw[logch::kRawAngle], out1 = live.Raw[logch::kRawOut1],
                     out2 = live.Raw[logch::kRawOut2], at = live.Raw[logch::kRawAt];
  TPSAngle_numbox->SetValue(plat::RoundHalfEvenTo(angle / 10.0, 1));
  if (plat::TChartSeries* marker = TracksChart->Series(kAngleSeriesIndex)) {
    // Moved in place: only where the marker was and is repaints, not the chart.
    const double a = TPSAngle_numbox->Value();
    const double xs[] = {a, a}, ys[] = {0, kAngleMarkerTop};
    marker->ReplacePoints(xs, ys);
  }
  // Kept inside its tile whatever the converter sends: past 90 degrees (or below 0) the bar would
  // reach over the whole column, and every tick would repaint it.
  const float fullHeight = Throttle_rect->Height();
  const float barHeight =
      std::clamp(static_cast<float>(fullHeight / kThrottleFullTenths * angle), 0.0f, fullHeight);
  // Standing on the bottom edge: one change of the box, so that only its top edge repaints.
  ThrottleMeter_rect->SetBounds(ThrottleMeter_rect->Position().X, fullHeight - barHeight,
                                ThrottleMeter_rect->Width(), barHeight);
  Out1_lbl->SetText(Volts(out1, kOutFullScale));
  Out2_lbl->SetText(Volts(out2, kOutFullScale));

  const int preset = SettingsCombo->ItemIndex();
  if (preset == static_cast<int>(kBmw3PinPresetItem)) {
    SetFillKind(Out1Rect, true);
    SetFillKind(Out2Rect, false);
  } else if (preset == static_cast<int>(kFiatStiloPresetItem)) {
    SetFillKind(Out1Rect, true);
    SetFillKind(Out2Rect, true);
    Out2Rect->Fill().SetColor(kOut2Mid);
  } else {
    const std::int32_t hyst = Table->Tab.Get(settings::kOut1AlphaHyst);
    const std::int32_t out2Min = Table->Tab.Get(settings::kOut2Min);
    const std::int32_t out2Wot = Table->Tab.Get(settings::kOut2AlphaWot);
    SetFillKind(Out1Rect, angle <= hyst + kHalfDegree);
    if (out2 > 0) {
      SetFillKind(Out2Rect, true);
      Out2Rect->Fill().SetColor(out2 < out2Min ? kOut2Low : angle < out2Wot ? kOut2Mid : kOut2High);
    } else {
      SetFillKind(Out2Rect, false);
    }
  }
  At_lbl->SetText(Volts(at, kAtFullScale));

  const std::int32_t level = std::clamp(live.O2Level, 0, kO2LevelMax);
  OxMeter_rect->SetWidth(OxBase_rect->Width() / kO2LevelMax * static_cast<float>(level));
  OxMeter_rect->Fill().SetColor(live.O2Colour);
  OxValue_lbl->SetText(live.O2Text);
}

void TTabbedForm::ChartLogGesture(plat::TComponent* /*sender*/, const plat::TGestureEventInfo& info,
                                  bool& handled) {
  if (info.GestureID == plat::igiDoubleTap) {
    if (Log) Log->ChartDoubleTap();
    handled = true;
  } else if (info.GestureID == plat::igiLongTap) {
    const bool show = !LogTop_rect->Visible();
    for (plat::TControl* bar :
         {static_cast<plat::TControl*>(LogTop_rect), static_cast<plat::TControl*>(Rectangle18),
          static_cast<plat::TControl*>(Rectangle9)})
      bar->SetVisible(show);
    handled = true;
  }
}

// The O2 curve keeps the log chart's time span after every scroll and zoom.
void TTabbedForm::ChartLogScroll(plat::TComponent* /*sender*/) {
  const plat::TChartAxis& time = ChartLog->BottomAxis();
  ChartO2->BottomAxis().SetMinMax(time.Minimum(), time.Maximum());
}

// Undoing the last zoom, or undoing with no zoom left, shows the whole run again, also after a
// scroll.
void TTabbedForm::ChartLogUndoZoom(plat::TComponent* sender) {
  if (Log && !ChartLog->Zoomed()) Log->ShowWholeRun();
  ChartLogScroll(sender);
}

void TTabbedForm::ChartLogZoom(plat::TComponent* sender) {
  ChartLogScroll(sender);
}

// ---- log-settings panel

void TTabbedForm::LogSetup_rectClick(plat::TComponent* /*sender*/) {
  LogSetup_ani->Start();
}

void TTabbedForm::LogSetup_aniFinish(plat::TComponent* /*sender*/) {
  LogSetup_ani->Stop();
  if (LogSetup_layt->Visible()) {
    LogSetupLayout_ani->SetStartValue(1.0);
    LogSetupLayout_ani->SetStopValue(0.0);
    LogSetupLayout_ani->Start();
    return;
  }
  LogSetupRect_ani->Start();
  LogSetup_layt->SetVisible(true);
  LogSetupLayout_ani->SetStartValue(0.0);
  LogSetupLayout_ani->SetStopValue(1.0);
  LogSetupLayout_ani->Start();
}

void TTabbedForm::LogSetupLayout_aniFinish(plat::TComponent* /*sender*/) {
  LogSetupLayout_ani->Stop();
  if (LogSetupLayout_ani->StopValue() != 0.0) return;
  LogSetup_layt->SetVisible(false);
  LogSetupRect_ani->Stop();
  LogSetup_rect->Fill().SetGradient(plat::TGradient::Linear(kLogSetupRestFrom, kLogSetupRestTo));
}
