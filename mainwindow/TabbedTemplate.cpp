#include "mainwindow/TabbedTemplate.h"

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string_view>
#include <utility>

#include "MyLib/Sw/Bluetooth/BTConfig.h"
#include "converter/BuildVariant.h"
#include "converter/Presets.h"
#include "converter/RXTX.h"
#include "converter/Tabgrid.h"
#include "converter/Table_IAT_ECT_CORR.h"
#include "datalog/File.h"
#include "datalog/Log_IAT_ECT_CORR.h"
#include "mainwindow/CommandTags.h"
#include "mainwindow/Language.h"
#include "mainwindow/MeterChannels.h"
#include "mainwindow/Pages.h"
#include "mainwindow/SaveLoadProgramState.h"
#include "mainwindow/SetupViews.h"
#include "mainwindow/SoundFiles.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "platform/FormResource.h"
#include "platform/Log.h"
#include "platform/Runtime.h"
#include "platform/ScriptEvents.h"
#include "platform/Thread.h"

TTabbedForm* TabbedForm = nullptr;

namespace {

// INIT's body runs once per process.
bool InitDone = false;
// The search timer has seen the link stand and not yet handled its loss.
bool WasConnected = false;

constexpr std::string_view kGoodSound = "Sound/Good.mp3";
constexpr std::string_view kBadSound = "Sound/Bad.mp3";

constexpr plat::TAlphaColor kMeterButtonColour = 0xFFFFA500;
constexpr plat::TAlphaColor kTabMoreRestFrom = 0xFF041C51;
constexpr plat::TAlphaColor kTabMoreRestTo = 0xFF484F6E;

void HideControl(plat::TControl* c) {
  if (c) c->SetVisible(false);
}

}  // namespace

// The form resource, built into the program.
extern const char* const kTabbedFormResource;

TTabbedForm::TTabbedForm(plat::TComponent* owner) : plat::TForm(owner) {
  SetName("TabbedForm");
  RegisterHandlers();
  if (const char* dir = std::getenv("QUORVANT_FORMS"); dir && *dir)
    LoadResource(ResourcePath());
  else
    LoadResourceText(kTabbedFormResource, "TabbedForm.form");
  BindControls();
}

TTabbedForm::~TTabbedForm() {
  *alive_ = false;
  // A window freed without closing (tests, a failed start) still must not leave workers behind.
  StopWorkers();
  if (TabbedForm == this) TabbedForm = nullptr;
}

std::string TTabbedForm::ResourcePath() {
  namespace fs = std::filesystem;
  const char* dir = std::getenv("QUORVANT_FORMS");
  return (fs::path(dir ? dir : ".") / "TabbedForm.form").string();
}

void TTabbedForm::ResetUnitStateForTesting() {
  InitDone = false;
  WasConnected = false;
}

bool TTabbedForm::WasConnectedForTesting() {
  return WasConnected;
}

void TTabbedForm::RegisterHandlers() {
  auto& h = Handlers();
  ADD_HANDLER(h, TTabbedForm, FormShow);
  ADD_HANDLER(h, TTabbedForm, FormClose);
  ADD_HANDLER(h, TTabbedForm, BTTabSel_rectClick);
  ADD_HANDLER(h, TTabbedForm, BTTabSel_aniFinish);
  ADD_HANDLER(h, TTabbedForm, TimerBTTimer);
  ADD_HANDLER(h, TTabbedForm, TextConnectionChange);
  ADD_HANDLER(h, TTabbedForm, ToastAnimationFinish);
  ADD_HANDLER(h, TTabbedForm, BtnOkClosesViewClick);
  ADD_HANDLER(h, TTabbedForm, TabMore_rectClick);
  ADD_HANDLER(h, TTabbedForm, TabMoreImg_aniFinish);
  ADD_HANDLER(h, TTabbedForm, TabMoreLayout_aniFinish);
  ADD_HANDLER(h, TTabbedForm, ReadTab_rectClick);
  ADD_HANDLER(h, TTabbedForm, ReadTab_aniFinish);
  ADD_HANDLER(h, TTabbedForm, StartStop_rectClick);
  ADD_HANDLER(h, TTabbedForm, About_ImageButtonClick);
  ADD_HANDLER(h, TTabbedForm, About_BitAniFinish);
  RegisterTuningHandlers();
  RegisterFirmwareHandlers();
  RegisterCorrectionHandlers();
  RegisterFilesHandlers();
  RegisterLogHandlers();
  RegisterSettingsHandlers();
}

