// Reading the settings block and the live sends, byte for byte against the emulated converter.

#include <gtest/gtest.h>

#include "EmulatedLink.h"

using testlink::Concat;
using testlink::EmulatedLink;
using testlink::Image;
using testlink::Word;

using SettingsRead = EmulatedLink;
using LiveSend = EmulatedLink;

namespace {

cmd::TSettingsValues Sample() {
  cmd::TSettingsValues v{};
  // Each value is 100*i+7 (index 2 is 207), so a shifted or swapped byte shows. Index 1 is 1000
  // and index 16 is -10 to cover the high byte and the sign.
  for (std::size_t i = 0; i < v.size(); ++i) v[i] = static_cast<std::int16_t>(100 * i + 7);
  v[1] = 1000;
  v[16] = -10;
  return v;
}

}  // namespace

TEST_F(SettingsRead, DecodesTheBlockHighByteFirstAndSigned) {
  conv->SetSettings(Sample());
  table->ReadFromConverter();
  // The read sends only the read word, and the converter answers with exactly the block image.
  EXPECT_EQ(conv->Received(), Word("fiusfiur"));
  EXPECT_EQ(conv->Sent(), Image(Sample()));
  EXPECT_EQ(table->Tab.Values(), Sample());
  EXPECT_EQ(table->Tab.Get(16), -10);
  EXPECT_EQ(status.Texts(), std::vector<std::string>{"Считываю/Reading..."});
  EXPECT_EQ(done.Texts(), std::vector<std::string>{"OK"});
  EXPECT_TRUE(Messages().empty());
}

TEST_F(SettingsRead, ShortReplyKeepsTheValuesAndAsksForNewFirmware) {
  // Each length is short of the 34-byte block. Zero, one and one-byte-short all keep the old
  // values and still end with OK.
  for (int bytes : {0, 1, 33}) {
    SCOPED_TRACE(bytes);
    // Cleared each round, so each case sees only its own box.
    rt.Headless().ClearMessages();
    table->LoadPresetBmw4Pin();
    const cmd::TSettingsValues before = table->Tab.Values();
    emu::Faults f;
    f.settingsReplyBytes = bytes;
    conv->SetFaults(f);
    table->ReadFromConverter();
    EXPECT_EQ(Messages(), std::vector<std::string>{"Обновите прошивку!/Please update firmware!"});
    EXPECT_EQ(done.Texts().back(), "OK");
    EXPECT_EQ(table->Tab.Values(), before);
  }
  // The short reply's bytes are left over; the next read's purge clears them out of the way.
  conv->SetFaults({});
  conv->SetSettings(Sample());
  // Proves the leftover short-reply bytes do not shift this decode.
  table->ReadFromConverter();
  EXPECT_EQ(table->Tab.Values(), Sample());
}

// One byte every 0.7 s would hold the window for 24 s; the read gives up after three of its
// time-outs, like a short reply.
TEST_F(SettingsRead, DrippingReplyEndsTheReadLikeAShortReply) {
  table->LoadPresetBmw4Pin();
  const cmd::TSettingsValues before = table->Tab.Values();
  emu::Faults f;
  // At 700 ms per byte, the 34 bytes would take about 24 s. The bound below allows only one purge
  // plus the receive-call time-outs.
  f.settingsReplyDripMs = 700;
  conv->SetFaults(f);
  const std::int64_t t0 = plat::NowMs();
  EXPECT_FALSE(table->ReadFromConverter());
  EXPECT_LE(plat::NowMs() - t0,
            cmd::kPurgeTimeoutMs + TBTMethod::kReceiveCallTimeouts * cmd::kReadTimeoutMs);
  EXPECT_EQ(Messages(), std::vector<std::string>{"Обновите прошивку!/Please update firmware!"});
  EXPECT_EQ(table->Tab.Values(), before);
}

// Stream bytes must never be taken for the settings block.
TEST_F(SettingsRead, ConverterThatKeepsSendingFailsTheReadAndChangesNoValue) {
  // The converter streams before the read starts. An empty Words() shows the read word was never
  // sent.
  conv->StartStreaming(plat::NowMs());
  table->LoadPresetBmw4Pin();
  const cmd::TSettingsValues before = table->Tab.Values();
  EXPECT_FALSE(table->ReadFromConverter());
  EXPECT_EQ(Messages(), std::vector<std::string>{std::string(TRXTX::kKeepsSendingText)});
  EXPECT_EQ(table->Tab.Values(), before);
  EXPECT_EQ(conv->Words(), std::vector<std::string>{});
  EXPECT_EQ(done.Texts(), std::vector<std::string>{"OK"});
}

