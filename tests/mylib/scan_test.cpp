/*
 * Checks the service scan of one paired device through
 * TryConnectServices_Br_Not_Equal_0_Check_Only. Each service is logged with its name and its UUID
 * in grouped upper-case hex, and only services whose first UUID group is 00001101 get a socket and
 * the "fiusfiusfiuv" handshake. A failed service query or connection is logged with the power hint
 * and followed by a 5000 ms pause. MakePhone builds a fake backend whose socket factory copies the
 * fixture's fail flags into every scripted socket it makes and keeps that socket in sockets, so a
 * test must set the flags before a socket is made.
 */
#include <gtest/gtest.h>

#include "tests/mylib/LinkFixture.h"

namespace linktest {
namespace {

using plat::bt::TBluetoothService;
using plat::bt::TGUID;

class Scan : public LinkTest {
 protected:
  // One paired device "Phone" with these services; its sockets are scripted ones.
  void MakePhone(plat::bt::TBluetoothServiceList services) {
    phone = std::make_shared<fake::Device>("11:22:33:44:55:66", "Phone", std::move(services),
                                           [this](const TGUID&) {
                                             // The flags are read when a socket is made, not when
                                             // MakePhone runs.
                                             auto s = std::make_shared<fake::ScriptedSocket>();
                                             s->failConnect = failConnect;
                                             s->failSends = failSends;
                                             sockets.push_back(s);
                                             return s;
                                           });
    auto backend = std::make_shared<fake::Backend>();
    backend->SetDevices({phone});
    Make(backend);
    // The paired list is fetched once here, so Try only scans the device at the given index.
    link->GetPairedDevices();
  }
  bool Try(int index = 0) { return link->TryConnectServices_Br_Not_Equal_0_Check_Only(index); }

  std::shared_ptr<fake::Device> phone;
  std::vector<std::shared_ptr<fake::ScriptedSocket>> sockets;
  bool failConnect = false, failSends = false;
};

TEST_F(Scan, DeviceWithoutServicesGivesFalseAndNoText) {
  MakePhone({});
  auto earlier = std::make_shared<fake::ScriptedSocket>();
  link->Socket.store(earlier);
  EXPECT_FALSE(Try());
  EXPECT_TRUE(link->GetLogText().empty());
  EXPECT_TRUE(journal.Entries().empty());
  ASSERT_TRUE(link->GetServicesTried().has_value());
  EXPECT_TRUE(link->GetServicesTried()->empty());
  // With no services to try, the socket the link already held stays open; compare the closing when
  // services exist.
  EXPECT_FALSE(earlier->Closed());
}

TEST_F(Scan, EveryServiceIsListedInUpperCaseHexAndOnlySerialPortOnesAreTried) {
  TGUID odd;
  odd.D1 = 0x1;
  odd.D2 = 0x1;
  odd.D3 = 0xABCD;
  const std::uint8_t d4[8] = {0x0B, 0x00, 0xFF, 0x01, 0x02, 0x03, 0x04, 0xA0};
  // The log prints D1 as eight hex digits, D2 and D3 as four each, and D4 as two bytes then six,
  // e.g. D1 = 0x1 gives "00000001" and D4 gives "0B00 FF01020304A0".
  std::copy(std::begin(d4), std::end(d4), odd.D4);
  MakePhone({{"Audio Sink", TGUID::FromString("0000110b-0000-1000-8000-00805f9b34fb")}, {"", odd}});
  auto earlier = std::make_shared<fake::ScriptedSocket>();
  link->Socket.store(earlier);
  EXPECT_FALSE(Try());
  EXPECT_EQ(link->GetLogText(),
            "\nPhone"
            "\nAudio Sink\nUUID: '0000110B 0000 1000 8000 00805F9B34FB'\n"
            "\n\nUUID: '00000001 0001 ABCD 0B00 FF01020304A0'\n");
  EXPECT_EQ(journal.Texts().size(), 3u);
  // Neither service starts with 00001101, so no socket is made at all.
  EXPECT_TRUE(sockets.empty());
  EXPECT_TRUE(earlier->Closed());  // whatever the link held is closed at the end
}

TEST_F(Scan, ServiceIsSerialPortByItsFirstGroupAlone) {
  MakePhone({{"SPP-ish", TGUID::FromString("00001101-1234-5678-9abc-def012345678")}});
  // The scripted socket stays silent, so the reply length stays 0 and the service ends with the
  // FALSE mark and a closed socket.
  EXPECT_FALSE(Try());  // the scripted socket stays silent
  ASSERT_EQ(sockets.size(), 1u);
  EXPECT_EQ(fake::Bytes("fiusfiusfiuv"), sockets[0]->Sent());
  EXPECT_TRUE(sockets[0]->Closed());
  EXPECT_EQ(link->GetReceivedReplyLen(), 0);
  EXPECT_TRUE(
      link->GetLogText().ends_with("\nSPP-ish\nUUID: '00001101 1234 5678 9ABC DEF012345678'\n"
                                   "\nОШИБКА/FALSE!"));
}

TEST_F(Scan, ServiceListFailureIsLoggedWithThePowerHintAndPausesFiveSeconds) {
  MakePhone({fake::SerialService()});
  struct Case {
    int index;
    bool failServices;
    std::string message;
  } const cases[] = {{0, true, "Device unreachable"}, {5, false, "List index out of bounds (5)"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    phone->servicesError = c.failServices;
    // The log keeps growing across cases, so only the text this attempt adds is compared.
    const std::size_t logged = link->GetLogText().size();
    const std::int64_t t0 = Now();
    EXPECT_FALSE(Try(c.index));
    EXPECT_EQ(Now() - t0, 5000);
    EXPECT_EQ(link->GetLogText().substr(logged),
              "\n\n  GetServices_exception: \n" + c.message + kPowerHint);
    // A failed query leaves GetServicesTried without a value, unlike the empty list that a device
    // without services gives.
    EXPECT_FALSE(link->GetServicesTried().has_value());
    EXPECT_TRUE(sockets.empty());
  }
}

TEST_F(Scan, ConnectionFailureIsLoggedPausesAndSkipsTheDevicesOtherServices) {
  struct Case {
    bool failConnect, failSends, disabled;
    std::string message;
  } const cases[] = {{true, false, false, "Connection refused"},
                     {false, true, false, "Link broken"},
                     {false, false, true, "Bluetooth is not enabled"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // The fixture is reused across cases, so sockets from the previous case are dropped first.
    sockets.clear();
    failConnect = c.failConnect;
    failSends = c.failSends;
    MakePhone(
        {fake::SerialService("One"), fake::SerialService("Two"), fake::SerialService("Three")});
    // With Bluetooth disabled after the phone is built, no socket is made (socketsMade is 0), yet
    // the same log line and pause follow.
    if (c.disabled) link->Bluetooth->SetEnabled(false);
    const std::int64_t t0 = Now();
    EXPECT_FALSE(Try());
    EXPECT_EQ(Now() - t0, 5000);
    // Only service One appears: a connection failure ends the scan before Two and Three are even
    // listed.
    EXPECT_EQ(link->GetLogText(),
              "\nPhone\nOne\nUUID: '00001101 0000 1000 8000 00805F9B34FB'\n"
              "\n ConnectionToAddress_exception:\n " +
                  c.message + kPowerHint);
    EXPECT_EQ(phone->socketsMade, c.disabled ? 0 : 1);
    for (auto& s : sockets) EXPECT_TRUE(s->Closed());
  }
}

}  // namespace
}  // namespace linktest
