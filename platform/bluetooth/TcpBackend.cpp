// One device whose serial-port service is a TCP connection (an emulator in another process, a
// serial-to-TCP bridge). Only the host and port that were named are ever connected.

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>

#include "platform/bluetooth/FdSocket.h"

namespace plat::bt {
namespace {

// Resolves host for any address family and tries each result in order with a non-blocking socket,
// returning the first one connected; the last failure's message is thrown, or "no address" when
// none could be tried.
int ConnectTcp(const std::string& host, int port, int timeoutMs, int wakeFd) {
  const std::string where = host + ":" + std::to_string(port);
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  const int rc = ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &list);
  if (rc != 0) throw EBluetooth("Cannot find " + where + ": " + ::gai_strerror(rc));
  std::string lastError = "no address";
  for (addrinfo* a = list; a; a = a->ai_next) {
    const int fd =
        ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    // An address whose family cannot get a socket is skipped.
    if (fd < 0) continue;
    try {
      detail::ConnectFd(fd, a->ai_addr, a->ai_addrlen, timeoutMs, wakeFd, where);
      // Disables Nagle's algorithm so short writes go out at once; its result is not checked.
      const int one = 1;
      ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      ::freeaddrinfo(list);
      return fd;
    } catch (const EBluetooth& e) {
      ::close(fd);
      lastError = e.Message();
      // A wake means the socket was closed; the eventfd stays readable, so any further address
      // would be cut short the same way.
      if (lastError == "Socket is closed") break;
    }
  }
  ::freeaddrinfo(list);
  throw EBluetooth(lastError);
}

class TcpDevice : public TBluetoothDevice {
 public:
  TcpDevice(std::string host, int port, std::shared_ptr<std::atomic<int>> timeoutMs)
      : host_(std::move(host)), port_(port), timeoutMs_(std::move(timeoutMs)) {}
  // A made-up address that tells ports apart.
  std::string Address() const override {
    char a[18];
    // E.g. port 8080 (0x1F90) ends in 1F:90; 17 characters plus the terminator fill the buffer.
    std::snprintf(a, sizeof a, "02:54:43:50:%02X:%02X", (port_ >> 8) & 0xFF, port_ & 0xFF);
    return a;
  }
  std::string DeviceName() const override { return "TCP " + host_ + ":" + std::to_string(port_); }
  TBluetoothServiceList GetServices() override {
    last_ = {TBluetoothService{"Serial Port", kSerialPortUuid}};
    return last_;
  }
  const TBluetoothServiceList& LastServiceList() const override { return last_; }
  TBluetoothSocketPtr CreateClientSocket(const TGUID& uuid, bool) override {
    const std::string where = DeviceName();
    detail::FdSocket::Connector c;
    if (uuid == kSerialPortUuid) {
      // Host and port are copied into the connector, which runs at each Connect.
      c = [host = host_, port = port_](int t, int wake) { return ConnectTcp(host, port, t, wake); };
    } else {
      // Any other service gives a socket whose Connect throws, naming the service.
      c = [where, uuid](int, int) -> int {
        throw EBluetooth(where + " has no service " + uuid.ToString());
      };
    }
    // The time-out is read from the shared atomic at each wait, so a change applies to the next
    // one.
    return std::make_shared<detail::FdSocket>(std::move(c), where,
                                              [t = timeoutMs_] { return t->load(); });
  }

 private:
  std::string host_;
  int port_;
  std::shared_ptr<std::atomic<int>> timeoutMs_;
  TBluetoothServiceList last_;
};

class TcpBackend : public IBluetoothBackend {
 public:
  TcpBackend(const std::string& host, int port)
      : device_(std::make_shared<TcpDevice>(host, port, socketTimeoutMs_)) {}
  bool StateConnected() override { return true; }
  void DiscoverDevices(int) override {}  // the one device is given by its address
  TBluetoothDeviceList PairedDevices() override { return {device_}; }
  std::string Description() const override { return "TCP " + device_->DeviceName(); }

 private:
  TBluetoothDevicePtr device_;
};

}  // namespace

std::shared_ptr<IBluetoothBackend> MakeTcpBackend(const std::string& host, int port) {
  return std::make_shared<TcpBackend>(host, port);
}

}  // namespace plat::bt
