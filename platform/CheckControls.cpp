/*
 * Implements the check-state setters and clicks of check boxes, radio buttons and switches. Each
 * setter returns at once when the state would not change; otherwise it stores the state, calls
 * Changed and raises its change event. Each Click does nothing on a control that is not
 * AbsoluteEnabled. It raises OnClick only after the change events, and only while its TFreeWatch
 * does not report the control gone.
 */
#include "platform/CheckControls.h"

#include <string>
#include <vector>

namespace plat {

TCheckBox::TCheckBox(TComponent* owner) : TTextControl(owner) {
  SetCanFocus(true);
}

void TCheckBox::SetIsChecked(bool c) {
  if (c == checked_) return;
  checked_ = c;
  Changed();
  Raise(OnChange, this);
}

void TCheckBox::Click() {
  if (!AbsoluteEnabled()) return;
  const TFreeWatch watch(this);
  SetIsChecked(!checked_);
  if (watch.Gone()) return;
  Raise(OnClick, this);
}

TRadioButton::TRadioButton(TComponent* owner) : TTextControl(owner) {
  SetCanFocus(true);
}

void TRadioButton::SetIsChecked(bool c) {
  if (c == checked_) return;
  checked_ = c;
  Changed();
  if (c) {
    // Buttons are collected first, all unchecked next, and their events raised last. No handler
    // runs while the group still has two checked buttons.
    std::vector<TRadioButton*> others;
    ForEachInTree(Root(), [&](TFmxObject* o) {
      auto* r = dynamic_cast<TRadioButton*>(o);
      if (!r || r == this || !r->checked_ || r->group_ != group_) return;
      // With an empty group name only buttons of the same parent count as one group.
      if (group_.empty() && r->Parent() != Parent()) return;
      others.push_back(r);
    });
    for (TRadioButton* r : others) {
      r->checked_ = false;
      r->Changed();
    }
    for (TRadioButton* r : others) r->Raise(r->OnChange, r);
  }
  Raise(OnChange, this);
}

void TRadioButton::SetGroupName(const std::string& g) {
  if (g == group_) return;
  group_ = g;
  Changed();
}

void TRadioButton::Click() {
  if (!AbsoluteEnabled()) return;
  const TFreeWatch watch(this);
  SetIsChecked(true);
  if (watch.Gone()) return;
  Raise(OnClick, this);
}

TSwitch::TSwitch(TComponent* owner) : TControl(owner) {
  SetCanFocus(true);
}

void TSwitch::SetIsChecked(bool c) {
  if (c == checked_) return;
  checked_ = c;
  Changed();
  Raise(OnSwitch, this);
}

void TSwitch::Click() {
  if (!AbsoluteEnabled()) return;
  const TFreeWatch watch(this);
  SetIsChecked(!checked_);
  if (watch.Gone()) return;
  Raise(OnClick, this);
}

}  // namespace plat
