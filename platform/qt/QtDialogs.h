#pragma once
// Message boxes as real Qt message boxes. They are modal; their nested Qt loop keeps serving the
// platform's UI loop through the LoopBridge.

#include "platform/Dialogs.h"

namespace plat::qt {

class QtDialogs : public IDialogs {
 public:
  void ShowMessage(const std::string& text) override;
  int MessageDlg(const std::string& text, TMsgDlgType type, int buttons) override;
};

}  // namespace plat::qt
