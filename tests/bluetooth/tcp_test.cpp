// The socket contract on the TCP backend, against an emulated converter served by the test on
// an ephemeral port of 127.0.0.1. These waits are real, so they are kept short.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "emulator/TcpServer.h"
#include "platform/bluetooth/Bluetooth.h"
#include "platform/bluetooth/FdSocket.h"
#include "tests/support/SocketErrors.h"

using namespace plat::bt;
using testsupport::Raised;

namespace {

TBytes B(const std::string& s) {
  return TBytes(s.begin(), s.end());
}

// Collects exactly n bytes (the peer may deliver them in pieces).
TBytes ReceiveN(TBluetoothSocket& s, std::size_t n) {
  TBytes all;
  for (int pulls = 0; all.size() < n && pulls < 100; ++pulls) {
    const TBytes got = s.ReceiveData(2000);
    all.insert(all.end(), got.begin(), got.end());
  }
  return all;
}

struct Tcp : ::testing::Test {
  std::shared_ptr<emu::Converter> conv = std::make_shared<emu::Converter>();
  emu::TcpServer server{conv};
  std::shared_ptr<IBluetoothBackend> backend;
  TBluetoothDevicePtr dev;

  void SetUp() override {
    server.Start();
    backend = MakeBackendFor("tcp:127.0.0.1:" + std::to_string(server.Port()));
    ASSERT_TRUE(backend->StateConnected());
    dev = backend->PairedDevices().at(0);
  }
  TBluetoothSocketPtr Open() {
    auto s = dev->CreateClientSocket(kSerialPortUuid, false);
    s->Connect();
    return s;
  }
};

}  // namespace

TEST_F(Tcp, OneDeviceWithTheSerialPortService) {
  ASSERT_EQ(backend->PairedDevices().size(), 1u);
  EXPECT_EQ(dev->DeviceName(), "TCP 127.0.0.1:" + std::to_string(server.Port()));
  EXPECT_EQ(dev->Address().size(), 17u);
  const auto services = dev->GetServices();
  ASSERT_EQ(services.size(), 1u);
  EXPECT_EQ(services[0].UUID.ToString(), "00001101-0000-1000-8000-00805f9b34fb");
  EXPECT_THROW(
      dev->CreateClientSocket(TGUID::FromString("00001105-0000-1000-8000-00805f9b34fb"), false)
          ->Connect(),
      EBluetooth);
}

TEST_F(Tcp, IdentifyWithExactBytesAndATimeOutWithNothing) {
  auto s = Open();
  EXPECT_TRUE(s->Connected());
  s->SendData(B("fius"));
  EXPECT_TRUE(s->ReceiveData(50).empty());
  s->SendData(B("fiusfiuv"));
  EXPECT_EQ(ReceiveN(*s, 3), (TBytes{0x04, 0x00, 0x11}));
  EXPECT_EQ(conv->Received(), B("fiusfiusfiuv"));
}

TEST_F(Tcp, AWriteExchangeArrivesInPieces) {
  auto s = Open();
  const TBytes image = emu::SettingsImage(emu::kPresetNewStandard);
  s->SendData(B("fiusfiuw"));
  for (std::uint8_t b : image) {
    s->SendData({b});
    ASSERT_EQ(ReceiveN(*s, 1), (TBytes{b}));
  }
  EXPECT_EQ(ReceiveN(*s, 17).size(), 17u);  // storing progress, sent over time
  s->SendData(B("fiusfiur"));
  EXPECT_EQ(ReceiveN(*s, 34), image);
}

TEST_F(Tcp, CloseFromAnotherThreadWakesABlockedReceive) {
  auto s = Open();
  std::atomic<bool> entered{false};
  std::string error;
  std::thread t([&] {
    entered = true;
    try {
      static_cast<void>(s->ReceiveData(60000));  // only its raise matters
    } catch (const EBluetooth& e) {
      error = e.Message();
    }
  });
  while (!entered) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  s->Close();
  t.join();
  EXPECT_EQ(error, "Socket is closed");
  EXPECT_THROW(s->SendData({1}), EBluetooth);
  EXPECT_THROW(static_cast<void>(s->ReceiveData(10)), EBluetooth);
  EXPECT_FALSE(s->Connected());
}