void TTabbedForm::BindControls() {
  BindFilesControls();
  BIND_CONTROL(MTabControl);
  BIND_CONTROL(TabItem1);
  BIND_CONTROL(Rectangle18);
  BIND_CONTROL(BTTabSel_rect);
  BIND_CONTROL(BTTabSel_ani);
  BIND_CONTROL(TabTabSel_rect);
  BIND_CONTROL(TabTabSel_ani);
  BIND_CONTROL(LogTabSel_rect);
  BIND_CONTROL(LogTabSel_ani);
  BIND_CONTROL(DashTabSel_rect);
  BIND_CONTROL(DashTabSel_ani);
  BIND_CONTROL(MoreTabSel_rect);
  BIND_CONTROL(MoreTabSel_ani);
  BIND_CONTROL(Lang_txt);
  BIND_CONTROL(TimerBT);
  BIND_CONTROL(MediaPlayer1);
  BIND_CONTROL(TextConnection);
  BIND_CONTROL(Hotkeys_layout);
  BIND_CONTROL(About_ImageButton);
  BIND_CONTROL(About_BitAni);
  BIND_CONTROL(ButtonStorageManagement);

  BIND_CONTROL(Table_tabcontrol);
  BIND_CONTROL(TableChart);
  BIND_CONTROL(ChartLog);
  BIND_CONTROL(DashChart);
  BIND_CONTROL(ReadTab_rect);
  BIND_CONTROL(ReadTab_ani);
  BIND_CONTROL(WriteTab_rect);
  BIND_CONTROL(WriteTab_ani);
  BIND_CONTROL(TabMore_rect);
  BIND_CONTROL(TabMoreImg_ani);
  BIND_CONTROL(TabMoreRect_ani);
  BIND_CONTROL(TabMore_layt);
  BIND_CONTROL(TabMoreLayout_ani);
  BIND_CONTROL(LogSetup_layt);

  BIND_CONTROL(Menu_lay);
  BIND_CONTROL(StartStop_rect);
  BIND_CONTROL(Start_img);
  BIND_CONTROL(Stop_img);
  BIND_CONTROL(DashReadTab_rect);
  BIND_CONTROL(DashReadTab_ani);
  BIND_CONTROL(DashWriteTab_rect);
  BIND_CONTROL(DashWriteTab_ani);
  BIND_CONTROL(DashEngineTemp_ani);
  BIND_CONTROL(BackButton_rect);
  BIND_CONTROL(BackAnimation);
  BIND_CONTROL(DashMore_rect);
  BIND_CONTROL(Layout1);
  BIND_CONTROL(Layout10);
  BIND_CONTROL(SettingsCombo);
  BIND_CONTROL(Settings_rb);
  BIND_CONTROL(ComboBoxO2);
  BIND_CONTROL(Throttle_ani);
  BIND_CONTROL(Ox_ani);
  BIND_CONTROL(CorrSetup_ani);
  BIND_CONTROL(TPS_Setup_layout);
  BIND_CONTROL(Oxygen_Sensor_layout);
  BIND_CONTROL(Corr_Setup_layout);
  BIND_CONTROL(Button4);
  BIND_CONTROL(Corr_txt);
  BIND_CONTROL(TrackBarMafNach);
  BIND_CONTROL(TrackBarMafKon);
  BIND_CONTROL(TpsMultimeter1_img);

  BIND_CONTROL(ToastLayout);
  BIND_CONTROL(MsgText);
  BIND_CONTROL(ToastAnimation);
  BIND_CONTROL(CalibrationAniRect);
  BIND_CONTROL(BtAniIndicator);
  BIND_CONTROL(BtTime_lbl);
  BIND_CONTROL(BtAniRect);
  BindTuningControls();
  BindFirmwareControls();
  BindCorrectionControls();
  BindLogControls();
  BindSettingsControls();
  BindLookControls();
}

