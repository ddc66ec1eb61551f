// Devices served in this process: each connection of a socket gets a peer from the device's
// factory. A socket waits on the program's clock, until the peer has bytes due, the deadline,
// or a wake (send, close, the peer's own news).

#include <algorithm>
#include <mutex>

#include "platform/Clock.h"
#include "platform/Runtime.h"
#include "platform/bluetooth/Bluetooth.h"

namespace plat::bt {
namespace {

// What a waiting receiver watches; shared with the peer's wake-up so that it outlives nothing.
struct WakeState {
  // Bumped on every Wake. A receiver records it under the lock before reading and waits only while
  // it is unchanged, so a wake between its read and its wait is not lost.
  std::atomic<std::uint64_t> version{0};
  // Set once by Close and never reset; waiters check it besides version.
  std::atomic<bool> closed{false};
  plat::Clock* clock = nullptr;
  void Wake() {
    version.fetch_add(1);
    clock->Notify();
  }
};

class InProcessSocket : public TBluetoothSocket {
 public:
  InProcessSocket(TStreamPeerFactory factory, plat::Clock& clock, std::string where)
      : factory_(std::move(factory)),
        where_(std::move(where)),
        wake_(std::make_shared<WakeState>()) {
    wake_->clock = &clock;
  }
  // Detaches and notifies the peer even when the owner never called Close.
  ~InProcessSocket() override { Close(); }

  void Connect() override {
    std::lock_guard lk(m_);
    if (wake_->closed) throw EBluetooth("Socket is closed");
    if (peer_) return;
    // A null factory, for a service the device does not serve, makes every Connect fail with no
    // answer.
    std::shared_ptr<IStreamPeer> peer = factory_ ? factory_() : nullptr;
    if (!peer) throw EBluetooth("No answer from " + where_);
    std::weak_ptr<WakeState> w = wake_;
    // The peer holds only a weak reference, so a wake-up after the socket and its WakeState are
    // gone does nothing.
    peer->SetWakeup([w] {
      if (auto s = w.lock()) s->Wake();
    });
    peer->Open(Clock().NowMs());
    peer_ = std::move(peer);
    wake_->Wake();
  }

  bool Connected() const override {
    std::lock_guard lk(m_);
    return peer_ && !wake_->closed && !broken_;
  }

  void SendData(const TBytes& data) override {
    bool broken;
    {
      std::lock_guard lk(m_);
      CheckLocked();
      peer_->Write(data, Clock().NowMs());
      // Once the peer reports dropped, broken_ stays set and every later call raises ELinkLost.
      broken = broken_ = peer_->Dropped();
    }
    // Woken outside the lock, so a receiver waiting for the peer's reply rechecks at once.
    wake_->Wake();
    if (broken) throw ELinkLost("The connection to " + where_ + " was lost");
  }

  TBytes ReceiveData(int timeoutMs) override {
    plat::Clock& clock = Clock();
    // A negative time-out counts as 0: the peer is read once and an empty result returned if
    // nothing is due.
    const std::int64_t deadline = clock.Deadline(std::max(timeoutMs, 0));
    for (;;) {
      std::int64_t next;
      std::uint64_t seen;
      {
        std::lock_guard lk(m_);
        // Taken before the peer is read: any Wake after this changes the number and ends the wait
        // below.
        seen = wake_->version.load();
        CheckLocked();
        const std::int64_t now = clock.NowMs();
        TBytes got = peer_->Read(now);
        if (!got.empty()) return got;
        if (peer_->Dropped()) {
          broken_ = true;
          // With broken_ now set, this throws ELinkLost.
          CheckLocked();
        }
        if (now >= deadline) return {};
        next = peer_->NextReadyMs();
        if (next <= now) next = now + 1;  // a peer that promises and does not deliver
      }
      std::shared_ptr<WakeState> w = wake_;
      // Sleeps until the earlier of the deadline and the peer's next due time, e.g. deadline 500
      // and next 320 wait until 320, or until a Wake or Close.
      clock.WaitUntil(std::min(deadline, next),
                      [&w, seen] { return w->version.load() != seen || w->closed.load(); });
    }
  }

  void Close() override {
    std::shared_ptr<IStreamPeer> peer;
    {
      std::lock_guard lk(m_);
      // exchange makes a second Close, the destructor's included, return at once.
      if (wake_->closed.exchange(true)) return;
      peer = std::move(peer_);
      peer_.reset();
    }
    // The peer is detached and told outside the lock, so its code never runs while m_ is held.
    if (peer) {
      peer->SetWakeup({});
      peer->Closed();
    }
    // Lets waiting receivers see closed and throw.
    wake_->Wake();
  }

 private:
  plat::Clock& Clock() const { return *wake_->clock; }

  void CheckLocked() {
    if (wake_->closed) throw EBluetooth("Socket is closed");
    if (!peer_) throw EBluetooth("Socket is not connected");
    if (broken_) throw ELinkLost("The connection to " + where_ + " was lost");
  }

  TStreamPeerFactory factory_;
  std::string where_;
  std::shared_ptr<WakeState> wake_;
  mutable std::mutex m_;
  std::shared_ptr<IStreamPeer> peer_;
  bool broken_ = false;
};

class InProcessDevice : public TBluetoothDevice {
 public:
  InProcessDevice(TInProcessDevice d, plat::Clock* clock) : d_(std::move(d)), clock_(clock) {}
  std::string Address() const override { return d_.Address; }
  std::string DeviceName() const override { return d_.Name; }
  TBluetoothServiceList GetServices() override {
    std::lock_guard lk(m_);
    last_ = d_.Services;
    return last_;
  }
  const TBluetoothServiceList& LastServiceList() const override { return last_; }
  TBluetoothSocketPtr CreateClientSocket(const TGUID& uuid, bool) override {
    // Without a clock given to the backend, the runtime's current clock is used.
    plat::Clock& clock = clock_ ? *clock_ : plat::Runtime::Current().GetClock();
    const bool offered = std::any_of(d_.Services.begin(), d_.Services.end(),
                                     [&](const TBluetoothService& s) { return s.UUID == uuid; });
    // Only the serial-port service is served; any other connects to nobody.
    TStreamPeerFactory f = offered && uuid == kSerialPortUuid ? d_.Factory : nullptr;
    // The socket is made even for an unserved service; only its Connect fails.
    return std::make_shared<InProcessSocket>(std::move(f), clock,
                                             d_.Name + " (" + d_.Address + ")");
  }

 private:
  TInProcessDevice d_;
  plat::Clock* clock_;
  std::mutex m_;
  TBluetoothServiceList last_;
};

class InProcessBackend : public IBluetoothBackend {
 public:
  InProcessBackend(std::vector<TInProcessDevice> devices, plat::Clock* clock) {
    for (auto& d : devices)
      devices_.push_back(std::make_shared<InProcessDevice>(std::move(d), clock));
  }
  bool StateConnected() override { return true; }
  void DiscoverDevices(int) override {}  // the emulated devices are paired from the start
  TBluetoothDeviceList PairedDevices() override { return devices_; }
  std::string Description() const override { return "in-process devices"; }

 private:
  TBluetoothDeviceList devices_;
};

}  // namespace

std::shared_ptr<IBluetoothBackend> MakeInProcessBackend(std::vector<TInProcessDevice> devices,
                                                        plat::Clock* clock) {
  return std::make_shared<InProcessBackend>(std::move(devices), clock);
}

}  // namespace plat::bt
