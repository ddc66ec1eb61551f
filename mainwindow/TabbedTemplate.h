#pragma once
// The main window: its pages, the bottom bar, the Bluetooth search page, toasts, the busy
// indicator and the panels, and the one-time creation of the objects the other parts share.
// Controls, animations and timers come from the form resource TabbedForm.form; the members
// below are bound to them by name.

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "MyLib/Sw/Bluetooth/OrlekBroadcaster.h"
#include "converter/Commands.h"
#include "converter/CorrTable.h"
#include "mainwindow/HeldHotKey.h"
#include "platform/Animations.h"
#include "platform/Chart.h"
#include "platform/Controls.h"
#include "platform/Media.h"
#include "platform/Timer.h"

class TBTMethod;
class TRXTX;
class Table;
class TOrlekLog;
class TTabGrid;
class TFirmwareRun;
struct TFileChosenMessage;

struct TLiveDataMessage;
namespace settings {
struct TTable;
}

// The eight MAF number boxes (SmoothTps_nb, ...) are the window's TMafBoxes part, handed whole to
// the correction table.
class TTabbedForm : public plat::TForm, public TOrlekReceiver, public TMafBoxes {
 public:
  // Loads the form resource; no shared object exists until the first show.
  explicit TTabbedForm(plat::TComponent* owner);
  ~TTabbedForm() override;

  // The form resource is built into the program; with $QUORVANT_FORMS set it is read from that
  // folder instead (to try a design without a rebuild).
  static std::string ResourcePath();

  // ---- start-up and shut-down
  void FormShow(plat::TComponent* sender);
  void INIT();
  void FormClose(plat::TComponent* sender, plat::TCloseAction& action);

  // ---- broadcaster receiver
  void Dispatch(TOrlekMessage& msg) override;

  // ---- bottom bar, Bluetooth page and search timer
  void BTTabSel_rectClick(plat::TComponent* sender);
  void BTTabSel_aniFinish(plat::TComponent* sender);
  void TimerBTTimer(plat::TComponent* sender);
  void TextConnectionChange(plat::TComponent* sender);

  // ---- toasts, busy indicator, views and the "more" panel
  // Any thread: the work is queued to the UI thread.
  void ToastMessage_On(const std::string& text);
  void ToastMessage_Off(const std::string& text);
  void ToastAnimationFinish(plat::TComponent* sender);
  void ShowBusy(bool on);
  void BtnOkClosesViewClick(plat::TComponent* sender);
  void TabMore_rectClick(plat::TComponent* sender);
  void TabMoreImg_aniFinish(plat::TComponent* sender);
  void TabMoreLayout_aniFinish(plat::TComponent* sender);

  // ---- read and write buttons (the message of a good identify starts a read through them)
  void ReadTab_rectClick(plat::TComponent* sender);
  void ReadTab_aniFinish(plat::TComponent* sender);

  // ---- streaming button (closing the window stops streaming through it); body in TabbedLog.cpp
  void StartStop_rectClick(plat::TComponent* sender);

  // ---- About
  void About_ImageButtonClick(plat::TComponent* sender);
  void About_BitAniFinish(plat::TComponent* sender);

  // ---- multimeter buttons
  void ResetMeterButtons();

  // Streaming runs while the start picture is hidden.
  bool StreamingRuns() const { return !Start_img->Visible(); }

  // The process-wide state of the window's unit (INIT's one-shot flag, the search timer's
  // "was connected"), back to program start. Tests only.
  static void ResetUnitStateForTesting();
  static bool WasConnectedForTesting();

  // ---- shared objects and state (the file browser, language texts and program-state file
  // reach them through TabbedForm)
  TRXTX* Link = nullptr;
  std::string SoundFolder;
  TTabGrid* O2Grid = nullptr;
  std::uint8_t Language = 0;
  TBTMethod* BTMethod = nullptr;
  std::string LastFolder;
  std::uint8_t MinCorrCell = 0;
  std::uint8_t MaxCorrCell = 0;
  std::uint8_t KickDownCell = 0;
  std::int32_t MeterChannel = 0;
  std::int32_t Countdown = 0;
  std::int32_t ServiceClicks = 0;
  TOrlekBroadcaster* Broadcaster = nullptr;
  ::Table* Table = nullptr;
  TOrlekLog* Log = nullptr;

