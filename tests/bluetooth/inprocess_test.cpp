// The socket contract on the in-process backend, in virtual time.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "emulator/BluetoothPeer.h"
#include "platform/Runtime.h"
#include "platform/Thread.h"
#include "platform/bluetooth/Bluetooth.h"
#include "tests/support/LambdaThread.h"
#include "tests/support/SocketErrors.h"

using namespace plat::bt;

namespace {

// The string's bytes without a terminator.
TBytes B(const std::string& s) {
  return TBytes(s.begin(), s.end());
}

using testsupport::LambdaThread;
using testsupport::Raised;

// A device that sends given bytes at given clock times.
class ScriptPeer : public IStreamPeer {
 public:
  struct Chunk {
    std::int64_t at;
    TBytes bytes;
  };
  explicit ScriptPeer(std::vector<Chunk> script) : script_(std::move(script)) {}
  void Open(std::int64_t) override {}
  void Write(const TBytes& d, std::int64_t) override { got.insert(got.end(), d.begin(), d.end()); }
  // Returns every chunk due by now, joined: with chunks at 100 and 250 unread, a read at 300
  // returns both.
  TBytes Read(std::int64_t now) override {
    TBytes out;
    while (next_ < script_.size() && script_[next_].at <= now) {
      out.insert(out.end(), script_[next_].bytes.begin(), script_[next_].bytes.end());
      ++next_;
    }
    return out;
  }
  // INT64_MAX once the script is used up, so a receive waits out its whole time-out.
  std::int64_t NextReadyMs() override {
    return next_ < script_.size() ? script_[next_].at : INT64_MAX;
  }
  bool Dropped() override { return false; }
  void Closed() override {}
  void SetWakeup(std::function<void()>) override {}
  TBytes got;

 private:
  std::vector<Chunk> script_;
  std::size_t next_ = 0;
};

// TestRuntime supplies the virtual clock; the backend talks to an emulated converter shared as
// conv.
struct Emulated : ::testing::Test {
  plat::TestRuntime rt;
  std::shared_ptr<emu::Converter> conv = std::make_shared<emu::Converter>();
  TBluetooth bt{nullptr, emu::MakeBluetoothBackend(conv)};
  std::int64_t Now() { return rt.GetClock().NowMs(); }

  // Enables the adapter, expects exactly one paired device and connects to its serial port
  // service.
  TBluetoothSocketPtr Open() {
    bt.SetEnabled(true);
    TBluetoothDeviceList* list = bt.PairedDevices();
    EXPECT_EQ(list->size(), 1u);
    auto s = bt.CreateClientSocket(list->at(0).get(), kSerialPortUuid, false);
    s->Connect();
    return s;
  }
};

}  // namespace

TEST_F(Emulated, OneDeviceWithTheSerialPortService) {
  EXPECT_FALSE(bt.StateConnected());  // not enabled yet
  bt.SetEnabled(true);
  EXPECT_TRUE(bt.StateConnected());
  auto& dev = *bt.PairedDevices()->at(0);
  EXPECT_EQ(dev.DeviceName(), "Quorvant emulator");
  EXPECT_EQ(dev.Address(), "02:51:55:4F:52:56");
  const auto services = dev.GetServices();
  ASSERT_EQ(services.size(), 1u);
  EXPECT_EQ(services[0].UUID.ToString(), "00001101-0000-1000-8000-00805f9b34fb");
  // D1 holds the first group of the text form, 00001101.
  EXPECT_EQ(services[0].UUID.D1, 0x1101u);
  EXPECT_EQ(dev.LastServiceList().size(), 1u);
}

TEST_F(Emulated, IdentifyExchangeWithExactBytes) {
  auto s = Open();
  s->SendData(B("fius"));
  const std::int64_t t0 = Now();
  EXPECT_TRUE(s->ReceiveData(500).empty());
  // The receive got nothing and returned after exactly its time-out on the virtual clock.
  EXPECT_EQ(Now() - t0, 500);  // the time-out passed in virtual time
  s->SendData(B("fiusfiuv"));
  EXPECT_EQ(s->ReceiveData(1000), (TBytes{0x04, 0x00, 0x11}));
  // The converter records every byte sent, both sends joined.
  EXPECT_EQ(conv->Received(), B("fiusfiusfiuv"));
}

TEST_F(Emulated, StoringProgressArrivesOnTheProgramClock) {
  auto s = Open();
  s->SendData(B("fiusfiuw"));
  for (std::uint8_t b : emu::SettingsImage(emu::kPresetNewStandard)) {
    s->SendData({b});
    ASSERT_EQ(s->ReceiveData(1000), (TBytes{b}));
  }
  const std::int64_t t0 = Now();
  int count = 0;
  // Pulls until a receive comes back empty, adding up the bytes.
  for (TBytes got; !(got = s->ReceiveData(1000)).empty();) count += static_cast<int>(got.size());
  EXPECT_EQ(count, 17);
  EXPECT_EQ(Now() - t0, 170 + 1000);  // 17 bytes 10 ms apart, then one empty pull
  EXPECT_EQ(conv->GetSettings(), emu::kPresetNewStandard);
}

