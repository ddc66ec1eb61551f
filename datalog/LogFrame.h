#pragma once
// The converter's live frame and the samples the data log makes of it.
//
// A frame is 19 bytes: nine little-endian 16-bit words w0..w8 and a check byte over bytes 0..17
// (CRC-8, polynomial 0x07, initial value 0xF3, no reflection, no final XOR). The converter sends
// one every 20 ms after the stream word until the stop word.

#include <array>
#include <cstddef>
#include <cstdint>

#include "datalog/ChannelIndex.h"

namespace logframe {

inline constexpr std::size_t kFrameSize = 19;
inline constexpr std::size_t kCheckedBytes = 18;
inline constexpr std::uint8_t kCrcPoly = 0x07;
inline constexpr std::uint8_t kCrcInit = 0xF3;

// Marker channel C1: a plain frame, a frame taken while the log marker is held, a gap sample.
inline constexpr std::int32_t kMarkerNone = 0;
inline constexpr std::int32_t kMarkerHeld = 100;
inline constexpr std::int32_t kMarkerGap = 50;
// Samples appended when the link is lost, marking the gap in the run.
inline constexpr int kGapSamples = 6;

using TFrame = std::array<std::uint8_t, kFrameSize>;

std::uint8_t FrameCrc(const std::uint8_t* data, std::size_t n);
// The check byte matches bytes 0..17.
[[nodiscard]] bool FrameValid(const TFrame& f);
// Word i (0..8), low byte first.
std::uint16_t FrameWord(const TFrame& f, std::size_t i);

// One element for each of the 22 channels.
struct TLogSample {
  std::array<std::int32_t, logch::kRawCount> R{};
  std::array<std::int32_t, logch::kDerivedCount> C{};
};

// The sample of a good frame: R0..R7 take w0, w1, w2, w4, w5, w3, w6, w7 (the outputs before
// AT); C0 is byte 0, C1 the marker, C6 the O2 value of w2 >> 2; every other channel 0.
TLogSample SampleFromFrame(const TFrame& f, bool markerHeld);
// A gap sample: all zero but the marker.
TLogSample GapSample();

}  // namespace logframe