TEST_F(SettingsRead, OnlyAReadThatDecodedTheBlockReportsSuccess) {
  conv->SetSettings(Sample());
  // The return value distinguishes a decoded block (true) from a 10-byte short reply (false).
  EXPECT_TRUE(table->ReadFromConverter());
  emu::Faults f;
  f.settingsReplyBytes = 10;
  conv->SetFaults(f);
  EXPECT_FALSE(table->ReadFromConverter());
}

TEST_F(SettingsRead, RefusalsShowTheirMessageCallNoCallbackAndSendNothing) {
  // Three refusals: the link taken gives the datalogger-stop box, and the disconnected link
  // refuses both the read and the write. None sends a byte or calls back.
  link->LinkFree = false;
  table->ReadFromConverter();
  link->LinkFree = true;
  link->MarkDisconnected();
  table->ReadFromConverter();
  table->WriteToConverter();
  EXPECT_EQ(Messages(),
            (std::vector<std::string>{"Waiting  for a dataloger's stop.\nPlease try again.\n\n"
                                      "Ждем остановки даталогера\n Пожалуйста попробуйте еще раз",
                                      "Converter is not connected", "Converter is not connected"}));
  EXPECT_TRUE(status.Texts().empty());
  EXPECT_TRUE(done.Texts().empty());
  EXPECT_TRUE(conv->Received().empty());
}

TEST_F(SettingsRead, ReadingToastIsDrawnBeforeTheReadBlocks) {
  // The window's toast queues its work; it must have run before the converter is asked.
  std::size_t receivedWhenShown = 99;
  table->OnStatus = [this, &receivedWhenShown](const std::string&) {
    plat::TThread::ForceQueue(
        nullptr, [this, &receivedWhenShown] { receivedWhenShown = conv->Received().size(); });
  };
  table->ReadFromConverter();
  EXPECT_EQ(receivedWhenShown, 0u);
}

TEST_F(SettingsRead, SocketFailureIsShownAndStillEndsWithOk) {
  // A socket closed by the program only shows its error. Done still reports OK and the values
  // stay.
  bt->Socket.load()->Close();
  table->LoadPresetOldStandard();
  const cmd::TSettingsValues before = table->Tab.Values();
  table->ReadFromConverter();
  EXPECT_EQ(Messages(), std::vector<std::string>{"Socket is closed"});
  EXPECT_EQ(done.Texts(), std::vector<std::string>{"OK"});
  EXPECT_EQ(table->Tab.Values(), before);
}

TEST_F(LiveSend, LowByteImageAfterFiutAndSingleFiubByte) {
  table->Tab.Assign(Sample());
  table->SendLive();
  const cmd::TLowByteImage low = cmd::LowByteImage(Sample());
  // The live send is the word followed by one low byte per value. Value 1 (1000) gives 0xE8.
  EXPECT_EQ(conv->Received(), Concat({Word("fiut"), emu::Bytes(low.begin(), low.end())}));
  EXPECT_EQ(low[1], 0xE8);

  conv->ClearRecord();
  table->SendFiub(0x80);
  // A single-byte send is the four word bytes followed by the one value byte.
  EXPECT_EQ(conv->Received(), (emu::Bytes{0x66, 0x69, 0x75, 0x62, 0x80}));
}

TEST_F(LiveSend, PresetBlockGoesOutAsFiubAndTheImage) {
  table->LoadPresetNewStandard();
  EXPECT_TRUE(table->SendBlockLive());
  const emu::Bytes image = Image(table->Tab.Values());
  EXPECT_EQ(conv->Received(), Concat({Word("fiub"), image}));
  // Unlike the live send, the block goes out as the full two-byte image, as one command.
  EXPECT_EQ(image[2], 0x03);  // 1000 of index 1
  EXPECT_EQ(image[3], 0xE8);
  ASSERT_EQ(conv->Commands().size(), 1u);
  EXPECT_EQ(conv->Commands()[0].word, "fiub");
}

TEST_F(LiveSend, NothingGoesOutWhileNotConnectedOrWhileTheLinkIsTaken) {
  link->MarkDisconnected();
  table->SendLive();
  table->SendFiub(1);
  EXPECT_FALSE(table->SendBlockLive());
  link->MarkConnected();
  {
    // Holding the exchange lock blocks the three sends just as a disconnected link does. Neither
    // case shows a box.
    TExchangeLock held(*link, TExchangeLock::TMode::Wait);
    table->SendLive();
    table->SendFiub(1);
    EXPECT_FALSE(table->SendBlockLive());
  }
  EXPECT_TRUE(conv->Received().empty());
  EXPECT_TRUE(Messages().empty());
}
