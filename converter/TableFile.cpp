// Table files: the byte layout.

#include "converter/TableFile.h"

namespace tabfile {

std::vector<std::uint8_t> EncodeTableFile(const cmd::TSettingsValues& values) {
  std::vector<std::uint8_t> out(values.size());
  for (std::size_t i = 0; i < values.size(); ++i)
    out[i] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(values[i]) & 0xFF);
  return out;
}

TTableFileLoad DecodeTableFile(std::span<const std::uint8_t> bytes) {
  if (bytes.size() > kReadLimit) bytes = bytes.first(kReadLimit);
  TTableFileLoad load;
  const std::size_t n = bytes.size();
  for (std::size_t i = 0; i < load.Settings.size() && i < n; ++i) load.Settings[i] = bytes[i];
  // The offset is signed: -5 is stored as 0xFB and must come back as -5, not 251.
  if (n > kAngleOffsetIndex)
    load.Settings[kAngleOffsetIndex] = static_cast<std::int8_t>(bytes[kAngleOffsetIndex]);
  load.ClearIatEct = n < load.Settings.size() || n == kClearsCellsSize;
  load.DefaultMaf = n < kKeepsMafFrom;
  return load;
}

}  // namespace tabfile
