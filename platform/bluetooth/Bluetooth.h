#pragma once
// Classic Bluetooth: the adapter component, paired devices, their services and client sockets.
//
// The backend is chosen by the environment variable QUORVANT_BLUETOOTH when a TBluetooth is
// built with the owner alone:
//   unset or "bluez"  the real adapter (BlueZ daemon over D-Bus, SDP, RFCOMM sockets);
//   "emulator"        one paired device kEmulatorDeviceName whose serial-port service is served in
//                     this process by the peer factory given to SetEmulatorPeerFactory;
//   "tcp:HOST:PORT"   one paired device whose serial-port service is a TCP connection.
//
// Tests that talk to an emulated converter (see emulator/BluetoothPeer.h):
//   plat::TestRuntime rt;
//   auto conv = std::make_shared<emu::Converter>();        // configure it, read its record
//   plat::bt::TBluetooth bt(nullptr, emu::MakeBluetoothBackend(conv));
// or, for code that builds its own TBluetooth(owner), for the life of a scope:
//   plat::bt::ScopedBackendOverride use(emu::MakeBluetoothBackend(conv));
// Sockets of an in-process device wait on the clock of the current plat::Runtime, so virtual
// time works; their device sends what it has due at the clock's time.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Component.h"
#include "platform/Exception.h"

namespace plat {
class Clock;
}

namespace plat::bt {

using TBytes = std::vector<std::uint8_t>;

class EBluetooth : public plat::Exception {
 public:
  using plat::Exception::Exception;
};

// The link broke under a send or a receive: the device closed it or the socket failed. A socket
// the program closed itself raises a plain EBluetooth instead.
class ELinkLost : public EBluetooth {
 public:
  using EBluetooth::EBluetooth;
};

struct TGUID {
  std::uint32_t D1 = 0;
  std::uint16_t D2 = 0, D3 = 0;
  std::uint8_t D4[8] = {};
  // "00001101-0000-1000-8000-00805f9b34fb" (lower case, no braces).
  std::string ToString() const;
  // Accepts the same form, with or without braces, either case. Throws EBluetooth.
  static TGUID FromString(const std::string& text);
  bool operator==(const TGUID& o) const;
};

// The serial-port profile.
extern const TGUID kSerialPortUuid;

// A client socket. Shared between threads: one may block in ReceiveData while another closes it;
// Close wakes the receiver with an EBluetooth. Hold it by shared_ptr.
class TBluetoothSocket {
 public:
  virtual ~TBluetoothSocket() = default;
  // Throws EBluetooth when the device cannot be reached or the socket was closed.
  virtual void Connect() = 0;
  virtual bool Connected() const = 0;
  // Sends the whole array or throws (ELinkLost when the link broke).
  virtual void SendData(const TBytes& data) = 0;
  // The bytes that arrive within timeoutMs (empty when none). Throws when not connected, and
  // ELinkLost when the link broke or the peer closed it: never an empty array at once on a dead
  // socket.
  [[nodiscard]] virtual TBytes ReceiveData(int timeoutMs) = 0;
  // Idempotent; never throws.
  virtual void Close() = 0;
};
using TBluetoothSocketPtr = std::shared_ptr<TBluetoothSocket>;

struct TBluetoothService {
  std::string Name;
  TGUID UUID;
};
using TBluetoothServiceList = std::vector<TBluetoothService>;

class TBluetoothDevice {
 public:
  virtual ~TBluetoothDevice() = default;
  // Six two-digit upper-case hexadecimal groups joined by colons.
  virtual std::string Address() const = 0;
  virtual std::string DeviceName() const = 0;
  // Asks the device for its services (may take time; throws EBluetooth on failure). The list
  // is also kept as LastServiceList.
  virtual TBluetoothServiceList GetServices() = 0;
  // The list of the last GetServices; stays valid until the next call.
  virtual const TBluetoothServiceList& LastServiceList() const = 0;
  // A client socket for the service, not connected yet. `secure` asks for an authenticated and
  // encrypted link where the backend has one.
  virtual TBluetoothSocketPtr CreateClientSocket(const TGUID& uuid, bool secure) = 0;
};
using TBluetoothDevicePtr = std::shared_ptr<TBluetoothDevice>;
using TBluetoothDeviceList = std::vector<TBluetoothDevicePtr>;

// Why no adapter can be used, for the connection log: a Russian line, then an English one.
inline constexpr const char* kNoServiceText =
    "Служба Bluetooth (bluetoothd) не отвечает, поиск устройств невозможен\n"
    "The Bluetooth service (bluetoothd) does not answer: no device can be searched for";
inline constexpr const char* kNoAdapterText =
    "Адаптер Bluetooth не найден, поиск устройств невозможен\n"
    "No Bluetooth adapter: no device can be searched for";
inline constexpr const char* kAdapterOffText =
    "Адаптер Bluetooth выключен, поиск устройств невозможен\n"
    "The Bluetooth adapter is switched off: no device can be searched for";
inline constexpr const char* kNotEnabledText =
    "Bluetooth не включен, поиск устройств невозможен\n"
    "Bluetooth is not enabled: no device can be searched for";

// What a backend offers. The adapter component forwards to one.
class IBluetoothBackend {
 public:
  virtual ~IBluetoothBackend() = default;
  // An adapter exists and is powered. Never throws.
  virtual bool StateConnected() = 0;
  // Why no adapter can be used, for the connection log; empty when StateConnected().
  virtual std::string AdapterProblem() { return StateConnected() ? "" : kNoAdapterText; }
  virtual void DiscoverDevices(int timeoutMs) = 0;
  virtual TBluetoothDeviceList PairedDevices() = 0;
  virtual std::string Description() const = 0;
  // Default time-out of socket operations that take none (connect, send).
  void SetSocketTimeout(int ms) { *socketTimeoutMs_ = ms; }
  int SocketTimeoutMs() const { return *socketTimeoutMs_; }

