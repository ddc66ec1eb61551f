#pragma once
// The emulated converter behind the in-process Bluetooth backend.
//
//   auto conv = std::make_shared<emu::Converter>();
//   plat::bt::TBluetooth bt(nullptr, emu::MakeBluetoothBackend(conv));   // tests
//   emu::RegisterBluetoothEmulator();   // program start: serves QUORVANT_BLUETOOTH=emulator

#include <memory>

#include "emulator/Converter.h"
#include "platform/bluetooth/Bluetooth.h"

namespace plat {
class Clock;
}

namespace emu {

// One connection to the converter: Open connects it, Closed disconnects it.
std::shared_ptr<plat::bt::IStreamPeer> MakePeer(std::shared_ptr<Converter> converter);

// A backend with the one paired device "Quorvant emulator" whose serial-port service is this
// converter. `clock` as for plat::bt::MakeInProcessBackend (nullptr: the current runtime's).
std::shared_ptr<plat::bt::IBluetoothBackend> MakeBluetoothBackend(
    std::shared_ptr<Converter> converter, plat::Clock* clock = nullptr);
// The same device with each connection made by `connect` (a test's wrapper of MakePeer).
std::shared_ptr<plat::bt::IBluetoothBackend> MakeBluetoothBackend(
    plat::bt::TStreamPeerFactory connect, plat::Clock* clock = nullptr);

// Serves the device of QUORVANT_BLUETOOTH=emulator with this converter (a new default one when
// null), which keeps its settings across connections.
void RegisterBluetoothEmulator(std::shared_ptr<Converter> converter = nullptr);

}  // namespace emu