  // ---- controls this window's code uses
  plat::TTabControl* MTabControl = nullptr;
  plat::TTabItem* TabItem1 = nullptr;
  plat::TRectangle* Rectangle18 = nullptr;
  plat::TRoundRect* BTTabSel_rect = nullptr;
  plat::TBitmapAnimation* BTTabSel_ani = nullptr;
  plat::TRoundRect* TabTabSel_rect = nullptr;
  plat::TBitmapAnimation* TabTabSel_ani = nullptr;
  plat::TRoundRect* LogTabSel_rect = nullptr;
  plat::TBitmapAnimation* LogTabSel_ani = nullptr;
  plat::TRoundRect* DashTabSel_rect = nullptr;
  plat::TBitmapAnimation* DashTabSel_ani = nullptr;
  plat::TRoundRect* MoreTabSel_rect = nullptr;
  plat::TBitmapAnimation* MoreTabSel_ani = nullptr;
  plat::TText* Lang_txt = nullptr;
  plat::TTimer* TimerBT = nullptr;
  plat::TMediaPlayer* MediaPlayer1 = nullptr;
  plat::TMemo* TextConnection = nullptr;
  plat::TLayout* Hotkeys_layout = nullptr;
  plat::TImageButton* About_ImageButton = nullptr;
  plat::TBitmapAnimation* About_BitAni = nullptr;
  plat::TButton* ButtonStorageManagement = nullptr;

  plat::TTabControl* Table_tabcontrol = nullptr;
  plat::TChart* TableChart = nullptr;
  plat::TChart* ChartLog = nullptr;
  plat::TChart* DashChart = nullptr;
  plat::TRectangle* ReadTab_rect = nullptr;
  plat::TBitmapAnimation* ReadTab_ani = nullptr;
  plat::TRectangle* WriteTab_rect = nullptr;
  plat::TBitmapAnimation* WriteTab_ani = nullptr;
  plat::TRectangle* TabMore_rect = nullptr;
  plat::TBitmapAnimation* TabMoreImg_ani = nullptr;
  plat::TColorAnimation* TabMoreRect_ani = nullptr;
  plat::TLayout* TabMore_layt = nullptr;
  plat::TFloatAnimation* TabMoreLayout_ani = nullptr;
  plat::TLayout* LogSetup_layt = nullptr;

  plat::TLayout* Menu_lay = nullptr;
  plat::TRoundRect* StartStop_rect = nullptr;
  plat::TImage* Start_img = nullptr;
  plat::TImage* Stop_img = nullptr;
  plat::TRectangle* DashReadTab_rect = nullptr;
  plat::TBitmapAnimation* DashReadTab_ani = nullptr;
  plat::TRectangle* DashWriteTab_rect = nullptr;
  plat::TBitmapAnimation* DashWriteTab_ani = nullptr;
  plat::TBitmapAnimation* DashEngineTemp_ani = nullptr;
  plat::TRectangle* BackButton_rect = nullptr;
  plat::TBitmapAnimation* BackAnimation = nullptr;
  plat::TRectangle* DashMore_rect = nullptr;
  plat::TLayout* Layout1 = nullptr;
  plat::TLayout* Layout10 = nullptr;
  plat::TComboBox* SettingsCombo = nullptr;
  plat::TRadioButton* Settings_rb = nullptr;
  plat::TComboBox* ComboBoxO2 = nullptr;
  plat::TBitmapAnimation* Throttle_ani = nullptr;
  plat::TBitmapAnimation* Ox_ani = nullptr;
  plat::TBitmapAnimation* CorrSetup_ani = nullptr;
  plat::TLayout* TPS_Setup_layout = nullptr;
  plat::TLayout* Oxygen_Sensor_layout = nullptr;
  plat::TLayout* Corr_Setup_layout = nullptr;
  plat::TButton* Button4 = nullptr;
  plat::TText* Corr_txt = nullptr;
  plat::TTrackBar* TrackBarMafNach = nullptr;
  plat::TTrackBar* TrackBarMafKon = nullptr;
  plat::TImage* TpsMultimeter1_img = nullptr;

