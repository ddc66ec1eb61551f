#pragma once
// The main window: its pages, the bottom bar, the Bluetooth search page, toasts, the busy
// indicator and the panels, and the one-time creation of the objects the other parts share.
// Controls, animations and timers come from the form resource TabbedForm.form; the members
// below are bound to them by name.

#include <cstdint>
#include <memory>
#include <string>

#include "MyLib/Sw/Bluetooth/OrlekBroadcaster.h"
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

class TTabbedForm : public plat::TForm, public TOrlekReceiver {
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

  // ---- streaming button (closing the window stops streaming through it)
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

  // ---- look: the current page on the bottom bar, the press pulse, no empty bands
  void BindLookControls();
  void ApplyLook();
  // Marks the bottom-bar button of the page shown.
  void MarkCurrentPage();
  // A band of the dashboard whose controls are all hidden gives its height to the chart above.
  void CloseEmptyBands();

 private:
  void RegisterHandlers();
  void BindControls();
  // Ends the background work that uses the objects the window owns, before they are freed.
  void StopWorkers();
  // Closes the link object's socket (waking a reader blocked on it) and clears its flag.
  void DropLink();
  // The colour animation of a multimeter channel (1..6), or nullptr.
  plat::TColorAnimation* MeterAnimation(std::int32_t channel) const;

  // Cleared by the destructor: toasts queued from workers find the window gone.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  bool workersStopped_ = false;
};

// The main window, set by the program entry.
extern TTabbedForm* TabbedForm;
