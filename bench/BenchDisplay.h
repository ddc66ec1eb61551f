#pragma once
// The display for the benchmarks that paint the real window: an Xvfb of their own when the
// machine has one, so that the window is painted and sent to an X server as on a desktop, else
// Qt's offscreen platform (which skips the X server's part). Make it before the application.

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

class TBenchDisplay {
 public:
  TBenchDisplay() {
    int fds[2];
    if (pipe(fds) == 0) {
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
      if (pid_ > 0) display_ = ReadDisplay(fds[0]);
      close(fds[0]);
    }
    if (!display_.empty()) {
      setenv("DISPLAY", display_.c_str(), 1);
      setenv("QT_QPA_PLATFORM", "xcb", 1);
      std::printf("display: Xvfb %s (Qt's xcb platform)\n", display_.c_str());
    } else {
      Stop();
      setenv("QT_QPA_PLATFORM", "offscreen", 1);
      std::printf("display: no Xvfb here, Qt's offscreen platform (no X server's share)\n");
    }
    std::fflush(stdout);
  }
  ~TBenchDisplay() { Stop(); }
  TBenchDisplay(const TBenchDisplay&) = delete;
  TBenchDisplay& operator=(const TBenchDisplay&) = delete;

  bool Xvfb() const { return !display_.empty(); }

 private:
  // Xvfb writes its display number once it takes clients; nothing within 10 s: none.
  static std::string ReadDisplay(int fd) {
    std::string number;
    pollfd p{fd, POLLIN, 0};
    char c = 0;
    while (poll(&p, 1, 10000) > 0 && read(fd, &c, 1) == 1 && c != '\n') number += c;
    return number.empty() || c != '\n' ? std::string() : ":" + number;
  }
  void Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  pid_t pid_ = -1;
  std::string display_;
};