  plat::TLayout* ToastLayout = nullptr;
  plat::TText* MsgText = nullptr;
  plat::TFloatAnimation* ToastAnimation = nullptr;
  plat::TRectangle* CalibrationAniRect = nullptr;
  plat::TAniIndicator* BtAniIndicator = nullptr;
  plat::TLabel* BtTime_lbl = nullptr;
  plat::TRoundRect* BtAniRect = nullptr;

  // ---- O2 sensor setup, hot keys, multimeter and language toggle, state file
  // The input went to another window or a modal box: held hot keys and a held log marker count
  // as released, since their releases will not come here.
  void CancelCapture() override;
  void OxBase_rectClick(plat::TComponent* sender);
  void Ox_aniFinish(plat::TComponent* sender);
  void OS_Setup_aniFinish(plat::TComponent* sender);
  void FillO2RefGrid_btnClick(plat::TComponent* sender);
  void ComboBoxO2Change(plat::TComponent* sender);
  void ComboBoxO2OutputChange(plat::TComponent* sender);
  void O2Offset_numboxChange(plat::TComponent* sender);
  void OffsetO2_dialChange(plat::TComponent* sender);
  void FormKeyDown(plat::TComponent* sender, std::uint16_t& key, char32_t& keyChar,
                   plat::TShiftState shift);
  void FormKeyUp(plat::TComponent* sender, std::uint16_t& key, char32_t& keyChar,
                 plat::TShiftState shift);
  void Lang_txtClick(plat::TComponent* sender);
  void LangAnimationFinish(plat::TComponent* sender);
  // INIT ran to its end; a window whose start-up broke off keeps the old state file.
  bool StartupFinished() const { return startupFinished_; }

  plat::TStringGrid* StringGrid2 = nullptr;
  plat::TComboBox* ComboBoxO2Output = nullptr;
  plat::TArcDial* OffsetO2_dial = nullptr;
  plat::TNumberBox* O2Offset_numbox = nullptr;
  plat::TNumberBox* O2Ref_numbox = nullptr;
  plat::TFloatAnimation* OS_Setup_ani = nullptr;
  plat::TRectangle* OxBase_rect = nullptr;
  plat::TColorAnimation* LangAnimation = nullptr;
  plat::TLabel* OffsetLabel = nullptr;
  plat::TMemo* Memo1 = nullptr;

  // ---- firmware transfer
  // Opens the file browser for firmware images.
  void FwUpd_rectClick(plat::TComponent* sender);
  // msgFileChosen with a firmware image chosen for opening starts a transfer.
  void RouteFirmwareFile(const TFileChosenMessage& msg);
  // Starts one transfer of the image in fileName; a second one while it runs is refused.
  void StartFirmwareUpdate(const std::string& fileName);
  // The page selector bar and the More page.
  void EnableControls(bool on);
  bool FirmwareUpdateRuns() const;
  plat::TLayout* Layout22 = nullptr;
  plat::TRectangle* Rectangle16 = nullptr;
  plat::TRectangle* FwUpd_rect = nullptr;

