#pragma once
// A client socket on a stream file descriptor (TCP, RFCOMM) with poll-based time-outs. Real
// devices answer in real time, so these waits are real ones. Close from any thread wakes every
// waiter; the descriptor itself is released only when the last user lets go of the object.

#include <sys/socket.h>

#include <functional>
#include <mutex>
#include <string>

#include "platform/bluetooth/Bluetooth.h"

namespace plat::bt::detail {

class FdSocket : public TBluetoothSocket {
 public:
  // Makes a connected, non-blocking descriptor within timeoutMs, giving up early when wakeFd
  // becomes readable; throws EBluetooth.
  using Connector = std::function<int(int timeoutMs, int wakeFd)>;

  FdSocket(Connector connector, std::string where, std::function<int()> timeoutMs);
  ~FdSocket() override;

  void Connect() override;
  bool Connected() const override;
  void SendData(const TBytes& data) override;
  [[nodiscard]] TBytes ReceiveData(int timeoutMs) override;
  void Close() override;

 private:
  int CheckedFd();
  [[noreturn]] void Broken(const std::string& why);

  Connector connector_;
  std::string where_;
  std::function<int()> timeoutMs_;
  int wakeFd_ = -1;
  mutable std::mutex m_;
  int fd_ = -1;
  bool closed_ = false;
  bool broken_ = false;
};

// Connects a non-blocking socket fd to addr within timeoutMs (or until wakeFd is readable).
// Throws EBluetooth naming `where`; the caller closes fd on failure.
void ConnectFd(int fd, const sockaddr* addr, socklen_t len, int timeoutMs, int wakeFd,
               const std::string& where);

}  // namespace plat::bt::detail
