#pragma once
// Little-endian 32-bit values on a byte stream, as the program-state file and the O2-reference
// grid's section of it store them.

#include <cstdint>

#include "platform/Streams.h"

inline void WriteInt32(plat::TStream& s, std::int32_t value) {
  const auto u = static_cast<std::uint32_t>(value);
  const std::uint8_t b[4] = {static_cast<std::uint8_t>(u), static_cast<std::uint8_t>(u >> 8),
                             static_cast<std::uint8_t>(u >> 16),
                             static_cast<std::uint8_t>(u >> 24)};
  s.WriteBuffer(b, 4);
}

inline std::int32_t ReadInt32(plat::TStream& s) {
  std::uint8_t b[4];
  s.ReadBuffer(b, 4);
  const std::uint32_t u =
      b[0] | (std::uint32_t{b[1]} << 8) | (std::uint32_t{b[2]} << 16) | (std::uint32_t{b[3]} << 24);
  return static_cast<std::int32_t>(u);
}
