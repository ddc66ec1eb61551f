// The dashboard's settings group: the captions and the track chart drawn from the settings, the
// plus and minus buttons with their auto-repeat, the preset selector and the service gestures.

#include <exception>
#include <memory>
#include <string>
#include <utility>

#include "converter/Presets.h"
#include "converter/RXTX.h"
#include "converter/Table_IAT_ECT_CORR.h"
#include "mainwindow/SettingsRules.h"
#include "mainwindow/TabbedTemplate.h"
#include "platform/Dialogs.h"
#include "platform/Log.h"
#include "platform/Thread.h"

namespace {

// Auto-repeat: the first two ticks only wait, then the repeat speeds up twice.
constexpr std::int32_t kRepeatFirstStepTick = 3;
// With the 100 ms start interval, tick 3 comes about 0.3 s into the press and is the first step.
// Ticks 3 to 20 then step every 100 ms. From tick 20 the interval is 50 ms, and from tick 60 it is
// 10 ms, so steps come ten times as fast after about four seconds.
constexpr std::int32_t kRepeatFasterTick = 20;
constexpr std::int32_t kRepeatFastestTick = 60;
constexpr std::uint32_t kRepeatIntervalMs = 100;
constexpr std::uint32_t kRepeatFasterMs = 50;
constexpr std::uint32_t kRepeatFastestMs = 10;

constexpr plat::TAlphaColor kServiceGrey = 0xFF808080;

// The preset selector's item texts that SettingsComboChange compares against to disable the AT
// band and the OUT2 controls.
constexpr std::string_view kFiatStilo = kPresetItemTexts[kFiatStiloPresetItem];
constexpr std::string_view kBmw3Pin = kPresetItemTexts[kBmw3PinPresetItem];
constexpr std::string_view kBmw4Pin = kPresetItemTexts[kBmw4PinPresetItem];

// The window's named radio buttons, by the settings-table row that binds each.
using TRadioMember = plat::TRadioButton* TTabbedForm::*;
// Each pair copies the button bound for a settings row into the named member, so
// BindSettingButtons must run before the copy. A row with no button name leaves its member null.
constexpr std::pair<TRadioMember, settings::TIndex> kNamedSettingButtons[] = {
    {&TTabbedForm::RB_OUT1_MIN, settings::kOut1Min},
    {&TTabbedForm::RB_OUT1, settings::kOut1Hyst},
    {&TTabbedForm::Rb_Out1_AlphaMin, settings::kOut1AlphaMin},
    {&TTabbedForm::RbHyst2, settings::kOut1AlphaHyst},
    {&TTabbedForm::Track1MaxRB, settings::kOut1Lim},
    {&TTabbedForm::Track2MinRB, settings::kOut2Min},
    {&TTabbedForm::RB_OUT_WOT_K, settings::kOut2Wot},
    {&TTabbedForm::Alpha2RB, settings::kOut2AlphaMin},
    {&TTabbedForm::RB_AlphaWot, settings::kOut2AlphaWot},
    {&TTabbedForm::RB_OUT2_MaxAlpha, settings::kOut2AlphaMax},
    {&TTabbedForm::Track2MaxRB, settings::kOut2Lim},
    {&TTabbedForm::RB_AT_MIN, settings::kAtMin},
    {&TTabbedForm::RB_AT, settings::kAtMax},
    {&TTabbedForm::RB_AT_AlphaMin, settings::kAtAlphaMin},
    {&TTabbedForm::RB_AT_AlphaMax, settings::kAtAlphaMax},
    {&TTabbedForm::RbAlpha, settings::kAngleOffset},
};

}  // namespace

