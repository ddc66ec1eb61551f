/*
 * Tests the converter emulator against a millisecond clock that the test drives. Receive(bytes, t)
 * delivers input at time t, and TakeOutput(t) returns every byte due by t. NextOutputMs gives the
 * next due time, or kNever when nothing is scheduled. The cases cover the frame check byte, the
 * identify reply, streaming, settings reads and writes with echoes and progress, firmware blocks,
 * injected faults, links, and the record of words and payloads. That record must come out the same
 * however the input is split, and it must stay within fixed limits.
 */
#include <gtest/gtest.h>

#include <string>

#include "emulator/Converter.h"

using emu::Bytes;
using emu::Converter;

namespace {

// The string's characters become the bytes, with no terminator added.
Bytes B(const std::string& s) {
  return Bytes(s.begin(), s.end());
}
// Appends b to a copy of a and returns that copy.
Bytes Cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Sends the write word and, after the purge that follows it, the image one byte at a time, each
// answered at once; the bytes go at time t.
Bytes WriteBlock(Converter& c, const Bytes& image, std::int64_t t) {
  // Sending the write word 600 ms before t ensures the image bytes arrive after the purge that
  // follows it.
  c.Receive(B("fiusfiuw"), t - 600);
  Bytes echoes;
  for (std::uint8_t b : image) {
    c.Receive({b}, t);
    // Taking output at the same time t returns only this byte's echo, because each echo is due at
    // once.
    const Bytes e = c.TakeOutput(t);
    echoes.insert(echoes.end(), e.begin(), e.end());
  }
  return echoes;
}

}  // namespace

TEST(FrameCrc, MatchesTheCheckValues) {
  const Bytes digits = B("123456789");
  // The expected results are the check value for the nine ASCII digits and the value for 18 zero
  // bytes.
  EXPECT_EQ(emu::FrameCrc(digits.data(), digits.size()), 0xD9);
  const Bytes zeros(18, 0);
  EXPECT_EQ(emu::FrameCrc(zeros.data(), zeros.size()), 0x56);
  // Nine 16-bit words make 18 bytes, and the check byte brings the frame to 19. The second word,
  // 0x0203, lands in bytes 2 and 3.
  const Bytes f = emu::MakeFrame({1, 0x0203, 3, 4, 5, 6, 7, 8, 9});
  ASSERT_EQ(f.size(), 19u);
  EXPECT_EQ(f[2], 0x03);  // little-endian words
  EXPECT_EQ(f[3], 0x02);
  // Byte 18 is the check computed over the 18 bytes before it.
  EXPECT_EQ(f[18], emu::FrameCrc(f.data(), 18));
}

TEST(Identify, AnswersTheConfiguredReplyToTheIdentifyWordOnly) {
  struct Case {
    const char* name;
    Bytes reply;
  };
  const Case cases[] = {{"full", {0x04, 0x00, 0x11}},
                        {"one byte", {0x0F}},
                        {"two bytes", {0x11, 0x22}},
                        {"silent", {}}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    Converter c;
    c.SetIdentifyReply(k.reply);
    // The stop word alone must produce no reply.
    c.Receive(B("fius"), 0);
    EXPECT_TRUE(c.TakeOutput(0).empty());
    c.Receive(B("fiusfiuv"), 0);
    EXPECT_EQ(c.TakeOutput(0), k.reply);
    EXPECT_EQ(c.NextOutputMs(), emu::kNever);
    // Received holds every byte that came in, while Words splits the input into "fius" and the
    // eight-byte identify word.
    EXPECT_EQ(c.Received(), B("fiusfiusfiuv"));
    EXPECT_EQ(c.Words(), (std::vector<std::string>{"fius", "fiusfiuv"}));
  }
}

TEST(Identify, IdIsSentLowByteFirst) {
  Converter c;
  c.SetIdentify(0x1234, 0x11);
  c.Receive(B("fiusfiuv"), 0);
  // The id 0x1234 goes out as 0x34 then 0x12, followed by the configured 0x11.
  EXPECT_EQ(c.TakeOutput(0), (Bytes{0x34, 0x12, 0x11}));
}