TEST_F(Tcp, PeerClosingRaisesInTheReceiverAndAfterwards) {
  auto s = Open();
  s->SendData(B("fiusfiuv"));
  EXPECT_EQ(ReceiveN(*s, 3).size(), 3u);
  conv->DropLink();
  try {
    s->ReceiveData(5000);
    ADD_FAILURE() << "no exception";
  } catch (const EBluetooth& e) {
    EXPECT_NE(e.Message().find("closed"), std::string::npos) << e.Message();
  }
  EXPECT_THROW(static_cast<void>(s->ReceiveData(10)), EBluetooth);
  EXPECT_THROW(s->SendData({1}), EBluetooth);
}

// The device closing the link raises the loss; the program's own close raises another error.
TEST_F(Tcp, PeerClosingIsALossAndOwnCloseIsNot) {
  auto s = Open();
  s->SendData(B("fiusfiuv"));
  EXPECT_EQ(ReceiveN(*s, 3).size(), 3u);
  conv->DropLink();
  EXPECT_EQ(Raised([&] { s->ReceiveData(5000); }), "loss");
  EXPECT_EQ(Raised([&] { s->SendData({1}); }), "loss");
  s->Close();
  EXPECT_EQ(Raised([&] { s->SendData({1}); }), "other");
  EXPECT_EQ(Raised([&] { s->ReceiveData(10); }), "other");
}

TEST_F(Tcp, ANewClientTakesOverAndNothingListeningIsAnError) {
  auto a = Open();
  auto b = Open();
  EXPECT_THROW(static_cast<void>(a->ReceiveData(5000)), EBluetooth);  // ended by the server
  b->SendData(B("fiusfiuv"));
  EXPECT_EQ(ReceiveN(*b, 3).size(), 3u);

  // A port where nobody listens.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);
  auto none = MakeTcpBackend("127.0.0.1", ntohs(addr.sin_port));
  EXPECT_THROW(none->PairedDevices().at(0)->CreateClientSocket(kSerialPortUuid, false)->Connect(),
               EBluetooth);
}

// A connection attempt that hangs (a device out of reach) must not keep Close from another
// thread waiting: Close wakes it, and Connect ends with the closed socket's error.
TEST(FdSocketConnect, CloseFromAnotherThreadEndsAConnectInProgress) {
  std::atomic<bool> entered{false};
  auto s = std::make_shared<detail::FdSocket>(
      [&entered](int, int wakeFd) -> int {
        entered = true;
        pollfd p{wakeFd, POLLIN, 0};
        while (::poll(&p, 1, -1) <= 0) {
        }
        throw EBluetooth("Socket is closed");
      },
      "nowhere", [] { return 60000; });
  std::string error;
  std::thread t([&] {
    try {
      s->Connect();
    } catch (const EBluetooth& e) {
      error = e.Message();
    }
  });
  while (!entered) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  s->Close();
  t.join();
  EXPECT_EQ(error, "Socket is closed");
  EXPECT_FALSE(s->Connected());
}

// A client that stops reading must hold neither the server's Stop nor the next client, which
// takes the converter over as usual.
TEST(TcpServerClients, AClientThatDoesNotReadHoldsUpNothing) {
  auto conv = std::make_shared<emu::Converter>();
  emu::TcpServer server(conv);
  server.Start();
  const int a = ::socket(AF_INET, SOCK_STREAM, 0);
  const int small = 4096;
  ::setsockopt(a, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<std::uint16_t>(server.Port()));
  ASSERT_EQ(::connect(a, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(::send(a, "fiusfiuv", 8, 0), 8);
  std::uint8_t reply[3];
  ASSERT_EQ(::recv(a, reply, 3, MSG_WAITALL), 3);
  // Far more than the socket buffers hold; the client reads none of it.
  const std::size_t flood = 6u << 20;
  conv->InjectOutput(emu::Bytes(flood, 0x55), 0);
  // The server has taken all of it (the record keeps only the newest part).
  while (conv->NextOutputMs() != emu::kNever)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));

  auto b = MakeTcpBackend("127.0.0.1", server.Port())
               ->PairedDevices()
               .at(0)
               ->CreateClientSocket(kSerialPortUuid, false);
  b->Connect();
  b->SendData(B("fiusfiuv"));
  EXPECT_EQ(ReceiveN(*b, 3), (TBytes{0x04, 0x00, 0x11}));
  server.Stop();
  ::close(a);
}

TEST(TcpServerClients, APortOutOfRangeIsRefused) {
  auto conv = std::make_shared<emu::Converter>();
  for (int port : {-1, 65536, 99999}) EXPECT_THROW(emu::TcpServer(conv, port), std::runtime_error);
}
