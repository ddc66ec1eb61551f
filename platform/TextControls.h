#pragma once
// Controls that show a text: their base TTextControl (buttons, checks, items and tabs build on
// it), free text and the label.

#include <string>

#include "platform/ControlBase.h"

namespace plat {

// Base of the controls with a text and text settings.
class TTextControl : public TControl {
 public:
  explicit TTextControl(TComponent* owner);
  const std::string& Text() const { return text_; }
  virtual void SetText(const std::string& t);
  TTextSettings& TextSettings() { return ts_; }
  const TTextSettings& TextSettings() const { return ts_; }
  bool ApplyProperty(const TPropValue& v) override;
  bool GetColorProperty(const std::string& name, TAlphaColor& out) const override;
  bool SetColorProperty(const std::string& name, TAlphaColor value) override;

 protected:
  std::string text_;
  TTextSettings ts_;
};

// Free text; its colour is TextSettings().FontColor() (also reachable as "Color").
class TText : public TTextControl {
 public:
  explicit TText(TComponent* owner);
  PLAT_KIND("Text")
  TFont& Font() { return ts_.Font(); }
  TAlphaColor Color() const { return ts_.FontColor(); }
  void SetColor(TAlphaColor c) { ts_.SetFontColor(c); }
  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool a);
  bool ApplyProperty(const TPropValue& v) override;

 private:
  bool autoSize_ = false;
};

class TLabel : public TTextControl {
 public:
  explicit TLabel(TComponent* owner);
  PLAT_KIND("Label")
};

}  // namespace plat
