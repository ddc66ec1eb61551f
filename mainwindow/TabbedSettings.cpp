// The dashboard's settings group: the captions and the track chart drawn from the settings, the
// plus and minus buttons with their auto-repeat, the preset selector and the service gestures.

#include <string>

#include "converter/Presets.h"
#include "converter/RXTX.h"
#include "converter/Table_IAT_ECT_CORR.h"
#include "mainwindow/SettingsRules.h"
#include "mainwindow/TabbedTemplate.h"
#include "platform/Dialogs.h"

namespace {

// Auto-repeat: the first two ticks only wait, then the repeat speeds up twice.
constexpr std::int32_t kRepeatFirstStepTick = 3;
constexpr std::int32_t kRepeatFasterTick = 20;
constexpr std::int32_t kRepeatFastestTick = 60;
constexpr std::uint32_t kRepeatIntervalMs = 100;
constexpr std::uint32_t kRepeatFasterMs = 50;
constexpr std::uint32_t kRepeatFastestMs = 10;

constexpr plat::TAlphaColor kServiceGrey = 0xFF808080;

constexpr std::string_view kFiatStilo = kPresetItemTexts[kFiatStiloPresetItem];
constexpr std::string_view kBmw3Pin = kPresetItemTexts[kBmw3PinPresetItem];
constexpr std::string_view kBmw4Pin = kPresetItemTexts[kBmw4PinPresetItem];

}  // namespace

void TTabbedForm::RegisterSettingsHandlers() {
  auto& h = Handlers();
  h.Add("MinusBtnClick", this, &TTabbedForm::MinusBtnClick);
  h.Add("MinusBtnMouseDown", this, &TTabbedForm::MinusBtnMouseDown);
  h.Add("MinusBtnMouseUp", this, &TTabbedForm::MinusBtnMouseUp);
  h.Add("TimerPlusMinusButtonsTimer", this, &TTabbedForm::TimerPlusMinusButtonsTimer);
  h.Add("SettingsComboChange", this, &TTabbedForm::SettingsComboChange);
  h.Add("K2Fixed_checkboxChange", this, &TTabbedForm::K2Fixed_checkboxChange);
  h.Add("InCounts_CheckBoxChange", this, &TTabbedForm::InCounts_CheckBoxChange);
  h.Add("Rectangle16Click", this, &TTabbedForm::Rectangle16Click);
  h.Add("Out1RectClick", this, &TTabbedForm::Out1RectClick);
  h.Add("Defaults_rctClick", this, &TTabbedForm::Defaults_rctClick);
  h.Add("Defaults_aniFinish", this, &TTabbedForm::Defaults_aniFinish);
  h.Add("TabReset_rectClick", this, &TTabbedForm::TabReset_rectClick);
  h.Add("TabReset_aniFinish", this, &TTabbedForm::TabReset_aniFinish);
  h.Add("ZoomMoveTable_sbtnClick", this, &TTabbedForm::ZoomMoveTable_sbtnClick);
  h.Add("ZoomMoveLog_sbtnClick", this, &TTabbedForm::ZoomMoveLog_sbtnClick);
  h.Add("ZoomMoveDashChart_sbtnClick", this, &TTabbedForm::ZoomMoveDashChart_sbtnClick);
  h.Add("MTabControlGesture", this, &TTabbedForm::MTabControlGesture);
  h.Add("Throttle_rectClick", this, &TTabbedForm::Throttle_rectClick);
  h.Add("TPSAngle_numboxMouseDown", this, &TTabbedForm::TPSAngle_numboxMouseDown);
  h.Add("Throttle_aniFinish", this, &TTabbedForm::Throttle_aniFinish);
  h.Add("TPS_Setup_aniFinish", this, &TTabbedForm::TPS_Setup_aniFinish);
  h.Add("Calibrate_btnClick", this, &TTabbedForm::Calibrate_btnClick);
  h.Add("TimerCalibrationTimer", this, &TTabbedForm::TimerCalibrationTimer);
  h.Add("RefSwitchClick", this, &TTabbedForm::RefSwitchClick);
  h.Add("Angle_SpinBoxChange", this, &TTabbedForm::Angle_SpinBoxChange);
  h.Add("SmoothTps_nbChange", this, &TTabbedForm::SmoothTps_nbChange);
  h.Add("KickDown_switchClick", this, &TTabbedForm::KickDown_switchClick);
  h.Add("ButtontstClick", this, &TTabbedForm::ButtontstClick);
  h.Add("ButtonStorageManagementClick", this, &TTabbedForm::ButtonStorageManagementClick);
}