// ---- start-up --------------------------------------------------------------------------------

void TTabbedForm::FormShow(plat::TComponent* /*sender*/) {
  for (std::string_view name : ActiveBuildVariant().HiddenAtStart)
    if (auto* c = dynamic_cast<plat::TControl*>(FindByName(std::string(name))))
      c->SetVisible(false);
  INIT();
  Table_tabcontrol->SetTabPosition(plat::TTabPosition::None);
  LogSetup_layt->SetVisible(false);
  LogSetup_layt->SetOpacity(0);
  TabMore_layt->SetVisible(false);
  TabMore_layt->SetOpacity(0);
  Corr_txt->SetOpacity(0);
  Lang_txt->SetText(Language == 1 ? "En" : "Ru");
  SetLanguage(Language == 1 ? 1 : 0);
  ApplyLook();
}

void TTabbedForm::INIT() {
  try {
    ButtonStorageManagement->SetVisible(false);
    MTabControl->SetEnabled(true);
    Rectangle18->SetEnabled(true);
    if (InitDone) return;
    InitDone = true;

    ServiceClicks = 0;
    MinCorrCell = 0;
    MaxCorrCell = 255;
    KickDownCell = 255;
    ResetMeterButtons();
    TpsMultimeter1_img->SetVisible(true);
    // Freed with the window, so that tests creating many windows leak nothing.
    o2GridOwner_ = std::make_unique<TTabGrid>();
    O2Grid = o2GridOwner_.get();
    O2Grid->Attach(StringGrid2);

    for (plat::TChart* chart : {TableChart, ChartLog, DashChart}) {
      chart->SetZoomMouseButton(plat::TMouseButton::mbLeft);
      chart->SetScrollMouseButton(plat::TMouseButton::mbRight);
    }

    // The order of creation is the order of delivery: window, byte channel, data log.
    Broadcaster = new TOrlekBroadcaster(this);
    Broadcaster->Subscribe(this);
    BTMethod = new TBTMethod(this, Broadcaster);
    BTMethod->ExpectedReplyLen = 3;
    for (std::int32_t id : ActiveBuildVariant().AcceptedIds) BTMethod->AddAcceptedId(id);
    Link = new TRXTX(this, BTMethod, Broadcaster);
    Table = new ::Table(this);
    InitCorrectionTable();
    // The block starts with the default preset: the dashboard shows it from the start.
    ShowOutputSettings();

    MTabControl->SetActiveTab(TabItem1);
    ToastLayout->SetOpacity(0);
    MTabControl->SetTabPosition(plat::TTabPosition::Bottom);
    MTabControl->SetTabIndex(kDashboardPage);
    MTabControl->SetTabPosition(plat::TTabPosition::None);

    Log = new TOrlekLog(this, O2Grid, Link, Broadcaster);
    Log->InitCharts(ChartLog, ChartO2, Table, Log_VScrlBox);

    DashMore_rect->SetVisible(false);
    TextConnection->SetText("");
    TrackBarMafNach->SetValue(0);
    TrackBarMafKon->SetValue(255);
    Language = 0;
  } catch (const plat::Exception& e) {
    // A failure while creating the shared objects ends INIT quietly; what exists stays.
    plat::log::Warning(plat::log::TCategory::Window, "start-up ended early: " + e.Message());
    return;
  }

  try {
    if (LoadProgramState(ConfigFileName)) {
      Lang_txt->SetText(Language == 1 ? "En" : "Ru");
      SetLanguage(Language == 1 ? 1 : 0);
    } else {
      Language = 0;
      SetLanguage(0);
      LastFolder = std::filesystem::current_path().string();
      O2Grid->FillDefault(TTabGrid::kDefaultValue, TTabGrid::kDefaultXMax, TTabGrid::kDefaultYMax);
      O2Grid->Min = TTabGrid::kDefaultMin;
      O2Grid->Max = TTabGrid::kDefaultMax;
      MeterChannel = kFirstMeterChannel;
    }
  } catch (const plat::Exception& e) {
    plat::log::Warning(plat::log::TCategory::Window, "state not applied: " + e.Message());
    plat::ShowMessage(e.Message());
  }
  startupFinished_ = true;
  plat::ReportScriptEvent("started");

  try {
    if (plat::TColorAnimation* ani = MeterAnimation(MeterChannel)) ani->Start();
  } catch (const plat::Exception& e) {
    plat::log::Warning(plat::log::TCategory::Window, "meter animation not started: " + e.Message());
  }
}

