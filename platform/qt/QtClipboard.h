#pragma once
// The window system's clipboard for the edit boxes (UI thread only).

#include <string>

#include "platform/Clipboard.h"

namespace plat::qt {

class QtClipboard : public IClipboard {
 public:
  std::string Text() const override;
  void SetText(const std::string& text) override;
};

}  // namespace plat::qt
