#pragma once
// The ".tab" file: the low byte of each of the 17 settings, nothing else. A file being read may
// have any length; how many bytes it held decides what a load resets.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "converter/Commands.h"

namespace tabfile {

inline constexpr std::string_view kExtension = ".tab";
inline constexpr std::size_t kReadLimit = 600;
// Byte 16 is the angle offset, a signed byte (-125..125); the others are unsigned.
inline constexpr std::size_t kAngleOffsetIndex = 16;
// A file of exactly this size also clears the IAT and ECT cells.
inline constexpr std::size_t kClearsCellsSize = 512;
// Below this count the MAF settings go back to their defaults.
inline constexpr std::size_t kKeepsMafFrom = 257;

struct TTableFileLoad {
  cmd::TSettingsValues Settings{};
  bool ClearIatEct = false;
  bool DefaultMaf = false;
};

std::vector<std::uint8_t> EncodeTableFile(const cmd::TSettingsValues& values);
// bytes: what was read, at most kReadLimit (more is ignored).
TTableFileLoad DecodeTableFile(std::span<const std::uint8_t> bytes);

}  // namespace tabfile
