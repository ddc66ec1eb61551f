#include "datalog/Log_IAT_ECT_CORR.h"

// The log chart and its refill come with the data log's charts.
void TOrlekLog::Redraw() {}