TEST(Stream, KeepsSendingFramesUntilTheStopWordThenFinishesTheFrameOnTheWire) {
  Converter c;
  c.StartStreaming(0);  // frames every 20 ms
  EXPECT_EQ(c.NextOutputMs(), 20);
  // By 45 ms, the frames due at 20 and 40 ms have been produced.
  EXPECT_EQ(c.TakeOutput(45).size(), 2u * emu::kFrameSize);
  c.Receive(B("fius"), 100);
  const Bytes rest = c.TakeOutput(100);
  // Frames of 60, 80 and 100 ms, and the one being sent when the word came.
  ASSERT_EQ(rest.size(), 4u * emu::kFrameSize);
  for (std::size_t i = 0; i < rest.size(); i += emu::kFrameSize)
    EXPECT_EQ(rest[i + 18], emu::FrameCrc(&rest[i], 18));
  EXPECT_FALSE(c.Streaming());
  EXPECT_EQ(c.NextOutputMs(), emu::kNever);
  EXPECT_TRUE(c.TakeOutput(10000).empty());
}

TEST(Stream, StartsOnTheLogWordAndStopsOnAnEightByteWord) {
  Converter c;
  c.Receive(B("fiusfiul"), 0);
  EXPECT_TRUE(c.Streaming());
  // One frame is due by 20 ms.
  EXPECT_EQ(c.TakeOutput(20).size(), 19u);
  c.Receive(B("fiusfiur"), 30);  // begins with the stop word
  const Bytes out = c.TakeOutput(30);
  // The result is the 19 bytes of the frame being sent at 30 ms, followed by the settings image
  // that the whole word requests.
  EXPECT_EQ(out.size(), 19u + emu::kImageSize);
  EXPECT_FALSE(c.Streaming());
}

TEST(Settings, ReadAnswersThe34ByteImageHighByteFirst) {
  emu::Settings s = emu::kPresetNewStandard;
  // Setting 16 is set to a negative value, to show its two's-complement encoding.
  s[16] = -10;
  Converter c(s);
  c.Receive(B("fiusfiur"), 0);
  const Bytes out = c.TakeOutput(0);
  ASSERT_EQ(out.size(), 34u);
  EXPECT_EQ(out[2], 0x03);  // 1000
  EXPECT_EQ(out[3], 0xE8);
  // Setting 16 occupies bytes 32 and 33, and -10 is encoded as 0xFFF6.
  EXPECT_EQ(out[32], 0xFF);  // -10
  EXPECT_EQ(out[33], 0xF6);
  EXPECT_EQ(out, emu::SettingsImage(s));
  // A converter built without settings starts with the old standard preset.
  EXPECT_EQ(Converter().GetSettings(), emu::kPresetOldStandard);
}

TEST(Settings, WriteEchoesEachByteThenSendsProgressOnTheClockThenStores) {
  Converter c;  // old standard
  emu::Settings next = emu::kPresetNewStandard;
  next[16] = -10;
  const Bytes image = emu::SettingsImage(next);
  EXPECT_EQ(WriteBlock(c, image, 1000), image);
  // The first progress byte is due 10 ms after the image bytes.
  EXPECT_EQ(c.NextOutputMs(), 1010);
  EXPECT_EQ(c.GetSettings(), emu::kPresetOldStandard);  // still storing
  EXPECT_EQ(c.TakeOutput(1015), (Bytes{1}));
  // Progress bytes count 1 to 17, one every 10 ms from 1010 to 1170. Byte 1 was taken at 1015, so
  // 16 remain, and the new settings are stored once the 17th is sent.
  Bytes progress = c.TakeOutput(1170);
  EXPECT_EQ(progress.size(), 16u);
  EXPECT_EQ(progress.back(), 17);
  EXPECT_EQ(c.GetSettings(), next);
  c.Receive(B("fiusfiur"), 1200);
  EXPECT_EQ(c.TakeOutput(1200), image);

  const auto cmds = c.Commands();
  // Only the write, with the whole image as its payload, and the later read are recorded.
  ASSERT_EQ(cmds.size(), 2u);
  EXPECT_EQ(cmds[0].word, "fiusfiuw");
  EXPECT_EQ(cmds[0].payload, image);
}

