// The verified settings write, byte for byte against the emulated converter.

#include <gtest/gtest.h>

#include "EmulatedLink.h"

using testlink::Concat;
using testlink::EmulatedLink;
using testlink::Image;
using testlink::Word;

namespace {

std::vector<std::string> Percents(const char* prefix, const std::vector<int>& numbers) {
  std::vector<std::string> out;
  for (int n : numbers) out.push_back(prefix + std::to_string(n) + "%");
  return out;
}

const std::vector<int> kSeventeenths = {5,  11, 17, 23, 29, 35, 41, 47, 52,
                                        58, 64, 70, 76, 82, 88, 94, 100};

std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

emu::Bytes Echoes(const emu::Bytes& image, std::size_t n) {
  return emu::Bytes(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(n));
}

}  // namespace

class SettingsWrite : public EmulatedLink {
 protected:
  void SetUp() override {
    EmulatedLink::SetUp();
    table->LoadPresetNewStandard();
    table->Tab.Set(16, -10);
    image = Image(table->Tab.Values());
  }
  emu::Bytes image;
};

TEST_F(SettingsWrite, FullVerifiedWrite) {
  table->WriteToConverter();
  FinishWrite();

  emu::Bytes progress;
  for (std::uint8_t k = 1; k <= 17; ++k) progress.push_back(k);
  EXPECT_EQ(conv->Received(), Concat({Word("fiusfiuw"), image, Word("fiusfiur")}));
  EXPECT_EQ(conv->Sent(), Concat({image, progress, image}));
  EXPECT_EQ(conv->Words(), (std::vector<std::string>{"fiusfiuw", "fiusfiur"}));
  EXPECT_EQ(conv->GetSettings(), table->Tab.Values());

  EXPECT_EQ(status.Texts(), Join({{"RAM 0%"},
                                  Percents("RAM ", kSeventeenths),
                                  {"EEPROM 0%"},
                                  Percents("EEPROM ", {6, 12, 18, 25, 31, 37, 43, 50, 56, 62, 68,
                                                       75, 81, 87, 93, 100, 100}),
                                  Percents("EEPROM ", kSeventeenths),
                                  {"Верификация/Verifying 0%"},
                                  Percents("Верификация/Verifying ", kSeventeenths)}));
  EXPECT_EQ(done.Texts(), std::vector<std::string>{"OK"});
  EXPECT_TRUE(Messages().empty());
  EXPECT_FALSE(link->Busy());
}

// The converter sends 17 storing bytes while the percentage counts 16 steps.
TEST_F(SettingsWrite, ProgressNeverShowsAboveAHundredPercent) {
  table->WriteToConverter();
  FinishWrite();
  ASSERT_EQ(done.Texts(), std::vector<std::string>{"OK"});
  for (const std::string& text : status.Texts()) {
    const std::size_t digits = text.find_last_of(' ') + 1;
    EXPECT_LE(std::stoi(text.substr(digits)), 100) << text;
  }
}

// The window's callbacks touch controls: every report goes through the hand-off to the UI thread.
TEST_F(SettingsWrite, EveryStatusReportRunsOnTheUiThread) {
  testlink::TextLog offUi;
  table->OnStatus = [this, &offUi](const std::string& t) {
    if (!plat::TThread::IsMainThread()) offUi.Add(t);
    status.Add(t);
  };
  table->WriteToConverter();
  FinishWrite();
  EXPECT_EQ(offUi.Texts(), std::vector<std::string>{});
  EXPECT_EQ(done.Texts(), std::vector<std::string>{"OK"});
}

// Each wait of the writer is one of the protocol's: 500 ms for each of its three purges, the
// storing bytes as they come, 1000 ms for an echo or a storing pull that brings nothing, 2000 ms
// for a read-back pull.
TEST_F(SettingsWrite, WaitsOnlyTheProtocolsTimes) {
  struct Case {
    const char* name;
    emu::Faults faults;
    int progressBytes;
    std::int64_t ms;
  };
  emu::Faults noEcho;
  noEcho.echoFault = emu::EchoFault::Missing;
  noEcho.echoFaultAt = 0;
  emu::Faults silentReadBack;
  silentReadBack.settingsReplyBytes = 0;
  const std::int64_t purges = 3 * cmd::kPurgeTimeoutMs;
  const std::int64_t storing = 17 * emu::Timing{}.progressIntervalMs;
  const Case cases[] = {
      {"full write", {}, 17, purges + storing},
      {"no storing bytes", {}, 0, purges + cmd::kReadOnceTimeoutMs},
      {"no echo", noEcho, 17, 2 * cmd::kPurgeTimeoutMs + cmd::kReadOnceTimeoutMs},
      {"silent read-back", silentReadBack, 17, purges + storing + cmd::kReadTimeoutMs},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    conv->SetFaults(c.faults);
    emu::Timing t;
    t.progressCount = c.progressBytes;
    conv->SetTiming(t);
    const std::int64_t t0 = plat::NowMs();
    table->WriteToConverter();
    FinishWrite();
    EXPECT_EQ(plat::NowMs() - t0, c.ms);
    rt.Loop().RunFor(1000);  // lets a write the converter abandoned time out
  }
}

