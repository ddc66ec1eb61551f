#include <gtest/gtest.h>

#include "converter/Commands.h"
#include "tests/mylib/LinkFixture.h"

namespace linktest {
namespace {

using emu::Bytes;

const std::string kOk = "\nOK!";
const std::string kFalse = "\nОШИБКА/FALSE!";
const std::string kFirmware = "\nПрошивка/Firmvare V:";

class Identify : public LinkTest {
 protected:
  // One device, the emulator's, with one serial-port service.
  void MakeOne() { Make({Device("Quorvant emulator", "02:51:55:4F:52:56", served)}); }
  bool Try(int index = 0) {
    link->GetPairedDevices();
    return link->TryConnectServices_Br_Not_Equal_0_Check_Only(index);
  }
  bool SocketOpen() {
    auto s = link->Socket.load();
    return s && s->Connected();
  }
  Served served;
};

struct ReplyCase {
  Bytes reply;
  bool accepted;
  std::string mark;
  std::string version;  // shown on acceptance
};

// The drain ends after one empty pull of 500 ms; the reply is waited for up to 1000 ms.
TEST_F(Identify, DrainAndReplyWaitTheirTimeOuts) {
  struct Case {
    const char* name;
    Bytes reply;
    std::int64_t ms;
  };
  const Case cases[] = {
      {"full reply at once", {0x04, 0x00, 0x11}, cmd::kIdentifyDrainPullMs},
      {"short reply", {0x0F}, cmd::kIdentifyDrainPullMs + cmd::kIdentifyReplyMs},
      {"silence", {}, cmd::kIdentifyDrainPullMs + cmd::kIdentifyReplyMs},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Served s;
    s.converter->SetIdentifyReply(c.reply);
    Make({Device("Quorvant emulator", "02:51:55:4F:52:56", s)});
    const std::int64_t t0 = Now();
    Try();
    EXPECT_EQ(Now() - t0, c.ms);
    link.reset();
  }
}

TEST_F(Identify, RepliesAreMarkedStoredAndAcceptedByLengthAndId) {
  const ReplyCase cases[] = {
      {{0x04, 0x00, 0x11}, true, kOk, "1.7"},
      {{0x00, 0x00, 0x11}, true, kOk, "1.7"},
      {{0x03, 0x00, 0x05}, true, kOk, "0.5"},
      {{0x04, 0x00, 0x00}, true, kOk, "0.0"},
      {{0x04, 0x00, 0xFF}, true, kOk, "25.5"},
      {{0x05, 0x00, 0x11}, false, kOk, ""},
      {{0x07, 0x00, 0x11}, false, kOk, ""},
      {{0x04, 0x01, 0x11}, false, kOk, ""},
      {{0x0F}, true, kFalse, "1.5"},
      {{0x64, 0x22}, true, kFalse, "10.0"},
      {{}, false, kFalse, ""},
  };
  for (const ReplyCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.reply));
    Served s;
    s.converter->SetIdentifyReply(c.reply);
    Make({Device("Quorvant emulator", "02:51:55:4F:52:56", s)});
    for (auto& b : link->ReplyBuf) b = 0xAA;
    journal.Clear();

    EXPECT_EQ(Try(), c.accepted);

    EXPECT_EQ(Text(s.converter->Received()), "fiusfiusfiuv");
    EXPECT_EQ(link->ReceivedReplyLen, static_cast<int>(c.reply.size()));
    for (std::size_t i = 0; i < 3; ++i)
      EXPECT_EQ(link->ReplyBuf[i], i < c.reply.size() ? c.reply[i] : 0xAA) << i;
    std::string log = "\nQuorvant emulator" + kSppLine + c.mark;
    if (c.accepted) log += kFirmware + c.version;
    EXPECT_EQ(link->GetLogText(), log);
    EXPECT_TRUE(link->GetMessageText().ends_with(c.mark));
    // One report after the mark, one more after the firmware line.
    const auto texts = journal.Texts();
    ASSERT_EQ(texts.size(), c.accepted ? 4u : 3u);
    EXPECT_EQ(texts.back(), log);
    EXPECT_EQ(SocketOpen(), c.accepted);
    ASSERT_EQ(s.peers->size(), 1u);
    EXPECT_EQ(s.peers->front()->closed.load(), !c.accepted);
    // A short reply stays unread for the next reader on the link.
    const bool shortReply = c.reply.size() == 1 || c.reply.size() == 2;
    EXPECT_EQ(RxStream.Unread(), shortReply ? static_cast<std::int64_t>(c.reply.size()) : 0);
    link.reset();
  }
}

TEST_F(Identify, DrainSendsAStopWordForEveryByteThatStillComes) {
  // A streaming converter finishes the frame on the wire when "fius" comes: 19 more bytes.
  served.converter->StartStreaming(0);
  MakeOne();
  EXPECT_TRUE(Try());
  EXPECT_EQ(Text(served.converter->Received()), Repeat("fius", 1 + emu::kFrameSize) + "fiusfiuv");
  EXPECT_FALSE(served.converter->Streaming());
}

