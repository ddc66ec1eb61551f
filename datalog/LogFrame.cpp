/*
 * Checks and decodes the converter's live frames: FrameCrc runs an MSB-first bitwise CRC-8,
 * FrameValid compares it with the check byte, and SampleFromFrame turns a frame's little-endian
 * words into the channels of one sample.
 */
#include "datalog/LogFrame.h"

#include "datalog/O2Sensor.h"

namespace logframe {

std::uint8_t FrameCrc(const std::uint8_t* data, std::size_t n) {
  std::uint8_t crc = kCrcInit;
  for (std::size_t i = 0; i < n; ++i) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; ++bit)
      crc = static_cast<std::uint8_t>((crc & 0x80) ? (crc << 1) ^ kCrcPoly : crc << 1);
  }
  return crc;
}

bool FrameValid(const TFrame& f) {
  return FrameCrc(f.data(), kCheckedBytes) == f[kCheckedBytes];
}

std::uint16_t FrameWord(const TFrame& f, std::size_t i) {
  return static_cast<std::uint16_t>(f[2 * i] | (f[2 * i + 1] << 8));
}

TLogSample SampleFromFrame(const TFrame& f, bool markerHeld) {
  TLogSample s;
  // R3 takes w4 and R5 takes w3; the other raw slots take the word of the same index.
  static constexpr std::size_t kWordOfRaw[logch::kRawCount] = {0, 1, 2, 4, 5, 3, 6, 7};
  for (std::size_t r = 0; r < logch::kRawCount; ++r) s.R[r] = FrameWord(f, kWordOfRaw[r]);
  s.C[logch::kWord0Low] = f[0];
  s.C[logch::kMarker] = markerHeld ? kMarkerHeld : kMarkerNone;
  // The top 14 bits of w2 are converted; for example, 0x0400 gives 0x100.
  s.C[logch::kO2] = O2Convert(FrameWord(f, 2) >> 2, kO2SensorNarrowBand);
  return s;
}

TLogSample GapSample() {
  TLogSample s;
  s.C[logch::kMarker] = kMarkerGap;
  return s;
}

}  // namespace logframe
