// The data log's file operations; another branch builds the log's channels. The merge wires
// them to logfile::SaveLogFile and logfile::LoadLogFile.
#include "datalog/Log_IAT_ECT_CORR.h"

std::int32_t TOrlekLog::SaveLog(const std::string& /*name*/) {
  return 1;
}

std::int32_t TOrlekLog::LoadLog(const std::string& /*name*/) {
  return 1;
}
