#include "datalog/LogThread.h"

#include <pthread.h>

#include <exception>

#include "MyLib/Sw/Bluetooth/BTConfig.h"
#include "converter/RXTX.h"
#include "datalog/Log_IAT_ECT_CORR.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "platform/Log.h"
#include "platform/Runtime.h"
#include "platform/bluetooth/Bluetooth.h"

TRunLinkHold::TRunLinkHold(TRXTX* link) : link_(link) {
  if (link_) link_->LinkFree = false;
}

TRunLinkHold::TRunLinkHold(TRunLinkHold&& other) noexcept
    : link_(std::exchange(other.link_, nullptr)) {}

TRunLinkHold& TRunLinkHold::operator=(TRunLinkHold&& other) noexcept {
  if (this != &other) {
    Release();
    link_ = std::exchange(other.link_, nullptr);
  }
  return *this;
}

void TRunLinkHold::Release() {
  if (TRXTX* link = std::exchange(link_, nullptr)) link->LinkFree = true;
}

TLogThread::TLogThread(TOrlekLog* owner, std::int32_t param)
    : owner_(owner),
      link_(owner->Link),
      bt_(owner->Link ? owner->Link->LinkObject() : nullptr),
      param_(param) {}

TLogThread::~TLogThread() = default;

void TLogThread::RequestStop() {
  stopRequested_ = true;
  if (plat::Runtime* rt = plat::Runtime::TryCurrent()) rt->GetClock().Notify();
}

std::int32_t TLogThread::Read(void* buf, std::int32_t count) {
  return link_->Read(buf, count);
}

void TLogThread::Execute() {
  pthread_setname_np(pthread_self(), "LogThread");  // for debuggers
  // However the thread ends, the run's hold on the channel goes, and a stop waiting for it to
  // take what was received waits no longer.
  struct TEnd {
    TLogThread& t;
    ~TEnd() {
      t.hold_.Release();
      t.MarkTaken();
    }
  } end{*this};
  if (!link_ || !bt_) {
    Fail("The data log has no byte channel");
    return;
  }
  try {
    // The first answer shows that the converter streams; its bytes may start mid-frame, so they
    // are neither checked nor stored.
    const std::int32_t first = Read(frame_.data(), logframe::kFrameSize);
    if (StopRequested()) return;
    if (first == 0) {
      PostStopped();
      return;
    }
    owner_->HasData = true;
    while (!StopRequested() && ReadFrame()) {
    }
    if (StopRequested() && !restoring_) TakeReceivedFrames();
  } catch (const std::exception& e) {
    Fail(TRXTX::FailureText(e, TRXTX::kCommandLinkLostText));
  } catch (...) {
    Fail("Unknown error");
  }
}

void TLogThread::MarkTaken() {
  takenReceived_ = true;
  if (plat::Runtime* rt = plat::Runtime::TryCurrent()) rt->GetClock().Notify();
}

void TLogThread::WaitForFrames() {
  if (RxStream.Unread() >= static_cast<std::int64_t>(logframe::kFrameSize)) return;
  plat::Runtime::Current().GetClock().WaitFor(kReadBatchMs,
                                              [this] { return stopRequested_.load(); });
}

bool TLogThread::ReadFrame() {
  WaitForFrames();
  if (StopRequested()) return false;
  try {
    const std::int32_t count = Read(frame_.data(), logframe::kFrameSize);
    const bool whole = count == static_cast<std::int32_t>(logframe::kFrameSize);
    if (!whole || badCrcCount_ >= kBadFramesLost) {
      // A whole frame that came while the stop was asked for was received all the same; a lost
      // link is not reported once the run is being stopped.
      if (StopRequested()) return false;
      return LinkLost(count, whole ? std::to_string(kBadFramesLost) + " bad frames in a row"
                                   : "a frame came short (" + std::to_string(count) + " of " +
                                         std::to_string(logframe::kFrameSize) + " bytes)");
    }
    TakeFrame(&TLogThread::Read);
  } catch (const plat::bt::EBluetooth& e) {
    // The link itself broke: the same as a frame that never came.
    if (StopRequested()) {
      plat::log::Warning(plat::log::TCategory::DataLog,
                         std::string("link broke as the run stopped: ") + e.what());
      restoring_ = true;
      return false;
    }
    return LinkLost(0, std::string("the link broke: ") + e.what());
  }
  return true;
}

