// The hot keys: the form sees every key before the focused control.

#include <cmath>

#include "converter/Table_IAT_ECT_CORR.h"
#include "datalog/Log_IAT_ECT_CORR.h"
#include "mainwindow/TabbedTemplate.h"

namespace {

constexpr plat::TAlphaColor kMarkerOnFrom = 0xFFFFFFFF;
constexpr plat::TAlphaColor kMarkerOnTo = 0xFFFF0000;
constexpr plat::TAlphaColor kMarkerOffFrom = 0xFF041C51;
constexpr plat::TAlphaColor kMarkerOffTo = 0xFF484F6E;
// Characters past this one are no hot key.
constexpr char32_t kLastHotKeyChar = U'w';

char32_t Lower(char32_t c) {
  return c >= U'A' && c <= U'Z' ? c - U'A' + U'a' : c;
}

template <class T>
T* Find(const TTabbedForm& f, const char* name) {
  return dynamic_cast<T*>(f.FindByName(name));
}

void SetCorrection(const TTabbedForm& f, double value) {
  if (auto* box = Find<plat::TCustomNumberBox>(f, "Corr_numbox")) box->SetValue(value);
}

double Correction(const TTabbedForm& f) {
  auto* box = Find<plat::TCustomNumberBox>(f, "Corr_numbox");
  return box ? box->Value() : 0;
}

void SetMarker(const TTabbedForm& f, TOrlekLog* log, bool on) {
  if (auto* marker = Find<plat::TShape>(f, "Marker_rect"))
    marker->Fill().SetGradient(on ? plat::TGradient::Linear(kMarkerOnFrom, kMarkerOnTo)
                                  : plat::TGradient::Linear(kMarkerOffFrom, kMarkerOffTo));
  if (log) log->MarkerPressed = on;
}

}  // namespace

void TTabbedForm::FormKeyDown(plat::TComponent* /*sender*/, std::uint16_t& key, char32_t& keyChar,
                              plat::TShiftState /*shift*/) {
  if (key != 0) {
    switch (key) {
      case plat::vk::Return:
        if (auto* ani = Find<plat::TAnimation>(*this, "DashApplyToTable_ani")) ani->Start();
        break;
      case plat::vk::Up:
        SetCorrection(*this, Correction(*this) + 1);
        break;
      case plat::vk::Down:
        SetCorrection(*this, Correction(*this) - 1);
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
      SetMarker(*this, Log, true);
      break;
    case U's':
      StartStop_rectClick(StartStop_rect);
      break;
    case U'a':
      DashAutoRectClick(FindByName("DashAutoRect"));
      break;
    case U'q':
      SetCorrection(*this, 0);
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
      Table->NudgeCorrection(static_cast<std::int32_t>(std::trunc(Correction(*this))), c == U'o');
      SetCorrection(*this, 0);
      if (Log) Log->CorrValue = static_cast<std::int32_t>(std::trunc(Correction(*this)));
      Table->SendLive();
      break;
    }
    case U'r':
      TabReset_aniFinish(FindByName("TabReset_ani"));
      break;
    default:
      break;
  }
}

void TTabbedForm::FormKeyUp(plat::TComponent* /*sender*/, std::uint16_t& /*key*/, char32_t& keyChar,
                            plat::TShiftState /*shift*/) {
  heldHotKey_.Release(Lower(keyChar));
  if (keyChar == U' ') SetMarker(*this, Log, false);
}
