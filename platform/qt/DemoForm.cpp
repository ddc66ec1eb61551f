/*
 * Builds the demo form from its resource file and gives its controls a little behaviour. The
 * constructor registers handlers under their names, loads the resource, then binds each control
 * pointer, which stays null until its bind runs. Every handler first appends the sender's name, or
 * a "key", "keyup" or "gesture" entry, to log, so tests can check which handlers ran and in what
 * order. Show fills the chart, grid, memo and lists; buttons start animations whose finish handler
 * flips the tab or the language; the About button toggles a busy indicator and a timer-driven
 * countdown.
 */
#include "platform/qt/DemoForm.h"

#include <cmath>

namespace plat::qt {

TDemoForm::TDemoForm(const std::string& path) : TForm(nullptr) {
  ADD_HANDLER(Handlers(), TDemoForm, FormShow);
  ADD_HANDLER(Handlers(), TDemoForm, FormClose);
  ADD_HANDLER(Handlers(), TDemoForm, FormKeyDown);
  ADD_HANDLER(Handlers(), TDemoForm, FormKeyUp);
  ADD_HANDLER(Handlers(), TDemoForm, ButtonClick);
  ADD_HANDLER(Handlers(), TDemoForm, ValueChange);
  ADD_HANDLER(Handlers(), TDemoForm, AniFinish);
  ADD_HANDLER(Handlers(), TDemoForm, PagesChange);
  ADD_HANDLER(Handlers(), TDemoForm, DemoTimerTimer);
  ADD_HANDLER(Handlers(), TDemoForm, ChartZoom);
  // Mouse down and up share one handler, so a press and release logs the button's name twice.
  Handlers().Add("ButtonMouseDown", this, &TDemoForm::ButtonMouse);
  Handlers().Add("ButtonMouseUp", this, &TDemoForm::ButtonMouse);
  ADD_HANDLER(Handlers(), TDemoForm, ChartGesture);
  ADD_HANDLER(Handlers(), TDemoForm, GridDrawColumnCell);
  LoadResource(path);
  BIND_CONTROL(Page_rect);
  BIND_CONTROL(Page_ani);
  BIND_CONTROL(Lang_txt);
  BIND_CONTROL(Lang_ani);
  BIND_CONTROL(BottomBar_rect);
  BIND_CONTROL(Corr_numbox);
  BIND_CONTROL(Angle_spinbox);
  BIND_CONTROL(Presets_combo);
  BIND_CONTROL(InCounts_checkbox);
  BIND_CONTROL(Ref_switch);
  BIND_CONTROL(Window_trackbar);
  BIND_CONTROL(Corr_dial);
  BIND_CONTROL(DialValue_numbox);
  BIND_CONTROL(Busy_indicator);
  BIND_CONTROL(Countdown_lbl);
  BIND_CONTROL(Log_memo);
  BIND_CONTROL(Files_listbox);
  BIND_CONTROL(Demo_chart);
  BIND_CONTROL(Curve_series);
  BIND_CONTROL(Marker_series);
  BIND_CONTROL(Pages_tabcontrol);
  BIND_CONTROL(Toast_layout);
  BIND_CONTROL(Message_txt);
  BIND_CONTROL(Toast_ani);
  BIND_CONTROL(DemoTimer);
  BIND_CONTROL(Ref_grid);
  BIND_CONTROL(Dir_popup);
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
  // Both series are cleared before refilling, so showing the form again replaces the points
  // instead of appending to them. The curve gets 11 points at x = 0, 11, …, 110, rising from y =
  // 10 towards 100; at x = 35 it is about 66.9.
  Curve_series->Clear();
  for (int i = 0; i <= 10; ++i) {
    const double x = i * 11.0;
    Curve_series->AddXY(x, 10 + 90 * (1 - std::exp(-x / 35.0)));
  }
  Marker_series->Clear();
  // 5000 points with x from 0 to 4999·110/5000 ≈ 109.98 and y within 55 ± 31.
  for (int i = 0; i < 5000; ++i) {
    const double x = i * 110.0 / 5000;
    Marker_series->AddXY(x, 55 + 25 * std::sin(x / 6.0) + 6 * std::sin(x * 3.1));
  }
  Demo_chart->EndUpdate();
  // Each cell gets (c·17 + r·5) mod 256; for example, column 2, row 3 gives 49.
  for (int c = 0; c < Ref_grid->ColumnCount(); ++c)
    for (int r = 0; r < Ref_grid->RowCount(); ++r)
      Ref_grid->SetCells(c, r, std::to_string((c * 17 + r * 5) % 256));
  Log_memo->LinesAdd("Поиск… αβγ 25° ← ↑ → ↓");
  Log_memo->LinesAdd("Connected: Orlek TPS");
  Files_listbox->AddItem("second.log")->SetItemBitmap("file_log");
  Files_listbox->AddItem("table.tab")->SetItemBitmap("file_tab");
  // The combo holds an item that exists but is not visible, ahead of a visible one.
  auto* hidden = Presets_combo->AddItem("Hidden preset");
  hidden->SetVisible(false);
  Presets_combo->AddItem("Chevrolet");
}

void TDemoForm::FormClose(TComponent*, TCloseAction&) {
  log.push_back("close");
}

void TDemoForm::FormKeyDown(TComponent*, std::uint16_t& key, char32_t& keyChar, TShiftState) {
  // Logged before the hot-key check, so a "+" press records its original character.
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
    // The indicator's new visibility decides whether the timer runs. The countdown resets to 60
    // both when starting and when stopping.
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
  // 1 − index swaps tab 0 and tab 1.
  if (sender == Page_ani) Pages_tabcontrol->SetTabIndex(1 - Pages_tabcontrol->TabIndex());
  if (sender == Lang_ani) {
    // A label reading "Ru" switches to "En"; any other text switches to "Ru".
    const bool toEnglish = Lang_txt->Text() == "Ru";
    Lang_txt->SetText(toEnglish ? "En" : "Ru");
    // Resets the colour once the colour animation has finished.
    Lang_txt->SetColor(TAlphaColors::White);
    Toast(toEnglish ? "English " : "Русский язык");
  }
}

void TDemoForm::PagesChange(TComponent* sender) {
  log.push_back(sender->Name());
}

void TDemoForm::DemoTimerTimer(TComponent* sender) {
  log.push_back(sender->Name());
  // The countdown stops at 0, and the label keeps showing 0 while the timer still runs.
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
  // Only a long tap is claimed; other gestures leave handled as the caller passed it.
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
  // The cell is first made opaque white. Axis cells then get their colour at half opacity over it,
  // and the corner cell (0,0) gets a colour of its own.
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
