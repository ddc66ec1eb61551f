/*
 * Parses and prints service identifiers and picks the backend each TBluetooth forwards to. One
 * process-wide Config, guarded by its mutex, holds the emulator peer factory and the backend of
 * the innermost live ScopedBackendOverride. DefaultBackend prefers that override, and otherwise
 * maps the environment variable's value through MakeBackendFor. TBluetooth calls the backend only
 * while it is enabled, turns backend failures into false or a problem text, and hands
 * SocketTimeout to the backend before it lists devices or creates a socket.
 */
#include "platform/bluetooth/Bluetooth.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <utility>

#include "platform/Log.h"

namespace plat::bt {

const TGUID kSerialPortUuid = TGUID::FromString("00001101-0000-1000-8000-00805f9b34fb");
const char* const kEmulatorDeviceName = "Quorvant emulator";
const char* const kEmulatorDeviceAddress = "02:51:55:4F:52:56";

// ---- TGUID

std::string TGUID::ToString() const {
  // 32 hex digits and 4 dashes, plus the terminator, so snprintf never truncates.
  char s[37];
  std::snprintf(s, sizeof s, "%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x",
                static_cast<unsigned>(D1), D2, D3, D4[0], D4[1], D4[2], D4[3], D4[4], D4[5], D4[6],
                D4[7]);
  return s;
}

TGUID TGUID::FromString(const std::string& text) {
  std::string t = text;
  // A braced form is 38 characters long; stripping the braces leaves the 36 that the checks below
  // expect.
  if (t.size() == 38 && t.front() == '{' && t.back() == '}') t = t.substr(1, 36);
  const auto bad = [&] { return EBluetooth("Not a service identifier: \"" + text + "\""); };
  if (t.size() != 36) throw bad();
  std::string hex;
  for (std::size_t i = 0; i < t.size(); ++i) {
    // Dashes must sit at offsets 8, 13, 18 and 23 and nowhere else; every other character must be
    // a hex digit and is added to a dash-free 32-digit string.
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash != (t[i] == '-')) throw bad();
    if (dash) continue;
    if (!std::isxdigit(static_cast<unsigned char>(t[i]))) throw bad();
    hex += t[i];
  }
  // Offsets are into the dash-free string: D1 takes digits 0..7, D2 8..11, D3 12..15, and D4 byte
  // i takes digits 16+2i and 17+2i.
  const auto field = [&](std::size_t pos, std::size_t len) {
    return static_cast<std::uint32_t>(std::stoul(hex.substr(pos, len), nullptr, 16));
  };
  TGUID g;
  g.D1 = field(0, 8);
  g.D2 = static_cast<std::uint16_t>(field(8, 4));
  g.D3 = static_cast<std::uint16_t>(field(12, 4));
  for (std::size_t i = 0; i < 8; ++i) g.D4[i] = static_cast<std::uint8_t>(field(16 + 2 * i, 2));
  return g;
}

bool TGUID::operator==(const TGUID& o) const {
  if (D1 != o.D1 || D2 != o.D2 || D3 != o.D3) return false;
  for (int i = 0; i < 8; ++i)
    if (D4[i] != o.D4[i]) return false;
  return true;
}

// ---- process-wide configuration

namespace {

// Set at start-up (peer factory) or by a test scope (override); read when a component is built.
struct Config {
  // Guards both fields; every read and write of them below takes it.
  std::mutex m;
  TStreamPeerFactory emulatorFactory;
  std::shared_ptr<IBluetoothBackend> override;
};

Config& TheConfig() {
  static Config c;
  return c;
}

class NoAdapterBackend : public IBluetoothBackend {
 public:
  explicit NoAdapterBackend(std::string why) : why_(std::move(why)) {}
  bool StateConnected() override { return false; }
  std::string AdapterProblem() override { return why_; }
  void DiscoverDevices(int) override {}  // no adapter, nothing to find
  TBluetoothDeviceList PairedDevices() override { return {}; }
  std::string Description() const override { return why_; }

 private:
  std::string why_;
};

std::shared_ptr<IBluetoothBackend> MakeEmulatorBackend() {
  TInProcessDevice d;
  d.Name = kEmulatorDeviceName;
  d.Address = kEmulatorDeviceAddress;
  d.Services = {TBluetoothService{"Serial Port", kSerialPortUuid}};
  // Looked up at each connection, so that a factory set after the component still counts.
  d.Factory = []() -> std::shared_ptr<IStreamPeer> {
    TStreamPeerFactory f;
    {
      std::lock_guard lk(TheConfig().m);
      f = TheConfig().emulatorFactory;
    }
    // The factory is copied under the lock and called outside it, so a slow factory holds no lock;
    // with no factory set, the connection gets nullptr and nobody answers.
    return f ? f() : nullptr;
  };
  return MakeInProcessBackend({d});
}

}  // namespace

void SetEmulatorPeerFactory(TStreamPeerFactory factory) {
  std::lock_guard lk(TheConfig().m);
  TheConfig().emulatorFactory = std::move(factory);
}