TEST(Settings, ReadDuringStoringIsAnsweredWhenStoringEnds) {
  Converter c;
  const Bytes image = emu::SettingsImage(emu::kPresetNewStandard);
  WriteBlock(c, image, 0);
  c.Receive(B("fiusfiur"), 50);
  // By 169 ms only progress bytes 2 to 17 are due.
  EXPECT_EQ(c.TakeOutput(169).size(), 16u);  // progress only
  const Bytes out = c.TakeOutput(170);
  // At 170 ms the last progress byte is sent, followed by the image for the read that waited.
  ASSERT_EQ(out.size(), 1u + 34u);
  EXPECT_EQ(Bytes(out.begin() + 1, out.end()), image);
}

TEST(Faults, EachFaultShowsOnTheWireAsConfigured) {
  const Bytes image = emu::SettingsImage(emu::kPresetNewStandard);
  struct Case {
    const char* name;
    emu::Faults f;
    std::size_t echoes;  // echoes that match the byte sent
    bool dropped;
  };
  emu::Faults missing, wrong, drop;
  // Fault injection starts at byte index 7 of the image. A missing or wrong echo spoils one of the
  // 34 echoes; a dropped link leaves only bytes 0 to 6 echoed.
  missing.echoFaultAt = 7, missing.echoFault = emu::EchoFault::Missing;
  wrong.echoFaultAt = 7, wrong.echoFault = emu::EchoFault::Wrong;
  drop.dropAtWriteByte = 7;
  const Case cases[] = {{"missing echo", missing, 33, false},
                        {"wrong echo", wrong, 33, false},
                        {"link drop", drop, 7, true}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    Converter c;
    c.SetFaults(k.f);
    c.Receive(B("fiusfiuw"), 0);
    std::size_t good = 0;
    for (std::size_t i = 0; i < image.size(); ++i) {
      c.Receive({image[i]}, 0);
      const Bytes e = c.TakeOutput(0);
      if (e == Bytes{image[i]}) ++good;
      if (i == 7 && k.f.echoFault == emu::EchoFault::Missing) {
        EXPECT_TRUE(e.empty());
      }
      if (i == 7 && k.f.echoFault == emu::EchoFault::Wrong) {
        // A wrong echo is the sent byte with all its bits inverted.
        EXPECT_EQ(e, (Bytes{static_cast<std::uint8_t>(image[i] ^ 0xFF)}));
      }
    }
    EXPECT_EQ(good, k.echoes);
    EXPECT_EQ(c.LinkDropped(), k.dropped);
    // After a dropped link nothing is scheduled; otherwise the first progress byte is due at 10
    // ms.
    EXPECT_EQ(c.NextOutputMs(), k.dropped ? emu::kNever : 10);
  }
}

