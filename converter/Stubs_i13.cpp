// Stand-ins until the correction table lands.
#include "converter/Table_IAT_ECT_CORR.h"

void Table::ClearTrained(int /*first*/, int /*last*/) {}
