#pragma once
// What the running program has done so far, for a script that measures it: how often the UI
// thread's loop woke, how often and how much the main window painted, how many live updates it
// showed. Cumulative since start; any thread.

#include <atomic>
#include <cstdint>
#include <string>

namespace plat {

class RunCounters {
 public:
  void CountWakeup() { wakeups_.fetch_add(1, std::memory_order_relaxed); }
  void CountPaint(std::int64_t pixels) {
    paints_.fetch_add(1, std::memory_order_relaxed);
    paintedPx_.fetch_add(pixels, std::memory_order_relaxed);
  }
  void CountLive() { live_.fetch_add(1, std::memory_order_relaxed); }

  std::int64_t Wakeups() const { return wakeups_.load(std::memory_order_relaxed); }
  std::int64_t Paints() const { return paints_.load(std::memory_order_relaxed); }
  std::int64_t PaintedPixels() const { return paintedPx_.load(std::memory_order_relaxed); }
  std::int64_t Live() const { return live_.load(std::memory_order_relaxed); }

  // "counters wakeups=N paints=N painted_px=N live=N": the script events' report of them.
  std::string Line() const;

 private:
  std::atomic<std::int64_t> wakeups_{0};
  std::atomic<std::int64_t> paints_{0};
  std::atomic<std::int64_t> paintedPx_{0};
  std::atomic<std::int64_t> live_{0};
};

}  // namespace plat