plat::TColorAnimation* TTabbedForm::MeterAnimation(std::int32_t channel) const {
  // Below the first channel is the language button's.
  if (channel < kFirstMeterChannel || channel > kLastMeterChannel) return nullptr;
  return LangOrMeterAnimation(channel);
}

void TTabbedForm::ResetMeterButtons() {
  static constexpr const char* kPictures[] = {"TpsMultimeter1_img",   "TpsMultimeter2_img",
                                              "TpsMultimeterRef_img", "TpsMultimeterAt_img",
                                              "TpsMultimeterO2_img",  "TpsMultimeterIAT_img"};
  static constexpr const char* kButtons[] = {"One_rect", "Two_rect", "REF_rect",
                                             "AT_rect",  "O2_rect",  "IAT_rect"};
  for (const char* name : kPictures) HideControl(dynamic_cast<plat::TControl*>(FindByName(name)));
  for (const char* name : kButtons)
    if (auto* r = dynamic_cast<plat::TShape*>(FindByName(name))) {
      r->Fill().SetKind(plat::TBrushKind::Solid);
      r->Fill().SetColor(kMeterButtonColour);
    }
}

// ---- shut-down --------------------------------------------------------------------------------

void TTabbedForm::FormClose(plat::TComponent* /*sender*/, plat::TCloseAction& /*action*/) {
  if (!MTabControl->Enabled()) return;
  try {
    if (Stop_img->Visible()) {
      StartStop_rectClick(StartStop_rect);
      plat::Sleep(500);
    }
    if (BTMethod) BTMethod->CancelTasks();
  } catch (const std::exception& e) {
    plat::log::Warning(plat::log::TCategory::Window, std::string("closing: ") + e.what());
    plat::ShowMessage(std::string("MainForm_ErrorClosBT:") + e.what());
  }
  if (startupFinished_) SaveProgramState(ConfigFileName);
  plat::Sleep(200);
  StopWorkers();
}

// A settings write that runs is let finish (its toasts and message boxes still show while the
// loop is served), so the converter never keeps half a block; only then is the search ended and
// the socket closed, which wakes any reader blocked on it.
void TTabbedForm::PlaySound(const std::string& file) {
  try {
    MediaPlayer1->SetFileName(file);
    MediaPlayer1->Play();
  } catch (const std::exception& e) {
    plat::log::Warning(plat::log::TCategory::Window, "sound " + file + " not played: " + e.what());
  }
}

void TTabbedForm::StopWorkers() {
  if (workersStopped_) return;
  workersStopped_ = true;
  try {
    if (Log) Log->EndThread();
    if (Table) Table->WaitForWriter();
    StopFirmwareUpdate();
    if (BTMethod) BTMethod->Shutdown();
  } catch (const std::exception& e) {
    plat::log::Warning(plat::log::TCategory::Window,
                       std::string("stopping the workers: ") + e.what());
    plat::ShowMessage(std::string("MainForm_ErrorClosBT:") + e.what());
  }
}

// ---- messages --------------------------------------------------------------------------------