TEST_F(SettingsWrite, NoProgressBytesMeansOneSilentSecondThenReadBack) {
  emu::Timing t;
  t.progressCount = 0;
  conv->SetTiming(t);
  table->WriteToConverter();
  FinishWrite();
  const auto texts = status.Texts();
  ASSERT_GE(texts.size(), 20u);
  EXPECT_EQ(texts[18], "EEPROM 0%");
  EXPECT_EQ(texts[19], "EEPROM 0%");
  EXPECT_EQ(texts[20], "EEPROM 5%");
  EXPECT_EQ(done.Texts(), std::vector<std::string>{"OK"});
}

// The storing wait counts every byte a pull brings and repeats its text once after the silence.
TEST_F(SettingsWrite, StoringWaitCountsTheBytesOfEachPull) {
  struct Case {
    const char* name;
    int progressBytes;       // sent one per pull by the converter
    emu::Bytes burst;        // then sent at once, arriving in one pull
    std::vector<int> texts;  // the storing texts of the wait, after "EEPROM 0%"
  };
  const Case cases[] = {
      {"sixteen single bytes",
       16,
       {},
       {6, 12, 18, 25, 31, 37, 43, 50, 56, 62, 68, 75, 81, 87, 93, 100, 100}},
      {"three in one pull", 0, {1, 2, 3}, {18, 18}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testlink::TextLog log;
    emu::Timing t;
    t.progressCount = c.progressBytes;
    conv->SetTiming(t);
    bool injected = false;
    table->OnStatus = [this, &c, &log, &injected](const std::string& text) {
      log.Add(text);
      // The first "EEPROM 0%" comes just before the writer's first storing pull.
      if (text == "EEPROM 0%" && !injected && !c.burst.empty()) {
        injected = true;
        conv->InjectOutput(c.burst, plat::NowMs());
      }
    };
    table->WriteToConverter();
    FinishWrite();
    const auto texts = log.Texts();
    ASSERT_GT(texts.size(), 19 + c.texts.size());
    EXPECT_EQ(texts[18], "EEPROM 0%");
    EXPECT_EQ(
        std::vector<std::string>(texts.begin() + 19,
                                 texts.begin() + 19 + static_cast<std::ptrdiff_t>(c.texts.size())),
        Percents("EEPROM ", c.texts));
    EXPECT_EQ(texts[19 + c.texts.size()], "EEPROM 5%");  // the read-back follows
  }
  EXPECT_EQ(done.Texts(), (std::vector<std::string>{"OK", "OK"}));
}

// Setting 3 of the block is 250 (00 FA); its low byte is block byte 7.
TEST_F(SettingsWrite, MissingEchoEndsTheWriteAndSendsNothingMore) {
  emu::Faults f;
  f.echoFaultAt = 7;
  f.echoFault = emu::EchoFault::Missing;
  conv->SetFaults(f);
  table->WriteToConverter();
  FinishWrite();
  EXPECT_EQ(conv->Received(), Concat({Word("fiusfiuw"), Echoes(image, 8)}));
  // Nothing came, so rx still holds the echo of the high byte.
  EXPECT_EQ(Messages(),
            std::vector<std::string>{"Error! Coverter doesen't respond i=3 tx=250 rx=0"});
  EXPECT_EQ(done.Texts(), std::vector<std::string>{"Error"});
  EXPECT_EQ(status.Texts(), (std::vector<std::string>{"RAM 0%", "RAM 5%", "RAM 11%", "RAM 17%"}));
  EXPECT_TRUE(bt->IsConnected());
  EXPECT_TRUE(link->IsConnected());
  EXPECT_FALSE(link->Busy());
}

TEST_F(SettingsWrite, WrongEchoEndsTheWriteAndSendsNothingMore) {
  emu::Faults f;
  f.echoFaultAt = 7;
  f.echoFault = emu::EchoFault::Wrong;  // the converter echoes 250 ^ 0xFF
  conv->SetFaults(f);
  table->WriteToConverter();
  FinishWrite();
  EXPECT_EQ(conv->Received(), Concat({Word("fiusfiuw"), Echoes(image, 8)}));
  EXPECT_EQ(Messages(),
            std::vector<std::string>{"Error! Coverter doesen't respond i=3 tx=250 rx=5"});
  EXPECT_EQ(done.Texts(), std::vector<std::string>{"Error"});
}

TEST_F(SettingsWrite, SilentReadBackIsAConnectError) {
  emu::Faults f;
  f.silentAfter = {"fiusfiur"};
  conv->SetFaults(f);
  table->WriteToConverter();
  FinishWrite();
  EXPECT_EQ(conv->Received(), Concat({Word("fiusfiuw"), image, Word("fiusfiur")}));
  EXPECT_EQ(Messages(), (std::vector<std::string>{
                            "0", "ErrorConnect=",
                            "Converter doesn't respond. Please check supply voltage,COM port "
                            "cable, Bluetooth adapter.\n\nКонвертер не отвечает. Проверьте наличие "
                            "питания, кабель COM порта, адаптер Bluetooth\n\n\n0 of/из 17 "
                            "Recieved/Получено"}));
  EXPECT_EQ(done.Texts(), std::vector<std::string>{""});
  EXPECT_FALSE(bt->IsConnected());
  EXPECT_TRUE(link->IsConnected());
}

TEST_F(SettingsWrite, ReadBackThatDiffersIsAVerificationError) {
  emu::Faults f;
  f.readbackIndex = 16;
  f.readbackValue = -5;
  conv->SetFaults(f);
  table->WriteToConverter();
  FinishWrite();
  EXPECT_EQ(Messages(),
            (std::vector<std::string>{"Error i=16 Tab=-10 buf=-5", "VerificationError",
                                      "Verification error.\n\nОшибка верификации.\n\n\n"}));
  EXPECT_EQ(done.Texts(), std::vector<std::string>{""});
  EXPECT_EQ(status.Texts().back(), "Верификация/Verifying 94%");
  EXPECT_TRUE(bt->IsConnected());
}

TEST_F(SettingsWrite, ValueChangedAfterItsSendFailsVerificationForItsIndex) {
  table->OnStatus = [this](const std::string& t) {
    status.Add(t);
    if (t == "RAM 100%") table->Tab.Set(4, 999);
  };
  table->WriteToConverter();
  FinishWrite();
  ASSERT_FALSE(Messages().empty());
  EXPECT_EQ(Messages()[0], "Error i=4 Tab=999 buf=1000");
}

TEST_F(SettingsWrite, LinkDroppedMidWriteIsReportedAsAnException) {
  emu::Faults f;
  f.dropAtWriteByte = 10;
  conv->SetFaults(f);
  table->WriteToConverter();
  FinishWrite();
  EXPECT_EQ(conv->Received(), Concat({Word("fiusfiuw"), Echoes(image, 11)}));
  // The link's own failure text, not the writer's no-response box.
  EXPECT_EQ(Messages(), std::vector<std::string>{std::string(TRXTX::kWriteLinkLostText)});
  EXPECT_EQ(done.Texts(), std::vector<std::string>{""});
  EXPECT_FALSE(link->Busy());
}

TEST_F(SettingsWrite, ExchangeLockKeepsLiveSendsAndCommandsOutOfARunningWrite) {
  // Every report of the writer runs on the UI thread: try to get in from there.
  table->OnStatus = [this](const std::string& t) {
    status.Add(t);
    // The lock is taken only after the first report; "EEPROM 0%" comes from the writer itself.
    if (t == "RAM 0%" || !plat::TThread::IsMainThread()) return;
    table->SendLive();
    table->SendFiub(3);
    table->SendBlockLive();
  };
  table->WriteToConverter();
  // The handler that started the write still gets its live block out first.
  table->LoadPresetOldStandard();
  EXPECT_TRUE(table->SendBlockLive());
  // A second write and a read are refused while the first runs.
  table->WriteToConverter();
  table->ReadFromConverter();
  FinishWrite();

  const emu::Bytes sentImage = Image(table->Tab.Values());
  EXPECT_EQ(conv->Words(), (std::vector<std::string>{"fiub", "fiusfiuw", "fiusfiur"}));
  EXPECT_EQ(conv->Received(),
            Concat({Word("fiub"), sentImage, Word("fiusfiuw"), sentImage, Word("fiusfiur")}));
  EXPECT_EQ(Messages(), (std::vector<std::string>{std::string(TRXTX::kBusyText),
                                                  std::string(TRXTX::kBusyText)}));
  EXPECT_EQ(done.Texts(), std::vector<std::string>{"OK"});

  // Free again afterwards.
  conv->ClearRecord();
  table->SendFiub(3);
  EXPECT_EQ(conv->Received(), Concat({Word("fiub"), emu::Bytes{3}}));
}

TEST_F(SettingsWrite, FreeingTheSettingsBlockWaitsForARunningWrite) {
  table->WriteToConverter();
  delete table;  // serves the UI loop until the writer has ended
  table = nullptr;
  EXPECT_EQ(done.Texts(), std::vector<std::string>{"OK"});
  EXPECT_FALSE(link->Busy());
}

// A writer whose thread the system cannot create: nothing goes out, the link and the write are
// free again, a box in both languages says why, and the next write works.
TEST_F(SettingsWrite, WriterThatCannotStartSaysSoAndTheNextWriteWorks) {
  rt.FailThreadStarts(1);
  bool started = true;
  EXPECT_NO_THROW(started = table->WriteToConverter());

  EXPECT_FALSE(started);
  EXPECT_FALSE(table->WriteRunning());
  EXPECT_FALSE(link->Busy());
  EXPECT_TRUE(conv->Received().empty());
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0].rfind(::Table::kWriterNotStartedText, 0), 0u) << Messages()[0];
  EXPECT_GT(Messages()[0].size(), ::Table::kWriterNotStartedText.size());  // and why

  EXPECT_TRUE(table->WriteToConverter());
  FinishWrite();
  EXPECT_EQ(conv->GetSettings(), table->Tab.Values());
  EXPECT_EQ(Messages().size(), 1u);
}
