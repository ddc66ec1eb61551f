// The file browser's language texts; another branch builds the language unit.
#include "mainwindow/Language.h"

TFileDialogCaptions FileDialogTexts(std::uint8_t language) {
  if (language == 1) return {"Open File:", "Save File:", "Cancel"};
  return {"Открыть файл:", "Сохранить файл:", "Отмена"};
}