void TTabbedForm::Dispatch(TOrlekMessage& msg) {
  switch (msg.Msg) {
    case msgStreamStarted:
      EnableStreamLockedControls(false);
      plat::ReportScriptEvent("stream started");
      break;
    case msgStreamStopped:
      EnableStreamLockedControls(true);
      Start_img->SetVisible(true);
      Stop_img->SetVisible(false);
      plat::ReportScriptEvent("stream stopped");
      break;
    case msgConnected: {
      Link->MarkConnected();
      Table->SetLink(Link);
      // The identify resumed a run that was stopped while it ran: the converter streams for
      // nobody. Stopped first, so that the window and the converter agree and the read can run.
      if (BTMethod->TakeLogResumed() && !StreamingRuns() && Log) Log->StopStrayStream();
      // A kept change is for the reconnect it was set for, whichever way that goes; on another
      // converter it is dropped and the read shows that converter's block.
      const bool kept = Table->TakeKeptBlock();
      for (int i = 1; i < SettingsCombo->Count(); ++i)
        SettingsCombo->ListItem(i)->SetVisible(false);
      if (BTMethod->ReplyIsCurrentFirmware()) {
        for (plat::TControl* c :
             {static_cast<plat::TControl*>(Layout1), static_cast<plat::TControl*>(Menu_lay),
              static_cast<plat::TControl*>(SettingsCombo),
              static_cast<plat::TControl*>(Settings_rb), static_cast<plat::TControl*>(Layout10)})
          c->SetEnabled(true);
        if (BTMethod->GetReceivedReplyLen() > 1) {
          const std::int32_t id = BTMethod->GetDeviceId();
          auto show = [this](std::size_t item) {
            if (plat::TListBoxItem* it = SettingsCombo->ListItem(static_cast<int>(item)))
              it->SetVisible(true);
          };
          if (id == kBmwPresetsConverterId) {
            show(kBmw4PinPresetItem);
            show(kBmw3PinPresetItem);
          } else if (id == kStandardPresetsConverterId) {
            show(kNewStandardPresetItem);
            show(kOldStandardPresetItem);
          } else if (id == ActiveBuildVariant().FiatStiloPresetId) {
            show(kFiatStiloPresetItem);
          }
        }
        SettingsCombo->SetEnabled(true);
        Settings_rb->SetEnabled(true);
        if (Start_img->Visible()) {
          MTabControl->SetTabIndex(kDashboardPage);
          connectReadPending_ = true;
          connectReadKeeps_ = kept;
          ReadTab_rectClick(ReadTab_rect);
        } else {
          KeepShownBlockAsMine();
          QueueShownBlockToRun();
        }
      } else {
        std::string text = TextConnection->Text();
        text +=
            "\n\nВНИМАНИЕ!!!\nВАМ НЕОБХОДИМО ОБНОВИТь ПРОШИВКУ!!! \n\nATTENTION!!!\nYOU NEEED TO "
            "UPDATE THE FIRMWARE!!\n";
        TextConnection->SetText(text);
        Menu_lay->SetEnabled(false);
        Layout1->SetEnabled(false);
        text += "\n\nДиагностика/Diagnostics:";
        text += "\nBNTR: " + std::to_string(BTMethod->ExpectedReplyLen.load()) +
                "\nBR: " + std::to_string(BTMethod->ReceivedReplyLen.load()) + "\n\nRD: ";
        for (std::uint8_t b : BTMethod->ReplyBytes()) text += "\n" + std::to_string(b);
        TextConnection->SetText(text);
      }
      plat::ReportScriptEvent("connected");
      break;
    }
    case msgLinkLost:
      // Closing: nobody is to be searched for any more.
      if (workersStopped_) break;
      // The log thread has already cleared the link's flag: close the socket whatever the flag
      // says, or the converter's serial channel can stay taken by the dead link.
      StartSearch(true);
      plat::ReportScriptEvent("link lost");
      break;
    case msgLiveData:
      ShowLiveData(static_cast<TLiveDataMessage&>(msg));
      if (plat::Runtime* rt = plat::Runtime::TryCurrent()) rt->Counters().CountLive();
      plat::ReportScriptEvent("live");
      break;
    case msgFileChosen:
      FileChosen(msg);
      RouteFirmwareFile(static_cast<TFileChosenMessage&>(msg));
      break;
    case msgAutoCorrStep:
      AutoCorrStep(static_cast<TAutoCorrStepMessage&>(msg));
      break;
    case msgMafSmoothing:
      MafSmoothing(static_cast<TMafSmoothingMessage&>(msg));
      break;
    case msgStatusText:
      TextConnection->SetText(static_cast<TBroadcastMessage&>(msg).Text);
      break;
    default:
      break;
  }
}

