/*
 * Checks how each emulated fault setting changes the 19-byte frames a converter streams. A table
 * of cases checks how many bytes have gone out by 100 ms and how many whole frames carry a wrong
 * check byte. Two further tests check that silence ends when the stream is started again and that
 * a dropped link recovers on the next connection. Every test connects at 0 and sends "fiusfiul"
 * before it takes output at a later time.
 */
#include <gtest/gtest.h>

#include <string>

#include "emulator/Converter.h"

namespace {

using emu::Bytes;
using emu::Converter;

// One byte per character, so the command words reach the converter exactly as written.
Bytes B(const std::string& s) {
  return Bytes(s.begin(), s.end());
}

// Frames 0..4 of a stream started at 0 are due at 20, 40, ... 100 ms.
struct StreamFaultCase {
  const char* name;
  emu::Faults faults;
  std::size_t bytesBy100;  // what has gone out at 100 ms
  int badCheckBytes;       // whole frames among them with a wrong check byte
};

// Connected at 0 and streaming from there with the faults given.
void StreamWith(Converter& conv, const emu::Faults& faults) {
  conv.SetFaults(faults);
  conv.Connect(0);
  conv.Receive(B("fiusfiul"), 0);
}

emu::Faults With(void (*set)(emu::Faults&)) {
  emu::Faults f;
  set(f);
  return f;
}

TEST(StreamFaults, EachFaultShapesTheFramesThatGoOut) {
  // Worked counts: corrupting from frame 2 with a count of -1 spoils frames 2, 3 and 4, which
  // gives 3. Cutting frame 1 to 7 bytes leaves four whole frames plus 7 bytes, which is 83.
  // Silence from frame 2 lets only frames 0 and 1 out.
  const StreamFaultCase cases[] = {
      {"none", {}, 5 * 19, 0},
      {"corrupt one", With([](emu::Faults& f) { f.corruptFrom = 1; }), 5 * 19, 1},
      {"corrupt all from 2", With([](emu::Faults& f) { f.corruptFrom = 2, f.corruptCount = -1; }),
       5 * 19, 3},
      {"cut frame 1 to 7", With([](emu::Faults& f) { f.cutFrame = 1, f.cutBytes = 7; }), 4 * 19 + 7,
       0},
      {"silent from 2", With([](emu::Faults& f) { f.silentFrom = 2; }), 2 * 19, 0},
  };
  for (const StreamFaultCase& c : cases) {
    Converter conv;
    StreamWith(conv, c.faults);
    const Bytes out = conv.TakeOutput(100);
    EXPECT_EQ(out.size(), c.bytesBy100) << c.name;
    int bad = 0;
    // Byte 18 of each frame is checked against FrameCrc over its first 18 bytes. The scan is
    // skipped when a frame is cut, because after a cut the later frames no longer start on
    // multiples of 19.
    for (std::size_t i = 0; i + 19 <= out.size() && c.faults.cutFrame < 0; i += 19)
      if (out[i + 18] != emu::FrameCrc(&out[i], 18)) ++bad;
    EXPECT_EQ(bad, c.badCheckBytes) << c.name;
  }
}

TEST(StreamFaults, SilenceEndsWhenTheStreamIsStartedAgain) {
  Converter conv;
  StreamWith(conv, With([](emu::Faults& f) { f.silentFrom = 1; }));
  EXPECT_EQ(conv.TakeOutput(200).size(), 19u);
  conv.Connect(300);
  conv.Receive(B("fiusfiul"), 300);
  // Restarted at 300, frames come due at 320 and 340, so two go out by 340.
  EXPECT_EQ(conv.TakeOutput(340).size(), 2u * 19);
}

TEST(StreamFaults, DroppedLinkRecoversOnTheNextConnectionAndResumes) {
  Converter conv;
  StreamWith(conv, With([](emu::Faults& f) { f.dropAtFrame = 2; }));
  // With the drop at frame 2, frames 0 and 1 (due at 20 and 40) are out by 50, and nothing
  // follows.
  EXPECT_EQ(conv.TakeOutput(50).size(), 2u * 19);
  EXPECT_TRUE(conv.TakeOutput(100).empty());
  EXPECT_TRUE(conv.LinkDropped());
  conv.Connect(200);
  EXPECT_FALSE(conv.LinkDropped());
  conv.Receive(B("fius"), 200);  // the identify's drain: the frame in flight still comes
  EXPECT_EQ(conv.TakeOutput(200).size(), 19u);
  conv.Receive(B("fiusfiuv"), 300);
  // This exchange answers with 3 bytes, not a frame.
  EXPECT_EQ(conv.TakeOutput(300).size(), 3u);
  conv.Receive(B("fiusfiul"), 300);
  // The stream started at 300 puts out frames at 320, 340 and 360.
  EXPECT_EQ(conv.TakeOutput(360).size(), 3u * 19);
}

}  // namespace
