#pragma once
// The 17 settings values, shared between the UI thread (edits, presets, reads) and the settings
// writer (which sends and compares them): each access takes the lock, so a reader always sees a
// whole 16-bit value.

#include <cstddef>
#include <cstdint>
#include <mutex>

#include "converter/Commands.h"

class TSettingsTab {
 public:
  static constexpr std::size_t kSize = cmd::kSettingsCount;

  std::size_t size() const { return kSize; }
  // Throws std::out_of_range for an index past the block.
  std::int16_t Get(std::size_t i) const;
  void Set(std::size_t i, std::int16_t value);
  cmd::TSettingsValues Values() const;
  void Assign(const cmd::TSettingsValues& values);
  // Runs edit on the values in place, under the lock: an edit of several entries is one change
  // for a reader, and no copy is made. edit must not touch this object.
  template <class F>
  void Update(F&& edit) {
    std::lock_guard lk(m_);
    edit(v_);
  }

 private:
  mutable std::mutex m_;
  cmd::TSettingsValues v_{};
};