void TTabbedForm::BindSettingsControls() {
  Bind(TracksChart, "TracksChart");
  Bind(RbAlpha, "RbAlpha");
  Bind(Alpha2RB, "Alpha2RB");
  Bind(RB_AT_AlphaMin, "RB_AT_AlphaMin");
  Bind(RB_AT_AlphaMax, "RB_AT_AlphaMax");
  Bind(RB_AlphaWot, "RB_AlphaWot");
  Bind(RbHyst2, "RbHyst2");
  Bind(Rb_Out1_AlphaMin, "Rb_Out1_AlphaMin");
  Bind(RB_OUT1_MIN, "RB_OUT1_MIN");
  Bind(RB_OUT1, "RB_OUT1");
  Bind(RB_OUT2_MaxAlpha, "RB_OUT2_MaxAlpha");
  Bind(RB_OUT_WOT_K, "RB_OUT_WOT_K");
  Bind(RB_AT_MIN, "RB_AT_MIN");
  Bind(RB_AT, "RB_AT");
  Bind(Track1MaxRB, "Track1MaxRB");
  Bind(Track2MaxRB, "Track2MaxRB");
  Bind(Track2MinRB, "Track2MinRB");
  Bind(PlusBtn, "PlusBtn");
  Bind(MinusBtn, "MinusBtn");
  Bind(TimerPlusMinusButtons, "TimerPlusMinusButtons");
  Bind(LayoutAT, "LayoutAT");
  Bind(LayoutOUT2, "LayoutOUT2");
  Bind(Layout44, "Layout44");
  Bind(Layout45, "Layout45");
  Bind(K2Fixed_checkbox, "K2Fixed_checkbox");
  Bind(InCounts_CheckBox, "InCounts_CheckBox");
  Bind(Rectangle16, "Rectangle16");
  Bind(Out1Rect, "Out1Rect");
  Bind(Menu_rect, "Menu_rect");
  Bind(Defaults_ani, "Defaults_ani");
  Bind(TabReset_ani, "TabReset_ani");
  Bind(ZoomMoveTable_sbtn, "ZoomMoveTable_sbtn");
  Bind(ZoomMoveLog_sbtn, "ZoomMoveLog_sbtn");
  Bind(ZoomMoveDashChart_sbtn, "ZoomMoveDashChart_sbtn");
  Bind(Throttle_img, "Throttle_img");
  Bind(TPSAngle_numbox, "TPSAngle_numbox");
  Bind(TPS_Setup_ani, "TPS_Setup_ani");
  Bind(TimerCalibration, "TimerCalibration");
  Bind(Closed_rb, "Closed_rb");
  Bind(Calibrate_btn, "Calibrate_btn");
  Bind(RefSwitch, "RefSwitch");
  Bind(Label8, "Label8");
  Bind(Label9, "Label9");
  Bind(Angle_SpinBox, "Angle_SpinBox");
  Bind(KickDown_switch, "KickDown_switch");
  BindSettingButtons();
}

// ---- settings table ----------------------------------------------------------------------------

const settings::TTable& TTabbedForm::SettingsRows() const {
  return settingsRows_ ? *settingsRows_ : settings::kSettingsTable;
}

void TTabbedForm::UseSettingsTable(const settings::TTable& rows) {
  settingsRows_ = &rows;
  BindSettingButtons();
}

void TTabbedForm::BindSettingButtons() {
  const settings::TTable& rows = SettingsRows();
  settingButtons_.assign(rows.size(), nullptr);
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (!rows[i].button.empty()) Bind(settingButtons_[i], std::string(rows[i].button));
}

int TTabbedForm::CheckedSetting() const {
  for (std::size_t i = 0; i < settingButtons_.size(); ++i)
    if (settingButtons_[i] && settingButtons_[i]->IsChecked()) return static_cast<int>(i);
  return -1;
}

void TTabbedForm::WarnSettingsOutOfRange() {
  if (!Table) return;
  const settings::TTable& rows = SettingsRows();
  const std::string text =
      settings::OutOfRangeWarning(rows, settings::OutOfRange(rows, Table->Tab.Values()));
  if (!text.empty()) plat::ShowMessage(text);
}

// ---- output display ----------------------------------------------------------------------------

