// A link lost in the middle of an exchange: whichever exchange finds it broken marks the byte
// channel and the link lost and has msgLinkLost posted once; a converter that only stops
// answering, or a socket the program closed itself, is no lost link.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "EmulatedLink.h"
#include "platform/bluetooth/Bluetooth.h"
#include "tests/support/LogLines.h"

using testlink::EmulatedLink;

namespace {

class LossCounter : public TOrlekReceiver {
 public:
  void Dispatch(TOrlekMessage& m) override { lost += m.Msg == msgLinkLost; }
  int lost = 0;
};

enum class Exchange { Write, Read, Live };

struct Case {
  const char* name;
  Exchange exchange;
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

class LinkLossTest : public EmulatedLink {
 protected:
  void SetUp() override {
    EmulatedLink::SetUp();
    broadcaster->Subscribe(&counter);
  }

  // msgLinkLost as the UI loop has delivered it by now.
  int Losses() {
    rt.Loop().ProcessPending();
    return counter.lost;
  }

  // Runs the exchange with the link dropping in its middle (a live send finds it dropped).
  void RunBroken(Exchange e) {
    emu::Faults f;
    switch (e) {
      case Exchange::Write:
        f.dropAtWriteByte = 10;
        conv->SetFaults(f);
        table->WriteToConverter();
        FinishWrite();
        break;
      case Exchange::Read:
        f.dropAtWord = "fiusfiur";
        conv->SetFaults(f);
        table->ReadFromConverter();
        break;
      case Exchange::Live:
        conv->DropLink();
        EXPECT_THROW(table->SendBlockLive(), plat::bt::ELinkLost);
        break;
    }
  }

