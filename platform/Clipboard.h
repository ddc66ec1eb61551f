#pragma once
// The system clipboard's text, as the edit boxes copy to it and paste from it. The application
// object holds one; without a window system it lives in memory. UI thread only.

#include <string>

namespace plat {

class IClipboard {
 public:
  virtual ~IClipboard() = default;
  virtual std::string Text() const = 0;
  virtual void SetText(const std::string& text) = 0;
};

class TMemoryClipboard : public IClipboard {
 public:
  std::string Text() const override { return text_; }
  void SetText(const std::string& text) override { text_ = text; }

 private:
  std::string text_;
};

}  // namespace plat
