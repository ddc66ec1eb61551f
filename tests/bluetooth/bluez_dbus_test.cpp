// The BlueZ backend against a mocked BlueZ daemon on a private system bus: the paired devices
// it lists, and what it says when there is no daemon, no adapter or a switched-off adapter.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

#include "platform/bluetooth/Bluetooth.h"
#include "tests/bluetooth/MockBluez.h"

using namespace plat::bt;

namespace {

// Prefix of the mock's control methods that add adapters and devices.
constexpr const char* kMock = "org.bluez.Mock.";

void AddAdapter(bluezmock::SystemBus& bus) {
  // The adapter is named hci0, which the device calls below refer to.
  bus.Do("/org/bluez", std::string(kMock) + "AddAdapter", {"string:hci0", "string:desk"});
}

void AddDevice(bluezmock::SystemBus& bus, const std::string& address, const std::string& name,
               bool paired) {
  bus.Do("/org/bluez", std::string(kMock) + "AddDevice",
         {"string:hci0", "string:" + address, "string:" + name});
  // Pairing is a second mock call; only devices that got it should be listed.
  if (paired)
    bus.Do("/org/bluez", std::string(kMock) + "PairDevice",
           {"string:hci0", "string:" + address, "int32:7936"});
}

// Builds without BlueZ have nothing to test here.
#define SKIP_WITHOUT_BLUEZ() \
  if (MakeBluezBackend()->Description() != "BlueZ") GTEST_SKIP() << "built without BlueZ"

// Of three devices only the two paired ones are expected; the backend's order is not assumed, so
// the lines are sorted before comparing.
TEST(BluezDaemon, PairedDevicesAreListedWithTheirNamesAndAddresses) {
  SKIP_WITHOUT_BLUEZ();
  bluezmock::SystemBus bus(true);
  AddAdapter(bus);
  AddDevice(bus, "02:51:55:4F:52:56", "Converter", true);
  AddDevice(bus, "AA:BB:CC:DD:EE:01", "Phone", false);
  AddDevice(bus, "AA:BB:CC:DD:EE:02", "Headset", true);
  // The backend is made after the bus exists, because the bus sets the address it connects
  // through.
  auto backend = MakeBluezBackend();
  EXPECT_TRUE(backend->StateConnected());
  EXPECT_EQ(backend->AdapterProblem(), "");
  TBluetoothDeviceList devices = backend->PairedDevices();
  std::vector<std::string> seen;
  for (const auto& d : devices) seen.push_back(d->DeviceName() + " " + d->Address());
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen,
            (std::vector<std::string>{"Converter 02:51:55:4F:52:56", "Headset AA:BB:CC:DD:EE:02"}));
}

// Each case builds a different missing piece, and all must give their line without raising.
TEST(BluezDaemon, EachMissingPieceGetsItsOwnLineAndNothingThrows) {
  SKIP_WITHOUT_BLUEZ();
  struct Case {
    const char* what;
    std::function<std::unique_ptr<bluezmock::SystemBus>()> make;
    const char* line;
  } const cases[] = {
      {"no system bus",
       [] {
         ::setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/bus", 1);
         // A null bus tells the loop to clear the address itself, since no destructor will.
         return nullptr;
       },
       kNoServiceText},
      {"no daemon", [] { return std::make_unique<bluezmock::SystemBus>(false); }, kNoServiceText},
      {"no adapter", [] { return std::make_unique<bluezmock::SystemBus>(true); }, kNoAdapterText},
      {"adapter off",
       [] {
         auto bus = std::make_unique<bluezmock::SystemBus>(true);
         AddAdapter(*bus);
         AddDevice(*bus, "02:51:55:4F:52:56", "Converter", true);
         // The adapter stays present but is powered off, which must give the switched-off line
         // rather than the no-adapter one.
         bus->Do("/org/bluez/hci0", "org.freedesktop.DBus.Properties.Set",
                 {"string:org.bluez.Adapter1", "string:Powered", "variant:boolean:false"});
         return bus;
       },
       kAdapterOffText},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The bus lives until the end of the iteration; its destructor stops the daemons and clears
    // the address.
    const auto bus = c.make();
    // The backend is created after the case's bus, so it sees that case's address.
    TBluetooth bt(nullptr, MakeBluezBackend());
    bt.SetEnabled(true);
    EXPECT_FALSE(bt.StateConnected());
    EXPECT_EQ(bt.AdapterProblem(), c.line);
    // Discovery must not raise even when the adapter is missing.
    EXPECT_NO_THROW(bt.DiscoverDevices(2000));
    // Without this the bogus address would remain set for later tests.
    if (!bus) ::unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
  }
}

}  // namespace
