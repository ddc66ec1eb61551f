/*
 * Gives text controls a text and a set of text settings, and maps the colour property names onto
 * the settings' font colour. TText centres its text horizontally by default, and TLabel is created
 * with hit testing off.
 */
#include "platform/TextControls.h"

#include <string>

namespace plat {
namespace {

// These four names all reach the font colour; for any other name the colour getter and setter
// return false and leave out unchanged.
bool IsFontColorName(const std::string& name) {
  return name == "TextSettings.FontColor" || name == "FontColor" || name == "Font.Color" ||
         name == "Color";
}

}  // namespace

TTextControl::TTextControl(TComponent* owner) : TControl(owner), ts_(this) {}

void TTextControl::SetText(const std::string& t) {
  // Setting the same text returns without calling Changed.
  if (t == text_) return;
  text_ = t;
  Changed();
}

bool TTextControl::GetColorProperty(const std::string& name, TAlphaColor& out) const {
  if (!IsFontColorName(name)) return false;
  out = ts_.FontColor();
  return true;
}

bool TTextControl::SetColorProperty(const std::string& name, TAlphaColor value) {
  if (!IsFontColorName(name)) return false;
  ts_.SetFontColor(value);
  return true;
}

TText::TText(TComponent* owner) : TTextControl(owner) {
  ts_.SetHorzAlign(TTextAlign::Center);
}

void TText::SetAutoSize(bool a) {
  if (a == autoSize_) return;
  autoSize_ = a;
  Changed();
}

TLabel::TLabel(TComponent* owner) : TTextControl(owner) {
  SetHitTest(false);
}

}  // namespace plat
