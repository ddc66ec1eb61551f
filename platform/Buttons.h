#pragma once
// Push buttons, speed buttons and image buttons.

#include <string>

#include "platform/TextControls.h"

namespace plat {

// A button; with StaysPressed a click toggles IsPressed (in a group it presses and stays), and
// pressing one button of a GroupName releases the others of the group in the same form.
class TCustomButton : public TTextControl {
 public:
  explicit TCustomButton(TComponent* owner);
  bool StaysPressed() const { return staysPressed_; }
  void SetStaysPressed(bool s);
  bool IsPressed() const { return pressed_; }
  void SetIsPressed(bool p);
  const std::string& GroupName() const { return group_; }
  void SetGroupName(const std::string& g);
  // Picture drawn on the button (image buttons, icon buttons); empty: none.
  const std::string& Picture() const { return picture_; }
  void SetPicture(const std::string& p);
  void Click() override;
  bool ApplyProperty(const TPropValue& v) override;

 private:
  bool staysPressed_ = false, pressed_ = false;
  std::string group_, picture_;
};

class TButton : public TCustomButton {
 public:
  explicit TButton(TComponent* owner) : TCustomButton(owner) {}
  PLAT_KIND("Button")
};

class TSpeedButton : public TCustomButton {
 public:
  explicit TSpeedButton(TComponent* owner) : TCustomButton(owner) {}
  PLAT_KIND("SpeedButton")
};

class TImageButton : public TCustomButton {
 public:
  explicit TImageButton(TComponent* owner) : TCustomButton(owner) {}
  PLAT_KIND("ImageButton")
};

}  // namespace plat
