// Temporary empty definitions; the merge deletes this file.
#include "datalog/Stubs_i17.h"

TFile_frm* File_frm = nullptr;

void TFile_frm::ShowOpen(const std::string& /*ext*/) {}