// Bytes an earlier exchange or connection left unread are drained first, each with a stop word;
// however many they are, they are no reason to refuse a quiet converter on the new connection,
// and a device that keeps sending is still refused for its own bytes.
TEST_F(Identify, LeftoversOfAnEarlierConnectionAreDrainedAndNeverCountTowardTheBound) {
  struct Case {
    const char* name;
    int stale;
    bool keepsSending;
  };
  const int many = TBTMethod::kDrainMaxRounds + 100;
  for (const Case c : {Case{"a few bytes, quiet converter", 5, false},
                       Case{"more than the bound, quiet converter", many, false},
                       Case{"more than the bound, device that keeps sending", many, true}}) {
    SCOPED_TRACE(c.name);
    Served s;
    if (c.keepsSending) {
      emu::Faults f;
      f.silentAfter = {"fius"};
      s.converter->SetFaults(f);
      s.converter->StartStreaming(0);
    }
    Make({Device("Quorvant emulator", "02:51:55:4F:52:56", s)});
    const std::vector<std::uint8_t> old(static_cast<std::size_t>(c.stale), 0xA5);
    RxStream.Append(old.data(), old.size());
    EXPECT_EQ(Try(), !c.keepsSending);
    const std::string received = Text(s.converter->Received());
    if (c.keepsSending) {
      EXPECT_EQ(received, Repeat("fius", c.stale + TBTMethod::kDrainMaxRounds));
    } else {
      EXPECT_EQ(received, Repeat("fius", 1 + c.stale) + "fiusfiuv");
      EXPECT_EQ(link->GetDeviceId(), 4);
    }
    link.reset();
  }
}

TEST_F(Identify, DeviceThatNeverStopsSendingIsGivenUpWithALogLine) {
  emu::Faults f;
  f.silentAfter = {"fius"};  // the stream goes on whatever we send
  served.converter->SetFaults(f);
  served.converter->StartStreaming(0);
  MakeOne();
  const std::int64_t t0 = Now();
  EXPECT_FALSE(Try());
  EXPECT_LE(Now() - t0, TBTMethod::kDrainMaxMs + 500);
  const std::string received = Text(served.converter->Received());
  EXPECT_EQ(received.find("fiusfiuv"), std::string::npos);
  EXPECT_EQ(received, Repeat("fius", TBTMethod::kDrainMaxRounds));
  EXPECT_EQ(link->GetLogText(), "\nQuorvant emulator" + kSppLine +
                                    "\nУстройство не прекращает передачу, пропускаю/ Device keeps "
                                    "sending, skipped");
  EXPECT_TRUE(served.peers->front()->closed);
}

struct RestartCase {
  Bytes reply;
  bool pending, running;
  bool sendsLogStart;
  bool pendingAfter;
  std::int64_t clearedAfterMs;  // from "fiusfiul" to the end of the handshake
};

TEST_F(Identify, LogRestartIsSentOnlyWhilePendingAndRunning) {
  const RestartCase cases[] = {
      {{0x04, 0x00, 0x11}, true, true, true, false, 300},
      {{0x11}, true, true, true, false, 0},
      {{0x04, 0x00, 0x11}, true, false, false, true, 0},
      {{0x11, 0x00}, true, false, false, false, 0},
      {{0x04, 0x00, 0x11}, false, true, false, false, 0},
      {{0x05, 0x00, 0x11}, true, true, false, true, 0},  // rejected: untouched
  };
  for (const RestartCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.reply) + (c.pending ? " pending" : "") +
                 (c.running ? " running" : ""));
    Served s;
    s.converter->SetIdentifyReply(c.reply);
    Make({Device("Quorvant emulator", "02:51:55:4F:52:56", s)});
    link->LogRestartPending = c.pending;
    link->LogRunning = c.running;
    journal.Clear();
    Try();
    const std::int64_t end = Now();
    EXPECT_EQ(Text(s.converter->Received()),
              std::string("fiusfiusfiuv") + (c.sendsLogStart ? "fiusfiul" : ""));
    EXPECT_EQ(link->LogRestartPending, c.pendingAfter);
    if (c.sendsLogStart) {
      const auto cmds = s.converter->Commands();
      ASSERT_FALSE(cmds.empty());
      EXPECT_EQ(cmds.back().word, "fiusfiul");
      EXPECT_EQ(end - cmds.back().atMs, c.clearedAfterMs);
      EXPECT_TRUE(s.converter->Streaming());
      // The log start follows the report of the firmware line.
      EXPECT_TRUE(journal.Texts().back().find(kFirmware) != std::string::npos);
    }
    link.reset();
  }
}

TEST_F(Identify, RejectedServiceIsClosedAndTheNextOneTried) {
  Served silent, good;
  silent.converter->SetIdentifyReply({});
  // Two serial-port services on one device: the first reaches a silent unit, the second the
  // converter.
  plat::bt::TInProcessDevice d = Device(
      "Two", "00:00:00:00:00:02", good,
      {fake::SerialService("First"), fake::SerialService("Second"), fake::SerialService("Third")});
  auto count = std::make_shared<int>(0);
  auto silentPeers = silent.peers;
  auto goodFactory = d.Factory;
  d.Factory = [=]() -> std::shared_ptr<plat::bt::IStreamPeer> {
    if ((*count)++ > 0) return goodFactory();
    auto spy = std::make_shared<PeerSpy>(emu::MakePeer(silent.converter));
    silentPeers->push_back(spy);
    return spy;
  };
  Make({d});
  EXPECT_TRUE(Try());
  EXPECT_TRUE(silent.peers->front()->closed);
  ASSERT_EQ(good.peers->size(), 1u);
  EXPECT_FALSE(good.peers->front()->closed);
  EXPECT_TRUE(SocketOpen());
  const std::string spp = "\nUUID: '00001101 0000 1000 8000 00805F9B34FB'\n";
  EXPECT_EQ(link->GetLogText(), "\nTwo\nFirst" + spp + kFalse + "\nSecond" + spp + kOk + kFirmware +
                                    "1.7");  // the third service is not even listed
  EXPECT_EQ(Text(silent.converter->Received()), "fiusfiusfiuv");
  EXPECT_EQ(Text(good.converter->Received()), "fiusfiusfiuv");
}

}  // namespace
}  // namespace linktest
