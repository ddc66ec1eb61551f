// The O2 sensor setup view and the registration of the tuning handlers (O2 setup, hot keys,
// multimeter and language toggle).

#include <cmath>

#include "converter/Tabgrid.h"
#include "mainwindow/DialTurn.h"
#include "mainwindow/SetupViews.h"
#include "mainwindow/TabbedTemplate.h"

namespace {

// The grid's fill value of each O2 sensor type, by selector index.
constexpr int kO2TypeFill[] = {25, 147, 25, 147};

}  // namespace

void TTabbedForm::RegisterTuningHandlers() {
  auto& h = Handlers();
  ADD_HANDLER(h, TTabbedForm, OxBase_rectClick);
  ADD_HANDLER(h, TTabbedForm, Ox_aniFinish);
  ADD_HANDLER(h, TTabbedForm, OS_Setup_aniFinish);
  ADD_HANDLER(h, TTabbedForm, FillO2RefGrid_btnClick);
  ADD_HANDLER(h, TTabbedForm, ComboBoxO2Change);
  ADD_HANDLER(h, TTabbedForm, ComboBoxO2OutputChange);
  ADD_HANDLER(h, TTabbedForm, O2Offset_numboxChange);
  ADD_HANDLER(h, TTabbedForm, OffsetO2_dialChange);
  ADD_HANDLER(h, TTabbedForm, FormKeyDown);
  ADD_HANDLER(h, TTabbedForm, FormKeyUp);
  ADD_HANDLER(h, TTabbedForm, Lang_txtClick);
  ADD_HANDLER(h, TTabbedForm, LangAnimationFinish);
}

void TTabbedForm::BindTuningControls() {
  BIND_CONTROL(StringGrid2);
  BIND_CONTROL(ComboBoxO2Output);
  BIND_CONTROL(OffsetO2_dial);
  BIND_CONTROL(O2Offset_numbox);
  BIND_CONTROL(O2Ref_numbox);
  BIND_CONTROL(OS_Setup_ani);
  BIND_CONTROL(OxBase_rect);
  BIND_CONTROL(LangAnimation);
  BIND_CONTROL(OffsetLabel);
  BIND_CONTROL(Memo1);
}

// The twins of this tile on the dashboard open their view the same way: the tile's animation
// with kOpenViewTag, whose finish opens the view.
void TTabbedForm::OxBase_rectClick(plat::TComponent* /*sender*/) {
  Ox_ani->SetDelay(0);
  Ox_ani->Tag = kOpenViewTag;
  Ox_ani->Start();
}

void TTabbedForm::Ox_aniFinish(plat::TComponent* /*sender*/) {
  Ox_ani->Stop();
  if (Ox_ani->Tag != kOpenViewTag) return;  // the attention play when the dashboard opens
  Oxygen_Sensor_layout->SetOpacity(0);
  Oxygen_Sensor_layout->SetVisible(true);
  OS_Setup_ani->Start();
  StringGrid2->SetFocus();
}

void TTabbedForm::OS_Setup_aniFinish(plat::TComponent* /*sender*/) {
  OS_Setup_ani->Stop();
}

void TTabbedForm::FillO2RefGrid_btnClick(plat::TComponent* /*sender*/) {
  if (O2Grid) O2Grid->FillAll(static_cast<int>(std::trunc(O2Ref_numbox->Value())));
}

void TTabbedForm::ComboBoxO2Change(plat::TComponent* /*sender*/) {
  const int i = ComboBoxO2->ItemIndex();
  if (!O2Grid || i < 0 || i >= static_cast<int>(std::size(kO2TypeFill))) return;
  O2Grid->FillAll(kO2TypeFill[i]);
}

// Bound by the form resource; the O2 output and offset are only kept in config.cfg, so a change
// has nothing to update.
void TTabbedForm::ComboBoxO2OutputChange(plat::TComponent* /*sender*/) {}

void TTabbedForm::O2Offset_numboxChange(plat::TComponent* /*sender*/) {}

// Turning right lowers the offset, turning left raises it, one step per notch.
void TTabbedForm::OffsetO2_dialChange(plat::TComponent* /*sender*/) {
  const auto v = static_cast<std::int32_t>(std::trunc(OffsetO2_dial->Value()));
  if (const int turn = dial::Turn(v, lastO2Dial_); turn != 0)
    O2Offset_numbox->SetValue(O2Offset_numbox->Value() + turn);
  lastO2Dial_ = v;
}
