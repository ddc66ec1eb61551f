/*
 * Builds a byte channel that is already connected to the emulated converter. The constructor opens
 * a serial-port socket to the backend's first paired device, hands that socket to the Bluetooth
 * method, and marks the link connected.
 */
#pragma once
// A byte channel connected to an emulated converter, for the benchmarks (real clock).

#include <memory>

#include "MyLib/Sw/Bluetooth/BTConfig.h"
#include "MyLib/Sw/Bluetooth/OrlekBroadcaster.h"
#include "converter/RXTX.h"
#include "emulator/BluetoothPeer.h"
#include "emulator/Converter.h"
#include "platform/Component.h"

struct TBenchLink {
  explicit TBenchLink(std::shared_ptr<emu::Converter> converter) : conv(std::move(converter)) {
    auto socket = bt->Bluetooth->PairedDevices()->front()->CreateClientSocket(
        plat::bt::kSerialPortUuid, false);
    socket->Connect();
    bt->AdoptSocket(socket);
    link->MarkConnected();
  }

  std::shared_ptr<emu::Converter> conv;
  // The owner is declared before the three components that take it as their owner, so it is
  // constructed before them.
  plat::TComponent owner;
  TOrlekBroadcaster* broadcaster = new TOrlekBroadcaster(&owner);
  TBTMethod* bt = new TBTMethod(&owner, broadcaster, emu::MakeBluetoothBackend(conv));
  TRXTX* link = new TRXTX(&owner, bt, broadcaster);
};
