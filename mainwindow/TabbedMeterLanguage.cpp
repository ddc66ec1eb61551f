// The language button of the bottom bar and the six multimeter channel buttons: a tap plays the
// button's colour animation, whose end does the work.

#include "mainwindow/Language.h"
#include "mainwindow/MeterChannels.h"
#include "mainwindow/TabbedTemplate.h"

namespace {

constexpr plat::TAlphaColor kSelectedMeterColour = 0xFFCD5C5C;
constexpr const char* kEnglishToast = "English ";
constexpr const char* kRussianToast = "Русский язык";

struct TMeterChannel {
  const char* Animation;
  const char* Picture;
  const char* Button;
};
// By tag: kLanguageButtonTag, then the channels from kFirstMeterChannel to kLastMeterChannel.
constexpr TMeterChannel kChannels[kLastMeterChannel + 1] = {
    {"LangAnimation", nullptr, nullptr},
    {"One_ani", "TpsMultimeter1_img", "One_rect"},
    {"Two_ani", "TpsMultimeter2_img", "Two_rect"},
    {"AT_ani", "TpsMultimeterAt_img", "AT_rect"},
    {"REF_ani", "TpsMultimeterRef_img", "REF_rect"},
    {"O2_ani", "TpsMultimeterO2_img", "O2_rect"},
    {"IAT_ani", "TpsMultimeterIAT_img", "IAT_rect"},
};

}  // namespace

plat::TColorAnimation* TTabbedForm::LangOrMeterAnimation(std::intptr_t tag) const {
  if (tag < 0 || tag >= static_cast<std::intptr_t>(std::size(kChannels))) return nullptr;
  return dynamic_cast<plat::TColorAnimation*>(
      FindByName(kChannels[static_cast<std::size_t>(tag)].Animation));
}

void TTabbedForm::Lang_txtClick(plat::TComponent* sender) {
  if (!sender) return;
  if (plat::TColorAnimation* ani = LangOrMeterAnimation(sender->Tag)) ani->Start();
}

void TTabbedForm::LangAnimationFinish(plat::TComponent* sender) {
  if (!sender) return;
  const std::intptr_t tag = sender->Tag;
  plat::TColorAnimation* ani = LangOrMeterAnimation(tag);
  if (!ani) return;
  if (tag == kLanguageButtonTag) {
    // The button's text, not the language byte, says which language shows.
    const bool toEnglish = Lang_txt->Text() == "Ru";
    Language = toEnglish ? 1 : 0;
    SetLanguage(Language);
    Lang_txt->SetText(toEnglish ? "En" : "Ru");
    const char* toast = toEnglish ? kEnglishToast : kRussianToast;
    ToastMessage_On(toast);
    ToastMessage_Off(toast);
    LangAnimation->Stop();
    // The flash ends where it began: the animation's black end would vanish on the button's
    // dark fill.
    Lang_txt->SetColor(LangAnimation->StartValue());
    return;
  }
  OffsetLabel->SetVisible(false);
  ani->Stop();
  MeterChannel = static_cast<std::int32_t>(tag);
  ResetMeterButtons();
  const TMeterChannel& ch = kChannels[static_cast<std::size_t>(tag)];
  if (auto* picture = dynamic_cast<plat::TControl*>(FindByName(ch.Picture)))
    picture->SetVisible(true);
  if (tag == kO2MeterChannel) OxBase_rect->SetVisible(true);
  if (auto* button = dynamic_cast<plat::TShape*>(FindByName(ch.Button))) {
    button->Fill().SetKind(plat::TBrushKind::Solid);
    button->Fill().SetColor(kSelectedMeterColour);
  }
}
