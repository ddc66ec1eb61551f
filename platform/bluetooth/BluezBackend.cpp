// The real adapter through BlueZ: the paired devices come from the daemon over D-Bus, a device's
// services and the RFCOMM channel of each from SDP, and the sockets are the kernel's RFCOMM
// sockets. Without an adapter or a daemon the adapter is simply not there.

#include <bluetooth/bluetooth.h>
#include <bluetooth/rfcomm.h>
#include <bluetooth/sdp.h>
#include <bluetooth/sdp_lib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <sdbus-c++/sdbus-c++.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/Log.h"
#include "platform/bluetooth/FdSocket.h"

namespace plat::bt {
namespace {

using Properties = std::map<std::string, sdbus::Variant>;
using Interfaces = std::map<std::string, Properties>;
using ManagedObjects = std::map<sdbus::ObjectPath, Interfaces>;

// Upper bound on each call to the daemon.
constexpr auto kDbusTimeout = std::chrono::seconds(2);

// Throws sdbus::Error when there is no system bus or no daemon.
ManagedObjects GetManagedObjects() {
  // A new bus connection on each call, so a daemon that starts later is seen on the next call.
  auto bus = sdbus::createSystemBusConnection();
  auto proxy = sdbus::createProxy(*bus, "org.bluez", "/");
  ManagedObjects objects;
  proxy->callMethod("GetManagedObjects")
      .onInterface("org.freedesktop.DBus.ObjectManager")
      .withTimeout(kDbusTimeout)
      .storeResultsTo(objects);
  return objects;
}

template <typename T>
T Get(const Properties& p, const std::string& name, T fallback) {
  const auto it = p.find(name);
  // A missing property, or one of another type, gives the fallback instead of throwing.
  if (it == p.end() || !it->second.containsValueOfType<T>()) return fallback;
  return it->second.get<T>();
}

TGUID FromSdpUuid(const uuid_t* u) {
  uuid_t full;
  std::memset(&full, 0, sizeof full);
  // 16- and 32-bit SDP UUIDs are widened to 128 bits first, so every record yields a full
  // identifier.
  if (u->type == SDP_UUID128)
    full = *u;
  else if (u->type == SDP_UUID32)
    sdp_uuid32_to_uuid128(&full, u);
  else
    sdp_uuid16_to_uuid128(&full, u);
  // The 128 bits are read big-endian: bytes 0..3 form D1, 4..5 D2, 6..7 D3, and 8..15 are copied
  // into D4, the same order ToString prints.
  const std::uint8_t* b = full.value.uuid128.data;
  TGUID g;
  g.D1 =
      (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) | b[3];
  g.D2 = static_cast<std::uint16_t>((b[4] << 8) | b[5]);
  g.D3 = static_cast<std::uint16_t>((b[6] << 8) | b[7]);
  std::memcpy(g.D4, b + 8, 8);
  return g;
}

bdaddr_t ParseAddress(const std::string& text) {
  bdaddr_t a;
  std::memset(&a, 0, sizeof a);
  // Exactly 17 characters, six two-digit groups and five colons, and str2ba must also accept the
  // text.
  if (text.size() != 17 || ::str2ba(text.c_str(), &a) != 0)
    throw EBluetooth("Not a Bluetooth address: \"" + text + "\"");
  return a;
}

struct SdpService {
  TBluetoothService service;
  int channel = -1;  // RFCOMM channel, -1 when the service has none
};

void FreeProtos(sdp_list_t* protos) {
  // Each element of the access-protocol list is itself a list, and the inner lists are freed
  // before the outer one.
  for (sdp_list_t* p = protos; p; p = p->next) sdp_list_free(static_cast<sdp_list_t*>(p->data), 0);
  sdp_list_free(protos, 0);
}

// Every service record the device lists in its public browse group.
std::vector<SdpService> BrowseServices(const std::string& address) {
  const bdaddr_t target = ParseAddress(address);
  bdaddr_t any;
  std::memset(&any, 0, sizeof any);
  // Connects from any local adapter to the target; on failure errno feeds the message.
  sdp_session_t* session = sdp_connect(&any, &target, SDP_RETRY_IF_BUSY);
  if (!session)
    throw EBluetooth("Cannot ask " + address + " for its services: " + std::strerror(errno));
  uuid_t root;
  sdp_uuid16_create(&root, PUBLIC_BROWSE_GROUP);
  sdp_list_t* search = sdp_list_append(nullptr, &root);
  // One range that covers every attribute id from 0x0000 to 0xFFFF.
  std::uint32_t range = 0x0000FFFF;
  sdp_list_t* attrs = sdp_list_append(nullptr, &range);
  sdp_list_t* records = nullptr;
  const int rc = sdp_service_search_attr_req(session, search, SDP_ATTR_REQ_RANGE, attrs, &records);
  // errno is saved before the frees below can change it, so the message after the loop reports the
  // search's own error.
  const int err = errno;
  sdp_list_free(search, 0);
  sdp_list_free(attrs, 0);
  std::vector<SdpService> out;
  for (sdp_list_t* r = records; r; r = r->next) {
    auto* rec = static_cast<sdp_record_t*>(r->data);
    SdpService s;
    char name[256] = {};
    // The name stays empty when the record has none; one byte is held back so the buffer stays
    // terminated.
    if (sdp_get_service_name(rec, name, sizeof name - 1) == 0) s.service.Name = name;
    sdp_list_t* classes = nullptr;
    if (sdp_get_service_classes(rec, &classes) == 0 && classes) {
      // Only the first service class of a record becomes its UUID.
      s.service.UUID = FromSdpUuid(static_cast<uuid_t*>(classes->data));
      sdp_list_free(classes, free);
    }
    sdp_list_t* protos = nullptr;
    if (sdp_get_access_protos(rec, &protos) == 0) {
      s.channel = sdp_get_proto_port(protos, RFCOMM_UUID);
      // A value of 0 or below means no RFCOMM entry; both become -1, the no-channel marker.
      if (s.channel <= 0) s.channel = -1;
      FreeProtos(protos);
    }
    // Each record is freed here, and the outer list is later freed without its data, so each
    // record is freed once.
    sdp_record_free(rec);
    out.push_back(std::move(s));
  }
  sdp_list_free(records, 0);
  sdp_close(session);
  // Records found before a failure are still freed, and the session closed, before the throw.
  if (rc != 0)
    throw EBluetooth("The service search of " + address + " failed: " + std::strerror(err));
  return out;
}

int ConnectRfcomm(const std::string& address, int channel, bool secure, int timeoutMs, int wakeFd) {
  // Non-blocking, so ConnectFd can wait up to the time-out and be woken through wakeFd.
  const int fd = ::socket(AF_BLUETOOTH, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, BTPROTO_RFCOMM);
  if (fd < 0)
    throw EBluetooth(std::string("Cannot make an RFCOMM socket: ") + std::strerror(errno));
  try {
    // The link mode is set before connecting, so it applies to the link that connect builds.
    if (secure) {
      const int lm = RFCOMM_LM_AUTH | RFCOMM_LM_ENCRYPT;
      ::setsockopt(fd, SOL_RFCOMM, RFCOMM_LM, &lm, sizeof lm);
    }
    sockaddr_rc addr;
    std::memset(&addr, 0, sizeof addr);
    addr.rc_family = AF_BLUETOOTH;
    addr.rc_bdaddr = ParseAddress(address);
    addr.rc_channel = static_cast<std::uint8_t>(channel);
    detail::ConnectFd(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr, timeoutMs, wakeFd,
                      address);
    return fd;
  } catch (...) {
    ::close(fd);
    throw;
  }
}

// One paired device; each service search refreshes its service list and its UUID-to-channel table
// under m_.
class BluezDevice : public TBluetoothDevice, public std::enable_shared_from_this<BluezDevice> {
 public:
  BluezDevice(std::string address, std::string name, std::shared_ptr<std::atomic<int>> timeoutMs)
      : address_(std::move(address)), name_(std::move(name)), timeoutMs_(std::move(timeoutMs)) {}
  std::string Address() const override { return address_; }
  std::string DeviceName() const override { return name_; }