ScopedBackendOverride::ScopedBackendOverride(std::shared_ptr<IBluetoothBackend> backend) {
  std::lock_guard lk(TheConfig().m);
  // Keeps the override that was live before, so nested scopes unwind back to the outer one.
  previous_ = std::exchange(TheConfig().override, std::move(backend));
}

ScopedBackendOverride::~ScopedBackendOverride() {
  std::lock_guard lk(TheConfig().m);
  TheConfig().override = std::move(previous_);
}

std::shared_ptr<IBluetoothBackend> MakeNoAdapterBackend(const std::string& why) {
  return std::make_shared<NoAdapterBackend>(why);
}

std::shared_ptr<IBluetoothBackend> MakeBackendFor(const std::string& choice) {
  if (choice.empty() || choice == "bluez") return MakeBluezBackend();
  if (choice == "emulator") return MakeEmulatorBackend();
  if (choice.rfind("tcp:", 0) == 0) {
    const std::string rest = choice.substr(4);
    // The last colon splits host from port, so tcp:[::1]:5000 gives host [::1] and port 5000;
    // colon > 0 rejects an empty host.
    const auto colon = rest.rfind(':');
    if (colon != std::string::npos && colon > 0) {
      std::string host = rest.substr(0, colon);
      // The brackets are dropped only when something lies between them, giving ::1 in the example
      // above.
      if (host.size() > 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
      const std::string portText = rest.substr(colon + 1);
      char* end = nullptr;
      const long port = std::strtol(portText.c_str(), &end, 10);
      // The whole port text must be digits in 1..65535; "80x" stops strtol at the x and fails
      // *end, so it falls through to the no-adapter backend.
      if (!portText.empty() && *end == '\0' && port > 0 && port < 65536)
        return MakeTcpBackend(host, static_cast<int>(port));
    }
  }
  // Any other value, or a malformed tcp: form, gives a backend that is never connected and reports
  // this two-language line.
  return MakeNoAdapterBackend(
      "QUORVANT_BLUETOOTH=\"" + choice +
      "\" не задаёт способ связи (bluez, emulator или tcp:ХОСТ:ПОРТ), поиск устройств "
      "невозможен\nQUORVANT_BLUETOOTH=\"" +
      choice +
      "\" is not a backend (bluez, emulator or tcp:HOST:PORT): no device can be searched for");
}

#ifndef QUORVANT_HAVE_BLUEZ
std::shared_ptr<IBluetoothBackend> MakeBluezBackend() {
  return MakeNoAdapterBackend(
      "В этой сборке нет поддержки BlueZ, поиск устройств невозможен\n"
      "This build has no BlueZ support: no device can be searched for");
}
#endif

// ---- TBluetooth

namespace {
std::shared_ptr<IBluetoothBackend> DefaultBackend() {
  {
    std::lock_guard lk(TheConfig().m);
    // A live override takes precedence over the environment, so components that build their own
    // TBluetooth are redirected too.
    if (TheConfig().override) return TheConfig().override;
  }
  const char* env = std::getenv("QUORVANT_BLUETOOTH");
  return MakeBackendFor(env ? env : "");
}
}  // namespace

TBluetooth::TBluetooth(plat::TComponent* owner) : TBluetooth(owner, DefaultBackend()) {}

TBluetooth::TBluetooth(plat::TComponent* owner, std::shared_ptr<IBluetoothBackend> backend)
    : TComponent(owner), backend_(std::move(backend)) {
  // A null backend is replaced, so backend_ is never null and the members below use it without
  // checks.
  if (!backend_) backend_ = MakeNoAdapterBackend(kNoAdapterText);
}

bool TBluetooth::StateConnected() {
  if (!enabled_) return false;
  try {
    return backend_->StateConnected();
  } catch (...) {
    log::Debug(log::TCategory::Platform, "adapter state unknown: " + log::CaughtText());
    return false;
  }
}

std::string TBluetooth::AdapterProblem() {
  if (!enabled_) return kNotEnabledText;
  try {
    return backend_->AdapterProblem();
  } catch (const std::exception& e) {
    return e.what();
  }
}

void TBluetooth::DiscoverDevices(int timeoutMs) {
  if (enabled_) backend_->DiscoverDevices(timeoutMs);
}

TBluetoothDeviceList* TBluetooth::PairedDevices() {
  // The timeout is handed over even while disabled; sockets share that atomic with the backend.
  backend_->SetSocketTimeout(SocketTimeout);
  // The list is replaced in place, so the returned pointer is the same on every call while its
  // contents change.
  paired_ = enabled_ ? backend_->PairedDevices() : TBluetoothDeviceList{};
  return &paired_;
}

TBluetoothSocketPtr TBluetooth::CreateClientSocket(TBluetoothDevice* device, const TGUID& uuid,
                                                   bool secure) {
  // A disabled component or a null device gives nullptr rather than an exception.
  if (!enabled_ || !device) return nullptr;
  backend_->SetSocketTimeout(SocketTimeout);
  return device->CreateClientSocket(uuid, secure);
}

}  // namespace plat::bt
