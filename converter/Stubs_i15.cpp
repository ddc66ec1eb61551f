// Correction-table operations another branch builds; empty until the merge.
#include "converter/Table_IAT_ECT_CORR.h"

void Table::SetDefaultSettings() {}
void Table::SettingsToControls() {}
void Table::RedrawTableChart() {}
void Table::PushUndo() {}
void Table::ClearIatEctCells() {}
void Table::ClearHistory() {}
