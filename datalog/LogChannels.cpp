/*
 * Holds the recorded log channels behind one mutex. Every method takes m_ for its whole body, so
 * appends from the log thread never interleave with the UI thread's reads, edits, copies or
 * replacements.
 */
#include "datalog/LogChannels.h"

#include <algorithm>

std::size_t TChannelData::ShortestOf(std::initializer_list<const TChannel*> channels) const {
  // With no channels, 0 is returned instead of the SIZE_MAX start value.
  if (channels.size() == 0) return 0;
  std::size_t n = SIZE_MAX;
  // With sizes 5, 3 and 7, the result is 3.
  for (const TChannel* c : channels) n = std::min(n, c->size());
  return n;
}

bool TLogChannels::Append(const logframe::TLogSample& s, const std::atomic<bool>& stop) {
  std::lock_guard lk(m_);
  // Tested only after the lock is held, so a stop set inside Modify or Locked is always seen here.
  if (stop.load()) return false;
  using namespace logch;
  for (TRaw r : {kRawWord0, kRawAngle, kRawO2}) d_.R[r].push_back(s.R[r]);
  d_.C[kO2].push_back(s.C[kO2]);
  for (TRaw r : {kRawAt, kRawOut1, kRawOut2, kRawWord6, kRawWord7}) d_.R[r].push_back(s.R[r]);
  // Every channel gains exactly one element, so channels of equal length stay equal.
  for (TDerived c : {kWord0Low, kMarker, kCurveIndex, kTps, kRpm, kCorr, kEnrichment, kIat, kEct,
                     kSpare10, kSpare11, kLogCorr, kO2Smooth})
    d_.C[c].push_back(s.C[c]);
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
  // A full copy made under the lock, so later appends do not reach it.
  return d_;
}

void TLogChannels::Replace(TChannelData data) {
  std::lock_guard lk(m_);
  d_ = std::move(data);
}

std::size_t TLogChannels::Size(std::size_t channel) const {
  std::lock_guard lk(m_);
  // at throws std::out_of_range for any channel of kDerivedCount or more.
  return d_.C.at(channel).size();
}
