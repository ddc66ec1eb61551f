#include "converter/Table_IAT_ECT_CORR.h"

// Placeholders until the correction table exists: an empty curve that ignores edits.
std::int32_t Table::GetPoint(std::int32_t /*index*/) const {
  return 0;
}

void Table::SetPointFromLog(std::int32_t /*index*/, std::int16_t /*value*/, bool /*mark*/) {}