TEST(InProcess, PartialArrivalsAreHandedOutAsTheyCome) {
  plat::TestRuntime rt;
  auto peer = std::make_shared<ScriptPeer>(
      std::vector<ScriptPeer::Chunk>{{100, {1, 2}}, {250, {3}}, {2000, {4}}});
  TInProcessDevice d{
      "dev", "00:00:00:00:00:01", {{"SPP", kSerialPortUuid}}, [peer] { return peer; }};
  auto backend = MakeInProcessBackend({d});
  auto s = backend->PairedDevices().at(0)->CreateClientSocket(kSerialPortUuid, false);
  // Receiving before Connect raises instead of returning nothing.
  EXPECT_THROW(static_cast<void>(s->ReceiveData(10)), EBluetooth);  // not connected
  s->Connect();
  // Traced: the first pull returns {1, 2} at 100 and the second {3} at 250; the third finds the
  // next chunk at 2000, beyond 250 + 1000, so it returns empty at 1250.
  EXPECT_EQ(s->ReceiveData(1000), (TBytes{1, 2}));
  EXPECT_EQ(rt.GetClock().NowMs(), 100);
  EXPECT_EQ(s->ReceiveData(1000), (TBytes{3}));
  EXPECT_TRUE(s->ReceiveData(1000).empty());
  EXPECT_EQ(rt.GetClock().NowMs(), 1250);
  s->SendData({9});
  EXPECT_EQ(peer->got, (TBytes{9}));
}

TEST(InProcess, AServiceOtherThanTheSerialPortOrAMissingPeerConnectsToNobody) {
  plat::TestRuntime rt;
  // No peer factory, so no device answers the connection.
  TInProcessDevice d{"dev", "00:00:00:00:00:01", {{"SPP", kSerialPortUuid}}, nullptr};
  auto backend = MakeInProcessBackend({d});
  auto dev = backend->PairedDevices().at(0);
  // Connecting raises both for a missing peer and for a service other than the serial port.
  EXPECT_THROW(dev->CreateClientSocket(kSerialPortUuid, false)->Connect(), EBluetooth);
  EXPECT_THROW(
      dev->CreateClientSocket(TGUID::FromString("00001105-0000-1000-8000-00805f9b34fb"), false)
          ->Connect(),
      EBluetooth);
}

TEST_F(Emulated, CloseFromAnotherThreadWakesABlockedReceive) {
  auto s = Open();
  std::atomic<bool> entered{false};
  std::string error;
  // entered makes the main thread wait until the receive is about to start; the short sleep gives
  // it time to block.
  auto* t = new LambdaThread([&] {
    entered = true;
    try {
      static_cast<void>(s->ReceiveData(60000));  // only its raise matters
    } catch (const EBluetooth& e) {
      error = e.Message();
    }
  });
  t->Start();
  while (!entered) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // Closing from the main thread must end the other thread's wait.
  s->Close();
  t->WaitFor();
  delete t;
  EXPECT_EQ(error, "Socket is closed");
  // The clock stayed below the time-out, so the receive ended through the close, not by timing
  // out.
  EXPECT_LT(Now(), 60000);
}

TEST_F(Emulated, DeadSocketsRaiseInsteadOfReturningNothing) {
  {
    auto s = Open();
    s->Close();
    s->Close();  // twice is fine
    // After Close every operation raises and Connected stays false.
    EXPECT_THROW(s->SendData({1}), EBluetooth);
    EXPECT_THROW(static_cast<void>(s->ReceiveData(100)), EBluetooth);
    EXPECT_THROW(s->Connect(), EBluetooth);
    EXPECT_FALSE(s->Connected());
  }
  {
    auto s = Open();  // the converter drops the link while the program waits
    std::string error;
    auto* t = new LambdaThread([&] {
      try {
        static_cast<void>(s->ReceiveData(60000));  // only its raise matters
      } catch (const EBluetooth& e) {
        error = e.Message();
      }
    });
    t->Start();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The device side drops the link while the other thread is blocked.
    conv->DropLink();
    t->WaitFor();
    delete t;
    // The message reports the loss; the message is streamed on failure.
    EXPECT_NE(error.find("was lost"), std::string::npos) << error;
    EXPECT_THROW(s->SendData({1}), EBluetooth);
    EXPECT_THROW(static_cast<void>(s->ReceiveData(0)), EBluetooth);
  }
  {
    auto s = Open();  // the link drops in the middle of a block write
    emu::Faults f;
    // With this fault the three bytes sent below are still echoed, and the send after them raises.
    f.dropAtWriteByte = 3;
    conv->SetFaults(f);
    s->SendData(B("fiusfiuw"));
    for (std::uint8_t b : {0, 30, 3}) {
      s->SendData({b});
      EXPECT_EQ(s->ReceiveData(1000), (TBytes{b}));
    }
    EXPECT_THROW(s->SendData({0xE3}), EBluetooth);
  }
}

