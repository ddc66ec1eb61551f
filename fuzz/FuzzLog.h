#pragma once
// Shared by the log-layout targets: decode the bytes and check what any reader must hold.

#include <cstdint>
#include <cstdlib>
#include <span>

#include "datalog/LogFile.h"

inline void CheckDecode(std::span<const std::uint8_t> file) {
  logfile::TFileSamples log;
  const bool ok = logfile::DecodeLog(file, log);
  if (file.size() < logfile::kHeaderLen) {
    if (ok || !log.C[logch::kWord0Low].empty()) std::abort();
    return;
  }
  const auto layout = logfile::LayoutOf(file.first<logfile::kHeaderLen>());
  const std::size_t start = logfile::HeaderLength(layout);
  const std::size_t want =
      file.size() > start ? (file.size() - start) / logfile::RecordLength(layout) : 0;
  if (log.C[logch::kRpm].size() != want) std::abort();
  for (std::size_t k : logfile::kStoredChannels)
    if (log.C[k].size() != want) std::abort();
  if (log.R[logch::kRawAngle] != log.C[logch::kRpm]) std::abort();
  const auto& corr = log.C[logch::kCorr];
  for (std::size_t i = 0; i < want; ++i)
    if (corr[i] < -255 || corr[i] > 255 || log.C[logch::kRpm][i] > 0xFFFF) std::abort();
  // What the reader got, written again and read back, is the same log.
  logfile::TFileSamples again;
  if (!logfile::DecodeLog(logfile::EncodeLog(log), again)) std::abort();
  if (again.C[logch::kRpm] != log.C[logch::kRpm]) std::abort();
  for (std::size_t k : logfile::kStoredChannels)
    if (again.C[k] != log.C[k]) std::abort();
}
