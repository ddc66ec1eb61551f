#pragma once
// The converter's command words, its waits and the byte images of the settings block. The
// program's only list of them, with the words of the link's own handshake taken from the link
// (the emulator keeps its own list, as the independent check).
//
// Commands are ASCII words without terminator, followed directly by raw payload bytes. The
// settings block travels high byte first in both directions.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "MyLib/Sw/Bluetooth/LinkWords.h"

namespace cmd {

inline constexpr std::string_view kReadSettings = "fiusfiur";
inline constexpr std::string_view kWriteSettings = "fiusfiuw";
inline constexpr std::string_view kCalibrateClosed = "fiusfiug";
inline constexpr std::string_view kCalibrateOpen = "fiusfiuz";
inline constexpr std::string_view kSwitchReference = "fiusfiuk";
inline constexpr std::string_view kReset = "fiuk";
// Live block: followed by the 34-byte image, the 2-byte angle offset or one smoothing byte.
inline constexpr std::string_view kLiveBlock = "fiub";
// Live low-byte image, 17 bytes.
inline constexpr std::string_view kLiveLowBytes = "fiut";
// Live correction step: [magnitude low byte, 1 when negative].
inline constexpr std::string_view kLiveCorrection = "fiuc";
// Live correction end: [0, 0xFF].
inline constexpr std::string_view kLiveCorrectionEnd = "fiug";
inline constexpr std::array<std::uint8_t, 2> kLiveCorrectionEndPayload = {0x00, 0xFF};
inline constexpr std::string_view kFirmwareMode = "fiud";

// Time-out of one socket pull of a counted read.
inline constexpr std::int32_t kReadTimeoutMs = 2000;
// Time-out of the single pull of an echo or progress read.
inline constexpr std::int32_t kReadOnceTimeoutMs = 1000;
// Time-out of each one-byte pull of a purge.
inline constexpr std::int32_t kPurgeTimeoutMs = 500;
// A purge gives up after this much time or this many dropped bytes, so a converter that keeps
// sending cannot hold the caller for good.
inline constexpr std::int64_t kPurgeMaxMs = 3000;
inline constexpr std::int32_t kPurgeMaxBytes = 8192;

inline constexpr std::int32_t kResetPauseMs = 200;
inline constexpr std::int32_t kFirmwareModePauseMs = 300;
// The converter's answer to a firmware block it accepted; any other byte refuses it.
inline constexpr std::uint8_t kFirmwareBlockAccepted = 0x11;
// Refusals of one block in a row that end a firmware transfer.
inline constexpr std::int32_t kFirmwareMaxRefusals = 4;

// The settings block: 17 values of 16 bits.
inline constexpr std::size_t kSettingsCount = 17;
inline constexpr std::size_t kBlockImageSize = 2 * kSettingsCount;
inline constexpr std::size_t kLowByteImageSize = kSettingsCount;

// Progress bytes the writer counts while the converter stores the block, and the divisor of the
// storing percentage (one less than the count: the last two bytes both show 100%).
inline constexpr std::int32_t kStoringBytes = 17;
inline constexpr std::int32_t kEepromSteps = 16;

using TSettingsValues = std::array<std::int16_t, kSettingsCount>;
using TBlockImage = std::array<std::uint8_t, kBlockImageSize>;
using TLowByteImage = std::array<std::uint8_t, kLowByteImageSize>;

inline constexpr std::uint8_t HighByte(std::int16_t v) {
  return static_cast<std::uint8_t>((static_cast<std::uint16_t>(v) >> 8) & 0xFF);
}
inline constexpr std::uint8_t LowByte(std::int16_t v) {
  return static_cast<std::uint8_t>(static_cast<std::uint16_t>(v) & 0xFF);
}
// The 16-bit pattern high * 256 + low, kept signed (FF F6 gives -10).
inline constexpr std::int16_t FromBytes(std::uint8_t high, std::uint8_t low) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>((high << 8) | low));
}

// A command word as bytes for the byte channel.
inline std::span<const std::uint8_t> Bytes(std::string_view word) {
  return {reinterpret_cast<const std::uint8_t*>(word.data()), word.size()};
}

TBlockImage BlockImage(const TSettingsValues& values);
TLowByteImage LowByteImage(const TSettingsValues& values);
// Decodes a 34-byte block image.
TSettingsValues DecodeBlock(const std::uint8_t* image);

}  // namespace cmd
