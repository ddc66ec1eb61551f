#pragma once
// The recorded samples of a log run: 22 channels, one vector of 32-bit ints each (R0..R7, the
// frame's words; C0..C13, what the charts plot and the log files store). During a run all grow
// together, one element per sample; a loaded file fills only the channels it stores.
//
// One lock guards all of them: the log thread appends under it while the UI thread's live timer,
// the smoothing, the plotting and the log files read under it (Read, Modify) or take a copy
// (Snapshot) and put one back (Replace).
//
// A save reads under Read, one chunk of records at a time; a load builds a TChannelData with the
// channels the file stores and leaves the others empty (an empty R7 keeps the live publishing
// silent), then calls Replace while no run records.
//
// An append carries the run's stop flag and is dropped once the flag is set; setting the flag
// inside Modify (or Locked) therefore guarantees that no sample follows.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

#include "datalog/LogFrame.h"

// Grows a vector without writing its new elements: a file's channels are sized first and then
// written by the threads that decode them, each the first to touch its own part of the memory.
template <class T>
struct TNoInitAllocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = TNoInitAllocator<U>;
  };
  TNoInitAllocator() = default;
  template <class U>
  explicit TNoInitAllocator(const TNoInitAllocator<U>& /*other*/) noexcept {}
  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};

struct TChannelData {
  // resize leaves new elements unset; assign, push_back and copies set them as usual.
  using TChannel = std::vector<std::int32_t, TNoInitAllocator<std::int32_t>>;
  std::array<TChannel, logch::kRawCount> R;
  std::array<TChannel, logch::kDerivedCount> C;

  // Empties every channel; their memory stays for the next run.
  void Clear();
  // Length of the shortest of the given channels (0 for none).
  std::size_t ShortestOf(std::initializer_list<const TChannel*> channels) const;
};

class TLogChannels {
 public:
  // Appends one element to every channel, in the order R0, R1, R2, C6, R5, R3, R4, R6, R7, C0,
  // C1, C3, C4, C5, C7, C2, C8, C9, C10, C11, C13, C12; false (and nothing appended) once stop
  // is set.
  bool Append(const logframe::TLogSample& s, const std::atomic<bool>& stop);
  void Clear();

  void Read(const std::function<void(const TChannelData&)>& fn) const;
  void Modify(const std::function<void(TChannelData&)>& fn);
  // Runs fn under the lock (for flags that appends test).
  void Locked(const std::function<void()>& fn);
  TChannelData Snapshot() const;
  void Replace(TChannelData data);

  // Length of C[channel] (a logch::TDerived).
  std::size_t Size(std::size_t channel) const;

 private:
  mutable std::mutex m_;
  TChannelData d_;
};
