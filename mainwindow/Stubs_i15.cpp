// The language texts of the file browser; another branch builds the language unit.
#include "datalog/File.h"
#include "mainwindow/Language.h"

void SetFileDialogTexts(std::uint8_t language) {
  if (!File_frm) return;
  if (language == 1)
    File_frm->SetCaptions("Save File:", "Open File:", "Cancel");
  else
    File_frm->SetCaptions("Сохранить файл:", "Открыть файл:", "Отмена");
}
