// The O2 sensor setup view and the registration of the tuning handlers (O2 setup, hot keys,
// multimeter and language toggle).

#include <cmath>

#include "converter/Tabgrid.h"
#include "mainwindow/DialTurn.h"
#include "mainwindow/TabbedTemplate.h"

namespace {

// The grid's fill value of each O2 sensor type, by selector index.
constexpr int kO2TypeFill[] = {25, 147, 25, 147};

}  // namespace

void TTabbedForm::RegisterTuningHandlers() {
  auto& h = Handlers();
  h.Add("OxBase_rectClick", this, &TTabbedForm::OxBase_rectClick);
  h.Add("Ox_aniFinish", this, &TTabbedForm::Ox_aniFinish);
  h.Add("OS_Setup_aniFinish", this, &TTabbedForm::OS_Setup_aniFinish);
  h.Add("FillO2RefGrid_btnClick", this, &TTabbedForm::FillO2RefGrid_btnClick);
  h.Add("ComboBoxO2Change", this, &TTabbedForm::ComboBoxO2Change);
  h.Add("ComboBoxO2OutputChange", this, &TTabbedForm::ComboBoxO2OutputChange);
  h.Add("O2Offset_numboxChange", this, &TTabbedForm::O2Offset_numboxChange);
  h.Add("OffsetO2_dialChange", this, &TTabbedForm::OffsetO2_dialChange);
  h.Add("FormKeyDown", this, &TTabbedForm::FormKeyDown);
  h.Add("FormKeyUp", this, &TTabbedForm::FormKeyUp);
  h.Add("Lang_txtClick", this, &TTabbedForm::Lang_txtClick);
  h.Add("LangAnimationFinish", this, &TTabbedForm::LangAnimationFinish);
}

void TTabbedForm::BindTuningControls() {
  Bind(StringGrid2, "StringGrid2");
  Bind(ComboBoxO2Output, "ComboBoxO2Output");
  Bind(OffsetO2_dial, "OffsetO2_dial");
  Bind(O2Offset_numbox, "O2Offset_numbox");
  Bind(O2Ref_numbox, "O2Ref_numbox");
  Bind(OS_Setup_ani, "OS_Setup_ani");
  Bind(OxBase_rect, "OxBase_rect");
  Bind(LangAnimation, "LangAnimation");
  Bind(OffsetLabel, "OffsetLabel");
  Bind(Memo1, "Memo1");
}

// The twins of this tile on the dashboard open their view the same way: the tile's animation
// with tag 1, whose finish opens the view.
void TTabbedForm::OxBase_rectClick(plat::TComponent* /*sender*/) {
  Ox_ani->SetDelay(0);
  Ox_ani->Tag = 1;
  Ox_ani->Start();
}

void TTabbedForm::Ox_aniFinish(plat::TComponent* /*sender*/) {
  Ox_ani->Stop();
  if (Ox_ani->Tag != 1) return;  // tag 0: the attention play when the dashboard opens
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

void TTabbedForm::ComboBoxO2OutputChange(plat::TComponent* /*sender*/) {}

void TTabbedForm::O2Offset_numboxChange(plat::TComponent* /*sender*/) {}

// Turning right lowers the offset, turning left raises it, one step per notch.
void TTabbedForm::OffsetO2_dialChange(plat::TComponent* /*sender*/) {
  const auto v = static_cast<std::int32_t>(std::trunc(OffsetO2_dial->Value()));
  if (const int turn = dial::Turn(v, lastO2Dial_); turn != 0)
    O2Offset_numbox->SetValue(O2Offset_numbox->Value() + turn);
  lastO2Dial_ = v;
}
