// The TPS setup view (calibration with its countdown, the reference-input switch, the angle
// offset) and the table page's commands of the settings block: Defaults, reset, the zoom modes.

#include <cmath>
#include <exception>
#include <optional>
#include <string>

#include "MyLib/Sw/Bluetooth/BTConfig.h"
#include "converter/RXTX.h"
#include "converter/Table_IAT_ECT_CORR.h"
#include "datalog/Log_IAT_ECT_CORR.h"
#include "mainwindow/Language.h"
#include "mainwindow/SetupViews.h"
#include "mainwindow/TabbedTemplate.h"
#include "platform/Dialogs.h"
#include "platform/Format.h"
#include "platform/Log.h"
#include "platform/Runtime.h"

namespace {

constexpr std::string_view kZoomMoveText = "←/→";
constexpr std::string_view kZoomPlusMinusText = "+/-";

constexpr plat::TAlphaColor kLabelSilver = 0xFFC0C0C0;
constexpr plat::TAlphaColor kLabelRed = 0xFFFF0000;

constexpr std::string_view kRefWaitText =
    "Подождите 5 ceк. затем нажмите OK \n Wait 5 sec.  and then press OK";
constexpr std::string_view kRefO2Text =
    "ВНИМАНИЕ!!!\nВыключите зажигание и подключите к  входу Ref\nпровод ЛЗ или IAT\nATTENTION!\n"
    "Turn off the ignition\nand connect O2 or IAT signal\nto the Ref input";
constexpr std::string_view kRefVoltageText =
    "ВНИМАНИЕ!!!\nВыключите зажигание и подключите к  входу Ref\nпровод опорного "
    "напряжения\nATTENTION!\nTurn off the ignition\nand connect reference voltage\nto the Ref "
    "input";

// The angle offset travels as tenths of a degree in one byte, then this end mark.
constexpr std::uint8_t kAngleOffsetEnd = 0xFF;
constexpr double kViewOpacity = 0.95;

void SwapZoomMode(plat::TSpeedButton* button, plat::TChart* chart) {
  button->SetText(
      std::string(button->Text() == kZoomMoveText ? kZoomPlusMinusText : kZoomMoveText));
  // Zoom and scroll trade buttons, so each mouse button keeps one job.
  const plat::TMouseButton zoom = chart->ZoomMouseButton();
  chart->SetZoomMouseButton(chart->ScrollMouseButton());
  chart->SetScrollMouseButton(zoom);
}

}  // namespace

bool TTabbedForm::ReadyForCommand() {
  if (!Link || !Link->IsConnected()) {
    plat::ShowMessage(std::string(TRXTX::kNotConnectedText));
    return false;
  }
  // A transfer counts from its start, before its thread has claimed the link; a calibration
  // keeps the converter at work until its countdown ends.
  if (FirmwareUpdateRuns() || TimerCalibration->Enabled()) {
    plat::ShowMessage(std::string(TRXTX::kBusyText));
    return false;
  }
  if (StreamingRuns()) {
    StartStop_rectClick(StartStop_rect);
    // The log's thread may still wait in a read of the socket; a settings read after the command
    // would be refused, or lose bytes to it. Its wait is bounded and serves the loop.
    if (Log) Log->EndThread();
  }
  return true;
}

// ---- table page commands -----------------------------------------------------------------------

void TTabbedForm::Defaults_rctClick(plat::TComponent* /*sender*/) {
  Defaults_ani->Start();
  ToastMessage_On(DefaultsText);
}

void TTabbedForm::Defaults_aniFinish(plat::TComponent* /*sender*/) {
  Defaults_ani->Stop();
  ToastMessage_Off(DefaultsText);
}

bool TTabbedForm::SendUserCommand(const std::function<void()>& send,
                                  const std::function<void()>& undo) {
  std::optional<TExchangeLock> lock;
  if (!TRXTX::OpenUserCommand(Link, lock)) {
    undo();
    return false;
  }
  try {
    send();
  } catch (const std::exception& e) {
    lock.reset();  // before the box, whose loop may serve other senders
    undo();
    plat::log::Warning(plat::log::TCategory::Window,
                       std::string("TPS setup command failed: ") + e.what());
    plat::ShowMessage(TRXTX::FailureText(e, TRXTX::kCommandLinkLostText));
    return false;
  }
  return true;
}

