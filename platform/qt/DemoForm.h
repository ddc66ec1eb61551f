#pragma once
// The demo form resource with a little behaviour, for the renderer's demo program and tests:
// every control kind, a filled chart and grid, a toast, a busy indicator with a countdown.

#include <string>
#include <vector>

#include "platform/Animations.h"
#include "platform/Chart.h"
#include "platform/Controls.h"
#include "platform/Media.h"
#include "platform/Timer.h"

namespace plat::qt {

class TDemoForm : public TForm {
 public:
  // path: the demo resource (platform/resources/demo.form).
  explicit TDemoForm(const std::string& path);

  // Names of the controls whose handlers ran, in order ("key" for keys, "gesture:264"...).
  std::vector<std::string> log;

  TRoundRect* Page_rect = nullptr;
  TBitmapAnimation* Page_ani = nullptr;
  TText* Lang_txt = nullptr;
  TColorAnimation* Lang_ani = nullptr;
  TRectangle* BottomBar_rect = nullptr;
  TNumberBox* Corr_numbox = nullptr;
  TSpinBox* Angle_spinbox = nullptr;
  TComboBox* Presets_combo = nullptr;
  TCheckBox* InCounts_checkbox = nullptr;
  TSwitch* Ref_switch = nullptr;
  TTrackBar* Window_trackbar = nullptr;
  TArcDial* Corr_dial = nullptr;
  TNumberBox* DialValue_numbox = nullptr;
  TAniIndicator* Busy_indicator = nullptr;
  TLabel* Countdown_lbl = nullptr;
  TMemo* Log_memo = nullptr;
  TListBox* Files_listbox = nullptr;
  TChart* Demo_chart = nullptr;
  TLineSeries* Curve_series = nullptr;
  TFastLineSeries* Marker_series = nullptr;
  TTabControl* Pages_tabcontrol = nullptr;
  TLayout* Toast_layout = nullptr;
  TText* Message_txt = nullptr;
  TFloatAnimation* Toast_ani = nullptr;
  TTimer* DemoTimer = nullptr;
  TStringGrid* Ref_grid = nullptr;
  TPopup* Dir_popup = nullptr;

  void Toast(const std::string& text);

 private:
  void FormShow(TComponent* sender);
  void FormClose(TComponent* sender, TCloseAction& action);
  void FormKeyDown(TComponent* sender, std::uint16_t& key, char32_t& keyChar, TShiftState shift);
  void FormKeyUp(TComponent* sender, std::uint16_t& key, char32_t& keyChar, TShiftState shift);
  void ButtonClick(TComponent* sender);
  void ValueChange(TComponent* sender);
  void AniFinish(TComponent* sender);
  void PagesChange(TComponent* sender);
  void DemoTimerTimer(TComponent* sender);
  void ChartZoom(TComponent* sender);
  void ButtonMouse(TComponent* sender, TMouseButton button, TShiftState shift, float x, float y);
  void ChartGesture(TComponent* sender, const TGestureEventInfo& info, bool& handled);
  void GridDrawColumnCell(TComponent* sender, TCanvas& canvas, TStringColumn* column,
                          const TRectF& bounds, int row, const std::string& value, unsigned state);
  int countdown_ = 0;
};

}  // namespace plat::qt