void TTabbedForm::ShowOutputSettings() {
  if (!Table) return;
  const cmd::TSettingsValues v = Table->Tab.Values();
  const plat::TFormatSettings fs = plat::TFormatSettings::FromEnvironment();
  const bool counts = ServiceClicks >= kServiceClicksNeeded && InCounts_CheckBox->IsChecked();
  const settings::TTable& rows = SettingsRows();
  for (std::size_t i = 0; i < settingButtons_.size(); ++i)
    if (plat::TRadioButton* rb = settingButtons_[i])
      rb->SetText(settings::Caption(rows[i], v[i], counts, fs));

  const auto points = settings::TrackPoints(rows, v);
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
  if (!Table || !sender) return;
  const bool stepping = sender->Tag == 0 || sender->Tag == 1;
  const bool plus = sender->Tag == 1;
  if (stepping && Settings_rb->IsChecked()) {
    const int next = settings::StepSelector(VisiblePresetItems(), SettingsCombo->ItemIndex(), plus);
    if (next >= 0) SettingsCombo->SetItemIndex(next);  // applies and sends the preset
  }
  const int checked = stepping ? CheckedSetting() : -1;
  const std::string preset = SettingsCombo->ItemText(SettingsCombo->ItemIndex());
  const settings::TTable& rows = SettingsRows();
  Table->Tab.Update([&](cmd::TSettingsValues& v) {
    if (checked >= 0) settings::Step(rows, v, static_cast<std::size_t>(checked), plus);
    settings::ApplyCouplings(rows, v, preset);
  });
  ShowOutputSettings();
}

std::vector<bool> TTabbedForm::VisiblePresetItems() const {
  std::vector<bool> visible;
  for (int i = 0; i < SettingsCombo->Count(); ++i)
    visible.push_back(SettingsCombo->ListItem(i)->Visible());
  return visible;
}

plat::TControl* TTabbedForm::PlusMinusButton() const {
  return PlusMinusTag == 1 ? static_cast<plat::TControl*>(PlusBtn)
                           : static_cast<plat::TControl*>(MinusBtn);
}

void TTabbedForm::MinusBtnMouseDown(plat::TComponent* sender, plat::TMouseButton /*button*/,
                                    plat::TShiftState /*shift*/, float /*x*/, float /*y*/) {
  PlusMinusTicks = 0;
  PlusMinusTag = sender ? static_cast<std::int32_t>(sender->Tag) : 0;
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
  TimerPlusMinusButtons->SetEnabled(false);
  SendSettingsBlock();
}

void TTabbedForm::SendSettingsBlock() {
  if (!Table) return;
  if (SettingsCombo->ItemIndex() == static_cast<int>(kMinePresetItem)) Table->BackupTab();
  if (!Link) return;
  Table->SendBlockLive();
}

// ---- presets -----------------------------------------------------------------------------------

void TTabbedForm::SettingsComboChange(plat::TComponent* /*sender*/) {
  if (!Table) return;
  K2Fixed_checkbox->SetIsChecked(false);
  const int item = SettingsCombo->ItemIndex();
  Table->ApplyPresetItem(item);  // nothing for no item
  const std::string text = SettingsCombo->ItemText(item);
  LayoutAT->SetEnabled(text != kFiatStilo && text != kBmw3Pin && text != kBmw4Pin);
  const bool out2 = text != kFiatStilo && text != kBmw3Pin;
  LayoutOUT2->SetEnabled(out2);
  Track1MaxRB->SetEnabled(out2);
  ShowOutputSettings();
  SendSettingsBlock();
}

// The two check boxes it serves are never shown; the preset choice only unchecks one of them.
void TTabbedForm::K2Fixed_checkboxChange(plat::TComponent* /*sender*/) {}

void TTabbedForm::InCounts_CheckBoxChange(plat::TComponent* /*sender*/) {
  ShowOutputSettings();
}

// ---- service gestures --------------------------------------------------------------------------

void TTabbedForm::Rectangle16Click(plat::TComponent* /*sender*/) {
  ++ServiceClicks;
  if (ServiceClicks < kServiceClicksNeeded) return;
  Rectangle16->Fill().SetKind(plat::TBrushKind::Solid);
  Rectangle16->Fill().SetColor(kServiceGrey);
  InCounts_CheckBox->SetVisible(true);
  for (int i = 0; i < SettingsCombo->Count(); ++i) SettingsCombo->ListItem(i)->SetVisible(true);
}

void TTabbedForm::Out1RectClick(plat::TComponent* /*sender*/) {
  if (Out1Clicks >= kOut1ClicksNeeded) return;
  if (++Out1Clicks < kOut1ClicksNeeded) return;
  for (plat::TControl* c :
       {static_cast<plat::TControl*>(Layout44), static_cast<plat::TControl*>(Layout45),
        static_cast<plat::TControl*>(RB_AT), static_cast<plat::TControl*>(RB_AT_AlphaMax),
        static_cast<plat::TControl*>(RB_AT_AlphaMin), static_cast<plat::TControl*>(RB_AT_MIN)})
    c->SetVisible(true);
  ArrangeSettingsGroup();
}
