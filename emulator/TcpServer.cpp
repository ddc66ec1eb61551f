/*
 * Serves the converter to one TCP client at a time by turning the converter's passive interface
 * into socket traffic on a single thread. The loop in Run polls an eventfd, the listening socket
 * and the current client. It feeds received bytes to Receive and sends whatever TakeOutput yields.
 * It sleeps until NextOutputMs, or until a Wake from Stop or from the converter's listener.
 * CloseClient is the one place a client ends, and it always tells the converter first through
 * Disconnect.
 */
#include "emulator/TcpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

#include "platform/Clock.h"

namespace emu {

TcpServer::TcpServer(std::shared_ptr<Converter> converter, int port)
    : conv_(std::move(converter)), clock_(plat::Clock::MakeReal()) {
  if (port < 0 || port > 65535)
    throw std::runtime_error("Cannot listen on 127.0.0.1:" + std::to_string(port) + ": not a port");
  wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listenFd_ < 0 || wakeFd_ < 0)
    throw std::runtime_error(std::string("socket: ") + std::strerror(errno));
  const int one = 1;
  ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Binding to the loopback address keeps the emulator reachable only from this machine; the
  // backlog of 4 only holds clients until the loop accepts them.
  if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      ::listen(listenFd_, 4) != 0) {
    // The message is taken before close, which may change errno.
    const std::string err = std::strerror(errno);
    ::close(listenFd_);
    ::close(wakeFd_);
    throw std::runtime_error("Cannot listen on 127.0.0.1:" + std::to_string(port) + ": " + err);
  }
  // Reading the address back gives the port the kernel chose when 0 was asked for, so Port reports
  // a usable number.
  socklen_t len = sizeof a;
  ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&a), &len);
  port_ = ntohs(a.sin_port);
}

TcpServer::~TcpServer() {
  // Stopping first ends the loop, so the thread no longer uses clientFd_ when it is closed below.
  Stop();
  CloseClient();
  ::close(listenFd_);
  ::close(wakeFd_);
}

void TcpServer::Start() {
  if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
}

void TcpServer::Stop() {
  stop_ = true;
  Wake();
  // The join is skipped when Stop runs on the server thread itself, since a thread cannot join
  // itself.
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

void TcpServer::Wake() {
  const std::uint64_t one = 1;
  // Adding to the eventfd counter makes it readable, which ends any poll that waits on it.
  [[maybe_unused]] const ssize_t w = ::write(wakeFd_, &one, sizeof one);
}

void TcpServer::CloseClient() {
  if (clientFd_ < 0) return;
  // The converter is told before the socket closes, so the link stops counting as live and its
  // queued output is dropped.
  conv_->Disconnect(link_);
  ::close(clientFd_);
  clientFd_ = -1;
}

void TcpServer::Run() {
  while (!stop_) {
    const std::int64_t now = clock_->NowMs();
    int wait = -1;
    if (clientFd_ >= 0) {
      const std::int64_t next = conv_->NextOutputMs();
      // The wait runs until the converter's next byte is due, kept within 0..60000 ms. For
      // example, a byte due 35 ms from now gives a 35 ms poll, and one already overdue gives 0.
      // The cap also keeps the value inside an int.
      if (next != kNever) wait = static_cast<int>(std::clamp<std::int64_t>(next - now, 0, 60000));
    }
    pollfd p[3] = {{wakeFd_, POLLIN, 0}, {listenFd_, POLLIN, 0}, {clientFd_, POLLIN, 0}};
    const int r = ::poll(p, clientFd_ >= 0 ? 3 : 2, wait);
    if (r < 0 && errno != EINTR) break;
    if (p[0].revents & POLLIN) {
      std::uint64_t v;
      // Reading resets the eventfd counter, so it does not stay readable and spin the loop.
      [[maybe_unused]] const ssize_t n = ::read(wakeFd_, &v, sizeof v);
    }
    if (p[1].revents & POLLIN) {
      const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd >= 0) {
        CloseClient();
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        clientFd_ = fd;
        // The listener wakes this loop when the converter produces output or a drop without a
        // Receive.
        link_ = conv_->Connect(clock_->NowMs(), [this] { Wake(); });
      }
    } else if (clientFd_ >= 0 && p[2].revents) {
      std::uint8_t buf[4096];
      const ssize_t n = ::recv(clientFd_, buf, sizeof buf, 0);
      if (n > 0) {
        conv_->Receive(Bytes(buf, buf + n), clock_->NowMs());
      } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        CloseClient();
      }
    }
    if (clientFd_ < 0) continue;
    // LinkLive turns false when another Connect on the same converter has replaced this link.
    if (conv_->LinkDropped() || !conv_->LinkLive(link_)) {
      CloseClient();
      continue;
    }
    const Bytes out = conv_->TakeOutput(clock_->NowMs());
    // A drop that came with this output ends the client now: nothing else would wake the loop.
    if (conv_->LinkDropped()) {
      CloseClient();
      continue;
    }
    std::size_t done = 0;
    while (done < out.size() && !stop_) {
      // MSG_NOSIGNAL turns a closed peer into an error instead of SIGPIPE, and MSG_DONTWAIT lets a
      // full socket buffer return EAGAIN.
      const ssize_t n =
          ::send(clientFd_, out.data() + done, out.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n > 0) {
        done += static_cast<std::size_t>(n);
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        // A client that does not read: wait until it does, but not past Stop or a new client.
        pollfd q[3] = {{wakeFd_, POLLIN, 0}, {listenFd_, POLLIN, 0}, {clientFd_, POLLOUT, 0}};
        if (::poll(q, 3, -1) < 0 && errno != EINTR) break;
        if (q[0].revents & POLLIN) {
          std::uint64_t v;
          [[maybe_unused]] const ssize_t r = ::read(wakeFd_, &v, sizeof v);
        }
        // Unless a new client is waiting, the send is retried; a waiting client falls through and
        // ends this one.
        if (!(q[1].revents & POLLIN)) continue;
      }
      CloseClient();  // the next round accepts the waiting client
      break;
    }
  }
}

}  // namespace emu
