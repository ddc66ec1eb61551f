#pragma once
// Temporary declarations of the file browser and its message record, which another branch
// builds; the merge replaces this file with that branch's header.

#include <string>

#include "MyLib/Sw/Bluetooth/OrlekBroadcaster.h"

// Message 10: a file chosen in the file browser.
struct TFileChosenMessage : TOrlekMessage {
  TFileChosenMessage() : TOrlekMessage(msgFileChosen) {}
  bool SaveMode = false;
  std::string Extension;
  std::string FileName;
};

class TFile_frm {
 public:
  void ShowOpen(const std::string& ext);
};

extern TFile_frm* File_frm;