void TTabbedForm::EnableStreamLockedControls(bool on) {
  for (plat::TControl* c :
       {static_cast<plat::TControl*>(DashWriteTab_rect),
        static_cast<plat::TControl*>(DashReadTab_rect), static_cast<plat::TControl*>(WriteTab_rect),
        static_cast<plat::TControl*>(ReadTab_rect), static_cast<plat::TControl*>(ComboBoxO2)})
    c->SetEnabled(on);
}

// Close-and-wake: the socket stays alive for a worker that holds it, which gets an error.
void TTabbedForm::DropLink() {
  BTMethod->DropLink();
}

void TTabbedForm::StartSearch(bool dropSocket) {
  BTTabSel_ani->Start();
  Countdown = kSearchSeconds;
  BtTime_lbl->SetText(std::to_string(kSearchSeconds));
  TimerBT->SetEnabled(true);
  Link->MarkDisconnected();
  if (dropSocket || BTMethod->IsConnected()) DropLink();
  BTMethod->StartConnectTask();
}

// ---- bottom bar and Bluetooth page ------------------------------------------------------------

void TTabbedForm::BTTabSel_rectClick(plat::TComponent* sender) {
  const auto tag = static_cast<std::uintptr_t>(sender ? sender->Tag : -1);
  if (tag > static_cast<std::uintptr_t>(kMorePage)) {
    ToastMessage_Off("Error:BTTabSel_rectClick something wrong!");
    return;
  }
  switch (tag) {
    case kTablePage:
      TabTabSel_ani->Start();
      return;
    case kLogPage:
      LogTabSel_ani->Start();
      return;
    case kDashboardPage:
      DashTabSel_ani->Start();
      return;
    case kMorePage:
      MoreTabSel_ani->Start();
      return;
    default:
      break;
  }
  if (!BTMethod || !Link) return;  // INIT did not get this far
  if (StreamingRuns() && !BTMethod->LogRestartPending.load()) return;
  if (MTabControl->TabIndex() != kBluetoothPage) {
    MTabControl->SetTabIndex(kBluetoothPage);
    return;
  }
  StartSearch(false);
}

void TTabbedForm::BTTabSel_aniFinish(plat::TComponent* sender) {
  auto* ani = dynamic_cast<plat::TAnimation*>(sender);
  if (!ani) return;
  ani->SetEnabled(false);
  if (ani->Tag != kBluetoothPage) MTabControl->SetTabIndex(static_cast<int>(ani->Tag));
  if (ani->Tag == kDashboardPage) {
    for (plat::TBitmapAnimation* view : {CorrSetup_ani, Ox_ani, Throttle_ani}) {
      view->SetDelay(0.3);
      view->Tag = kAttentionPlayTag;
      view->Start();
    }
  }
}

void TTabbedForm::TimerBTTimer(plat::TComponent* /*sender*/) {
  if (!BTMethod || !Link) return;
  if (BTMethod->IsConnected()) {
    TimerBT->SetEnabled(false);
    BtAniIndicator->SetVisible(false);
    BtAniRect->SetVisible(false);
    WasConnected = true;
    Link->FollowLink();
    Table->SetLink(Link);
    PlaySound(SoundPath(kGoodSound));
    if (StreamingRuns()) MTabControl->SetTabIndex(kDashboardPage);
    TextConnection->SetText(TextConnection->Text() + "\n");
    return;
  }
  if (WasConnected) {
    // The loss steps run once; a sound that cannot play is skipped quietly.
    WasConnected = false;
    ToastMessage_Off("");
    Link->FollowLink();
    PlaySound(SoundPath(kBadSound));
  }
  BtAniIndicator->SetVisible(true);
  BtAniRect->SetVisible(true);
  --Countdown;
  if (Countdown <= 0) {
    BtTime_lbl->SetText("0");
    // The next tick counts down from the top again.
    Countdown = kSearchSeconds + 1;
  } else {
    BtTime_lbl->SetText(std::to_string(Countdown));
  }
  plat::ReportScriptEvent("countdown " + BtTime_lbl->Text());
}