void TLogThread::TakeFrame(std::int32_t (TLogThread::*read)(void*, std::int32_t)) {
  if (logframe::FrameValid(frame_))
    badCrcCount_ = 0;
  else
    ++badCrcCount_;
  if (badCrcCount_ != 0) {
    // One byte more per bad frame, so a lost frame boundary is found again. Whether it came
    // does not matter here: a link gone silent shows in the next frame's read.
    std::uint8_t drop = 0;
    [[maybe_unused]] const std::int32_t resyncByteCount = (this->*read)(&drop, 1);
    return;
  }
  Append(logframe::SampleFromFrame(frame_, owner_->MarkerPressed.load()));
}

std::int32_t TLogThread::ReadArrived(void* buf, std::int32_t count) {
  return link_->ReadArrived(buf, count);
}

void TLogThread::TakeReceivedFrames() {
  try {
    for (std::int32_t n = 0; n < kTakeReceivedMaxFrames && !appendsClosed_; ++n) {
      if (ReadArrived(frame_.data(), logframe::kFrameSize) !=
          static_cast<std::int32_t>(logframe::kFrameSize))
        return;
      // As many bad frames in a row as make a lost link: no frames of this stream any more.
      if (badCrcCount_ >= kBadFramesLost) return;
      TakeFrame(&TLogThread::ReadArrived);
    }
  } catch (const plat::bt::EBluetooth& e) {
    // The link broke under the last bytes: what was taken stays, the rest never came.
    plat::log::Debug(plat::log::TCategory::DataLog,
                     std::string("link broke while the stop took what had come: ") + e.what());
  }
}

bool TLogThread::LinkLost(std::int32_t readCount, const std::string& why) {
  plat::log::Warning(plat::log::TCategory::DataLog, "link lost during a run: " + why);
  restoring_ = true;
  bt_->LogRestartPending = true;
  // A broken link has been reported already, by the byte channel of whichever exchange found
  // it; a silent one is reported here, by the link, so that a stop coming now cannot drop it.
  bt_->LinkSilent(readCount);
  for (int i = 0; i < logframe::kGapSamples; ++i) Append(logframe::GapSample());
  plat::Clock& clock = plat::Runtime::Current().GetClock();
  auto waiting = [this] {
    return bt_->LogRunning.load() && !stopRequested_.load() && bt_->LogRestartPending.load();
  };
  // The connect code clears the mark without telling anyone: look again now and then.
  while (waiting()) clock.WaitFor(kLostLinkPollMs, [this] { return stopRequested_.load(); });
  if (StopRequested()) return false;
  badCrcCount_ = 0;
  restoring_ = false;
  return true;
}

bool TLogThread::Append(const logframe::TLogSample& s) {
  return owner_->Channels().Append(s, appendsClosed_);
}

void TLogThread::PostRecord(TOrlekMessage& record) {
  if (StopRequested()) return;
  plat::TThread::Synchronize(this, [this, &record] {
    // A stop that came while this waited for the UI thread wins.
    if (StopRequested() || !owner_->Broadcaster) return;
    owner_->Broadcaster->Broadcast(&record);
  });
}

void TLogThread::PostStopped() {
  // The run ends here: the channel is free, and a stop that this brings about has nothing to
  // wait for.
  hold_.Release();
  MarkTaken();
  PostRecord(stoppedRecord_);
}

void TLogThread::Fail(const std::string& text) {
  plat::log::Warning(plat::log::TCategory::DataLog, "run failed: " + text);
  // The failure ends the run: the channel and the stop wait for nothing more of it.
  hold_.Release();
  MarkTaken();
  if (StopRequested()) return;
  errorText_ = text;
  try {
    // Stopped first, the box after: its loop may let a search reconnect meanwhile, which must
    // find the run over (no restart) and the window showing it.
    plat::TThread::Synchronize(this, [this] {
      if (StopRequested() || !owner_->Broadcaster) return;
      owner_->Broadcaster->Broadcast(&stoppedRecord_);
      plat::ShowMessage(errorText_);
    });
  } catch (...) {
    // The program is closing: nobody is left to tell.
    plat::log::Debug(plat::log::TCategory::DataLog,
                     "run failure not shown: " + plat::log::CaughtText());
  }
}
