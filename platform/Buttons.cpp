/*
 * Each setter ignores an unchanged value and otherwise stores it and calls Changed. SetIsPressed
 * also releases every other pressed button that shares its non-empty group, searching the whole
 * tree from Root. Click presses or toggles the button before it raises OnClick.
 */
#include "platform/Buttons.h"

#include <string>

namespace plat {

TCustomButton::TCustomButton(TComponent* owner) : TTextControl(owner) {
  ts_.SetHorzAlign(TTextAlign::Center);
  SetCanFocus(true);
}

void TCustomButton::SetStaysPressed(bool s) {
  if (s == staysPressed_) return;
  staysPressed_ = s;
  Changed();
}

void TCustomButton::SetIsPressed(bool p) {
  if (p == pressed_) return;
  pressed_ = p;
  if (p && !group_.empty()) {
    ForEachInTree(Root(), [&](TFmxObject* o) {
      auto* b = dynamic_cast<TCustomButton*>(o);
      if (b && b != this && b->group_ == group_ && b->pressed_) {
        b->pressed_ = false;
        b->Changed();
      }
    });
  }
  Changed();
}

void TCustomButton::SetGroupName(const std::string& g) {
  if (g == group_) return;
  group_ = g;
  Changed();
}

void TCustomButton::SetPicture(const std::string& p) {
  if (p == picture_) return;
  picture_ = p;
  Changed();
}

void TCustomButton::Click() {
  if (!AbsoluteEnabled()) return;
  // In a group a click only ever presses, so clicking a button that is already pressed leaves it
  // pressed; outside a group the click flips the state.
  if (staysPressed_) SetIsPressed(group_.empty() ? !pressed_ : true);
  Raise(OnClick, this);
}

}  // namespace plat
