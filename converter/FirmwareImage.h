#pragma once
// The firmware image: read from its hexadecimal text file and checked before the converter is
// touched. A converter left half-flashed is the worst outcome, so a damaged image is refused
// whole rather than sent in part.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>

namespace fw {

// The most bytes an image may hold.
inline constexpr std::size_t kImageMaxBytes = 262144;
// Each block starts with its data length, two bytes, high byte first.
inline constexpr std::size_t kBlockHeaderBytes = 2;

// Reads the next value from `file` the way the image format wants it: white space is skipped,
// then one or two hexadecimal digits (either case) make one byte. Nothing else starts a value:
// no sign, no "0x". Returns nothing at the end of the file or at a character that cannot start
// a value (that character stays unread).
std::optional<std::uint8_t> ReadHexByte(std::FILE* file);

// Reads values into `into` until ReadHexByte yields none. Returns the count; `overflow` is set
// when the file holds more values than `into` has room for.
[[nodiscard]] std::size_t ReadHexImage(std::FILE* file, std::span<std::uint8_t> into,
                                       bool& overflow);

// Length of the block at `offset` including its header.
[[nodiscard]] std::size_t BlockLength(std::span<const std::uint8_t> image, std::size_t offset);

// Why an image is refused.
enum class TImageFault { None, Empty, TooLarge, TruncatedHeader, BlockPastEnd };

struct TImageCheck {
  TImageFault Fault = TImageFault::None;
  // The offset of the block at fault.
  std::size_t Offset = 0;
  bool Ok() const { return Fault == TImageFault::None; }
};

// `image` as read, with `overflow` set when the file held more than kImageMaxBytes values.
[[nodiscard]] TImageCheck CheckImage(std::span<const std::uint8_t> image, bool overflow);

// The user's text for a refused image (Russian and English).
std::string ImageFaultText(const TImageCheck& check);

}  // namespace fw
