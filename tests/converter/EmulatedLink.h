#pragma once
// A byte channel connected to an emulated converter, in virtual time.

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "MyLib/Sw/Bluetooth/BTConfig.h"
#include "MyLib/Sw/Bluetooth/OrlekBroadcaster.h"
#include "converter/Commands.h"
#include "converter/RXTX.h"
#include "converter/Table_IAT_ECT_CORR.h"
#include "emulator/BluetoothPeer.h"
#include "emulator/Converter.h"
#include "platform/Runtime.h"
#include "platform/Thread.h"

namespace testlink {

inline emu::Bytes Word(std::string_view w) {
  return emu::Bytes(w.begin(), w.end());
}

inline emu::Bytes Concat(std::initializer_list<emu::Bytes> parts) {
  emu::Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

inline emu::Bytes Image(const cmd::TSettingsValues& v) {
  const cmd::TBlockImage b = cmd::BlockImage(v);
  return emu::Bytes(b.begin(), b.end());
}

// The record takes a lock: a fault would call back from another thread.
class TextLog {
 public:
  void Add(const std::string& t) {
    std::lock_guard lk(m_);
    texts_.push_back(t);
  }
  std::vector<std::string> Texts() const {
    std::lock_guard lk(m_);
    return texts_;
  }

 private:
  mutable std::mutex m_;
  std::vector<std::string> texts_;
};

class EmulatedLink : public ::testing::Test {
 protected:
  plat::TestRuntime rt;
  std::shared_ptr<emu::Converter> conv = std::make_shared<emu::Converter>();
  plat::TComponent owner;
  TOrlekBroadcaster* broadcaster = new TOrlekBroadcaster(&owner);
  TBTMethod* bt = new TBTMethod(&owner, broadcaster, emu::MakeBluetoothBackend(conv));
  TRXTX* link = new TRXTX(&owner, bt, broadcaster);
  Table* table = new Table(&owner);
  TextLog status, done;

  void SetUp() override {
    // The receive buffer lives as long as the process: start each test with nothing unread.
    std::vector<std::uint8_t> drop(static_cast<std::size_t>(RxStream.Unread()) + 1);
    RxStream.Take(drop.data(), static_cast<int>(RxStream.Unread()));
    plat::bt::TBluetoothDeviceList* devices = bt->Bluetooth->PairedDevices();
    ASSERT_TRUE(devices && !devices->empty());
    auto socket = devices->front()->CreateClientSocket(plat::bt::kSerialPortUuid, false);
    socket->Connect();
    bt->AdoptSocket(socket);
    link->MarkConnected();
    table->SetLink(link);
    table->OnStatus = [this](const std::string& t) { status.Add(t); };
    table->OnDone = [this](const std::string& t) { done.Add(t); };
  }

  std::vector<std::string> Messages() { return rt.Headless().Messages(); }

  // Serves the UI loop until the running settings writer has ended.
  void FinishWrite() {
    ASSERT_TRUE(rt.Loop().RunUntil([this] { return !table->WriteRunning(); }, 600000));
  }
};

}  // namespace testlink