void TTabbedForm::TabReset_rectClick(plat::TComponent* /*sender*/) {
  TabReset_ani->Start();
}

void TTabbedForm::TabReset_aniFinish(plat::TComponent* /*sender*/) {
  TabReset_ani->Stop();
  if (!ReadyForCommand()) return;
  const bool sent = SendUserCommand(
      [this] {
        plat::Sleep(cmd::kResetPauseMs);
        Link->Write(cmd::kReset);
        plat::Sleep(cmd::kResetPauseMs);
      },
      [] {});
  if (!sent) return;
  const bool read = Table->ReadFromConverter();  // it takes the lock itself
  // The read after the reset may have changed the block, which the dashboard shows.
  ShowOutputSettings();
  Table->ClearTrained(static_cast<int>(TrackBarMafNach->Min()),
                      static_cast<int>(TrackBarMafKon->Max()));
  if (read) WarnSettingsOutOfRange(Table->Tab.Values());
}

void TTabbedForm::ZoomMoveTable_sbtnClick(plat::TComponent* sender) {
  if (auto* b = dynamic_cast<plat::TSpeedButton*>(sender)) SwapZoomMode(b, TableChart);
}

void TTabbedForm::ZoomMoveLog_sbtnClick(plat::TComponent* sender) {
  if (auto* b = dynamic_cast<plat::TSpeedButton*>(sender)) SwapZoomMode(b, ChartLog);
}

void TTabbedForm::ZoomMoveDashChart_sbtnClick(plat::TComponent* sender) {
  if (auto* b = dynamic_cast<plat::TSpeedButton*>(sender)) SwapZoomMode(b, DashChart);
}

// Swipes over the pages do nothing: only the bottom bar turns the pages.
void TTabbedForm::MTabControlGesture(plat::TComponent* /*sender*/,
                                     const plat::TGestureEventInfo& /*info*/, bool& /*handled*/) {}

// ---- TPS setup view ----------------------------------------------------------------------------

void TTabbedForm::Throttle_rectClick(plat::TComponent* /*sender*/) {
  Throttle_ani->Tag = kOpenViewTag;
  Throttle_ani->SetDelay(0);
  Throttle_ani->Start();
}

void TTabbedForm::TPSAngle_numboxMouseDown(plat::TComponent* sender, plat::TMouseButton /*b*/,
                                           plat::TShiftState /*s*/, float /*x*/, float /*y*/) {
  Throttle_rectClick(sender);
}

void TTabbedForm::Throttle_aniFinish(plat::TComponent* /*sender*/) {
  Throttle_ani->Stop();
  if (Throttle_ani->Tag != kOpenViewTag || StreamingRuns()) return;
  TPS_Setup_layout->SetOpacity(0);
  TPS_Setup_layout->SetVisible(true);
  TPS_Setup_ani->SetStartValue(0);
  TPS_Setup_ani->SetStopValue(kViewOpacity);
  TPS_Setup_ani->Start();
  BackButton_rect->SetVisible(true);
}

void TTabbedForm::TPS_Setup_aniFinish(plat::TComponent* /*sender*/) {
  TPS_Setup_ani->Stop();
}

// ---- calibration -------------------------------------------------------------------------------

void TTabbedForm::Calibrate_btnClick(plat::TComponent* /*sender*/) {
  if (!ReadyForCommand()) return;
  if (Link->Busy()) {
    plat::ShowMessage(std::string(TRXTX::kBusyText));
    return;
  }
  ShowBusy(true);
  Menu_rect->SetEnabled(false);
  calibrationCountdown_ = kCalibrationSeconds;
  BtTime_lbl->SetText(plat::IntToStr(calibrationCountdown_));
  TimerCalibration->SetEnabled(true);
  Calibrate_btn->SetEnabled(false);
  Angle_SpinBox->SetValue(0);  // its change handler sends the offset 0 live

  SendUserCommand(
      [this] {
        Link->Purge();
        Link->Write(Closed_rb->IsChecked() ? cmd::kCalibrateClosed : cmd::kCalibrateOpen);
      },
      [this] {
        EndCalibrationCountdown();
        ShowBusy(false);
      });
}

