// The magic with another version: 24-byte header, 8-byte records. The first byte picks the
// version (never 1).
#include <vector>

#include "fuzz/FuzzLog.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> file{0, 0, 'O', 'r', 'L', 'e', 'K', 0, 0, 0, 2, 0, 0, 0, 0};
  if (size >= 1 && data[0] != 1) file[10] = data[0];
  file.insert(file.end(), data + (size >= 1 ? 1 : 0), data + size);
  CheckDecode(file);
  return 0;
}