TEST(Faults, SettingsReplyCanBeShortSilentOrDiffer) {
  const Bytes image = emu::SettingsImage(emu::kPresetOldStandard);
  {
    Converter c;
    emu::Faults f;
    // The settings reply is cut to its first 33 bytes.
    f.settingsReplyBytes = 33;
    c.SetFaults(f);
    c.Receive(B("fiusfiur"), 0);
    EXPECT_EQ(c.TakeOutput(0), Bytes(image.begin(), image.begin() + 33));
  }
  {
    Converter c;
    emu::Faults f;
    f.silentAfter = {"fiusfiur", "fiusfiuv"};
    c.SetFaults(f);
    c.Receive(B("fiusfiurfiusfiuv"), 0);
    EXPECT_TRUE(c.TakeOutput(0).empty());
    // The silenced words still appear among the recorded words.
    EXPECT_EQ(c.Words(), (std::vector<std::string>{"fiusfiur", "fiusfiuv"}));
  }
  {
    Converter c;
    emu::Faults f;
    // The reply reports -10 at setting 16, while the stored settings stay unchanged.
    f.readbackIndex = 16;
    f.readbackValue = -10;
    c.SetFaults(f);
    c.Receive(B("fiusfiur"), 0);
    Bytes expect = image;
    expect[32] = 0xFF, expect[33] = 0xF6;
    EXPECT_EQ(c.TakeOutput(0), expect);
    EXPECT_EQ(c.GetSettings(), emu::kPresetOldStandard);
  }
}

TEST(Faults, DrippingSettingsReplySendsOneByteEachPeriod) {
  Converter c;
  emu::Faults f;
  // The 34 bytes come 700 ms apart, the first at 1700 ms, so the loop's last read is at 1700 + 33
  // × 700.
  f.settingsReplyDripMs = 700;
  c.SetFaults(f);
  c.Receive(B("fiusfiur"), 1000);
  EXPECT_EQ(c.NextOutputMs(), 1700);
  EXPECT_TRUE(c.TakeOutput(1699).empty());
  Bytes out;
  for (std::int64_t t = 1700; t < 1700 + 34 * 700; t += 700) {
    const Bytes b = c.TakeOutput(t);
    ASSERT_EQ(b.size(), 1u) << t;
    out.push_back(b[0]);
  }
  EXPECT_EQ(out, emu::SettingsImage(emu::kPresetOldStandard));
  EXPECT_EQ(c.NextOutputMs(), emu::kNever);
}

TEST(Faults, LinkDropsAtTheNamedWordWithoutAnAnswer) {
  Converter c;
  emu::Faults f;
  f.dropAtWord = "fiusfiur";
  c.SetFaults(f);
  c.Receive(B("fiusfiuv"), 0);
  // The identify word is still answered with its 3 bytes; only the named word drops the link.
  EXPECT_EQ(c.TakeOutput(0).size(), 3u);
  EXPECT_FALSE(c.LinkDropped());
  c.Receive(B("fiusfiur"), 0);
  EXPECT_TRUE(c.LinkDropped());
  EXPECT_TRUE(c.TakeOutput(0).empty());
  EXPECT_EQ(c.Words(), (std::vector<std::string>{"fiusfiuv", "fiusfiur"}));
}

TEST(Faults, AWriteLeftHalfWayIsAbandonedAfterASilence) {
  Converter c;
  c.Receive(B("fiusfiuw"), 0);
  // Two bytes of a write, followed by 1000 ms of silence before the next word.
  c.Receive({0x00, 0x1E}, 0);
  c.Receive(B("fiusfiur"), 1000);
  const Bytes out = c.TakeOutput(1000);
  // The read is answered after the two echoes, and the partial write is never stored.
  EXPECT_EQ(out.size(), 2u + 34u);
  EXPECT_EQ(c.GetSettings(), emu::kPresetOldStandard);
}

