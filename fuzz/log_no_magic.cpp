// No magic: the fuzzer's bytes are the whole file, with the magic spoilt when they carry it.
#include <cstring>
#include <vector>

#include "fuzz/FuzzLog.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> file(data, data + size);
  if (file.size() >= 7 && std::memcmp(file.data() + 2, "OrLeK", 5) == 0) file[2] = 'o';
  CheckDecode(file);
  return 0;
}
