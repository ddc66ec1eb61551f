// The hot keys: the form sees every key before the focused control.

#include <cmath>

#include "converter/Table_IAT_ECT_CORR.h"
#include "datalog/Log_IAT_ECT_CORR.h"
#include "mainwindow/TabbedTemplate.h"

namespace {

// Releasing Space rests the log marker in the bar's blue, not in the grey of a mouse release.
constexpr plat::TAlphaColor kMarkerOffFrom = 0xFF041C51;
constexpr plat::TAlphaColor kMarkerOffTo = 0xFF484F6E;
// Characters past this one are no hot key.
constexpr char32_t kLastHotKeyChar = U'w';

char32_t Lower(char32_t c) {
  return c >= U'A' && c <= U'Z' ? c - U'A' + U'a' : c;
}

}  // namespace

void TTabbedForm::FormKeyDown(plat::TComponent* /*sender*/, std::uint16_t& key, char32_t& keyChar,
                              plat::TShiftState /*shift*/) {
  if (key != 0) {
    switch (key) {
      case plat::vk::Return:
        DashApplyToTable_ani->Start();
        break;
      case plat::vk::Up:
        ButtonPlusClick(nullptr);
        break;
      case plat::vk::Down:
        ButtonMinusClick(nullptr);
        break;
      default:
        return;
    }
    key = 0;
    return;
  }
  if (keyChar >= U' ' && keyChar <= kLastHotKeyChar) HotKeyChar(keyChar);
}

void TTabbedForm::HotKeyChar(char32_t c) {
  c = Lower(c);
  if (c == U's' || c == U'a' || c == U'r') {
    // Holding the key would start and stop streaming, or reset the converter, again and again.
    if (!heldHotKey_.Press(c)) return;
  }
  switch (c) {
    case U' ':
      spaceHeld_ = true;
      Marker_rectMouseDown(Marker_rect, plat::TMouseButton::mbLeft, {}, 0, 0);
      break;
    case U's':
      StartStop_rectClick(StartStop_rect);
      break;
    case U'a':
      DashAutoRectClick(DashAutoRect);
      break;
    case U'q':
      Corr_numbox->SetValue(0);
      break;
    case U'w':
      ClearTrainedInWindow_sbtnClick(FindByName("ClearTrainedInWindow_sbtn"));
      break;
    case U'e':
      ClearTrainedAll_sbtnClick(FindByName("ClearTrainedAll_sbtn"));
      break;
    case U'i':
    case U'o': {
      if (!Table) break;
      Table->NudgeCorrection(CorrValue(), c == U'o');
      Corr_numbox->SetValue(0);
      if (Log) Log->CorrValue = CorrValue();
      Table->SendLive();
      break;
    }
    case U'r':
      TabReset_aniFinish(TabReset_ani);
      break;
    default:
      break;
  }
}

void TTabbedForm::FormKeyUp(plat::TComponent* /*sender*/, std::uint16_t& /*key*/, char32_t& keyChar,
                            plat::TShiftState /*shift*/) {
  heldHotKey_.Release(Lower(keyChar));
  if (keyChar == U' ') {
    spaceHeld_ = false;
    SetLogMarker(false, plat::TGradient::Linear(kMarkerOffFrom, kMarkerOffTo));
  }
}

void TTabbedForm::CancelCapture() {
  plat::TControl* pressed = Captured();
  plat::TForm::CancelCapture();
  heldHotKey_.Forget();
  // A marker left on would mark every sample the log records from here on.
  if (spaceHeld_) {
    spaceHeld_ = false;
    SetLogMarker(false, plat::TGradient::Linear(kMarkerOffFrom, kMarkerOffTo));
  } else if (pressed && (pressed == Marker_rect || pressed->Name() == "RoundRect12")) {
    Marker_rectMouseUp(pressed, plat::TMouseButton::mbLeft, {}, 0, 0);
  }
}
