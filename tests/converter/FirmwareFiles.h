#pragma once
// Firmware image files for tests: hexadecimal text in a folder of the test's own.

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/TempFolder.h"

namespace fwtest {

// Writes `text` into a file of that name in `folder` and returns its full name.
inline std::string WriteText(const TempFolder& folder, const std::string& name,
                             const std::string& text) {
  const std::string path = folder / name;
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// Bytes as the image files hold them: two upper-case digits and a blank each, 16 to a line.
inline std::string HexText(const std::vector<std::uint8_t>& bytes) {
  std::string text;
  char buf[4];
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    std::snprintf(buf, sizeof buf, "%02X", bytes[i]);
    text += buf;
    text += (i % 16 == 15) ? '\n' : ' ';
  }
  return text;
}

// A block of the image: its length high byte first, then `data`.
inline std::vector<std::uint8_t> Block(const std::vector<std::uint8_t>& data) {
  std::vector<std::uint8_t> b{static_cast<std::uint8_t>(data.size() >> 8),
                              static_cast<std::uint8_t>(data.size() & 0xFF)};
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

}  // namespace fwtest
