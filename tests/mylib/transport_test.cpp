/*
 * Runs the link object's send and receive calls against a scripted fake socket on the test
 * runtime's virtual clock, so elapsed times can be compared exactly. The fixture builds the link
 * without an owner, empties the process-wide RxStream of anything earlier tests left, and then
 * stores a fresh scripted socket. ReceiveBuffer pulls from the socket into RxStream and hands
 * bytes out from there. It consumes nothing when the count falls short or a pull fails.
 * ReceiveOnce reads one pull straight into the caller's buffer.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "MyLib/Sw/Bluetooth/BTConfig.h"
#include "platform/Runtime.h"
#include "tests/mylib/FakeBluetooth.h"

namespace {

using fake::Bytes;
using plat::bt::TBytes;

class Transport : public ::testing::Test {
 protected:
  Transport() : link(nullptr, &broadcaster, std::make_shared<fake::Backend>()) {
    // The receive buffer lives for the whole process: hand out what earlier tests left.
    std::uint8_t b;
    // Unread is tested first, so the loop ends as soon as the buffer is empty instead of calling
    // ReceiveBuffer once more.
    while (RxStream.Unread() > 0 && link.ReceiveBuffer(&b, 1, 1) == 1) {
    }
    // The socket member is declared after link, but its default initializer runs before this body,
    // so the pointer stored here already exists.
    link.Socket.store(socket);
  }
  std::int64_t Now() { return rt.GetClock().NowMs(); }
  // buf holds 64 bytes, so count must stay at or below that. A negative result gives an empty
  // string, while n, if given, gets the raw count.
  std::string Read(int count, int timeoutMs, int* n = nullptr) {
    char buf[64] = {};
    const int got = link.ReceiveBuffer(buf, count, timeoutMs);
    if (n) *n = got;
    return std::string(buf, static_cast<std::size_t>(std::max(got, 0)));
  }

  plat::TestRuntime rt;
  TOrlekBroadcaster broadcaster;
  TBTMethod link;
  std::shared_ptr<fake::ScriptedSocket> socket = std::make_shared<fake::ScriptedSocket>();
};

TEST_F(Transport, SendBufferSendsExactlyTheGivenBytes) {
  // Only the first 8 bytes go out and the explicit \0 after them is left out, as the joined
  // expectation shows.
  link.SendBuffer("fiusfiuv\0", 8);
  link.SendBuffer("fius", 4);
  EXPECT_EQ(socket->Sent(), Bytes("fiusfiuvfius"));
}

TEST_F(Transport, WithoutASocketEveryOperationRaisesTheClosedSocketError) {
  link.Socket.store(nullptr);
  std::uint8_t b = 0;
  EXPECT_THROW(link.SendBuffer("fius", 4), plat::bt::EBluetooth);
  EXPECT_THROW(static_cast<void>(link.ReceiveBuffer(&b, 1, 500)), plat::bt::EBluetooth);
  EXPECT_THROW(static_cast<void>(link.ReceiveOnce(&b, 1, 500)), plat::bt::EBluetooth);
}

TEST_F(Transport, SilentSocketGivesZeroAfterOnePullOfTheTimeout) {
  const std::int64_t t0 = Now();
  int n = -1;
  Read(3, 2000, &n);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(Now() - t0, 2000);
  EXPECT_EQ(socket->Pulls(), 1);
  EXPECT_EQ(RxStream.Unread(), 0);
}

TEST_F(Transport, ExtraBytesOfAPullAreHandedOutNextWithoutTouchingTheSocket) {
  socket->Arrive(Bytes("ABCDE"), 10);
  EXPECT_EQ(Read(2, 1000), "AB");
  EXPECT_EQ(socket->Pulls(), 1);
  EXPECT_EQ(Read(1, 1000), "C");
  EXPECT_EQ(Read(2, 1000), "DE");
  EXPECT_EQ(socket->Pulls(), 1);
  EXPECT_EQ(RxStream.RxReadPos(), RxStream.RxWritePos());
}

TEST_F(Transport, ShortReadConsumesNothingAndTheNextReaderGetsTheSameBytesFirst) {
  socket->Arrive(Bytes("\x0F\x01"), 100);
  const std::int64_t readBefore = RxStream.RxReadPos();
  int n = 0;
  // When 3 are asked for and only 2 come, the bytes are copied out but the read position stays
  // put, so the same bytes are handed out again.
  EXPECT_EQ(Read(3, 1000, &n), "\x0F\x01");
  EXPECT_EQ(n, 2);
  EXPECT_EQ(RxStream.RxReadPos(), readBefore);
  EXPECT_EQ(Read(1, 500), "\x0F");
  EXPECT_EQ(Read(1, 500), "\x01");
  EXPECT_EQ(socket->Pulls(), 2);  // the second pull was the silent one that ended the short read
}

TEST_F(Transport, BytesArrivingInPiecesKeepTheCallGoingPastTheTimeout) {
  socket->Arrive(Bytes("a"), 300);
  socket->Arrive(Bytes("b"), 300);
  socket->Arrive(Bytes("c"), 300);
  const std::int64_t t0 = Now();
  // The time-out applies to each pull. Every byte comes 300 ms after the one before, which is
  // under 500, so the call lasts 3 × 300 = 900 ms.
  EXPECT_EQ(Read(3, 500), "abc");
  EXPECT_EQ(Now() - t0, 900);
}

// Every pull brings a byte before its time-out: only the bound on the whole call ends the read,
// with the short count and nothing consumed.
TEST_F(Transport, DrippingBytesEndTheCallAtThreeTimeoutsWithAShortCount) {
  struct Case {
    std::int64_t dripMs;
    int got;
  };
  // With a 2000 ms time-out the whole call is bounded at three time-outs, 6000 ms. Drips every 700
  // ms bring 8 bytes by 5600 ms, since the ninth would come at 6300. Drips every 1999 ms bring 3
  // bytes by 5997 ms.
  for (const Case c : {Case{700, 8}, Case{1999, 3}}) {
    SCOPED_TRACE(c.dripMs);
    auto dripping = std::make_shared<fake::ScriptedSocket>();
    for (int i = 0; i < 34; ++i) dripping->Arrive(Bytes("d"), c.dripMs);
    link.Socket.store(dripping);
    const std::int64_t readBefore = RxStream.RxReadPos();
    const std::int64_t t0 = Now();
    int n = -1;
    Read(34, 2000, &n);
    EXPECT_EQ(n, c.got);
    EXPECT_EQ(Now() - t0, TBTMethod::kReceiveCallTimeouts * 2000);
    EXPECT_EQ(RxStream.RxReadPos(), readBefore);
    std::uint8_t b;
    // Empties the 8 or 3 bytes left unread, so the next case starts from an empty buffer.
    while (RxStream.Unread() > 0 && link.ReceiveBuffer(&b, 1, 1) == 1) {
    }
  }
}

TEST_F(Transport, AnEmptyPullShorterThanTheTimeoutDoesNotEndTheCall) {
  socket->Arrive({}, 100);
  socket->Arrive(Bytes("xy"), 200);
  EXPECT_EQ(Read(2, 500), "xy");
  EXPECT_EQ(socket->Pulls(), 2);
}

TEST_F(Transport, LeftoversOfOneConnectionGoToTheReaderOnTheNext) {
  socket->Arrive(Bytes("old!"), 0);
  EXPECT_EQ(Read(1, 500), "o");
  socket->Close();
  auto second = std::make_shared<fake::ScriptedSocket>();
  second->Arrive(Bytes("new"), 0);
  link.Socket.store(second);
  // RxStream outlives the socket, so the leftovers of the first connection are served without any
  // pull on the second socket.
  EXPECT_EQ(Read(3, 500), "ld!");
  EXPECT_EQ(second->Pulls(), 0);
  EXPECT_EQ(Read(3, 500), "new");
}

TEST_F(Transport, PurgeLoopEmptiesLeftoversAndThenReturnsZero) {
  socket->Arrive(Bytes("xyz"), 0);
  Read(1, 500);  // pulls all three, hands out one
  // The purge loop ends at the first 0, which comes from a pull that times out once the buffer is
  // empty.
  std::string purged;
  std::uint8_t b;
  while (link.ReceiveBuffer(&b, 1, 500) == 1) purged += static_cast<char>(b);
  EXPECT_EQ(purged, "yz");
  EXPECT_EQ(RxStream.Unread(), 0);
}

TEST_F(Transport, FailedPullKeepsEarlierBytesUnreadAndPassesTheError) {
  socket->Arrive(Bytes("12"), 10);
  socket->FailNextPull(10);
  std::uint8_t buf[4];
  const std::int64_t readBefore = RxStream.RxReadPos();
  // The error passes out of ReceiveBuffer, while the two bytes already pulled stay unread for the
  // next call.
  EXPECT_THROW(static_cast<void>(link.ReceiveBuffer(buf, 4, 1000)), plat::bt::EBluetooth);
  EXPECT_EQ(RxStream.RxReadPos(), readBefore);
  EXPECT_EQ(RxStream.Unread(), 2);
  EXPECT_EQ(Read(2, 10), "12");
}

TEST_F(Transport, ReceiveOnceBypassesTheBufferAndDropsTheExcess) {
  socket->Arrive(Bytes("kept"), 0);
  EXPECT_EQ(Read(1, 500), "k");  // "ept" stays buffered
  socket->Arrive(Bytes("XYZ"), 50);
  std::uint8_t one[2] = {0, 0x55};
  // The return value is the size of the pull, 3, although only one byte is stored. Y and Z are
  // dropped rather than buffered.
  EXPECT_EQ(link.ReceiveOnce(one, 1, 1000), 3);
  EXPECT_EQ(one[0], 'X');
  EXPECT_EQ(one[1], 0x55);  // never more than count bytes are written
  EXPECT_EQ(link.ReceiveOnce(one, 1, 1000), 0);
  EXPECT_EQ(Read(3, 500), "ept");  // the buffer is as it was; Y and Z are gone
  EXPECT_EQ(RxStream.Unread(), 0);
}

TEST_F(Transport, RequestsOfZeroOrLessTakeNothing) {
  std::uint8_t b = 0x77;
  EXPECT_EQ(link.ReceiveBuffer(&b, 0, 500), 0);
  EXPECT_EQ(link.ReceiveBuffer(&b, -3, 500), 0);
  EXPECT_EQ(b, 0x77);
  EXPECT_EQ(socket->Pulls(), 0);
}

TEST(LinkObject, StartsWithTheDocumentedValuesAndKeepsDuplicateIds) {
  plat::TestRuntime rt;
  TOrlekBroadcaster b;
  plat::TComponent form;
  auto* link = new TBTMethod(&form, &b, std::make_shared<fake::Backend>());
  EXPECT_EQ(link->Owner(), &form);
  EXPECT_EQ(link->DeviceAddress.load(), "UNKNOWN_ADDRESS");
  EXPECT_EQ(link->GetAttemptNo(), 1);
  EXPECT_FALSE(link->IsConnected());
  EXPECT_FALSE(link->LogRestartPending);
  EXPECT_FALSE(link->LogRunning);
  EXPECT_EQ(link->Socket.load(), nullptr);
  EXPECT_EQ(link->GetLastPairedDevices(), nullptr);
  EXPECT_TRUE(link->Bluetooth->Enabled());
  EXPECT_EQ(link->Broadcaster, &b);
  EXPECT_TRUE(link->GetLogText().empty());
  EXPECT_EQ(link->GetDeviceId(), 0);
  EXPECT_EQ(link->GetReceivedReplyLen(), 0);
  EXPECT_EQ(link->GetConnectTask(), nullptr);
  for (int id : {0, 3, 4, 4}) link->AddAcceptedId(id);
  EXPECT_EQ(link->GetAcceptedIds(), (std::vector<std::int32_t>{0, 3, 4, 4}));
  link->ReplyBuf[0] = 0x00;
  link->ReplyBuf[1] = 0x01;
  // GetDeviceId reads the first two reply bytes low byte first: 0x00, 0x01 give 0x0100 = 256, and
  // 0xFF, 0xFF give 65535, so the result is unsigned.
  EXPECT_EQ(link->GetDeviceId(), 256);
  link->ReplyBuf[0] = 0xFF;
  link->ReplyBuf[1] = 0xFF;
  EXPECT_EQ(link->GetDeviceId(), 65535);
  link->CancelTasks();  // nothing started: nothing happens
  EXPECT_FALSE(link->SearchAlive());
}  // the form frees the link object

}  // namespace
