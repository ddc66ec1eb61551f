#pragma once
// A link object on the virtual clock with devices served in-process by emulated converters.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "MyLib/Sw/Bluetooth/BTConfig.h"
#include "emulator/BluetoothPeer.h"
#include "emulator/Converter.h"
#include "platform/Runtime.h"
#include "tests/mylib/FakeBluetooth.h"
#include "tests/support/PeerSpy.h"

namespace linktest {

// The texts of the connection log, written out here on their own.
inline const std::string kPowerHint =
    "\n\n Проверьте включено ли питание устройства или перезапустите адаптер Bluetooth\n Please "
    "check power supply of the device or  try to restart Bluetooth adater";
inline const std::string kSppLine = "\nSerial Port\nUUID: '00001101 0000 1000 8000 00805F9B34FB'\n";

inline std::string Repeat(const std::string& s, int n) {
  std::string r;
  for (int i = 0; i < n; ++i) r += s;
  return r;
}

inline std::string Text(const emu::Bytes& b) {
  return std::string(b.begin(), b.end());
}

using testsupport::PeerSpy;

struct Served {
  std::shared_ptr<emu::Converter> converter = std::make_shared<emu::Converter>();
  // Every connection made to it, in order.
  std::shared_ptr<std::vector<std::shared_ptr<PeerSpy>>> peers =
      std::make_shared<std::vector<std::shared_ptr<PeerSpy>>>();
  // How many connections were made (safe to read from a clock predicate).
  std::shared_ptr<std::atomic<int>> opened = std::make_shared<std::atomic<int>>(0);
};

inline plat::bt::TInProcessDevice Device(const std::string& name, const std::string& address,
                                         const Served& served,
                                         plat::bt::TBluetoothServiceList services = {
                                             fake::SerialService()}) {
  plat::bt::TInProcessDevice d;
  d.Name = name;
  d.Address = address;
  d.Services = std::move(services);
  auto conv = served.converter;
  auto peers = served.peers;
  auto opened = served.opened;
  d.Factory = [conv, peers, opened] {
    auto spy = std::make_shared<PeerSpy>(emu::MakePeer(conv));
    peers->push_back(spy);
    ++*opened;
    return spy;
  };
  return d;
}

class LinkTest : public ::testing::Test {
 protected:
  LinkTest() { broadcaster.Subscribe(&journal); }
  ~LinkTest() override { link.reset(); }

  void Make(std::shared_ptr<plat::bt::IBluetoothBackend> backend) {
    link = std::make_unique<TBTMethod>(nullptr, &broadcaster, std::move(backend));
    link->ExpectedReplyLen = 3;
    for (int id : {0, 3, 4, 4}) link->AddAcceptedId(id);
    std::uint8_t b;
    while (RxStream.Unread() > 0 && link->ReceiveBuffer(&b, 1, 1) == 1) {
    }
  }
  void Make(std::vector<plat::bt::TInProcessDevice> devices) {
    Make(plat::bt::MakeInProcessBackend(std::move(devices)));
  }
  std::int64_t Now() { return rt.GetClock().NowMs(); }
  // Serves the UI loop until cond holds. cond must only read atomics.
  void RunUntil(const std::function<bool()>& cond) {
    ASSERT_TRUE(rt.Loop().RunUntil(cond, 3'600'000)) << "not reached within an hour of clock time";
  }

  plat::TestRuntime rt;
  TOrlekBroadcaster broadcaster;
  fake::Journal journal;
  std::unique_ptr<TBTMethod> link;
};

}  // namespace linktest