TEST(Commands, RecordsEveryWordWithItsPayloadWhateverTheChunking) {
  const Bytes image = emu::SettingsImage(emu::kPresetNewStandard);
  // This is a payload of 17 bytes.
  const Bytes low17(17, 0xE8);
  Bytes wire = Cat(B("fiub"), image);
  wire = Cat(wire, Cat(B("fiub"), {0x66, 0xFF}));  // an offset byte that looks like 'f'
  wire = Cat(wire, Cat(B("fiub"), {0x80}));
  wire = Cat(wire, Cat(B("fiut"), low17));
  wire = Cat(wire, Cat(B("fiuc"), {0x05, 0x01}));
  wire = Cat(wire, Cat(B("fiug"), {0x00, 0xFF}));
  // A "fius" followed by another four-byte word forms one eight-byte word. The final "fius" before
  // the noise bytes stays a four-byte word of its own.
  wire = Cat(wire, B("fiukfiusfiugfiusfiuzfiusfiukfius"));
  wire = Cat(wire, Cat({0x01, 0x02}, B("fiusfiuv")));  // noise before a word
  const std::vector<emu::Command> expect = {
      {"fiub", image, 0},  {"fiub", {0x66, 0xFF}, 0}, {"fiub", {0x80}, 0},
      {"fiut", low17, 0},  {"fiuc", {0x05, 0x01}, 0}, {"fiug", {0x00, 0xFF}, 0},
      {"fiuk", {}, 0},     {"fiusfiug", {}, 0},       {"fiusfiuz", {}, 0},
      {"fiusfiuk", {}, 0}, {"fius", {}, 0},           {"", {0x01, 0x02}, 0},
      {"fiusfiuv", {}, 0}};
  // Feeding the input one byte, three bytes or all at once must give the same record.
  for (std::size_t chunk : {std::size_t{1}, std::size_t{3}, wire.size()}) {
    SCOPED_TRACE(chunk);
    Converter c;
    for (std::size_t i = 0; i < wire.size(); i += chunk)
      c.Receive(Bytes(wire.begin() + static_cast<std::ptrdiff_t>(i),
                      wire.begin() + static_cast<std::ptrdiff_t>(std::min(wire.size(), i + chunk))),
                0);
    EXPECT_EQ(c.Commands(), expect);
    EXPECT_EQ(c.Received(), wire);
    // Of all these words, only the final identify word produces output.
    EXPECT_EQ(c.TakeOutput(0), (Bytes{0x04, 0x00, 0x11}));
  }
}

TEST(Commands, AShortLivePayloadEndsAtASilence) {
  Converter c;
  c.Receive(Cat(B("fiub"), {0x07}), 0);
  EXPECT_EQ(c.Commands().back().payload, (Bytes{0x07}));
  c.Receive({0x09}, 0);  // no pause: still the same payload
  // After a 100 ms pause the payload is closed, and 0x0A is recorded as a command with no word.
  c.Receive({0x0A}, 100);
  const auto cmds = c.Commands();
  ASSERT_EQ(cmds.size(), 2u);
  EXPECT_EQ(cmds[0].payload, (Bytes{0x07, 0x09}));
  EXPECT_EQ(cmds[1], (emu::Command{"", {0x0A}, 0}));
}

TEST(Commands, AFixedPayloadSwallowsWhatFollowsLikeTheRealConverter) {
  Converter c;
  c.Receive(B("fiut"), 0);
  // Even 2000 ms later, the eight bytes fill the fixed payload of "fiut" instead of being read as
  // a settings request.
  c.Receive(B("fiusfiur"), 2000);
  EXPECT_TRUE(c.TakeOutput(2000).empty());
  EXPECT_EQ(c.Commands().back().payload, B("fiusfiur"));
}

TEST(Firmware, EachBlockIsRecordedAndAnswered) {
  Converter c;
  // "fiud" switches the converter to taking firmware blocks.
  c.Receive(B("fiud"), 0);
  const Bytes block = {0x00, 0x03, 0xAA, 0xBB, 0xCC};
  // The first two bytes give, high byte first, the number of data bytes that follow: 0x0003 means
  // three. Until the block is complete there is no answer.
  c.Receive(Bytes(block.begin(), block.begin() + 3), 500);
  EXPECT_TRUE(c.TakeOutput(500).empty());
  c.Receive(Bytes(block.begin() + 3, block.end()), 500);
  // The default answer is 0x11 until it is changed.
  EXPECT_EQ(c.TakeOutput(500), (Bytes{0x11}));
  c.SetFirmwareAnswer(0x22);
  c.Receive(block, 1000);
  EXPECT_EQ(c.TakeOutput(1000), (Bytes{0x22}));
  // Whole blocks are recorded under the word "block".
  EXPECT_EQ(c.Commands().back(), (emu::Command{"block", block, 0}));
}

