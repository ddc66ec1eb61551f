#include "platform/qt/DemoForm.h"

#include <cmath>

namespace plat::qt {

TDemoForm::TDemoForm(const std::string& path) : TForm(nullptr) {
  Handlers().Add("FormShow", this, &TDemoForm::FormShow);
  Handlers().Add("FormClose", this, &TDemoForm::FormClose);
  Handlers().Add("FormKeyDown", this, &TDemoForm::FormKeyDown);
  Handlers().Add("FormKeyUp", this, &TDemoForm::FormKeyUp);
  Handlers().Add("ButtonClick", this, &TDemoForm::ButtonClick);
  Handlers().Add("ValueChange", this, &TDemoForm::ValueChange);
  Handlers().Add("AniFinish", this, &TDemoForm::AniFinish);
  Handlers().Add("PagesChange", this, &TDemoForm::PagesChange);
  Handlers().Add("DemoTimerTimer", this, &TDemoForm::DemoTimerTimer);
  Handlers().Add("ChartZoom", this, &TDemoForm::ChartZoom);
  Handlers().Add("ButtonMouseDown", this, &TDemoForm::ButtonMouse);
  Handlers().Add("ButtonMouseUp", this, &TDemoForm::ButtonMouse);
  Handlers().Add("ChartGesture", this, &TDemoForm::ChartGesture);
  Handlers().Add("GridDrawColumnCell", this, &TDemoForm::GridDrawColumnCell);
  LoadResource(path);
  Bind(Page_rect, "Page_rect");
  Bind(Page_ani, "Page_ani");
  Bind(Lang_txt, "Lang_txt");
  Bind(Lang_ani, "Lang_ani");
  Bind(BottomBar_rect, "BottomBar_rect");
  Bind(Corr_numbox, "Corr_numbox");
  Bind(Angle_spinbox, "Angle_spinbox");
  Bind(Presets_combo, "Presets_combo");
  Bind(InCounts_checkbox, "InCounts_checkbox");
  Bind(Ref_switch, "Ref_switch");
  Bind(Window_trackbar, "Window_trackbar");
  Bind(Corr_dial, "Corr_dial");
  Bind(DialValue_numbox, "DialValue_numbox");
  Bind(Busy_indicator, "Busy_indicator");
  Bind(Countdown_lbl, "Countdown_lbl");
  Bind(Log_memo, "Log_memo");
  Bind(Files_listbox, "Files_listbox");
  Bind(Demo_chart, "Demo_chart");
  Bind(Curve_series, "Curve_series");
  Bind(Marker_series, "Marker_series");
  Bind(Pages_tabcontrol, "Pages_tabcontrol");
  Bind(Toast_layout, "Toast_layout");
  Bind(Message_txt, "Message_txt");
  Bind(Toast_ani, "Toast_ani");
  Bind(DemoTimer, "DemoTimer");
  Bind(Ref_grid, "Ref_grid");
  Bind(Dir_popup, "Dir_popup");
}

void TDemoForm::Toast(const std::string& text) {
  Toast_layout->SetVisible(true);
  Toast_layout->SetOpacity(1);
  Message_txt->SetText(text);
  Toast_ani->Start();
}

void TDemoForm::FormShow(TComponent* sender) {
  log.push_back(sender->Name());
  // A curve to edit and a long trace: the chart shows both.
  Demo_chart->BeginUpdate();
  Curve_series->Clear();
  for (int i = 0; i <= 10; ++i) {
    const double x = i * 11.0;
    Curve_series->AddXY(x, 10 + 90 * (1 - std::exp(-x / 35.0)));
  }
  Marker_series->Clear();
  for (int i = 0; i < 5000; ++i) {
    const double x = i * 110.0 / 5000;
    Marker_series->AddXY(x, 55 + 25 * std::sin(x / 6.0) + 6 * std::sin(x * 3.1));
  }
  Demo_chart->EndUpdate();
  for (int c = 0; c < Ref_grid->ColumnCount(); ++c)
    for (int r = 0; r < Ref_grid->RowCount(); ++r)
      Ref_grid->SetCells(c, r, std::to_string((c * 17 + r * 5) % 256));
  Log_memo->LinesAdd("Поиск… αβγ 25° ← ↑ → ↓");
  Log_memo->LinesAdd("Connected: Orlek TPS");
  Files_listbox->AddItem("second.log")->SetItemBitmap("file_log");
  Files_listbox->AddItem("table.tab")->SetItemBitmap("file_tab");
  auto* hidden = Presets_combo->AddItem("Hidden preset");
  hidden->SetVisible(false);
  Presets_combo->AddItem("Chevrolet");
}

void TDemoForm::FormClose(TComponent*, TCloseAction&) {
  log.push_back("close");
}

void TDemoForm::FormKeyDown(TComponent*, std::uint16_t& key, char32_t& keyChar, TShiftState) {
  log.push_back("key:" + std::to_string(key) + ":" + std::to_string(keyChar));
  // A hot key the form keeps for itself: "+" steps the correction.
  if (keyChar == U'+') {
    Corr_numbox->SetValue(Corr_numbox->Value() + 1);
    keyChar = 0;
  }
}

void TDemoForm::FormKeyUp(TComponent*, std::uint16_t& key, char32_t& keyChar, TShiftState) {
  log.push_back("keyup:" + std::to_string(key) + ":" + std::to_string(keyChar));
}

void TDemoForm::ButtonClick(TComponent* sender) {
  const std::string& n = sender->Name();
  log.push_back(n);
  if (n == "Plus_btn") {
    Corr_numbox->SetValue(Corr_numbox->Value() + 1);
  } else if (n == "Page_rect") {
    Page_ani->Start();
  } else if (n == "Lang_txt") {
    Lang_ani->Start();
  } else if (n == "About_imgbtn") {
    const bool busy = !Busy_indicator->Visible();
    Busy_indicator->SetVisible(busy);
    countdown_ = 60;
    Countdown_lbl->SetText(std::to_string(countdown_));
    DemoTimer->SetEnabled(busy);
  } else if (n == "Ok_btn" || n == "Cancel_btn") {
    Toast(n == "Ok_btn" ? "OK" : "Отмена");
  } else if (n == "SD_btn") {
    Dir_popup->SetIsOpen(false);
  }
}

void TDemoForm::ValueChange(TComponent* sender) {
  log.push_back(sender->Name());
  if (sender == Corr_dial) DialValue_numbox->SetValue(Corr_dial->Value());
}

void TDemoForm::AniFinish(TComponent* sender) {
  log.push_back(sender->Name());
  if (sender == Page_ani) Pages_tabcontrol->SetTabIndex(1 - Pages_tabcontrol->TabIndex());
  if (sender == Lang_ani) {
    const bool toEnglish = Lang_txt->Text() == "Ru";
    Lang_txt->SetText(toEnglish ? "En" : "Ru");
    Lang_txt->SetColor(TAlphaColors::White);
    Toast(toEnglish ? "English " : "Русский язык");
  }
}

void TDemoForm::PagesChange(TComponent* sender) {
  log.push_back(sender->Name());
}

void TDemoForm::DemoTimerTimer(TComponent* sender) {
  log.push_back(sender->Name());
  if (countdown_ > 0) --countdown_;
  Countdown_lbl->SetText(std::to_string(countdown_));
}

void TDemoForm::ChartZoom(TComponent* sender) {
  log.push_back(sender->Name());
}

void TDemoForm::ButtonMouse(TComponent* sender, TMouseButton, TShiftState, float, float) {
  log.push_back(sender->Name());
}

void TDemoForm::ChartGesture(TComponent*, const TGestureEventInfo& info, bool& handled) {
  log.push_back("gesture:" + std::to_string(info.GestureID));
  if (info.GestureID == igiLongTap) {
    BottomBar_rect->SetVisible(!BottomBar_rect->Visible());
    handled = true;
  }
}

void TDemoForm::GridDrawColumnCell(TComponent*, TCanvas& canvas, TStringColumn* column,
                                   const TRectF& bounds, int row, const std::string& value,
                                   unsigned) {
  // Axis cells coloured, data cells white, as the O2-reference grid draws itself.
  const bool axis = column->Index() == 0 || row == 0;
  canvas.Fill.SetKind(TBrushKind::Solid);
  canvas.Fill.SetColor(TAlphaColors::White);  // over the default text
  canvas.FillRect(bounds, 0, 0, crAll, 1);
  canvas.Fill.SetColor(column->Index() == 0 && row == 0 ? 0xFF808080
                       : column->Index() == 0           ? 0xFF960BC2
                       : row == 0                       ? 0xFF6495ED
                                                        : 0xFFFFFFFF);
  canvas.FillRect(bounds, 0, 0, crAll, axis ? 0.5f : 1.0f);
  canvas.Font.SetSize(axis ? 10 : 12);
  canvas.Fill.SetColor(TAlphaColors::Black);
  canvas.FillText(bounds, value, false, 1, 0, TTextAlign::Center, TTextAlign::Center);
}

}  // namespace plat::qt