  // ---- correction table and correction screens
  // Table tab: one-to-one, interpolation, extrapolation, undo and redo, curve buttons, charts.
  void OneToOne_txtClick(plat::TComponent* sender);
  void OneToOne_aniFinish(plat::TComponent* sender);
  void TabExtrap_btnClick(plat::TComponent* sender);
  void TabInterp_btnClick(plat::TComponent* sender);
  void TabUndo_btnClick(plat::TComponent* sender);
  void TabRedo_btnClick(plat::TComponent* sender);
  void TableChartGesture(plat::TComponent* sender, const plat::TGestureEventInfo& info,
                         bool& handled);
  void DashChartGesture(plat::TComponent* sender, const plat::TGestureEventInfo& info,
                        bool& handled);
  void DashChartClick(plat::TComponent* sender);
  void SpeedButton3Click(plat::TComponent* sender);
  void TabEdit_spbtnClick(plat::TComponent* sender);
  void IatCorrEdit_spbtnClick(plat::TComponent* sender);
  void EctCorrEdit_spbtnClick(plat::TComponent* sender);
  void TrainedEdit_spbtnClick(plat::TComponent* sender);
  void ButtonPlusClick(plat::TComponent* sender);
  void ButtonMinusClick(plat::TComponent* sender);
  // Dashboard correction panel, window sliders, clear buttons, setup view, log marker.
  void Corr_dialChange(plat::TComponent* sender);
  void Corr_numboxChange(plat::TComponent* sender);
  void RadioButton1Change(plat::TComponent* sender);
  void DashApplyToTable_rectClick(plat::TComponent* sender);
  void DashApplyToTable_aniFinish(plat::TComponent* sender);
  void DashAutoRectClick(plat::TComponent* sender);
  void TrackBarMafNachChange(plat::TComponent* sender);
  void ShowBordersSliders_rectClick(plat::TComponent* sender);
  void ClearTrainedInWindow_sbtnClick(plat::TComponent* sender);
  void ClearTrainedAll_sbtnClick(plat::TComponent* sender);
  void CorrSetup_rectClick(plat::TComponent* sender);
  void CorrSetup_aniFinish(plat::TComponent* sender);
  void Corr_Setup_aniFinish(plat::TComponent* sender);
  void ComboBoxAutoCorrTypeChange(plat::TComponent* sender);
  void Marker_rectMouseDown(plat::TComponent* sender, plat::TMouseButton button,
                            plat::TShiftState shift, float x, float y);
  void Marker_rectMouseUp(plat::TComponent* sender, plat::TMouseButton button,
                          plat::TShiftState shift, float x, float y);

  plat::TArcDial* Corr_dial = nullptr;
  plat::TNumberBox* Corr_numbox = nullptr;
  plat::TRadioButton* RadioButton1 = nullptr;
  plat::TRadioButton* RadioButton2 = nullptr;
  plat::TRadioButton* RadioButton3 = nullptr;
  plat::TRadioButton* RadioButton4 = nullptr;
  plat::TRoundRect* DashApplyToTable_rect = nullptr;
  plat::TBitmapAnimation* DashApplyToTable_ani = nullptr;
  plat::TRoundRect* DashAutoRect = nullptr;
  plat::TImage* DashAutoDisabled_img = nullptr;
  plat::TImage* DashAutoEnabled_img = nullptr;
  plat::TRectangle* CorrSetup_rect = nullptr;
  plat::TLabel* CorrType_lbl = nullptr;
  plat::TRectangle* Borders_rect = nullptr;
  plat::TNumberBox* MafBeg_nbox = nullptr;
  plat::TNumberBox* MafEnd_nbox = nullptr;
  plat::TLabel* Pulsations_lbl = nullptr;
  plat::TRoundRect* ShowBordersSliders_rect = nullptr;
  plat::TFloatAnimation* CorrTxt_ani = nullptr;
  plat::TFloatAnimation* Corr_Setup_ani = nullptr;
  plat::TComboBox* ComboBoxAutoCorrType = nullptr;
  plat::TRoundRect* Marker_rect = nullptr;
  plat::TRectangle* DashMafMeter_rect = nullptr;
  plat::TColorAnimation* OneToOne_ani = nullptr;
  plat::TSpeedButton* TabExtrap_btn = nullptr;
  plat::TSpeedButton* LogExtrap_btn = nullptr;
  plat::TSpeedButton* DashExtrap_btn = nullptr;
  plat::TSpeedButton* TabInterp_btn = nullptr;
  plat::TSpeedButton* LogInterp_btn = nullptr;
  plat::TSpeedButton* DashInterp_btn = nullptr;
  plat::TLabel* TabChartCurve_lbl = nullptr;
  plat::TRectangle* TabTopRectangle = nullptr;
  plat::TRectangle* Rectangle8 = nullptr;