TEST(Firmware, AnswersFromTheScriptThenTheDefaultAndRecordsEachBlockWithItsTime) {
  Converter c;
  // The script answers 0x22, then stays silent, then answers 0x11. After the script, the default
  // 0x11 is used.
  c.SetFirmwareScript({0x22, std::nullopt, 0x11});
  c.Receive(B("fiud"), 0);
  const Bytes block = {0x00, 0x01, 0x5A};
  const std::int64_t times[] = {100, 200, 300, 400};
  Bytes answers;
  for (std::int64_t t : times) {
    c.Receive(block, t);
    const Bytes a = c.TakeOutput(t);
    answers.insert(answers.end(), a.begin(), a.end());
  }
  EXPECT_EQ(answers, (Bytes{0x22, 0x11, 0x11}));  // the second block got silence
  const auto blocks = c.FirmwareBlocks();
  ASSERT_EQ(blocks.size(), 4u);
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    EXPECT_EQ(blocks[i].payload, block);
    EXPECT_EQ(blocks[i].atMs, times[i]);
  }
}

TEST(Firmware, TheAnswerComesAfterTheAnswerTime) {
  Converter c;
  emu::Timing t;
  // The answer comes 40 ms after the block completes, here 100 + 40 = 140 ms.
  t.firmwareAnswerMs = 40;
  c.SetTiming(t);
  c.Receive(B("fiud"), 0);
  c.Receive({0x00, 0x00}, 100);
  EXPECT_TRUE(c.TakeOutput(139).empty());
  EXPECT_EQ(c.NextOutputMs(), 140);
  EXPECT_EQ(c.TakeOutput(140), (Bytes{0x11}));
}

TEST(Link, ANewLinkDropsQueuedOutputAndPartialWordsButKeepsSettings) {
  Converter c;
  const auto first = c.Connect(0);
  // The reply still queued and the unfinished "fiu" both belong to the first link.
  c.Receive(B("fiusfiurfiu"), 0);
  const auto second = c.Connect(10);
  EXPECT_FALSE(c.LinkLive(first));
  EXPECT_TRUE(c.LinkLive(second));
  // The new link starts with nothing to read.
  EXPECT_TRUE(c.TakeOutput(10).empty());
  c.Receive(B("fiusfiuv"), 10);
  EXPECT_EQ(c.TakeOutput(10), (Bytes{0x04, 0x00, 0x11}));
  c.Disconnect(first);  // stale: no effect
  EXPECT_TRUE(c.LinkLive(second));
}

TEST(Faults, AStreamThatIgnoresTheStopWordGoesOnThroughCommands) {
  Converter c;
  emu::Faults f;
  // The stop word is ignored, so the stream goes on.
  f.silentAfter = {"fius"};
  c.SetFaults(f);
  c.StartStreaming(0);
  c.Receive(B("fiusfiur"), 10);
  EXPECT_TRUE(c.Streaming());
  // The output is the settings reply to the read plus the frames due at 20 and 40 ms.
  EXPECT_EQ(c.TakeOutput(40).size(), 34u + 2u * emu::kFrameSize);
  EXPECT_EQ(c.NextOutputMs(), 60);
}

TEST(Faults, ClearingTheRecordDoesNotKeepAnAbandonedWriteOpen) {
  Converter c;
  c.Receive(B("fiusfiuw"), 0);
  c.Receive({0x00, 0x1E}, 0);
  // These are the echoes of the two write bytes.
  EXPECT_EQ(c.TakeOutput(0), (Bytes{0x00, 0x1E}));
  // Clearing the record also ends the half-done write, so the later read gets only the image.
  c.ClearRecord();
  c.Receive(B("fiusfiur"), 1000);
  EXPECT_EQ(c.TakeOutput(1000), emu::SettingsImage(emu::kPresetOldStandard));
  EXPECT_EQ(c.Words(), (std::vector<std::string>{"fiusfiuw", "fiusfiur"}));
}

