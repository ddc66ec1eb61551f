#pragma once
// Check boxes, radio buttons and switches.

#include <string>

#include "platform/TextControls.h"

namespace plat {

// A click toggles; OnChange fires on every real change, before OnClick.
class TCheckBox : public TTextControl {
 public:
  explicit TCheckBox(TComponent* owner);
  PLAT_KIND("CheckBox")
  bool IsChecked() const { return checked_; }
  void SetIsChecked(bool c);
  TNotifyEvent OnChange;
  void Click() override;
  bool ApplyProperty(const TPropValue& v) override;

 private:
  bool checked_ = false;
};

// Checking one radio button of a GroupName unchecks the others of that group in the same form
// (an empty group name groups the radio buttons of one parent). OnChange fires on check and on
// uncheck: the newly checked button is marked first, then the others fire, then it.
class TRadioButton : public TTextControl {
 public:
  explicit TRadioButton(TComponent* owner);
  PLAT_KIND("RadioButton")
  bool IsChecked() const { return checked_; }
  void SetIsChecked(bool c);
  const std::string& GroupName() const { return group_; }
  void SetGroupName(const std::string& g);
  TNotifyEvent OnChange;
  // A click checks (never unchecks).
  void Click() override;
  bool ApplyProperty(const TPropValue& v) override;

 private:
  bool checked_ = false;
  std::string group_;
};

// A click toggles (OnSwitch) before OnClick.
class TSwitch : public TControl {
 public:
  explicit TSwitch(TComponent* owner);
  PLAT_KIND("Switch")
  bool IsChecked() const { return checked_; }
  void SetIsChecked(bool c);
  TNotifyEvent OnSwitch;
  void Click() override;
  bool ApplyProperty(const TPropValue& v) override;

 private:
  bool checked_ = false;
};

}  // namespace plat