// A link the device dropped raises the loss; a socket the program closed itself raises another
// error, so that nobody takes the program's own close for a lost link.
TEST_F(Emulated, DroppedLinkRaisesTheLossAndAClosedSocketDoesNot) {
  auto closed = Open();
  closed->Close();
  // Raised sorts the error: "other" for the program's own close, "loss" for a dropped link.
  EXPECT_EQ(Raised([&] { closed->SendData({1}); }), "other");
  EXPECT_EQ(Raised([&] { closed->ReceiveData(100); }), "other");
  auto dropped = Open();
  conv->DropLink();
  EXPECT_EQ(Raised([&] { dropped->ReceiveData(100); }), "loss");
  EXPECT_EQ(Raised([&] { dropped->SendData({1}); }), "loss");
}

TEST_F(Emulated, ANewSocketEndsTheOldLinkAndFindsTheSameSettings) {
  auto a = Open();
  a->SendData(B("fiusfiuw"));
  // A second socket to the same device ends the first link, so the first socket raises.
  const auto b = Open();
  EXPECT_THROW(static_cast<void>(a->ReceiveData(10)), EBluetooth);
  b->SendData(B("fiusfiur"));
  // The settings read over the new link are those of kPresetOldStandard.
  EXPECT_EQ(b->ReceiveData(10), emu::SettingsImage(emu::kPresetOldStandard));
}

TEST(Backends, OverrideRegistrationAndUnknownChoice) {
  plat::TestRuntime rt;
  auto conv = std::make_shared<emu::Converter>();
  {
    // While the override lives, a TBluetooth made without a backend uses the emulator.
    ScopedBackendOverride use(emu::MakeBluetoothBackend(conv));
    TBluetooth bt(nullptr);
    bt.SetEnabled(true);
    EXPECT_EQ(bt.PairedDevices()->at(0)->DeviceName(), "Quorvant emulator");
  }
  auto em = MakeBackendFor("emulator");
  auto dev = em->PairedDevices().at(0);
  EXPECT_EQ(dev->Address(), kEmulatorDeviceAddress);
  // The emulator choice with no registered converter has no peer, so connecting raises.
  EXPECT_THROW(dev->CreateClientSocket(kSerialPortUuid, false)->Connect(), EBluetooth);
  // After registration the same device object connects to the converter.
  emu::RegisterBluetoothEmulator(conv);
  auto s = dev->CreateClientSocket(kSerialPortUuid, false);
  s->Connect();
  s->SendData(B("fiusfiuv"));
  EXPECT_EQ(s->ReceiveData(100).size(), 3u);
  // Clears the factory so later tests find no registered converter.
  SetEmulatorPeerFactory(nullptr);

  // Each malformed choice gives a backend that is not connected, lists no devices and names the
  // environment variable in its description.
  for (const char* bad : {"nonsense", "tcp:", "tcp::", "tcp:host", "tcp:host:0", "tcp:host:99999",
                          "tcp:host:-1", "tcp:host:99999x", "tcp::7710"}) {
    auto b = MakeBackendFor(bad);
    EXPECT_FALSE(b->StateConnected()) << bad;
    EXPECT_TRUE(b->PairedDevices().empty());
    EXPECT_NE(b->Description().find("QUORVANT_BLUETOOTH"), std::string::npos);
  }
  // A TBluetooth that was never enabled lists nothing and is not connected.
  TBluetooth off(nullptr, emu::MakeBluetoothBackend(conv));
  EXPECT_TRUE(off.PairedDevices()->empty());
  EXPECT_FALSE(off.StateConnected());
}

TEST(Guid, TextFormRoundTripsAndRejectsBadText) {
  // Braces and upper case are accepted; ToString gives lower case without braces.
  const TGUID g = TGUID::FromString("{0000110A-0000-1000-8000-00805F9B34FB}");
  EXPECT_EQ(g.ToString(), "0000110a-0000-1000-8000-00805f9b34fb");
  // D4 holds the last eight bytes, 80 through FB.
  EXPECT_EQ(g.D4[0], 0x80);
  EXPECT_EQ(g.D4[7], 0xFB);
  EXPECT_EQ(TGUID::FromString(g.ToString()), g);
  EXPECT_FALSE(g == kSerialPortUuid);
  // Rejected: empty text, a lone group, a non-hex digit and a wrong separator.
  for (const char* bad : {"", "00001101", "00001101-0000-1000-8000-00805f9b34fg",
                          "00001101-0000-1000-8000+00805f9b34fb"})
    EXPECT_THROW(TGUID::FromString(bad), EBluetooth) << bad;
}
