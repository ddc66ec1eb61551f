#include "mainwindow/SaveLoadProgramState.h"

#include "platform/Dialogs.h"

const std::string ConfigFileName = "config.cfg";

bool LoadProgramState(const std::string& /*fileName*/) {
  plat::ShowMessage(
      "SaveLoadProgramState_SaveError_1:\nФайл конфигурации отсутствует\nConfig file does'n "
      "exist\n");
  return false;
}

void SaveProgramState(const std::string& /*fileName*/) {}
