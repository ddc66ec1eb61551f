#pragma once
// Firmware image files for tests: hexadecimal text in a folder of the test's own.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fwtest {

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quorvant-fw-XXXXXX").string();
    if (mkdtemp(pattern.data())) path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // Writes `text` into a file of that name and returns its full name.
  std::string Write(const std::string& name, const std::string& text) const {
    const auto p = path_ / name;
    std::ofstream(p, std::ios::binary) << text;
    return p.string();
  }
  std::string Missing() const { return (path_ / "missing.enc").string(); }

 private:
  std::filesystem::path path_;
};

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