  // ---- files: open and save buttons, save-all, the browser's answer (msgFileChosen)
  void TabOpen_rectClick(plat::TComponent* sender);
  void TabOpen_aniFinish(plat::TComponent* sender);
  void SaveAll_rectClick(plat::TComponent* sender);
  void SaveAll_aniFinish(plat::TComponent* sender);
  // "D" + day, month, year + "T" + hours_minutes_seconds, whatever the locale.
  static std::string DefaultFileName(const std::tm& when);
  static std::string DefaultFileName();
  plat::TBitmapAnimation* TabOpen_ani = nullptr;
  plat::TBitmapAnimation* TabSave_ani = nullptr;
  plat::TBitmapAnimation* LogOpen_ani = nullptr;
  plat::TBitmapAnimation* LogSave_ani = nullptr;
  plat::TBitmapAnimation* SaveAll_ani = nullptr;

  // ---- data log: streaming, live values, log charts (TabbedLog.cpp)
  void RegisterLogHandlers();
  void BindLogControls();
  // msgLiveData: the live angle, outputs and O2 gauge.
  void ShowLiveData(const TLiveDataMessage& live);
  void ChartLogGesture(plat::TComponent* sender, const plat::TGestureEventInfo& info,
                       bool& handled);
  void ChartLogScroll(plat::TComponent* sender);
  void ChartLogUndoZoom(plat::TComponent* sender);
  void ChartLogZoom(plat::TComponent* sender);
  // The log-settings panel with the legend buttons (its button is created hidden).
  void LogSetup_rectClick(plat::TComponent* sender);
  void LogSetup_aniFinish(plat::TComponent* sender);
  void LogSetupLayout_aniFinish(plat::TComponent* sender);
  plat::TRoundRect* LogSetup_rect = nullptr;
  plat::TBitmapAnimation* LogSetup_ani = nullptr;
  plat::TColorAnimation* LogSetupRect_ani = nullptr;
  plat::TFloatAnimation* LogSetupLayout_ani = nullptr;
  plat::TChart* ChartO2 = nullptr;
  plat::TVertScrollBox* Log_VScrlBox = nullptr;
  plat::TRectangle* LogTop_rect = nullptr;
  plat::TRectangle* Rectangle9 = nullptr;
  plat::TImage* GStart_img = nullptr;
  plat::TImage* GStop_img = nullptr;
  plat::TNumberBox* TPSAngle_numbox = nullptr;
  plat::TChart* TracksChart = nullptr;
  plat::TRectangle* Throttle_rect = nullptr;
  plat::TRectangle* ThrottleMeter_rect = nullptr;
  plat::TRectangle* Out1Rect = nullptr;
  plat::TRectangle* Out2Rect = nullptr;
  plat::TLabel* Out1_lbl = nullptr;
  plat::TLabel* Out2_lbl = nullptr;
  plat::TLabel* At_lbl = nullptr;
  plat::TRectangle* OxMeter_rect = nullptr;
  plat::TLabel* OxValue_lbl = nullptr;
  plat::TNumberBox* MafPulsations_nbox = nullptr;
  plat::TRadioButton* VFall_rb = nullptr;
  plat::TNumberBox* ForcedIdleRpm_nbox = nullptr;
  plat::TNumberBox* ForcedIdleTps_nbox = nullptr;
  plat::TNumberBox* Fast_nbox = nullptr;
  plat::TNumberBox* Fine_nbox = nullptr;