// The handlers are registered under their names so that the event names in the form resource can
// find them. The constructor registers them before it loads the resource.
void TTabbedForm::RegisterSettingsHandlers() {
  auto& h = Handlers();
  ADD_HANDLER(h, TTabbedForm, MinusBtnClick);
  ADD_HANDLER(h, TTabbedForm, MinusBtnMouseDown);
  ADD_HANDLER(h, TTabbedForm, MinusBtnMouseUp);
  ADD_HANDLER(h, TTabbedForm, TimerPlusMinusButtonsTimer);
  ADD_HANDLER(h, TTabbedForm, SettingsComboChange);
  ADD_HANDLER(h, TTabbedForm, K2Fixed_checkboxChange);
  ADD_HANDLER(h, TTabbedForm, InCounts_CheckBoxChange);
  ADD_HANDLER(h, TTabbedForm, Rectangle16Click);
  ADD_HANDLER(h, TTabbedForm, Out1RectClick);
  ADD_HANDLER(h, TTabbedForm, Defaults_rctClick);
  ADD_HANDLER(h, TTabbedForm, Defaults_aniFinish);
  ADD_HANDLER(h, TTabbedForm, TabReset_rectClick);
  ADD_HANDLER(h, TTabbedForm, TabReset_aniFinish);
  ADD_HANDLER(h, TTabbedForm, ZoomMoveTable_sbtnClick);
  ADD_HANDLER(h, TTabbedForm, ZoomMoveLog_sbtnClick);
  ADD_HANDLER(h, TTabbedForm, ZoomMoveDashChart_sbtnClick);
  ADD_HANDLER(h, TTabbedForm, MTabControlGesture);
  ADD_HANDLER(h, TTabbedForm, Throttle_rectClick);
  ADD_HANDLER(h, TTabbedForm, TPSAngle_numboxMouseDown);
  ADD_HANDLER(h, TTabbedForm, Throttle_aniFinish);
  ADD_HANDLER(h, TTabbedForm, TPS_Setup_aniFinish);
  ADD_HANDLER(h, TTabbedForm, Calibrate_btnClick);
  ADD_HANDLER(h, TTabbedForm, TimerCalibrationTimer);
  ADD_HANDLER(h, TTabbedForm, RefSwitchClick);
  ADD_HANDLER(h, TTabbedForm, Angle_SpinBoxChange);
  ADD_HANDLER(h, TTabbedForm, SmoothTps_nbChange);
  ADD_HANDLER(h, TTabbedForm, KickDown_switchClick);
  ADD_HANDLER(h, TTabbedForm, ButtontstClick);
  ADD_HANDLER(h, TTabbedForm, ButtonStorageManagementClick);
}

// These controls are bound after the resource loads. BindLookControls and ArrangeSettingsGroup use
// several of them, including the chart, the AT and OUT2 layouts and Layout44 and Layout45.
void TTabbedForm::BindSettingsControls() {
  BIND_CONTROL(TracksChart);
  BIND_CONTROL(PlusBtn);
  BIND_CONTROL(MinusBtn);
  BIND_CONTROL(TimerPlusMinusButtons);
  BIND_CONTROL(LayoutAT);
  BIND_CONTROL(LayoutOUT2);
  BIND_CONTROL(Layout44);
  BIND_CONTROL(Layout45);
  BIND_CONTROL(K2Fixed_checkbox);
  BIND_CONTROL(InCounts_CheckBox);
  BIND_CONTROL(Rectangle16);
  BIND_CONTROL(Out1Rect);
  BIND_CONTROL(Menu_rect);
  BIND_CONTROL(Defaults_ani);
  BIND_CONTROL(TabReset_ani);
  BIND_CONTROL(ZoomMoveTable_sbtn);
  BIND_CONTROL(ZoomMoveLog_sbtn);
  BIND_CONTROL(ZoomMoveDashChart_sbtn);
  BIND_CONTROL(Throttle_img);
  BIND_CONTROL(TPSAngle_numbox);
  BIND_CONTROL(TPS_Setup_ani);
  BIND_CONTROL(TimerCalibration);
  BIND_CONTROL(Closed_rb);
  BIND_CONTROL(Calibrate_btn);
  BIND_CONTROL(RefSwitch);
  BIND_CONTROL(Label8);
  BIND_CONTROL(Label9);
  BIND_CONTROL(Angle_SpinBox);
  BIND_CONTROL(KickDown_switch);
  // The settings' radio buttons are bound once, by the names in the settings table; the named
  // members are the program's own table's rows.
  BindSettingButtons();
  // Here row is an index into settingButtons_, which BindSettingButtons has just sized to the
  // table.
  for (const auto& [member, row] : kNamedSettingButtons) this->*member = settingButtons_[row];
}

