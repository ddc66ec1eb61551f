#pragma once
// Classic Bluetooth: the adapter component, paired devices, their services and client sockets.
// The backend is chosen by the environment variable QUORVANT_BLUETOOTH: "bluez" (default, the
// real adapter), "emulator" (an in-process device), "tcp:HOST:PORT" (a device behind TCP).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Component.h"
#include "platform/Exception.h"

namespace plat::bt {

using TBytes = std::vector<std::uint8_t>;

class EBluetooth : public plat::Exception {
 public:
  using plat::Exception::Exception;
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
  virtual void Connect() = 0;
  virtual bool Connected() const = 0;
  // Sends the whole array or throws.
  virtual void SendData(const TBytes& data) = 0;
  // The bytes that arrive within timeoutMs (empty when none). Throws when not connected, when
  // the link broke or the peer closed it: never an empty array at once on a dead socket.
  virtual TBytes ReceiveData(int timeoutMs) = 0;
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
  virtual std::string Address() const = 0;
  virtual std::string DeviceName() const = 0;
  // Asks the device for its services (may take time; throws EBluetooth on failure).
  virtual TBluetoothServiceList GetServices() = 0;
  // Cached list from the last GetServices.
  virtual const TBluetoothServiceList& LastServiceList() const = 0;
  // A client socket for the service, not connected yet.
  virtual TBluetoothSocketPtr CreateClientSocket(const TGUID& uuid, bool secure) = 0;
};
using TBluetoothDevicePtr = std::shared_ptr<TBluetoothDevice>;
using TBluetoothDeviceList = std::vector<TBluetoothDevicePtr>;

// What a backend offers. The adapter component forwards to one.
class IBluetoothBackend {
 public:
  virtual ~IBluetoothBackend() = default;
  virtual bool StateConnected() = 0;
  virtual void DiscoverDevices(int timeoutMs) = 0;
  virtual TBluetoothDeviceList PairedDevices() = 0;
  virtual std::string Description() const = 0;
};

// The adapter component.
class TBluetooth : public plat::TComponent {
 public:
  explicit TBluetooth(plat::TComponent* owner);
  // For tests: a given backend instead of the environment's choice.
  TBluetooth(plat::TComponent* owner, std::shared_ptr<IBluetoothBackend> backend);

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool on);
  // An adapter exists and is powered.
  bool StateConnected();
  void DiscoverDevices(int timeoutMs);
  // The paired devices; the list is owned here and stays valid until the next call.
  TBluetoothDeviceList* PairedDevices();
  int SocketTimeout = 5000;  // default time-out of socket operations given none

  IBluetoothBackend& Backend();

 private:
  std::shared_ptr<IBluetoothBackend> backend_;
  bool enabled_ = false;
  TBluetoothDeviceList paired_;
};

// In-process devices for the "emulator" backend: the program registers how to make the peer
// that serves the serial-port service of that device (the platform knows nothing of it).
class IStreamPeer {
 public:
  virtual ~IStreamPeer() = default;
  // Bytes from the program to the device.
  virtual void OnReceive(const TBytes& data) = 0;
  // The device's way back to the program; set before any OnReceive.
  virtual void SetSender(std::function<void(const TBytes&)> send) = 0;
  virtual void OnClose() {}
};

}  // namespace plat::bt