void TTabbedForm::TextConnectionChange(plat::TComponent* /*sender*/) {
  TextConnection->GoToTextEnd();
}

// ---- toasts, busy indicator, views, "more" panel ----------------------------------------------

void TTabbedForm::ToastMessage_On(const std::string& text) {
  std::weak_ptr<bool> alive = alive_;
  plat::TThread::ForceQueue(nullptr, [this, alive, text] {
    auto a = alive.lock();
    if (!a || !*a) return;
    ToastLayout->SetVisible(true);
    ToastLayout->SetWidth(ClientWidth());
    ToastLayout->SetAlign(plat::TAlignLayout::Center);
    ToastLayout->SetOpacity(1);
    ToastAnimation->SetEnabled(false);
    MsgText->SetText(text);
    if (plat::Runtime* rt = plat::Runtime::TryCurrent()) rt->Loop().ProcessPending();
  });
}

void TTabbedForm::ToastMessage_Off(const std::string& text) {
  std::weak_ptr<bool> alive = alive_;
  plat::TThread::ForceQueue(nullptr, [this, alive, text] {
    auto a = alive.lock();
    if (!a || !*a) return;
    ToastLayout->SetVisible(true);
    // Fully visible through the delay, then the fade; a fade already running starts again, so
    // the new text is never shown at opacity 0 or cut short by the old fade.
    ToastLayout->SetOpacity(1);
    ToastAnimation->Stop();
    ToastAnimation->Start();
    MsgText->SetText(text);
  });
}

// Nothing to do: the fade leaves the toast at opacity 0, and the next toast shows it again.
void TTabbedForm::ToastAnimationFinish(plat::TComponent* /*sender*/) {}

void TTabbedForm::ShowBusy(bool on) {
  CalibrationAniRect->SetVisible(on);
  BtAniIndicator->SetVisible(on);
}

void TTabbedForm::BtnOkClosesViewClick(plat::TComponent* /*sender*/) {
  for (plat::TLayout* view : {Oxygen_Sensor_layout, TPS_Setup_layout, Corr_Setup_layout}) {
    view->SetOpacity(0);
    view->SetVisible(false);
  }
  BackButton_rect->SetVisible(false);
}

void TTabbedForm::TabMore_rectClick(plat::TComponent* /*sender*/) {
  TabMoreImg_ani->Start();
}

void TTabbedForm::TabMoreImg_aniFinish(plat::TComponent* /*sender*/) {
  TabMoreImg_ani->SetEnabled(false);
  if (TabMore_layt->Visible()) {
    TabMoreLayout_ani->SetStartValue(0.95);
    TabMoreLayout_ani->SetStopValue(0);
    TabMoreLayout_ani->Start();
  } else {
    TabMoreRect_ani->Start();
    TabMore_layt->SetVisible(true);
    TabMoreLayout_ani->SetStartValue(0);
    TabMoreLayout_ani->SetStopValue(0.95);
    TabMoreLayout_ani->Start();
  }
}

void TTabbedForm::TabMoreLayout_aniFinish(plat::TComponent* /*sender*/) {
  TabMoreLayout_ani->SetEnabled(false);
  if (TabMoreLayout_ani->StopValue() != 0) return;
  TabMore_layt->SetVisible(false);
  TabMoreRect_ani->Stop();
  TabMore_rect->Fill().SetGradient(plat::TGradient::Linear(kTabMoreRestFrom, kTabMoreRestTo));
}

// ---- read and write buttons --------------------------------------------------------------------

void TTabbedForm::ReadTab_rectClick(plat::TComponent* sender) {
  if (!sender) return;
  switch (sender->Tag) {
    case kTabReadTag:
      ReadTab_ani->Start();
      break;
    case kTabWriteTag:
      WriteTab_ani->Start();
      break;
    case kDashReadTag:
      DashReadTab_ani->Start();
      break;
    case kDashWriteTag:
      DashWriteTab_ani->Start();
      break;
    case kEngineTempTag:
      if (DashEngineTemp_ani->Running())
        DashEngineTemp_ani->Stop();
      else
        DashEngineTemp_ani->Start();
      break;
    case kBackTag:
      BackAnimation->Start();
      break;
    default:
      break;
  }
}