TEST(Link, AStreamMakesNoFramesForTheTimeNobodyListened) {
  Converter c;
  std::int64_t made = 0;
  // Counts how many frames the source is asked to build.
  c.SetFrameSource([&made](std::int64_t) {
    ++made;
    return emu::MakeFrame({});
  });
  c.StartStreaming(0);
  // Connecting ten minutes into the stream builds no backlog; the next frame is due 20 ms after
  // the connect.
  const auto first = c.Connect(10 * 60 * 1000);  // ten minutes after the stream began
  EXPECT_EQ(made, 0);
  EXPECT_EQ(c.NextOutputMs(), 10 * 60 * 1000 + 20);
  c.Disconnect(first);
  c.Connect(20 * 60 * 1000);
  EXPECT_EQ(made, 0);
  // After the second connect, exactly one frame is due at +20 ms.
  EXPECT_EQ(c.TakeOutput(20 * 60 * 1000 + 20).size(), emu::kFrameSize);
}

TEST(Link, ANewLinkWakesTheReaderOfTheOldOne) {
  Converter c;
  int woken = 0;
  const auto first = c.Connect(0, [&woken] { ++woken; });
  // The second connect calls the first link's wake callback once and ends that link.
  c.Connect(10, [] {});
  EXPECT_EQ(woken, 1);
  EXPECT_FALSE(c.LinkLive(first));
}

TEST(Commands, AStopWordAndALaterFourByteWordStayTwoWords) {
  Converter c;
  c.StartStreaming(0);
  // This "fius" ends the stream on its own; the "fiuk" that comes 200 ms later stays a separate
  // word.
  c.Receive(B("fius"), 100);  // streaming ends
  c.Receive(B("fiuk"), 300);  // reset, 200 ms later
  c.Receive(B("fius"), 1000);
  c.Receive(Cat(B("fiug"), {0x00, 0xFF}), 1500);
  // Arriving together, these eight bytes form one word.
  c.Receive(B("fiusfiuk"), 2000);
  EXPECT_EQ(c.Words(), (std::vector<std::string>{"fius", "fiuk", "fius", "fiug", "fiusfiuk"}));
  EXPECT_EQ(c.Commands()[3].payload, (Bytes{0x00, 0xFF}));
}

// A long session must not make the record grow without end: it keeps the newest part.
TEST(Record, StaysBoundedWhateverComesInOrGoesOut) {
  struct Case {
    const char* name;
    Bytes chunk;
  };
  const Case cases[] = {
      {"noise", Bytes(4096, 'x')},
      {"words", Cat(B("fiut"), Bytes(17, 0x01))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Converter conv;
    conv.Connect(0);
    // The input is three times the byte limit, so the record has to be trimmed more than once.
    const std::size_t rounds = 3 * emu::kRecordLimitBytes / c.chunk.size();
    for (std::size_t i = 0; i < rounds; ++i) conv.Receive(c.chunk, 0);
    std::size_t payload = 0;
    for (const emu::Command& cmd : conv.Commands()) payload += cmd.payload.size();
    EXPECT_LE(conv.Received().size(), emu::kRecordLimitBytes);
    EXPECT_LE(payload, emu::kRecordLimitBytes);
    EXPECT_LE(conv.Commands().size(), emu::kRecordLimitCommands);
    // The newest bytes are kept: the last byte received is still the chunk's last byte.
    EXPECT_EQ(conv.Received().back(), c.chunk.back());
  }
  Converter streaming;
  streaming.Connect(0);
  streaming.StartStreaming(0);
  // Reads the stream every 100000 ms up to 3900000 ms; the record of sent bytes must still stay
  // within the limit.
  for (std::int64_t t = 0; t < 4000000; t += 100000) streaming.TakeOutput(t);
  EXPECT_LE(streaming.Sent().size(), emu::kRecordLimitBytes);
}
