// Table files: the byte layout.

#include "converter/TableFile.h"

namespace tabfile {

std::vector<std::uint8_t> EncodeTableFile(const cmd::TSettingsValues& values) {
  const cmd::TLowByteImage image = cmd::LowByteImage(values);
  return {image.begin(), image.end()};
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
