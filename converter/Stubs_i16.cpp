// Temporary empty correction-table step that the hot keys I and O run.
#include "converter/Table_IAT_ECT_CORR.h"

void Table::NudgeCorrection(std::int32_t /*value*/, bool /*ect*/) {}
