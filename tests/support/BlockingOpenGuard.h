#pragma once
// Bounds a test that opens a FIFO: if the code under test is still blocked after the limit, the
// guard opens the FIFO's other end so the test ends, and reports that it had to.

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

class BlockingOpenGuard {
 public:
  BlockingOpenGuard(std::string fifo, std::chrono::seconds limit)
      : fifo_(std::move(fifo)), thread_([this, limit] { Watch(limit); }) {}
  ~BlockingOpenGuard() { Stop(); }
  BlockingOpenGuard(const BlockingOpenGuard&) = delete;
  BlockingOpenGuard& operator=(const BlockingOpenGuard&) = delete;

  // True when the code under test blocked until the guard stepped in.
  bool Stop() {
    {
      std::lock_guard<std::mutex> lock(m_);
      done_ = true;
    }
    cv_.notify_all();
    if (thread_.joinable()) thread_.join();
    return blocked_;
  }

 private:
  void Watch(std::chrono::seconds limit) {
    std::unique_lock<std::mutex> lock(m_);
    if (cv_.wait_for(lock, limit, [this] { return done_; })) return;
    blocked_ = true;
    // A writer that comes and goes lets the blocked reader's open return (and its reads end).
    const int fd = ::open(fifo_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) ::close(fd);
  }

  std::string fifo_;
  std::mutex m_;
  std::condition_variable cv_;
  bool done_ = false;
  bool blocked_ = false;
  std::thread thread_;
};