  LossCounter counter;
};

class LinkLoss : public LinkLossTest, public ::testing::WithParamInterface<Case> {};

}  // namespace

TEST_P(LinkLoss, BrokenLinkIsMarkedLostOnceAndLaterLiveSendsAreSkippedSilently) {
  RunBroken(GetParam().exchange);
  EXPECT_FALSE(link->IsConnected());
  EXPECT_FALSE(bt->IsConnected());
  EXPECT_EQ(Losses(), 1);

  const std::size_t shown = Messages().size();
  EXPECT_FALSE(table->SendBlockLive());
  EXPECT_EQ(Messages().size(), shown);
  EXPECT_EQ(Losses(), 1);
}

INSTANTIATE_TEST_SUITE_P(DuringAnExchange, LinkLoss,
                         ::testing::Values(Case{"write", Exchange::Write},
                                           Case{"read", Exchange::Read},
                                           Case{"live", Exchange::Live}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LinkLossTest, EachLinkIsReportedLostOnceWhoeverFindsItBroken) {
  conv->DropLink();
  EXPECT_THROW(link->Write(cmd::kStop), plat::bt::ELinkLost);
  std::uint8_t b = 0;
  EXPECT_THROW(static_cast<void>(link->ReadOnce(&b, 1)), plat::bt::ELinkLost);
  EXPECT_EQ(Losses(), 1);

  // A new link can be lost again.
  auto socket =
      bt->Bluetooth->PairedDevices()->front()->CreateClientSocket(plat::bt::kSerialPortUuid, false);
  socket->Connect();
  bt->AdoptSocket(socket);
  link->MarkConnected();
  conv->DropLink();
  EXPECT_THROW(link->Purge(), plat::bt::ELinkLost);
  EXPECT_EQ(Losses(), 2);
}

// The search may find the converter again while the failed write still shows its box: the read
// that follows the identify then runs, not refused as busy.
TEST_F(LinkLossTest, WriteThatLostItsLinkLeavesItFreeWhileItSaysSo) {
  emu::Faults f;
  f.dropAtWriteByte = 10;
  conv->SetFaults(f);
  bool readDuringTheBox = false;
  table->OnDone = [&](const std::string& text) {
    done.Add(text);
    if (text != "") return;  // the read's own end
    conv->SetFaults({});
    auto socket = bt->Bluetooth->PairedDevices()->front()->CreateClientSocket(
        plat::bt::kSerialPortUuid, false);
    socket->Connect();
    bt->AdoptSocket(socket);
    link->MarkConnected();
    readDuringTheBox = table->ReadFromConverter();
  };
  table->WriteToConverter();
  FinishWrite();
  EXPECT_TRUE(readDuringTheBox);
  EXPECT_EQ(done.Texts(), (std::vector<std::string>{"", "OK"}));
  EXPECT_EQ(Messages(), std::vector<std::string>{std::string(TRXTX::kWriteLinkLostText)});
}

TEST_F(LinkLossTest, BrokenLinkWhileLoggingMarksTheLogForItsRestart) {
  bt->LogRunning = true;
  conv->DropLink();
  EXPECT_THROW(link->Write(cmd::kStop), plat::bt::ELinkLost);
  EXPECT_TRUE(bt->LogRestartPending);
}

// Time-outs with the link still up stay time-outs, and a socket the program closed itself is not
// lost: the channel stays open and nothing is reported.
TEST_F(LinkLossTest, SilenceOrOwnCloseIsNoLoss) {
  struct NoLoss {
    const char* name;
    emu::Faults faults;
    bool write;
    bool closeFirst;
  };
  emu::Faults shortReply, missingEcho;
  shortReply.settingsReplyBytes = 10;
  missingEcho.echoFaultAt = 5;
  missingEcho.echoFault = emu::EchoFault::Missing;
  const NoLoss cases[] = {{"short reply", shortReply, false, false},
                          {"missing echo", missingEcho, true, false},
                          {"closed by the program", {}, false, true}};
  for (const NoLoss& c : cases) {
    SCOPED_TRACE(c.name);
    conv->SetFaults(c.faults);
    if (c.closeFirst) bt->Socket.load()->Close();
    const std::size_t shown = Messages().size();
    if (c.write) {
      table->WriteToConverter();
      FinishWrite();
    } else {
      table->ReadFromConverter();
    }
    EXPECT_GT(Messages().size(), shown);  // the failure is shown as before
    EXPECT_TRUE(link->IsConnected());
    EXPECT_TRUE(bt->IsConnected());
    EXPECT_EQ(Losses(), 0);
  }
}

namespace {

enum class Failing { WriteWhoseLinkDrops, WriteWhoseReadBackStaysSilent, LiveSendOnADroppedLink };

struct LineCase {
  const char* name;
  Failing failing;
  // The start of the one warning line it leaves.
  std::string line;
};

void PrintTo(const LineCase& c, std::ostream* os) {
  *os << c.name;
}

class FailureLine : public LinkLossTest, public ::testing::WithParamInterface<LineCase> {
 protected:
  void Run(Failing failing) {
    emu::Faults f;
    switch (failing) {
      case Failing::WriteWhoseLinkDrops:
        f.dropAtWriteByte = 10;
        break;
      case Failing::WriteWhoseReadBackStaysSilent:
        f.silentAfter = {"fiusfiur"};
        break;
      case Failing::LiveSendOnADroppedLink:
        conv->DropLink();
        table->SendLive();
        return;
    }
    conv->SetFaults(f);
    table->WriteToConverter();
    FinishWrite();
  }
};

}  // namespace

// A failed exchange says so in a box and leaves one warning line saying what happened.
TEST_P(FailureLine, FailedExchangeLeavesOneWarningLine) {
  Run(GetParam().failing);
  EXPECT_FALSE(Messages().empty());
  const std::vector<std::string> lines =
      testsupport::LoggedTexts(rt, plat::log::TCategory::Converter);
  ASSERT_EQ(lines.size(), 1u) << ::testing::PrintToString(lines);
  EXPECT_TRUE(lines[0].starts_with(GetParam().line)) << lines[0];
}

INSTANTIATE_TEST_SUITE_P(
    Exchanges, FailureLine,
    ::testing::Values(LineCase{"write_whose_link_drops", Failing::WriteWhoseLinkDrops,
                               "settings write failed: The connection to"},
                      LineCase{"write_whose_read_back_stays_silent",
                               Failing::WriteWhoseReadBackStaysSilent,
                               "settings write failed: ErrorConnect="},
                      LineCase{"live_send_on_a_dropped_link", Failing::LiveSendOnADroppedLink,
                               "command failed: The connection to"}),
    [](const auto& info) { return std::string(info.param.name); });
