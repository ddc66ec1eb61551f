/*
 * Checks that the default and BlueZ backends never raise and, on a machine without a system bus
 * socket, report no adapter and no devices.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/bluetooth/Bluetooth.h"

using namespace plat::bt;

// Without a system bus there can be no BlueZ daemon: the adapter must simply be absent.
TEST(Bluez, WithoutDaemonThereIsNoAdapterAndNothingThrows) {
  // The system bus counts as absent only when neither usual socket path exists.
  const bool noBus = ::access("/run/dbus/system_bus_socket", F_OK) != 0 &&
                     ::access("/var/run/dbus/system_bus_socket", F_OK) != 0;
  for (const char* choice : {"", "bluez"}) {
    auto backend = MakeBackendFor(choice);
    bool on = true;
    EXPECT_NO_THROW(on = backend->StateConnected());
    EXPECT_NO_THROW(backend->DiscoverDevices(2000));
    TBluetoothDeviceList devices;
    EXPECT_NO_THROW(devices = backend->PairedDevices());
    if (noBus) {
      EXPECT_FALSE(on);
      EXPECT_TRUE(devices.empty());
    }
    TBluetooth bt(nullptr, backend);
    bt.SetEnabled(true);
    EXPECT_NO_THROW(bt.StateConnected());
  }
}
