#pragma once
// A data log with its two charts, as the window has it, for the log benchmarks.

#include "datalog/Log_IAT_ECT_CORR.h"
#include "platform/Chart.h"
#include "platform/Runtime.h"

struct TChartedLog {
  plat::TestRuntime rt;
  plat::TComponent owner;
  TOrlekLog* log = new TOrlekLog(&owner, nullptr, nullptr, nullptr);
  TChartedLog() {
    log->InitCharts(new plat::TChart(&owner), new plat::TChart(&owner), nullptr, nullptr);
  }
};
