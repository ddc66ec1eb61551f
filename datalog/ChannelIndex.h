#pragma once
// The data log's 22 channels by what they hold: TChannelData::R (the live frame's words) is
// indexed with TRaw, TChannelData::C (what the charts plot and the log files store) with TDerived.

#include <cstddef>

namespace logch {

enum TRaw : std::size_t {
  kRawWord0,  // R0: frame word w0
  kRawAngle,  // R1: converter angle in tenths of a degree (w1); a file's 16-bit word
  kRawO2,     // R2: the O2 sensor word (w2)
  kRawOut1,   // R3: OUT1 level, 10-bit, 1024 = 5 V (w4)
  kRawOut2,   // R4: OUT2 level, 10-bit (w5)
  kRawAt,     // R5: AT level, 8-bit, 255 = 5 V (w3)
  kRawWord6,  // R6: frame word w6
  kRawWord7,  // R7: frame word w7; empty after a file load, which keeps the live values silent
  kRawCount
};

enum TDerived : std::size_t {
  kWord0Low,    // C0: low byte of w0
  kMarker,      // C1: the log marker (see logframe::kMarker*)
  kEnrichment,  // C2: enrichment, 128 = none
  kCurveIndex,  // C3: index into the MAF curve ("Tab" series)
  kTps,         // C4: throttle position
  kRpm,         // C5: engine speed; a file's 16-bit word
  kO2,          // C6: O2 sensor, steps of 5/256 V
  kCorr,        // C7: correction, signed
  kIat,         // C8: intake air temperature
  kEct,         // C9: engine coolant temperature
  kSpare10,     // C10: zeros, kept in step
  kSpare11,     // C11: zeros, kept in step
  kO2Smooth,    // C12: smoothed O2 after a run stops
  kLogCorr,     // C13: logged correction, signed
  kDerivedCount
};

}  // namespace logch
