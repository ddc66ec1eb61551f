/*
 * Checks the frame layer and what consumes it. FrameCrc is tested against fixed check values, and
 * FrameValid against single-bit damage. SampleFromFrame is tested on how it maps a frame's nine
 * little-endian words into raw and derived channels. The marker values for fresh, held and gap
 * samples are checked, along with TLogChannels appending and clearing, and O2Display's level,
 * colour and text. Every frame the sample tests use comes from FrameOf, so they depend on its byte
 * order and check byte.
 */
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <string>

#include "datalog/LogChannels.h"
#include "datalog/LogFrame.h"
#include "datalog/O2Sensor.h"

namespace {

using logframe::TFrame;

// Word i is written low byte first into bytes 2i and 2i+1, so 0x1234 becomes 0x34, 0x12. Byte 18
// is the check byte over bytes 0 to 17, which makes every frame built here valid.
TFrame FrameOf(const std::array<std::uint16_t, 9>& words) {
  TFrame f{};
  for (std::size_t i = 0; i < words.size(); ++i) {
    f[2 * i] = static_cast<std::uint8_t>(words[i] & 0xFF);
    f[2 * i + 1] = static_cast<std::uint8_t>(words[i] >> 8);
  }
  f[18] = logframe::FrameCrc(f.data(), 18);
  return f;
}

TEST(CheckByte, MatchesTheKnownCheckValues) {
  const std::string digits = "123456789";
  EXPECT_EQ(logframe::FrameCrc(reinterpret_cast<const std::uint8_t*>(digits.data()), 9), 0xD9);
  const std::array<std::uint8_t, 18> zeros{};
  EXPECT_EQ(logframe::FrameCrc(zeros.data(), zeros.size()), 0x56);
}

TEST(CheckByte, AnyFlippedBitMakesTheFrameInvalid) {
  const TFrame good = FrameOf({1, 2, 3, 4, 5, 6, 7, 8, 9});
  ASSERT_TRUE(logframe::FrameValid(good));
  for (std::size_t byte = 0; byte < logframe::kFrameSize; ++byte) {
    TFrame bad = good;
    // Bit 4 is flipped in each byte, the check byte included, and validity must fail wherever the
    // damage falls.
    bad[byte] ^= 0x10;
    EXPECT_FALSE(logframe::FrameValid(bad)) << "byte " << byte;
  }
}

TEST(FrameSample, WordsGoToTheirChannelsOutputsBeforeAt) {
  // w0..w8: w0 low byte 0x34, angle 455, O2 word 400, AT 128, OUT1 512, OUT2 700, w6, w7, spare.
  const TFrame f = FrameOf({0x1234, 455, 400, 128, 512, 700, 66, 77, 99});
  const logframe::TLogSample s = logframe::SampleFromFrame(f, false);
  // The AT word w3 lands in R[5], after the two output words, not in R[3].
  const std::array<std::int32_t, 8> raw = {0x1234, 455, 400, 512, 700, 128, 66, 77};
  EXPECT_EQ(s.R, raw);
  std::array<std::int32_t, 14> derived{};
  derived[0] = 0x34;
  derived[6] = 100;  // 400 >> 2
  EXPECT_EQ(s.C, derived);
}

TEST(FrameSample, MarkerChannelTellsFramesHeldFramesAndGaps) {
  const TFrame f = FrameOf({0, 0, 0, 0, 0, 0, 0, 0, 0});
  // The frame is the same and only the held flag differs: a fresh frame gives 0 and a held one
  // gives 100. A gap sample gives 50, with every other value zero.
  EXPECT_EQ(logframe::SampleFromFrame(f, false).C[logch::kMarker], 0);
  EXPECT_EQ(logframe::SampleFromFrame(f, true).C[logch::kMarker], 100);
  const logframe::TLogSample gap = logframe::GapSample();
  EXPECT_EQ(gap.C[logch::kMarker], 50);
  for (std::size_t i = 0; i < gap.C.size(); ++i)
    EXPECT_EQ(gap.C[i], i == logch::kMarker ? 50 : 0) << "C" << i;
  for (std::int32_t r : gap.R) EXPECT_EQ(r, 0);
}

TEST(FrameSample, FullScaleWordsStayUnsigned) {
  const TFrame f = FrameOf({0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0});
  const logframe::TLogSample s = logframe::SampleFromFrame(f, false);
  // 0xFFFF reads as 65535, not -1, and the O2 channel keeps 65535 >> 2 = 16383.
  for (std::int32_t r : s.R) EXPECT_EQ(r, 65535);
  EXPECT_EQ(s.C[logch::kO2], 16383);
}

TEST(LogChannels, AppendGrowsAllChannelsTogetherUntilStop) {
  TLogChannels ch;
  std::atomic<bool> stop{false};
  logframe::TLogSample s;
  for (std::size_t i = 0; i < s.R.size(); ++i) s.R[i] = static_cast<std::int32_t>(10 + i);
  for (std::size_t i = 0; i < s.C.size(); ++i) s.C[i] = static_cast<std::int32_t>(100 + i);
  EXPECT_TRUE(ch.Append(s, stop));
  stop = true;
  // Once stop is set, Append returns false and adds nothing, so the snapshot holds only the sample
  // from the first call.
  EXPECT_FALSE(ch.Append(s, stop));
  const TChannelData d = ch.Snapshot();
  for (std::size_t i = 0; i < d.R.size(); ++i) EXPECT_EQ(d.R[i], TChannelData::TChannel{s.R[i]});
  for (std::size_t i = 0; i < d.C.size(); ++i) EXPECT_EQ(d.C[i], TChannelData::TChannel{s.C[i]});
  ch.Clear();
  const TChannelData empty = ch.Snapshot();
  for (const auto& c : empty.R) EXPECT_TRUE(c.empty());
  for (const auto& c : empty.C) EXPECT_TRUE(c.empty());
}

struct O2Case {
  std::int32_t value;
  std::int32_t level;
  plat::TAlphaColor colour;
};

TEST(O2Gauge, LevelAndColourFollowTheVoltage) {
  // Level rises by 5 per step and caps at 255, so 52 and 16383 both give 255. The colour bands
  // change between 25 and 26, between 40 and 41, and between 45 and 46.
  const O2Case cases[] = {
      {0, 0, kO2Lean},        {25, 124, kO2Lean},     {26, 129, kO2Ok},
      {40, 199, kO2Ok},       {41, 204, kO2Rich},     {45, 224, kO2Rich},
      {46, 229, kO2VeryRich}, {52, 255, kO2VeryRich}, {16383, 255, kO2VeryRich},
  };
  for (const O2Case& c : cases) {
    const TO2Gauge g = O2Display(c.value, kO2SensorNarrowBand);
    EXPECT_EQ(g.Level, c.level) << c.value;
    EXPECT_EQ(g.Colour, c.colour) << c.value;
  }
}

TEST(O2Gauge, TextIsVoltsToTwoDecimals) {
  EXPECT_EQ(O2Display(0, kO2SensorNarrowBand).Text.back(), 'V');
  EXPECT_EQ(O2Display(0, kO2SensorNarrowBand).Text, "0V");
  // Value 23 is about 0.449 V and 51 about 0.996 V. The text rounds to two decimals and drops
  // trailing zeros, which turns 0.996 into "1V". The decimal separator follows the locale.
  const std::string t = O2Display(23, kO2SensorNarrowBand).Text;  // 0.449 V
  EXPECT_TRUE(t == "0.45V" || t == "0,45V") << t;
  EXPECT_EQ(O2Display(51, kO2SensorNarrowBand).Text, "1V");  // 0.99609 V
}

}  // namespace