  TBluetoothServiceList GetServices() override {
    const auto found = BrowseServices(address_);
    // The search runs outside the lock; only the refill of both tables is locked, so ChannelOf
    // never sees a half-filled table.
    std::lock_guard lk(m_);
    last_.clear();
    channels_.clear();
    for (const auto& s : found) {
      last_.push_back(s.service);
      // Channels are keyed by UUID text; a service without an RFCOMM channel is listed but cannot
      // be connected.
      if (s.channel > 0) channels_.emplace(s.service.UUID.ToString(), s.channel);
    }
    return last_;
  }
  const TBluetoothServiceList& LastServiceList() const override { return last_; }

  TBluetoothSocketPtr CreateClientSocket(const TGUID& uuid, bool secure) override {
    // The connector keeps only a weak reference, so a socket does not keep its device alive; once
    // the device is gone, connecting throws.
    std::weak_ptr<BluezDevice> self = weak_from_this();
    auto connector = [self, uuid, secure](int timeoutMs, int wakeFd) {
      auto dev = self.lock();
      if (!dev) throw EBluetooth("The device is gone");
      return ConnectRfcomm(dev->address_, dev->ChannelOf(uuid), secure, timeoutMs, wakeFd);
    };
    // The socket reads the shared atomic each time it needs a time-out, so a later
    // SetSocketTimeout reaches sockets already made.
    return std::make_shared<detail::FdSocket>(connector, name_ + " (" + address_ + ")",
                                              [t = timeoutMs_] { return t->load(); });
  }

