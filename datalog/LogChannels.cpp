#include "datalog/LogChannels.h"

#include <algorithm>

std::size_t TChannelData::ShortestOf(std::initializer_list<const TChannel*> channels) const {
  if (channels.size() == 0) return 0;
  std::size_t n = SIZE_MAX;
  for (const TChannel* c : channels) n = std::min(n, c->size());
  return n;
}

bool TLogChannels::Append(const logframe::TLogSample& s, const std::atomic<bool>& stop) {
  std::lock_guard lk(m_);
  if (stop.load()) return false;
  for (int r : {0, 1, 2}) d_.R[r].push_back(s.R[r]);
  d_.C[6].push_back(s.C[6]);
  for (int r : {5, 3, 4, 6, 7}) d_.R[r].push_back(s.R[r]);
  for (int c : {0, 1, 3, 4, 5, 7, 2, 8, 9, 10, 11, 13, 12}) d_.C[c].push_back(s.C[c]);
  return true;
}

void TChannelData::Clear() {
  for (auto& c : C) c.clear();
  for (auto& r : R) r.clear();
}

void TLogChannels::Clear() {
  std::lock_guard lk(m_);
  d_.Clear();
}

void TLogChannels::Read(const std::function<void(const TChannelData&)>& fn) const {
  std::lock_guard lk(m_);
  fn(d_);
}

void TLogChannels::Modify(const std::function<void(TChannelData&)>& fn) {
  std::lock_guard lk(m_);
  fn(d_);
}

void TLogChannels::Locked(const std::function<void()>& fn) {
  std::lock_guard lk(m_);
  fn();
}

TChannelData TLogChannels::Snapshot() const {
  std::lock_guard lk(m_);
  return d_;
}

void TLogChannels::Replace(TChannelData data) {
  std::lock_guard lk(m_);
  d_ = std::move(data);
}

std::size_t TLogChannels::Size(std::size_t derivedIndex) const {
  std::lock_guard lk(m_);
  return d_.C.at(derivedIndex).size();
}
