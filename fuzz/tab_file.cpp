// Table files of any length: the settings come from the first 17 bytes, only the angle offset
// is signed, and the resets follow the count read.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "converter/TableFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto load = tabfile::DecodeTableFile(std::span<const std::uint8_t>(data, size));
  const std::size_t n = size < tabfile::kReadLimit ? size : tabfile::kReadLimit;
  for (std::size_t i = 0; i < load.Settings.size(); ++i) {
    const int v = load.Settings[i];
    const int want = i >= n                            ? 0
                     : i == tabfile::kAngleOffsetIndex ? static_cast<std::int8_t>(data[i])
                                                       : data[i];
    if (v != want) std::abort();
  }
  if (load.DefaultMaf != (n < tabfile::kKeepsMafFrom)) std::abort();
  // Written again, the 17 bytes read back to the same settings.
  const auto again = tabfile::DecodeTableFile(tabfile::EncodeTableFile(load.Settings));
  if (again.Settings != load.Settings) std::abort();
  return 0;
}