void TTabbedForm::ReadTab_aniFinish(plat::TComponent* sender) {
  if (!sender || !Table) return;
  switch (sender->Tag) {
    case kTabReadTag:
    case kDashReadTag: {
      (sender->Tag == kTabReadTag ? ReadTab_ani : DashReadTab_ani)->Stop();
      // The connect's own read is for a converter that does not stream: a start tapped during
      // its animation has the link now, and the read would purge the stream's frames.
      const bool connectRead =
          sender->Tag == kTabReadTag && std::exchange(connectReadPending_, false);
      const bool keep = std::exchange(connectReadKeeps_, false) && connectRead;
      // The user asked for the converter's values: no kept change outlives this read.
      if (!connectRead) Table->EndKeptBlock();
      if (connectRead && StreamingRuns()) {
        KeepShownBlockAsMine();
        SendShownBlockToRun();
        plat::ReportScriptEvent("read skipped");
        break;
      }
      // The read holds this thread: a script times what it meets from here.
      plat::ReportScriptEvent("read started");
      // A block a lost link cut short stays the tuner's through the reconnect's read: "Mine"
      // becomes what the converter holds (or, on "Mine", the block shown, as any live send there
      // makes it), the block shown stays, with its preset, and goes to the converter live as an
      // edit does, so that the write the box advised stores it.
      const cmd::TSettingsValues shown = Table->Tab.Values();
      // A refused or failed read leaves the block as it was, and keeps the user's own values
      // and the preset chosen (before the first backup the block shown becomes them); the
      // dashboard shows the block whichever way the read ended.
      const bool ok = Table->ReadFromConverter();
      const cmd::TSettingsValues read = Table->Tab.Values();
      if (ok) {
        Table->BackupTab();
        if (keep) Table->Tab.Assign(shown);
        ShowOutputSettings();
        if (keep)
          SendSettingsBlock();
        else
          SettingsCombo->SetItemIndex(0);
      } else {
        ShowOutputSettings();
        KeepShownBlockAsMine();
      }
      if (sender->Tag == kDashReadTag) ShowBusy(false);
      // The values read are checked, not a kept block put back over them; the box says which
      // of the two is shown.
      if (ok) WarnSettingsOutOfRange(read, keep);
      plat::ReportScriptEvent(ok ? "read ok" : "read failed");
      break;
    }
    case kTabWriteTag:
    case kDashWriteTag:
      (sender->Tag == kTabWriteTag ? WriteTab_ani : DashWriteTab_ani)->Stop();
      // The written values become the user's own only once the converter proved to hold
      // them; a failed write leaves the backup and the shown preset alone, unless there is no
      // backup yet: then what was sent is the block the user had.
      Table->OnWriteEnded = [this](::Table::TWriteEnd end, const cmd::TSettingsValues& written) {
        const bool ok = end == ::Table::TWriteEnd::Stored;
        plat::ReportScriptEvent(ok ? "write ok" : "write failed");
        if (!ok && Table->HasBackup()) return;
        Table->SetBackup(written);
        SettingsCombo->SetItemIndex(0);
      };
      plat::ReportScriptEvent("write started");
      if (!Table->WriteToConverter()) KeepShownBlockAsMine();
      break;
    case kEngineTempTag:
      DashEngineTemp_ani->Stop();
      break;
    case kBackTag:
      BackAnimation->Stop();
      BtnOkClosesViewClick(Button4);
      break;
    default:
      break;
  }
}

void TTabbedForm::KeepShownBlockAsMine() {
  if (Table->HasBackup()) return;
  Table->BackupTab();
  SettingsCombo->SetItemIndex(0);
}

// ---- About -------------------------------------------------------------------------------------

void TTabbedForm::About_ImageButtonClick(plat::TComponent* /*sender*/) {
  About_BitAni->Start();
}

void TTabbedForm::About_BitAniFinish(plat::TComponent* /*sender*/) {
  About_BitAni->SetEnabled(false);
  Hotkeys_layout->SetVisible(!Hotkeys_layout->Visible());
}
