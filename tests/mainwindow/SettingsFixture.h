#pragma once
// The window shown and, on request, connected to the emulated converter with its first read
// done; helpers to press and hold a control and to see the commands the converter got.

#include <memory>
#include <string>
#include <vector>

#include "tests/mainwindow/WindowFixture.h"
#include "tests/support/HeldBoxes.h"

namespace mwtest {

class SettingsTest : public ShownWindowTest {
 protected:
  // Search, identify and the first read, as the user gets them; then a clean record.
  void Connect() {
    ConnectAndRead();
    converter->ClearRecord();
  }

  void Press(plat::TControl* c) {
    const plat::TRectF r = c->AbsoluteRect();
    form->MouseDown(plat::TMouseButton::mbLeft, 0, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
  }
  void Release(plat::TControl* c) {
    const plat::TRectF r = c->AbsoluteRect();
    form->MouseUp(plat::TMouseButton::mbLeft, 0, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
  }

  // The commands the converter got with the given word.
  std::vector<emu::Command> CommandsOf(const std::string& word) {
    std::vector<emu::Command> out;
    for (const emu::Command& c : converter->Commands())
      if (c.word == word) out.push_back(c);
    return out;
  }

  void SetTab(const cmd::TSettingsValues& v) { form->Table->Tab.Assign(v); }
  cmd::TSettingsValues Tab() { return form->Table->Tab.Values(); }
};

// The same with message boxes that stay up as long as the test says (HeldBoxes), as a user
// leaves one while the search finds the converter again behind it.
class HeldBoxSettingsTest : public SettingsTest {
 protected:
  void SetUp() override {
    SettingsTest::SetUp();
    auto boxes = std::make_unique<testsupport::HeldBoxes>();
    boxes_ = boxes.get();
    rt.SetDialogs(std::move(boxes));
  }

  // The converter loses its power: the link drops, and its live block with it; its record starts
  // afresh.
  void RestartConverter() {
    converter->DropLink();
    converter->ClearRecord();
  }
  // The 34 bytes of a "fiub" block as the converter receives them.
  static emu::Bytes LiveImage(const cmd::TSettingsValues& v) {
    const cmd::TBlockImage image = cmd::BlockImage(v);
    return emu::Bytes(image.begin(), image.end());
  }

  testsupport::HeldBoxes* boxes_ = nullptr;
};

}  // namespace mwtest
