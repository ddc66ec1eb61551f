/*
 * Implements a non-blocking stream socket whose waits all go through poll on the data descriptor
 * plus an eventfd used only as a close signal. Connect passes the connector the current time-out
 * and the eventfd, then stores the returned descriptor under the mutex. SendData and ReceiveData
 * take the descriptor through CheckedFd and wait in WaitFd, which a Close from another thread ends
 * with Ready::Wake. A failed transfer marks the socket broken through Broken, so later calls raise
 * ELinkLost; Close only shuts the descriptor down, and the destructor closes it.
 */
#include "platform/bluetooth/FdSocket.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace plat::bt::detail {
namespace {

std::int64_t SteadyMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::string ErrorText(int err) {
  return std::strerror(err);
}

enum class Ready { Fd, Wake, Timeout };

// Waits for `events` on fd, or for wakeFd, at most timeoutMs (negative: no limit).
Ready WaitFd(int fd, short events, int wakeFd, int timeoutMs) {
  // Only used when timeoutMs is not negative; each pass recomputes the remaining wait, so a retry
  // after EINTR does not restart the full time-out.
  const std::int64_t deadline = SteadyMs() + timeoutMs;
  for (;;) {
    pollfd p[2] = {{fd, events, 0}, {wakeFd, POLLIN, 0}};
    int wait = -1;
    if (timeoutMs >= 0) wait = static_cast<int>(std::max<std::int64_t>(0, deadline - SteadyMs()));
    const int r = ::poll(p, wakeFd >= 0 ? 2 : 1, wait);
    if (r < 0) {
      if (errno == EINTR) continue;
      throw EBluetooth("Waiting on the connection failed: " + ErrorText(errno));
    }
    // Wake is tested first, so after Close a descriptor that also has data still reports Wake.
    // Nothing here reads the eventfd back, so once written it stays readable and every later wait
    // returns Wake at once.
    if (wakeFd >= 0 && (p[1].revents & POLLIN)) return Ready::Wake;
    // Any event, POLLERR or POLLHUP included, counts as ready; the following send, recv or
    // SO_ERROR tells what actually happened.
    if (p[0].revents) return Ready::Fd;
    if (r == 0) return Ready::Timeout;
  }
}

}  // namespace

void ConnectFd(int fd, const sockaddr* addr, socklen_t len, int timeoutMs, int wakeFd,
               const std::string& where) {
  if (::connect(fd, addr, len) == 0) return;
  // A non-blocking connect normally reports EINPROGRESS; the outcome is then read from SO_ERROR
  // once the socket turns writable.
  if (errno != EINPROGRESS && errno != EINTR)
    throw EBluetooth("Cannot connect to " + where + ": " + ErrorText(errno));
  switch (WaitFd(fd, POLLOUT, wakeFd, timeoutMs)) {
    case Ready::Wake:
      throw EBluetooth("Socket is closed");
    case Ready::Timeout:
      throw EBluetooth("Cannot connect to " + where + ": no answer within " +
                       std::to_string(timeoutMs) + " ms");
    case Ready::Fd:
      break;
  }
  int err = 0;
  socklen_t elen = sizeof err;
  if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &elen) != 0) err = errno;
  if (err != 0) throw EBluetooth("Cannot connect to " + where + ": " + ErrorText(err));
}

FdSocket::FdSocket(Connector connector, std::string where, std::function<int()> timeoutMs)
    : connector_(std::move(connector)), where_(std::move(where)), timeoutMs_(std::move(timeoutMs)) {
  wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

FdSocket::~FdSocket() {
  if (fd_ >= 0) ::close(fd_);
  if (wakeFd_ >= 0) ::close(wakeFd_);
}

void FdSocket::Connect() {
  {
    std::lock_guard lk(m_);
    if (closed_) throw EBluetooth("Socket is closed");
    if (fd_ >= 0) return;
    if (wakeFd_ < 0) throw EBluetooth("Cannot make a socket: " + ErrorText(errno));
  }
  // Not under the lock: a Close from another thread must be able to wake the connector.
  const int fd = connector_(timeoutMs_(), wakeFd_);
  std::lock_guard lk(m_);
  // Another thread may have connected or closed while the connector ran: the new descriptor is
  // then dropped, and only the close is reported.
  if (closed_ || fd_ >= 0) {
    ::close(fd);
    if (closed_) throw EBluetooth("Socket is closed");
    return;
  }
  fd_ = fd;
}

bool FdSocket::Connected() const {
  std::lock_guard lk(m_);
  return fd_ >= 0 && !closed_ && !broken_;
}

int FdSocket::CheckedFd() {
  std::lock_guard lk(m_);
  if (closed_) throw EBluetooth("Socket is closed");
  if (fd_ < 0) throw EBluetooth("Socket is not connected");
  if (broken_) throw ELinkLost("The connection to " + where_ + " was lost");
  return fd_;
}

void FdSocket::Broken(const std::string& why) {
  {
    std::lock_guard lk(m_);
    if (closed_) throw EBluetooth("Socket is closed");
    broken_ = true;
  }
  throw ELinkLost("The connection to " + where_ + " was lost: " + why);
}

void FdSocket::SendData(const TBytes& data) {
  const int fd = CheckedFd();
  std::size_t done = 0;
  while (done < data.size()) {
    // MSG_NOSIGNAL makes a write to a dropped peer fail with EPIPE instead of raising SIGPIPE.
    const ssize_t n = ::send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      const int limit = timeoutMs_();
      switch (WaitFd(fd, POLLOUT, wakeFd_, limit)) {
        case Ready::Wake:
          throw EBluetooth("Socket is closed");
        case Ready::Timeout:
          Broken("sending took longer than " + std::to_string(limit) + " ms");
        case Ready::Fd:
          continue;
      }
    }
    CheckedFd();  // closed meanwhile: say so rather than a system error
    // send returning 0 sets no errno, so EPIPE supplies the text.
    Broken(ErrorText(n < 0 ? errno : EPIPE));
  }
}

TBytes FdSocket::ReceiveData(int timeoutMs) {
  const int fd = CheckedFd();
  // A negative time-out counts as 0: one poll that does not block. E.g. ReceiveData(250) at 1000
  // ms gives deadline 1250; a spurious wake-up at 1100 leaves 150 ms.
  const std::int64_t deadline = SteadyMs() + std::max(timeoutMs, 0);
  for (;;) {
    const auto left = static_cast<int>(std::max<std::int64_t>(0, deadline - SteadyMs()));
    switch (WaitFd(fd, POLLIN, wakeFd_, left)) {
      case Ready::Wake:
        throw EBluetooth("Socket is closed");
      case Ready::Timeout:
        return {};
      case Ready::Fd:
        break;
    }
    std::uint8_t buf[4096];
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    // Returns one chunk of at most 4096 bytes, whatever length the caller expects.
    if (n > 0) return TBytes(buf, buf + n);
    if (n == 0) Broken("the device closed it");
    // Readiness without data loops back to wait out the rest of the time.
    if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
    CheckedFd();
    Broken(ErrorText(errno));
  }
}

void FdSocket::Close() {
  std::lock_guard lk(m_);
  if (closed_) return;
  closed_ = true;
  if (wakeFd_ >= 0) {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t w = ::write(wakeFd_, &one, sizeof one);
  }
  // Shutdown rather than close, so the number stays valid for threads still inside send or recv;
  // the destructor releases it.
  if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
}

}  // namespace plat::bt::detail