// ---- settings table ----------------------------------------------------------------------------

const settings::TTable& TTabbedForm::SettingsRows() const {
  // Until UseSettingsTable is called, the pointer is null and the built-in table is used.
  return settingsRows_ ? *settingsRows_ : settings::kSettingsTable;
}

// Only a pointer to the table is stored, so the caller's table must outlive the window. Rebinding
// replaces every entry of settingButtons_.
void TTabbedForm::UseSettingsTable(const settings::TTable& rows) {
  settingsRows_ = &rows;
  BindSettingButtons();
}

void TTabbedForm::BindSettingButtons() {
  const settings::TTable& rows = SettingsRows();
  // Index i of settingButtons_ always matches row i of the table. A row with an empty button name
  // keeps nullptr, which every loop over settingButtons_ skips.
  settingButtons_.assign(rows.size(), nullptr);
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (!rows[i].button.empty()) Bind(settingButtons_[i], std::string(rows[i].button));
}

int TTabbedForm::CheckedSetting() const {
  // Returns the first checked button in table order, or -1 when none is checked. MinusBtnClick
  // treats -1 as nothing to step.
  for (std::size_t i = 0; i < settingButtons_.size(); ++i)
    if (settingButtons_[i] && settingButtons_[i]->IsChecked()) return static_cast<int>(i);
  return -1;
}

void TTabbedForm::WarnSettingsOutOfRange(const cmd::TSettingsValues& read, bool keptShown) {
  const settings::TTable& rows = SettingsRows();
  const std::string text =
      settings::OutOfRangeWarning(rows, settings::OutOfRange(rows, read), keptShown);
  // An empty warning means no row is out of range, so no box is shown. keptShown lets the text say
  // whether a kept block, rather than the values read, is on screen.
  if (!text.empty()) plat::ShowMessage(text);
}

// ---- output display ----------------------------------------------------------------------------

void TTabbedForm::ShowOutputSettings() {
  // Table is null until INIT creates it, so this is a no-op before start-up.
  if (!Table) return;
  const cmd::TSettingsValues v = Table->Tab.Values();
  const plat::TFormatSettings fs = plat::TFormatSettings::FromEnvironment();
  // Values are shown in counts only after the service clicks are reached and the check box is
  // checked.
  const bool counts = ServiceClicks >= kServiceClicksNeeded && InCounts_CheckBox->IsChecked();
  const settings::TTable& rows = SettingsRows();
  for (std::size_t i = 0; i < settingButtons_.size(); ++i)
    if (plat::TRadioButton* rb = settingButtons_[i])
      rb->SetText(settings::Caption(rows[i], v[i], counts, fs));

  const auto points = settings::TrackPoints(rows, v);
  // All four series are cleared before any is filled, and a series the chart lacks is skipped.
  for (int s = 0; s < 4; ++s)
    if (plat::TChartSeries* series = TracksChart->Series(s)) series->Clear();
  for (int s = 0; s < 4; ++s) {
    plat::TChartSeries* series = TracksChart->Series(s);
    if (!series) continue;
    for (const settings::TPoint& p : points[static_cast<std::size_t>(s)]) series->AddXY(p.x, p.y);
  }
}

// ---- plus and minus ----------------------------------------------------------------------------

void TTabbedForm::MinusBtnClick(plat::TComponent* sender) {
  // Only kMinusTag and kPlusTag step a value. A sender with any other tag only reapplies the
  // couplings and redraws.
  if (!Table || !sender) return;
  const bool stepping = sender->Tag == kMinusTag || sender->Tag == kPlusTag;
  const bool plus = sender->Tag == kPlusTag;
  // While Settings_rb is checked, a step also moves the preset selector over visible items. A
  // negative result from StepSelector leaves the selector as it is.
  if (stepping && Settings_rb->IsChecked()) {
    const int next = settings::StepSelector(VisiblePresetItems(), SettingsCombo->ItemIndex(), plus);
    if (next >= 0) SettingsCombo->SetItemIndex(next);  // applies and sends the preset
  }
  const int checked = stepping ? CheckedSetting() : -1;
  // The preset text is read after any selector change, so the couplings use the new preset.
  const std::string preset = SettingsCombo->ItemText(SettingsCombo->ItemIndex());
  const settings::TTable& rows = SettingsRows();
  // The step and the couplings run inside one Update of the block.
  Table->Tab.Update([&](cmd::TSettingsValues& v) {
    if (checked >= 0) settings::Step(rows, v, static_cast<std::size_t>(checked), plus);
    settings::ApplyCouplings(rows, v, preset);
  });
  ShowOutputSettings();
}