  // ---- settings editing, output display, table commands and TPS setup
  // Captions of the settings group and the track chart, from Table.Tab.
  void ShowOutputSettings();
  // The settings table the group's captions and steps follow: the program's own unless another
  // is given here (tests), which must then outlive the window.
  void UseSettingsTable(const settings::TTable& rows);
  // After a read: one message naming the settings of the block read that came out of range
  // (they stay as read, unless `keptShown`: the tuner's kept block was put back over them).
  void WarnSettingsOutOfRange(const cmd::TSettingsValues& read, bool keptShown = false);
  void MinusBtnClick(plat::TComponent* sender);
  void MinusBtnMouseDown(plat::TComponent* sender, plat::TMouseButton button,
                         plat::TShiftState shift, float x, float y);
  void MinusBtnMouseUp(plat::TComponent* sender, plat::TMouseButton button, plat::TShiftState shift,
                       float x, float y);
  void TimerPlusMinusButtonsTimer(plat::TComponent* sender);
  void SettingsComboChange(plat::TComponent* sender);
  void K2Fixed_checkboxChange(plat::TComponent* sender);
  void InCounts_CheckBoxChange(plat::TComponent* sender);
  void Rectangle16Click(plat::TComponent* sender);
  void Out1RectClick(plat::TComponent* sender);
  void Defaults_rctClick(plat::TComponent* sender);
  void Defaults_aniFinish(plat::TComponent* sender);
  void TabReset_rectClick(plat::TComponent* sender);
  void TabReset_aniFinish(plat::TComponent* sender);
  void ZoomMoveTable_sbtnClick(plat::TComponent* sender);
  void ZoomMoveLog_sbtnClick(plat::TComponent* sender);
  void ZoomMoveDashChart_sbtnClick(plat::TComponent* sender);
  void MTabControlGesture(plat::TComponent* sender, const plat::TGestureEventInfo& info,
                          bool& handled);
  void Throttle_rectClick(plat::TComponent* sender);
  void TPSAngle_numboxMouseDown(plat::TComponent* sender, plat::TMouseButton button,
                                plat::TShiftState shift, float x, float y);
  void Throttle_aniFinish(plat::TComponent* sender);
  void TPS_Setup_aniFinish(plat::TComponent* sender);
  void Calibrate_btnClick(plat::TComponent* sender);
  void TimerCalibrationTimer(plat::TComponent* sender);
  void RefSwitchClick(plat::TComponent* sender);
  void ShowRefInputMode(bool checked);
  void Angle_SpinBoxChange(plat::TComponent* sender);
  void SmoothTps_nbChange(plat::TComponent* sender);
  void KickDown_switchClick(plat::TComponent* sender);
  void ButtontstClick(plat::TComponent* sender);
  void ButtonStorageManagementClick(plat::TComponent* sender);

  // Clicks on the More page's background that reveal the service controls, and on the OUT1
  // tile that reveal the output radio buttons: the gesture acts on the click that reaches its
  // number (and, for the More page, on every click after it).
  static constexpr std::int32_t kServiceClicksNeeded = 7;
  static constexpr std::int32_t kOut1ClicksNeeded = 5;
  static constexpr std::int32_t kCalibrationSeconds = 10;
  // The search's countdown starts here and, at 0, again from here.
  static constexpr std::int32_t kSearchSeconds = 60;
  // The Tag of MinusBtn and PlusBtn, and PlusMinusTag: the button a press or a repeat is for.
  static constexpr std::int32_t kMinusTag = 0;
  static constexpr std::int32_t kPlusTag = 1;
  std::int32_t PlusMinusTicks = 0;
  std::int32_t PlusMinusTag = 0;
  std::int32_t Out1Clicks = 0;