 private:
  // A cached channel is used first; a miss runs one fresh service search before throwing, so the
  // first connection needs no earlier GetServices call.
  int ChannelOf(const TGUID& uuid) {
    {
      std::lock_guard lk(m_);
      const auto it = channels_.find(uuid.ToString());
      if (it != channels_.end()) return it->second;
    }
    GetServices();
    std::lock_guard lk(m_);
    const auto it = channels_.find(uuid.ToString());
    if (it == channels_.end())
      throw EBluetooth(address_ + " offers no RFCOMM channel for " + uuid.ToString());
    return it->second;
  }

  std::string address_, name_;
  std::shared_ptr<std::atomic<int>> timeoutMs_;
  std::mutex m_;
  TBluetoothServiceList last_;
  std::map<std::string, int> channels_;
};

class BluezBackend : public IBluetoothBackend {
 public:
  // Empty problem text means a powered adapter was found.
  bool StateConnected() override { return AdapterProblem().empty(); }

  std::string AdapterProblem() override {
    ManagedObjects objects;
    try {
      objects = GetManagedObjects();
    } catch (const sdbus::Error&) {
      return kNoServiceText;  // no system bus, or no daemon on it
    }
    bool adapter = false;
    for (const auto& [path, ifaces] : objects) {
      const auto a = ifaces.find("org.bluez.Adapter1");
      if (a == ifaces.end()) continue;
      adapter = true;
      // One powered adapter is enough; adapters that are off only change the message.
      if (Get<bool>(a->second, "Powered", false)) return {};
    }
    // No Adapter1 object at all gives the no-adapter text; adapters that are all off give the
    // switched-off text.
    return adapter ? kAdapterOffText : kNoAdapterText;
  }

  // The paired devices are known to the daemon without an inquiry, and an inquiry running
  // while the program connects would only slow the connection down.
  void DiscoverDevices(int) override {}

  TBluetoothDeviceList PairedDevices() override {
    ManagedObjects objects;
    try {
      objects = GetManagedObjects();
    } catch (...) {
      // No daemon: no adapter, so no paired device either.
      log::Debug(log::TCategory::Platform, "no paired devices: " + log::CaughtText());
      return {};
    }
    TBluetoothDeviceList list;
    // Guards known_, which successive calls share.
    std::lock_guard lk(m_);
    for (const auto& [path, ifaces] : objects) {
      const auto d = ifaces.find("org.bluez.Device1");
      if (d == ifaces.end() || !Get<bool>(d->second, "Paired", false)) continue;
      const auto address = Get<std::string>(d->second, "Address", "");
      if (address.empty()) continue;
      auto name = Get<std::string>(d->second, "Name", "");
      // Alias is tried when Name is empty, and the address when there is no Alias.
      if (name.empty()) name = Get<std::string>(d->second, "Alias", address);
      // The same object for the same device, so that its service list lives on.
      auto& dev = known_[address];
      // A renamed device gets a new object and loses its cached services; an unchanged one keeps
      // them.
      if (!dev || dev->DeviceName() != name)
        dev = std::make_shared<BluezDevice>(address, name, socketTimeoutMs_);
      list.push_back(dev);
    }
    return list;
  }

  std::string Description() const override { return "BlueZ"; }

 private:
  std::mutex m_;
  std::map<std::string, std::shared_ptr<BluezDevice>> known_;
};

}  // namespace

std::shared_ptr<IBluetoothBackend> MakeBluezBackend() {
  return std::make_shared<BluezBackend>();
}

}  // namespace plat::bt