std::vector<bool> TTabbedForm::VisiblePresetItems() const {
  std::vector<bool> visible;
  // Gives one flag per combo item, in item order, so StepSelector can pass over hidden presets.
  for (int i = 0; i < SettingsCombo->Count(); ++i)
    visible.push_back(SettingsCombo->ListItem(i)->Visible());
  return visible;
}

plat::TControl* TTabbedForm::PlusMinusButton() const {
  return PlusMinusTag == kPlusTag ? static_cast<plat::TControl*>(PlusBtn)
                                  : static_cast<plat::TControl*>(MinusBtn);
}

void TTabbedForm::MinusBtnMouseDown(plat::TComponent* sender, plat::TMouseButton /*button*/,
                                    plat::TShiftState /*shift*/, float /*x*/, float /*y*/) {
  PlusMinusTicks = 0;
  // A null sender counts as the minus button. The tag alone decides which button the timer later
  // checks for capture and steps.
  PlusMinusTag = sender ? static_cast<std::int32_t>(sender->Tag) : kMinusTag;
  TimerPlusMinusButtons->SetInterval(kRepeatIntervalMs);
  TimerPlusMinusButtons->SetEnabled(true);
}

void TTabbedForm::TimerPlusMinusButtonsTimer(plat::TComponent* /*sender*/) {
  // A release that never came (the capture was lost to a message box or another window) ends
  // the repeat as a release would, so the converter gets the block once and nothing runs away.
  if (Captured() != PlusMinusButton()) {
    MinusBtnMouseUp(PlusMinusButton(), plat::TMouseButton::mbLeft, 0, 0, 0);
    return;
  }
  // The speed changes are checked before the early return, so they happen whether or not a step is
  // taken.
  ++PlusMinusTicks;
  if (PlusMinusTicks == kRepeatFasterTick) TimerPlusMinusButtons->SetInterval(kRepeatFasterMs);
  if (PlusMinusTicks == kRepeatFastestTick) TimerPlusMinusButtons->SetInterval(kRepeatFastestMs);
  if (PlusMinusTicks < kRepeatFirstStepTick) return;
  MinusBtnClick(PlusMinusButton());
}

void TTabbedForm::MinusBtnMouseUp(plat::TComponent* /*sender*/, plat::TMouseButton /*button*/,
                                  plat::TShiftState /*shift*/, float /*x*/, float /*y*/) {
  // A second release (the lost one arriving late) finds the repeat already ended.
  if (!TimerPlusMinusButtons->Enabled()) return;
  // The timer is disabled before the send, so a late second release returns early and the block
  // goes out once per press.
  TimerPlusMinusButtons->SetEnabled(false);
  SendSettingsBlock();
}

void TTabbedForm::SendSettingsBlock() {
  if (!Table) return;
  // On "Mine", each send first backs up the block as the user's own. That backup is taken even
  // when there is no link.
  if (SettingsCombo->ItemIndex() == static_cast<int>(kMinePresetItem)) Table->BackupTab();
  if (!Link) return;
  SendSettingsLive();
}

void TTabbedForm::SendSettingsLive() {
  try {
    Table->SendBlockLive();
  } catch (const std::exception& e) {
    // Marked before the box, whose loop may let the search reconnect: the block shown then
    // outlives the reconnect's read and goes to the converter after it.
    if (TRXTX::IsLinkLost(e)) Table->KeepBlockThroughReconnect();
    plat::log::Warning(plat::log::TCategory::Window,
                       std::string("settings not sent live: ") + e.what());
    plat::ShowMessage(TRXTX::FailureText(e, TRXTX::kLiveLinkLostText));
  }
}