  plat::TRadioButton* RbAlpha = nullptr;
  plat::TRadioButton* Alpha2RB = nullptr;
  plat::TRadioButton* RB_AT_AlphaMin = nullptr;
  plat::TRadioButton* RB_AT_AlphaMax = nullptr;
  plat::TRadioButton* RB_AlphaWot = nullptr;
  plat::TRadioButton* RbHyst2 = nullptr;
  plat::TRadioButton* Rb_Out1_AlphaMin = nullptr;
  plat::TRadioButton* RB_OUT1_MIN = nullptr;
  plat::TRadioButton* RB_OUT1 = nullptr;
  plat::TRadioButton* RB_OUT2_MaxAlpha = nullptr;
  plat::TRadioButton* RB_OUT_WOT_K = nullptr;
  plat::TRadioButton* RB_AT_MIN = nullptr;
  plat::TRadioButton* RB_AT = nullptr;
  plat::TRadioButton* Track1MaxRB = nullptr;
  plat::TRadioButton* Track2MaxRB = nullptr;
  plat::TRadioButton* Track2MinRB = nullptr;
  plat::TButton* PlusBtn = nullptr;
  plat::TButton* MinusBtn = nullptr;
  plat::TTimer* TimerPlusMinusButtons = nullptr;
  plat::TLayout* LayoutAT = nullptr;
  plat::TLayout* LayoutOUT2 = nullptr;
  plat::TLayout* Layout44 = nullptr;
  plat::TLayout* Layout45 = nullptr;
  plat::TCheckBox* K2Fixed_checkbox = nullptr;
  plat::TCheckBox* InCounts_CheckBox = nullptr;
  plat::TRectangle* Menu_rect = nullptr;
  plat::TBitmapAnimation* Defaults_ani = nullptr;
  plat::TBitmapAnimation* TabReset_ani = nullptr;
  plat::TSpeedButton* ZoomMoveTable_sbtn = nullptr;
  plat::TSpeedButton* ZoomMoveLog_sbtn = nullptr;
  plat::TSpeedButton* ZoomMoveDashChart_sbtn = nullptr;
  plat::TImage* Throttle_img = nullptr;
  plat::TFloatAnimation* TPS_Setup_ani = nullptr;
  plat::TTimer* TimerCalibration = nullptr;
  plat::TRadioButton* Closed_rb = nullptr;
  plat::TButton* Calibrate_btn = nullptr;
  plat::TSwitch* RefSwitch = nullptr;
  plat::TLabel* Label8 = nullptr;
  plat::TLabel* Label9 = nullptr;
  plat::TSpinBox* Angle_SpinBox = nullptr;
  plat::TSwitch* KickDown_switch = nullptr;

  // ---- look: the current page on the bottom bar, the press pulse, no empty bands
  void BindLookControls();
  void ApplyLook();
  // Marks the bottom-bar button of the page shown.
  void MarkCurrentPage();
  // Lays out the settings group for the controls shown now; call it after showing or hiding any.
  void ArrangeSettingsGroup();
  // The AT band gives its height to the chart above while all its controls are hidden, and
  // takes it back as soon as one shows.
  void FitAtBand();
  // Shown OUT1/OUT2 panels take the left of the chart's row; the chart keeps the rest.
  void PlaceOutputPanels();

