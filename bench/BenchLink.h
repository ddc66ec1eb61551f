#pragma once
// A byte channel already connected to an emulated converter, as the window leaves it after a
// search: the benchmarks' common starting point.

#include <memory>

#include "MyLib/Sw/Bluetooth/BTConfig.h"
#include "MyLib/Sw/Bluetooth/OrlekBroadcaster.h"
#include "converter/RXTX.h"
#include "emulator/BluetoothPeer.h"
#include "emulator/Converter.h"

namespace bench {

struct ConnectedLink {
  explicit ConnectedLink(std::shared_ptr<emu::Converter> conv)
      : bt(new TBTMethod(&owner, broadcaster, emu::MakeBluetoothBackend(std::move(conv)))),
        link(new TRXTX(&owner, bt, broadcaster)) {
    auto socket = bt->Bluetooth->PairedDevices()->front()->CreateClientSocket(
        plat::bt::kSerialPortUuid, false);
    socket->Connect();
    bt->Socket.store(socket);
    bt->Connected = true;
    link->Connected = 1;
  }

  plat::TComponent owner;
  TOrlekBroadcaster* broadcaster = new TOrlekBroadcaster(&owner);
  TBTMethod* bt;
  TRXTX* link;
};

}  // namespace bench
