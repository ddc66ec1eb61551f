#pragma once
// A connection to an emulated converter that passes everything through and lets a test watch it:
// it notes when the program closed its end, and hands each write to a hook once the converter
// has it.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

#include "platform/bluetooth/Bluetooth.h"

namespace testsupport {

// The test's hook for what the program sends; it may change while connections use it. The hook
// runs on the sending thread (the UI thread, a writer, the connect task).
class WriteWatch {
 public:
  using THook = std::function<void(const plat::bt::TBytes&)>;
  void Set(THook hook) {
    std::lock_guard lk(m_);
    hook_ = std::move(hook);
  }
  void Seen(const plat::bt::TBytes& data) {
    THook hook;
    {
      std::lock_guard lk(m_);
      hook = hook_;
    }
    if (hook) hook(data);
  }

 private:
  std::mutex m_;
  THook hook_;
};

class PeerSpy : public plat::bt::IStreamPeer {
 public:
  explicit PeerSpy(std::shared_ptr<plat::bt::IStreamPeer> inner,
                   std::shared_ptr<WriteWatch> watch = nullptr)
      : inner_(std::move(inner)), watch_(std::move(watch)) {}
  void Open(std::int64_t nowMs) override { inner_->Open(nowMs); }
  void Write(const plat::bt::TBytes& data, std::int64_t nowMs) override {
    inner_->Write(data, nowMs);
    if (watch_) watch_->Seen(data);
  }
  plat::bt::TBytes Read(std::int64_t nowMs) override { return inner_->Read(nowMs); }
  std::int64_t NextReadyMs() override { return inner_->NextReadyMs(); }
  bool Dropped() override { return inner_->Dropped(); }
  void Closed() override {
    closed = true;
    inner_->Closed();
  }
  void SetWakeup(std::function<void()> wake) override { inner_->SetWakeup(std::move(wake)); }
  std::atomic<bool> closed{false};

 private:
  std::shared_ptr<plat::bt::IStreamPeer> inner_;
  std::shared_ptr<WriteWatch> watch_;
};

}  // namespace testsupport