 private:
  // ---- O2 sensor setup, hot keys, multimeter and language toggle, state file
  void RegisterTuningHandlers();
  void BindTuningControls();
  // Hot key: the character's action (S/A/R not on auto-repeat).
  void HotKeyChar(char32_t c);
  // The colour animation of a language (0) or multimeter (1..6) tag, or nullptr.
  plat::TColorAnimation* LangOrMeterAnimation(std::intptr_t tag) const;
  // The last seen value of the O2 offset dial.
  std::int32_t lastO2Dial_ = 0;
  // S, A or R: pressed once per press, not per repeat.
  THeldHotKey heldHotKey_;
  // Space holds the log marker on.
  bool spaceHeld_ = false;
  bool startupFinished_ = false;
  std::unique_ptr<TTabGrid> o2GridOwner_;
  // ---- firmware transfer
  void RegisterFirmwareHandlers();
  void BindFirmwareControls();
  // Lets a running transfer end, or after a bound stops it before its next block, so that
  // nothing it uses is freed under it.
  void StopFirmwareUpdate();
  std::shared_ptr<TFirmwareRun> firmwareRun_;
  // ---- correction table and correction screens
  void InitCorrectionTable();
  void RegisterCorrectionHandlers();
  void BindCorrectionControls();
  void AutoCorrStep(const TAutoCorrStepMessage& msg);
  void MafSmoothing(const TMafSmoothingMessage& msg);
  void SelectEditTarget(std::int32_t target, const char* label);
  // The correction value and the window as the handlers pass them on.
  std::int32_t CorrValue() const;
  // The log marker: the fill of Marker_rect and the log's flag. A press always shows white to
  // red; a mouse release and a Space release each have their own resting colours.
  void SetLogMarker(bool pressed, const plat::TGradient& fill);
  std::int32_t WindowFirst() const;
  std::int32_t WindowLast() const;
  // The dial's last seen value.
  float lastDial_ = 0;
  void RegisterFilesHandlers();
  void BindFilesControls();
  void FileChosen(const TOrlekMessage& msg);
  // ---- settings editing, output display, table commands and TPS setup
  void RegisterSettingsHandlers();
  void BindSettingsControls();
  // The selector items' visibility, in list order.
  std::vector<bool> VisiblePresetItems() const;
  // Sends "fiub" and the block live; on item 0 the shown values become the user's own first.
  void SendSettingsBlock();
  // The settings block sent live; a send that fails is told in a box, and one the link's loss cut
  // short leaves the block kept through the reconnect's read.
  void SendSettingsLive();
  const settings::TTable& SettingsRows() const;
  // Looks up the radio button of each row of the settings table (null for a row without one).
  void BindSettingButtons();
  // The entry whose radio button is checked, or -1.
  int CheckedSetting() const;
  const settings::TTable* settingsRows_ = nullptr;
  std::vector<plat::TRadioButton*> settingButtons_;
  // Ends the calibration's counting state (menu and button back, timer off).
  void EndCalibrationCountdown();
  // The gate of a command that needs the link to itself: false (with "Converter is not
  // connected") without a converter; otherwise stops streaming when it runs.
  bool ReadyForCommand();
  // The button the auto-repeat runs for.
  plat::TControl* PlusMinusButton() const;
  // The calibration's seconds left: a counter of its own, so that a search started meanwhile
  // (which counts Countdown) cannot shorten the calibration.
  std::int32_t calibrationCountdown_ = 0;
  void RegisterHandlers();
  void BindControls();
  // Ends the background work that uses the objects the window owns, before they are freed.
  void StopWorkers();
  // Runs send under the user-command lock of the link. Refused (not connected, busy) or failed,
  // it runs undo; a failure is shown once the lock is let go. True when send ran through.
  bool SendUserCommand(const std::function<void()>& send, const std::function<void()>& undo);
  // Plays the sound file; one that is missing or cannot play is skipped: no sound is no reason
  // to stop.
  void PlaySound(const std::string& file);
  // Closes the link object's socket (waking a reader blocked on it) and clears its flag.
  void DropLink();
  // Starts a search: the Bluetooth button's animation, the countdown, the byte channel's gate
  // closed, the socket closed when dropSocket (a lost link) or while the link stands.
  void StartSearch(bool dropSocket);
  // The controls streaming locks: the read and write buttons of both pages and the O2 selector.
  void EnableStreamLockedControls(bool on);
  // Until the first backup, "Mine" would bring back 17 zeros: the block shown becomes "Mine"
  // and the selector goes to it.
  void KeepShownBlockAsMine();
  // A reconnect whose read is left out because a run streams: the converter may have restarted
  // and lost its live block, so the block shown goes to it live once more, when it is its own.
  void SendShownBlockToRun();
  // The same once this report has returned: the connect task waits for it, and a send that
  // fails shows a box.
  void QueueShownBlockToRun();
  // The read that msgConnected started waits for its button's animation.
  bool connectReadPending_ = false;
  // That read keeps the block shown: a change a lost link cut short was kept for this converter.
  bool connectReadKeeps_ = false;
  // The colour animation of a multimeter channel (1..6), or nullptr.
  plat::TColorAnimation* MeterAnimation(std::int32_t channel) const;

  // Cleared by the destructor: toasts queued from workers find the window gone.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  bool workersStopped_ = false;
};

// The main window, set by the program entry.
extern TTabbedForm* TabbedForm;