 protected:
  // Shared with the sockets, which may outlive the backend.
  std::shared_ptr<std::atomic<int>> socketTimeoutMs_ = std::make_shared<std::atomic<int>>(5000);
};

// The adapter component.
class TBluetooth : public plat::TComponent {
 public:
  // The backend named by QUORVANT_BLUETOOTH (or the one of a live ScopedBackendOverride).
  explicit TBluetooth(plat::TComponent* owner);
  // A given backend instead of the environment's choice.
  TBluetooth(plat::TComponent* owner, std::shared_ptr<IBluetoothBackend> backend);

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool on) { enabled_ = on; }
  // An adapter exists and is powered (false while not enabled). Never throws.
  bool StateConnected();
  // Why StateConnected() is false, one line; empty when it is true. Never throws.
  std::string AdapterProblem();
  // Starts a device discovery; the paired devices are known without one.
  void DiscoverDevices(int timeoutMs);
  // The paired devices; the list is owned here, keeps its address for the component's life and
  // changes only with the next call. Empty while not enabled.
  TBluetoothDeviceList* PairedDevices();
  // A client socket for the device's service; none (nullptr) while not enabled.
  TBluetoothSocketPtr CreateClientSocket(TBluetoothDevice* device, const TGUID& uuid, bool secure);
  // Default time-out of socket operations that take none; handed to the backend when the
  // component lists devices or creates a socket.
  int SocketTimeout = 5000;

  IBluetoothBackend& Backend() { return *backend_; }

 private:
  std::shared_ptr<IBluetoothBackend> backend_;
  bool enabled_ = false;
  TBluetoothDeviceList paired_;
};

// ---- in-process devices

// The far end of an in-process serial-port service (the platform knows nothing of what it is).
// Times are the program's clock in milliseconds. Calls come from any thread.
class IStreamPeer {
 public:
  virtual ~IStreamPeer() = default;
  // The link is up.
  virtual void Open(std::int64_t nowMs) = 0;
  // Bytes from the program.
  virtual void Write(const TBytes& data, std::int64_t nowMs) = 0;
  // The bytes the device has sent by nowMs, taken.
  virtual TBytes Read(std::int64_t nowMs) = 0;
  // When the device sends next without being asked; INT64_MAX when it will not.
  virtual std::int64_t NextReadyMs() = 0;
  // The device has dropped the link.
  virtual bool Dropped() = 0;
  // The program closed its end.
  virtual void Closed() = 0;
  // The device calls wake when bytes or a drop appear outside Write (set by the socket while
  // connected, cleared with an empty function).
  virtual void SetWakeup(std::function<void()> wake) = 0;
};
using TStreamPeerFactory = std::function<std::shared_ptr<IStreamPeer>()>;

struct TInProcessDevice {
  std::string Name;
  std::string Address;
  TBluetoothServiceList Services;
  // Makes the peer of each connection to the serial-port service; nullptr: nobody answers.
  TStreamPeerFactory Factory;
};

// The device of the "emulator" backend.
extern const char* const kEmulatorDeviceName;     // "Quorvant emulator"
extern const char* const kEmulatorDeviceAddress;  // "02:51:55:4F:52:56"

// A backend with these devices, paired and in range. `clock`: the clock its sockets wait on;
// nullptr takes the clock of the current plat::Runtime when a socket is created.
std::shared_ptr<IBluetoothBackend> MakeInProcessBackend(std::vector<TInProcessDevice> devices,
                                                        plat::Clock* clock = nullptr);
// One device whose serial-port service is a TCP connection to host:port.
std::shared_ptr<IBluetoothBackend> MakeTcpBackend(const std::string& host, int port);
// The BlueZ adapter; without BlueZ support in the build, an adapter that is never there.
std::shared_ptr<IBluetoothBackend> MakeBluezBackend();
// A backend without adapter (StateConnected false) that says why.
std::shared_ptr<IBluetoothBackend> MakeNoAdapterBackend(const std::string& why);
// The backend a value of QUORVANT_BLUETOOTH names (an unknown value gives a no-adapter backend).
std::shared_ptr<IBluetoothBackend> MakeBackendFor(const std::string& choice);

// Program start-up configuration: who serves the device of the "emulator" backend. The program
// sets it once before the first TBluetooth; without it that device answers nobody.
void SetEmulatorPeerFactory(TStreamPeerFactory factory);

// While it lives, TBluetooth(owner) uses this backend instead of the environment's choice.
class ScopedBackendOverride {
 public:
  explicit ScopedBackendOverride(std::shared_ptr<IBluetoothBackend> backend);
  ~ScopedBackendOverride();
  ScopedBackendOverride(const ScopedBackendOverride&) = delete;
  ScopedBackendOverride& operator=(const ScopedBackendOverride&) = delete;

 private:
  std::shared_ptr<IBluetoothBackend> previous_;
};

}  // namespace plat::bt
