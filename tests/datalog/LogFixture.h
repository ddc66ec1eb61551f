#pragma once
// A data log on an emulated link, in virtual time, with a receiver that records every message the
// log's broadcaster carries (subscribed first, where the window would be).

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "converter/EmulatedLink.h"
#include "datalog/LogThread.h"
#include "datalog/Log_IAT_ECT_CORR.h"

namespace logtest {

struct Recorded {
  std::int32_t id;
  std::int32_t readCount;  // msgLinkLost
  std::int32_t angle;      // msgLiveData: R1
};

class Recorder : public TOrlekReceiver {
 public:
  void Dispatch(TOrlekMessage& m) override {
    Recorded r{m.Msg, 0, 0};
    if (m.Msg == msgLinkLost) r.readCount = static_cast<TLinkLostMessage&>(m).ReadCount;
    if (m.Msg == msgLiveData) r.angle = static_cast<TLiveDataMessage&>(m).Raw[logch::kRawAngle];
    seen.push_back(r);
  }
  std::vector<std::int32_t> Ids() const {
    std::vector<std::int32_t> ids;
    for (const auto& r : seen) ids.push_back(r.id);
    return ids;
  }
  int Count(std::int32_t id) const {
    int n = 0;
    for (const auto& r : seen) n += r.id == id;
    return n;
  }
  std::vector<Recorded> seen;
};

// Frame k carries the angle k, so tests can tell which frames were stored.
inline emu::Bytes IndexedFrame(std::int64_t k) {
  return emu::MakeFrame({0, static_cast<std::uint16_t>(k), 400, 10, 20, 30, 0, 7, 0});
}

class LogOnLink : public testlink::EmulatedLink {
 protected:
  // Subscribed before the log, as the window is.
  Recorder* recorder = [this] {
    auto* r = new Recorder;
    broadcaster->Subscribe(r);
    return r;
  }();
  TOrlekLog* log = new TOrlekLog(&owner, nullptr, link, broadcaster);

  void SetUp() override {
    EmulatedLink::SetUp();
    conv->SetFrameSource(IndexedFrame);
    bt->LogRunning = true;
  }

  void TearDown() override {
    log->EndThread();
    delete recorder;
    recorder = nullptr;
  }

  void Start() {
    TStreamStartedMessage m(0);
    broadcaster->Broadcast(&m);
  }
  void Stop() {
    bt->LogRunning = false;
    TOrlekMessage m(msgStreamStopped);
    broadcaster->Broadcast(&m);
  }
  void RunFor(std::int64_t ms) { rt.Loop().RunFor(ms); }
  void RunUntil(const std::function<bool()>& done, std::int64_t ms = 60000) {
    ASSERT_TRUE(rt.Loop().RunUntil(done, ms)) << "not reached in virtual time";
  }
  bool ThreadEnded() { return !log->ThreadAlive(); }

  TChannelData Data() { return log->Channels().Snapshot(); }
  TChannelData::TChannel Angles() { return Data().R[logch::kRawAngle]; }
};

}  // namespace logtest
