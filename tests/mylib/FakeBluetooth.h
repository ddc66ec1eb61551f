/*
 * Scripted fakes stand in for each Bluetooth layer under the link object: a backend listing paired
 * devices, a device handing out its services and factory-made sockets, a socket whose pulls follow
 * a queue of timed steps on the program's clock, and a journal of broadcast messages. Failure
 * switches on each layer make it throw EBluetooth on demand. Counters such as pulls, service
 * queries, sockets made and discoveries let tests check how often the link called each layer.
 * Switches and counters are atomics or guarded by mutexes, so tests can read them while the link
 * runs on its own thread.
 */
#pragma once
// Small scripted stand-ins for the Bluetooth layer, for tests of the link object.

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "MyLib/Sw/Bluetooth/OrlekBroadcaster.h"
#include "platform/Runtime.h"
#include "platform/bluetooth/Bluetooth.h"

namespace fake {

using plat::bt::TBytes;

// A socket whose pulls follow a script: each step waits on the program's clock and then brings
// its bytes (or raises). Without a step left, a pull waits out its time-out and brings nothing.
class ScriptedSocket : public plat::bt::TBluetoothSocket {
 public:
  // afterMs is how long the pull waits before it brings the bytes or, with fail set, throws.
  struct Step {
    std::int64_t afterMs = 0;
    TBytes bytes;
    bool fail = false;
  };
  void Arrive(TBytes bytes, std::int64_t afterMs = 0) {
    std::lock_guard lk(m_);
    steps_.push_back({afterMs, std::move(bytes), false});
  }
  void FailNextPull(std::int64_t afterMs = 0) {
    std::lock_guard lk(m_);
    steps_.push_back({afterMs, {}, true});
  }

  void Connect() override {
    if (failConnect) throw plat::bt::EBluetooth("Connection refused");
    connected_ = true;
  }
  bool Connected() const override { return connected_ && !closed_; }
  // A closed socket throws before failSends is checked, and failed sends neither record bytes nor
  // count.
  void SendData(const TBytes& data) override {
    if (closed_) throw plat::bt::EBluetooth("Socket closed");
    if (failSends) throw plat::bt::EBluetooth("Link broken");
    std::lock_guard lk(m_);
    sent_.insert(sent_.end(), data.begin(), data.end());
    ++sends_;
  }
  // A step is used only if its delay fits inside this pull's time-out; otherwise the time-out is
  // taken off its delay. With 100 ms pulls, a 250 ms step becomes 150, then 50, and arrives 50 ms
  // into the third pull.
  TBytes ReceiveData(int timeoutMs) override {
    plat::Clock& clock = plat::Runtime::Current().GetClock();
    ++pulls_;
    Step step;
    bool have = false;
    {
      std::lock_guard lk(m_);
      if (!steps_.empty() && steps_.front().afterMs < timeoutMs) {
        step = std::move(steps_.front());
        steps_.pop_front();
        have = true;
      } else if (!steps_.empty()) {
        steps_.front().afterMs -= timeoutMs;
      }
    }
    const std::int64_t wait = have ? step.afterMs : timeoutMs;
    // A Close during the wait makes WaitFor return true, and the pull throws instead of bringing
    // its bytes.
    if (closed_ || clock.WaitFor(wait, [this] { return closed_.load(); }))
      throw plat::bt::EBluetooth("Socket closed");
    if (step.fail) throw plat::bt::EBluetooth("Link broken");
    return step.bytes;
  }
  // Notify wakes a pull waiting on the clock so it sees closed_ at once.
  void Close() override {
    closed_ = true;
    plat::Runtime::Current().GetClock().Notify();
  }

  // A copy taken under the lock, so callers can read it while sends go on.
  TBytes Sent() const {
    std::lock_guard lk(m_);
    return sent_;
  }
  int Pulls() const { return pulls_; }
  std::atomic<bool> failConnect{false};
  std::atomic<bool> failSends{false};
  bool Closed() const { return closed_; }

