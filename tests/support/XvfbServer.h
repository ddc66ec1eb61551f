#pragma once
// An X server of its own (Xvfb) for a test or a benchmark that needs a real display. Xvfb takes
// the first free display and names it on a pipe once it takes clients, so runs at the same time
// (two ctest runs) never pick the same display. Its own output goes to /dev/null.

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <string>

namespace testsupport {

class TXvfbServer {
 public:
  // Waits up to waitMs for the display; on a loaded machine that may take tens of seconds.
  explicit TXvfbServer(int waitMs) {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(fds[0]);
      const std::string fd = std::to_string(fds[1]);
      std::freopen("/dev/null", "w", stdout);
      std::freopen("/dev/null", "w", stderr);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-noreset", "-screen", "0", "600x800x24",
             "-nolisten", "tcp", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    if (pid_ > 0) display_ = ReadDisplay(fds[0], waitMs);
    close(fds[0]);
    if (display_.empty()) Stop();
  }
  ~TXvfbServer() { Stop(); }
  TXvfbServer(const TXvfbServer&) = delete;
  TXvfbServer& operator=(const TXvfbServer&) = delete;

  // ":N", or empty when Xvfb ended or named no display in time (it has been ended then).
  const std::string& Display() const { return display_; }

  void Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  // The number Xvfb writes, up to its line break, within waitMs.
  static std::string ReadDisplay(int fd, int waitMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    std::string number;
    char c = 0;
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                            deadline - std::chrono::steady_clock::now())
                            .count();
      if (left <= 0) return {};
      pollfd p{fd, POLLIN, 0};
      const int ready = poll(&p, 1, static_cast<int>(left));
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0 || read(fd, &c, 1) != 1) return {};  // none in time, or it ended
      if (c == '\n') return number.empty() ? std::string() : ":" + number;
      number += c;
    }
  }

  pid_t pid_ = -1;
  std::string display_;
};

}  // namespace testsupport
