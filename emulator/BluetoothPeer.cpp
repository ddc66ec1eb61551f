/*
 * Adapts the emulated Converter to the in-process Bluetooth backend. Each connection is a Peer
 * that gets a link id from Converter::Connect on Open. It forwards writes, reads and readiness
 * queries only while that id is still the converter's open link. The builders describe one device
 * whose serial-port service makes these peers, and the registration hands the same factory to the
 * platform's emulator hook.
 */
#include "emulator/BluetoothPeer.h"

#include <mutex>
#include <utility>

namespace emu {
namespace {

// One connection. A newer connection to the same converter ends this one, as the converter's
// radio serves one link at a time.
class Peer : public plat::bt::IStreamPeer {
 public:
  explicit Peer(std::shared_ptr<Converter> c) : c_(std::move(c)) {}
  // Destroying a peer that was never closed still disconnects it, so the converter does not keep
  // an open link that nobody reads.
  ~Peer() override { Closed(); }

  void Open(std::int64_t nowMs) override {
    std::lock_guard lk(m_);
    link_ = c_->Connect(nowMs, wake_);
  }
  void Write(const plat::bt::TBytes& data, std::int64_t nowMs) override {
    if (Live()) c_->Receive(data, nowMs);
  }
  plat::bt::TBytes Read(std::int64_t nowMs) override {
    return Live() ? c_->TakeOutput(nowMs) : plat::bt::TBytes{};
  }
  std::int64_t NextReadyMs() override { return Live() ? c_->NextOutputMs() : kNever; }
  bool Dropped() override { return !Live() || c_->LinkDropped(); }
  void Closed() override {
    std::uint64_t link;
    {
      std::lock_guard lk(m_);
      // Exchanging the id for 0 makes a second Closed do nothing, and Disconnect runs only after
      // this peer's lock is released.
      link = std::exchange(link_, 0);
    }
    if (link) c_->Disconnect(link);
  }
  void SetWakeup(std::function<void()> wake) override {
    std::lock_guard lk(m_);
    wake_ = std::move(wake);
  }

 private:
  bool Live() {
    std::lock_guard lk(m_);
    // This turns false once a newer Connect has taken a higher link id, so a superseded peer
    // neither writes nor reads.
    return link_ != 0 && c_->LinkLive(link_);
  }

  std::shared_ptr<Converter> c_;
  std::mutex m_;
  std::function<void()> wake_;
  std::uint64_t link_ = 0;
};

}  // namespace

std::shared_ptr<plat::bt::IStreamPeer> MakePeer(std::shared_ptr<Converter> converter) {
  return std::make_shared<Peer>(std::move(converter));
}

std::shared_ptr<plat::bt::IBluetoothBackend> MakeBluetoothBackend(
    std::shared_ptr<Converter> converter, plat::Clock* clock) {
  return MakeBluetoothBackend([converter] { return MakePeer(converter); }, clock);
}

std::shared_ptr<plat::bt::IBluetoothBackend> MakeBluetoothBackend(
    plat::bt::TStreamPeerFactory connect, plat::Clock* clock) {
  plat::bt::TInProcessDevice d;
  d.Name = plat::bt::kEmulatorDeviceName;
  d.Address = plat::bt::kEmulatorDeviceAddress;
  d.Services = {plat::bt::TBluetoothService{"Serial Port", plat::bt::kSerialPortUuid}};
  d.Factory = std::move(connect);
  return plat::bt::MakeInProcessBackend({d}, clock);
}

void RegisterBluetoothEmulator(std::shared_ptr<Converter> converter) {
  // All connections share this one converter, so settings stored through one link are still there
  // on the next.
  if (!converter) converter = std::make_shared<Converter>();
  plat::bt::SetEmulatorPeerFactory([converter] { return MakePeer(converter); });
}

}  // namespace emu
