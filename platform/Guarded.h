#pragma once
// A value shared between threads that is too big for an atomic.

#include <mutex>
#include <utility>

namespace plat {

// Load and store copy the value under a lock, so no reader ever sees it half written.
template <class T>
class TGuarded {
 public:
  TGuarded() = default;
  explicit TGuarded(T v) : v_(std::move(v)) {}
  T load() const {
    std::lock_guard lk(m_);
    return v_;
  }
  void store(T v) {
    std::lock_guard lk(m_);
    v_ = std::move(v);
  }
  T exchange(T v) {
    std::lock_guard lk(m_);
    std::swap(v_, v);
    return v;
  }

 private:
  mutable std::mutex m_;
  T v_{};
};

}  // namespace plat
