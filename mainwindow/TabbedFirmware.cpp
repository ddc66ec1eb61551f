// The window's side of the firmware transfer: the firmware button of the More page, the start of
// a transfer for a chosen image, the controls it locks, and the wait for it when the window
// closes.

#include <memory>
#include <string>

#include "converter/RXTX.h"
#include "converter/Table_IAT_ECT_CORR.h"
#include "converter/UpdateThread.h"
#include "datalog/File.h"
#include "mainwindow/TabbedTemplate.h"
#include "platform/Dialogs.h"
#include "platform/Runtime.h"
#include "platform/ScriptEvents.h"

namespace {

constexpr const char* kFirmwareExtension = "enc";
// Closing the window lets a running transfer go on this long before it is stopped at its next
// block: a half-flashed converter is worse than a slow close.
constexpr std::int64_t kFirmwareCloseWaitMs = 30000;

}  // namespace

void TTabbedForm::RegisterFirmwareHandlers() {
  ADD_HANDLER(Handlers(), TTabbedForm, FwUpd_rectClick);
}

void TTabbedForm::BindFirmwareControls() {
  BIND_CONTROL(Layout22);
  BIND_CONTROL(FwUpd_rect);
}

void TTabbedForm::FwUpd_rectClick(plat::TComponent* /*sender*/) {
  if (File_frm) File_frm->ShowOpen(kFirmwareExtension);
}

void TTabbedForm::RouteFirmwareFile(const TFileChosenMessage& msg) {
  if (msg.Extension == kFirmwareExtension && !msg.SaveMode) StartFirmwareUpdate(msg.FileName);
}

bool TTabbedForm::FirmwareUpdateRuns() const {
  return firmwareRun_ && !firmwareRun_->Ended();
}

void TTabbedForm::StartFirmwareUpdate(const std::string& fileName) {
  if (FirmwareUpdateRuns()) {
    plat::ShowMessage(std::string(TRXTX::kBusyText));
    return;
  }
  TFirmwareHost host;
  host.Link = Link;
  host.BTMethod = BTMethod;
  host.EnableControls = [this](bool on) { EnableControls(on); };
  host.ShowBusy = [this](bool on) { ShowBusy(on); };
  host.ShowProgress = [this](const std::string& text) {
    BtTime_lbl->SetText(text);
    plat::ReportScriptEvent("firmware " + text);
  };
  // A calibration counting down is the converter at work too; its read follows.
  host.OtherOperationRuns = [this] {
    return StreamingRuns() || (Table && Table->WriteRunning()) || TimerCalibration->Enabled();
  };
  auto run = std::make_shared<TFirmwareRun>();
  auto* thread = new UpdateThread(std::move(host), fileName, run);
  try {
    thread->Start();
  } catch (...) {
    delete thread;
    throw;
  }
  firmwareRun_ = run;
}

void TTabbedForm::EnableControls(bool on) {
  Layout22->SetEnabled(on);
  Rectangle16->SetEnabled(on);
}

void TTabbedForm::StopFirmwareUpdate() {
  if (!FirmwareUpdateRuns()) return;
  const std::shared_ptr<TFirmwareRun> run = firmwareRun_;
  auto ended = [run] { return run->Ended(); };
  if (plat::WaitServingLoop(ended, kFirmwareCloseWaitMs)) return;
  run->RequestStop();
  plat::WaitServingLoop(ended);
}
