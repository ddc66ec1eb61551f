#include "mainwindow/Language.h"

#include "mainwindow/SoundFiles.h"
#include "mainwindow/TabbedTemplate.h"

void SetLanguage(std::uint8_t language) {
  SetSoundFolder(language);
}

// The English prefix has no closing separator: the number follows "en" directly.
void SetSoundFolder(std::uint8_t language) {
  if (!TabbedForm) return;
  TabbedForm->SoundFolder = SoundPath(language == 1 ? "Sound/Ru/en" : "Sound/Ru/");
}
