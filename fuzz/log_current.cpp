// The current layout: the magic and version 1, then the fuzzer's bytes as the rest of the file.
#include <vector>

#include "fuzz/FuzzLog.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> file{0, 0, 'O', 'r', 'L', 'e', 'K', 0, 0, 0, 1, 0, 0, 0, 0};
  if (size >= 2) {
    file[0] = data[0];
    file[1] = data[1];
  }
  file.insert(file.end(), data + (size >= 2 ? 2 : 0), data + size);
  CheckDecode(file);
  return 0;
}