void TTabbedForm::EndCalibrationCountdown() {
  Menu_rect->SetEnabled(true);
  Calibrate_btn->SetEnabled(true);
  TimerCalibration->SetEnabled(false);
}

void TTabbedForm::TimerCalibrationTimer(plat::TComponent* /*sender*/) {
  --calibrationCountdown_;
  BtTime_lbl->SetText(plat::IntToStr(calibrationCountdown_));
  if (calibrationCountdown_ > 0) return;
  EndCalibrationCountdown();
  BtnOkClosesViewClick(Button4);
  ReadTab_rectClick(DashReadTab_rect);
}

// ---- reference switch --------------------------------------------------------------------------

void TTabbedForm::RefSwitchClick(plat::TComponent* /*sender*/) {
  const bool checked = RefSwitch->IsChecked();
  // A refused switch goes back, so its labels keep naming the converter's real input.
  // (Setting the state raises only OnSwitch, not this click handler.)
  auto putBack = [this, checked] {
    RefSwitch->SetIsChecked(!checked);
    ShowRefInputMode(!checked);
  };
  if (!ReadyForCommand()) return putBack();
  const bool sent = SendUserCommand(
      [this, checked] {
        ShowRefInputMode(checked);
        Link->Purge();
        Link->Write(cmd::kSwitchReference);
      },
      putBack);
  if (!sent) return;
  plat::ShowMessage(std::string(kRefWaitText));
  TextConnection->SetText(std::string(checked ? kRefO2Text : kRefVoltageText));
  // The converter restarts: the link is dropped through close-and-wake, so a reader blocked on
  // the socket wakes with an error instead of using a freed one.
  if (BTMethod && BTMethod->Socket.load()) {
    DropLink();
    Link->MarkDisconnected();
  }
}

void TTabbedForm::ShowRefInputMode(bool checked) {
  Label8->TextSettings().SetFontColor(checked ? kLabelSilver : kLabelRed);
  Label9->TextSettings().SetFontColor(checked ? kLabelRed : kLabelSilver);
}

// ---- angle offset and the throttle picture -----------------------------------------------------

void TTabbedForm::Angle_SpinBoxChange(plat::TComponent* /*sender*/) {
  if (!Link) return;
  const auto tenths = plat::RoundHalfEven(Angle_SpinBox->Value() * 10);
  const std::uint8_t payload[2] = {static_cast<std::uint8_t>(tenths & 0xFF), kAngleOffsetEnd};
  try {
    Link->SendLive({cmd::Bytes(cmd::kLiveBlock), payload});
  } catch (const std::exception& e) {
    // The offset is a live nudge; a failed one is simply not applied.
    plat::log::Warning(plat::log::TCategory::Window,
                       std::string("angle offset not sent: ") + e.what());
  }
}

void TTabbedForm::SmoothTps_nbChange(plat::TComponent* /*sender*/) {
  const double v = SmoothTps_nb->Value();
  Throttle_img->SetRotationAngle(static_cast<float>(2 * v));
  TPSAngle_numbox->SetRotationAngle(0);
  TPSAngle_numbox->SetValue(v / 2);
}

// The kick-down switch marks its curve cell as learned and edited at the curve's own value; off
// clears both marks. The cell comes from the state file.
void TTabbedForm::KickDown_switchClick(plat::TComponent* /*sender*/) {
  if (!Table) return;
  const std::size_t i = KickDownCell;
  if (i >= Table->Learned.size() || i >= Table->EditMarks.size() || i >= Table->CorrTable.size())
    return;
  const std::int32_t value = KickDown_switch->IsChecked() ? Table->CorrTable[i] : 0;
  Table->Learned[i] = value;
  Table->EditMarks[i] = value;
}

// The button is hidden and has nothing to do; the form resource still binds it.
void TTabbedForm::ButtontstClick(plat::TComponent* /*sender*/) {}

// The button is hidden and has nothing to do; the form resource still binds it.
void TTabbedForm::ButtonStorageManagementClick(plat::TComponent* /*sender*/) {}
