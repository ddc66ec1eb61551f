/*
 * Converts the 17 signed settings values to the 34-byte block image (high byte first) or the
 * 17-byte low-byte image, and decodes a 34-byte image back into values.
 */
#include "converter/Commands.h"

namespace cmd {

TBlockImage BlockImage(const TSettingsValues& values) {
  TBlockImage image{};
  for (std::size_t i = 0; i < kSettingsCount; ++i) {
    image[2 * i] = HighByte(values[i]);
    image[2 * i + 1] = LowByte(values[i]);
  }
  return image;
}

TLowByteImage LowByteImage(const TSettingsValues& values) {
  TLowByteImage image{};
  for (std::size_t i = 0; i < kSettingsCount; ++i) image[i] = LowByte(values[i]);
  return image;
}

// Reads exactly 34 bytes from image, so the caller must pass a whole block image; no length is
// known here.
TSettingsValues DecodeBlock(const std::uint8_t* image) {
  TSettingsValues values{};
  for (std::size_t i = 0; i < kSettingsCount; ++i)
    values[i] = FromBytes(image[2 * i], image[2 * i + 1]);
  return values;
}

}  // namespace cmd
