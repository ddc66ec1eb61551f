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
    if (ok || !log.C[0].empty()) std::abort();
    return;
  }
  const auto layout = logfile::LayoutOf(file.first<logfile::kHeaderLen>());
  const std::size_t start = logfile::HeaderLength(layout);
  const std::size_t want =
      file.size() > start ? (file.size() - start) / logfile::RecordLength(layout) : 0;
  for (std::size_t k : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 12u, 13u})
    if (log.C[k].size() != want) std::abort();
  if (log.R[1] != log.C[5]) std::abort();
  for (std::size_t i = 0; i < want; ++i)
    if (log.C[7][i] < -255 || log.C[7][i] > 255 || log.C[5][i] > 0xFFFF) std::abort();
  // What the reader got, written again and read back, is the same log.
  logfile::TFileSamples again;
  if (!logfile::DecodeLog(logfile::EncodeLog(log), again)) std::abort();
  for (std::size_t k : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 12u, 13u})
    if (again.C[k] != log.C[k]) std::abort();
}