 private:
  mutable std::mutex m_;
  std::deque<Step> steps_;
  TBytes sent_;
  int sends_ = 0;
  std::atomic<int> pulls_{0};
  std::atomic<bool> connected_{false};
  std::atomic<bool> closed_{false};
};

// A paired device with a fixed service list; its sockets come from a factory.
class Device : public plat::bt::TBluetoothDevice {
 public:
  using SocketFactory = std::function<plat::bt::TBluetoothSocketPtr(const plat::bt::TGUID&)>;
  Device(std::string address, std::string name, plat::bt::TBluetoothServiceList services,
         SocketFactory factory)
      : address_(std::move(address)),
        name_(std::move(name)),
        services_(std::move(services)),
        factory_(std::move(factory)) {}

  std::string Address() const override { return address_; }
  std::string DeviceName() const override { return name_; }
  // Each call is counted even when it throws. last_ changes only on success, so after a failure
  // LastServiceList still holds the earlier list.
  plat::bt::TBluetoothServiceList GetServices() override {
    ++serviceQueries;
    if (servicesError) throw plat::bt::EBluetooth(servicesErrorText);
    last_ = services_;
    return services_;
  }
  const plat::bt::TBluetoothServiceList& LastServiceList() const override { return last_; }
  // The socket kind flag is ignored, and each call counts one socket.
  plat::bt::TBluetoothSocketPtr CreateClientSocket(const plat::bt::TGUID& uuid, bool) override {
    ++socketsMade;
    return factory_(uuid);
  }

  std::atomic<bool> servicesError{false};
  std::string servicesErrorText = "Device unreachable";
  std::atomic<int> serviceQueries{0};
  std::atomic<int> socketsMade{0};

 private:
  std::string address_, name_;
  plat::bt::TBluetoothServiceList services_, last_;
  SocketFactory factory_;
};

class Backend : public plat::bt::IBluetoothBackend {
 public:
  bool StateConnected() override { return powered; }
  // Discovery only counts its calls and changes no device list.
  void DiscoverDevices(int) override { ++discoveries; }
  plat::bt::TBluetoothDeviceList PairedDevices() override {
    if (failPaired) throw plat::bt::EBluetooth("Adapter gone");
    std::lock_guard lk(m_);
    return devices_;
  }
  std::string Description() const override { return "fake"; }
  void SetDevices(plat::bt::TBluetoothDeviceList d) {
    std::lock_guard lk(m_);
    devices_ = std::move(d);
  }
  std::atomic<bool> powered{true};
  std::atomic<bool> failPaired{false};
  std::atomic<int> discoveries{0};

 private:
  std::mutex m_;
  plat::bt::TBluetoothDeviceList devices_;
};

inline plat::bt::TBluetoothService SerialService(std::string name = "Serial Port") {
  return {std::move(name), plat::bt::kSerialPortUuid};
}

// Keeps every message it gets, with the clock time (UI thread). `onText` runs for each message
// 12 and may throw, as a receiver can.
class Journal : public TOrlekReceiver {
 public:
  struct Entry {
    std::int32_t id;
    std::string text;
    std::int64_t atMs;
  };
  // The entry is stored and counted before onText runs, so a throwing onText still leaves its
  // message in the journal.
  void Dispatch(TOrlekMessage& msg) override {
    Entry e{msg.Msg, {}, plat::NowMs()};
    // Only status-text messages carry a text; the others keep an empty one.
    if (msg.Msg == msgStatusText) e.text = static_cast<TBroadcastMessage&>(msg).Text;
    {
      std::lock_guard lk(m_);
      entries_.push_back(e);
    }
    count_ = count_ + 1;
    if (msg.Msg == msgStatusText && onText) onText(e.text);
  }
  std::vector<Entry> Entries() const {
    std::lock_guard lk(m_);
    return entries_;
  }
  std::vector<std::int32_t> Ids() const {
    std::vector<std::int32_t> ids;
    for (const Entry& e : Entries()) ids.push_back(e.id);
    return ids;
  }
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const Entry& e : Entries())
      if (e.id == msgStatusText) texts.push_back(e.text);
    return texts;
  }
  // Safe to read from a clock predicate.
  int Count() const { return count_; }
  // Clear empties the entries but leaves Count unchanged.
  void Clear() {
    std::lock_guard lk(m_);
    entries_.clear();
  }
  std::function<void(const std::string&)> onText;

 private:
  mutable std::mutex m_;
  std::vector<Entry> entries_;
  std::atomic<int> count_{0};
};

inline TBytes Bytes(const std::string& s) {
  return TBytes(s.begin(), s.end());
}

}  // namespace fake