void TTabbedForm::SendShownBlockToRun() {
  // Sends only when the block shown belongs to the converter that is linked now.
  if (Table && Table->BlockBelongsToLinkedConverter()) SendSettingsBlock();
}

void TTabbedForm::QueueShownBlockToRun() {
  std::weak_ptr<bool> alive = alive_;
  // The send is deferred to the main loop. The weak pointer skips it if the window is destroyed
  // first, and workersStopped_ skips it if the window is closing.
  plat::TThread::ForceQueue(nullptr, [this, alive] {
    if (auto a = alive.lock(); a && *a && !workersStopped_) SendShownBlockToRun();
  });
}

// ---- presets -----------------------------------------------------------------------------------

void TTabbedForm::SettingsComboChange(plat::TComponent* /*sender*/) {
  if (!Table) return;
  K2Fixed_checkbox->SetIsChecked(false);
  const int item = SettingsCombo->ItemIndex();
  // Without a backup "Mine" keeps the block shown rather than bring back zeros.
  if (item == static_cast<int>(kMinePresetItem) && !Table->HasBackup()) Table->BackupTab();
  // Picking "Mine" restores the backup, so the backup taken just above makes it bring back the
  // block that was shown.
  Table->ApplyPresetItem(item);  // nothing for no item
  const std::string text = SettingsCombo->ItemText(item);
  // The AT band is disabled for Fiat Stilo and both BMW presets. OUT2 and Track1MaxRB are disabled
  // for Fiat Stilo and the BMW 3-pin preset only.
  LayoutAT->SetEnabled(text != kFiatStilo && text != kBmw3Pin && text != kBmw4Pin);
  const bool out2 = text != kFiatStilo && text != kBmw3Pin;
  LayoutOUT2->SetEnabled(out2);
  Track1MaxRB->SetEnabled(out2);
  ShowOutputSettings();
  // Every preset change redraws the dashboard and sends the block at once.
  SendSettingsBlock();
}

// The two check boxes it serves are never shown; the preset choice only unchecks one of them.
void TTabbedForm::K2Fixed_checkboxChange(plat::TComponent* /*sender*/) {}

void TTabbedForm::InCounts_CheckBoxChange(plat::TComponent* /*sender*/) {
  // Only the captions change with units, so redrawing is enough.
  ShowOutputSettings();
}

// ---- service gestures --------------------------------------------------------------------------

void TTabbedForm::Rectangle16Click(plat::TComponent* /*sender*/) {
  ++ServiceClicks;
  // Counting goes on past the threshold. From the threshold on, each click repaints the rectangle
  // and shows every preset item again, including those Dispatch hid when connecting.
  if (ServiceClicks < kServiceClicksNeeded) return;
  Rectangle16->Fill().SetKind(plat::TBrushKind::Solid);
  Rectangle16->Fill().SetColor(kServiceGrey);
  InCounts_CheckBox->SetVisible(true);
  for (int i = 0; i < SettingsCombo->Count(); ++i) SettingsCombo->ListItem(i)->SetVisible(true);
}

void TTabbedForm::Out1RectClick(plat::TComponent* /*sender*/) {
  // Counting stops once the threshold is reached, so the controls are revealed only once.
  if (Out1Clicks >= kOut1ClicksNeeded) return;
  if (++Out1Clicks < kOut1ClicksNeeded) return;
  for (plat::TControl* c :
       {static_cast<plat::TControl*>(Layout44), static_cast<plat::TControl*>(Layout45),
        static_cast<plat::TControl*>(RB_AT), static_cast<plat::TControl*>(RB_AT_AlphaMax),
        static_cast<plat::TControl*>(RB_AT_AlphaMin), static_cast<plat::TControl*>(RB_AT_MIN)})
    c->SetVisible(true);
  // Rearranging after the reveal lets FitAtBand see the AT band's children shown and give the band
  // its height back from the chart. It also lets PlaceOutputPanels narrow the chart beside the
  // OUT1 panel.
  ArrangeSettingsGroup();
}
