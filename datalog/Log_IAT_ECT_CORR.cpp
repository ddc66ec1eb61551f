#include "datalog/Log_IAT_ECT_CORR.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <string>
#include <utility>

#include "MyLib/Sw/Bluetooth/BTConfig.h"
#include "converter/Commands.h"
#include "converter/RXTX.h"
#include "converter/Table_IAT_ECT_CORR.h"
#include "datalog/LogThread.h"
#include "datalog/O2Sensor.h"
#include "platform/Dialogs.h"
#include "platform/Log.h"
#include "platform/Runtime.h"

namespace {
// How long a stop waits for another exchange to let go of the link before it skips the stop
// word.
constexpr std::int64_t kStopLockWaitMs = 2500;
}  // namespace

TOrlekLog::TOrlekLog(plat::TComponent* owner, TTabGrid* o2Grid, TRXTX* link,
                     TOrlekBroadcaster* broadcaster)
    : plat::TComponent(owner), Broadcaster(broadcaster) {
  if (Broadcaster) Broadcaster->Subscribe(this);
  Link = link;
  MarkerPressed = false;
  AutoCorrEnabled = false;
  VFall = false;
  MafPulsations = 10;
  O2Grid = o2Grid;
  Stopped = true;
  CorrValue = 0;
  FastInterval = 2;
  FineInterval = 4;
  SetDefaults();
}

TOrlekLog::~TOrlekLog() {
  EndThread();
}

void TOrlekLog::SetDefaults() {
  ForcedIdleRpm = 1200;
  ForcedIdleTps = 2;
}

void TOrlekLog::ClearChannels() {
  channels_.Clear();
}

void TOrlekLog::Dispatch(TOrlekMessage& msg) {
  if (msg.Msg == msgStreamStarted) {
    StartLog(msg.Msg, static_cast<TStreamStartedMessage&>(msg).Param);
  } else if (msg.Msg == msgStreamStopped) {
    StopLog();
  }
}

std::int32_t TOrlekLog::GetTablePoint(std::int32_t index) const {
  if (!Table) return 0;
  return static_cast<std::int16_t>(Table->GetPoint(index));
}

void TOrlekLog::SetTablePoint(std::int32_t index, std::int32_t value) {
  if (Table) Table->SetPointFromLog(index, static_cast<std::int16_t>(value), true);
}

// ---- runs ---------------------------------------------------------------------------------------

bool TOrlekLog::ThreadAlive() const {
  return thread_ && thread_->Started() && !thread_->Finished();
}

void TOrlekLog::StopThread() {
  // Closed under the channels' lock: an append that has not yet taken it is dropped.
  channels_.Locked([this] { thread_->CloseAppends(); });
  thread_->RequestStop();
}

void TOrlekLog::TakeReceivedFrames() {
  TLogThread* t = thread_.get();
  t->RequestStop();
  plat::Runtime* rt = plat::Runtime::TryCurrent();
  if (!rt) return;
  // A plain wait, not serving the loop: nothing may start or stop a run meanwhile. The thread
  // never waits for this thread while it takes them (its reports are marked before they go),
  // and the bound covers a read that waits for the rest of a frame.
  rt->GetClock().WaitFor(TLogThread::kTakeReceivedWaitMs,
                         [t] { return t->HasTakenReceived() || !t->Started() || t->Finished(); });
}

void TOrlekLog::EndThread() {
  if (!thread_) return;
  StopThread();
  // The thread drops its reports once it sees the stop, so serving the loop here lets one that
  // is already waiting for the UI thread finish.
  plat::WaitServingLoop([this] { return !thread_->Started() || thread_->Finished(); });
  thread_.reset();
}

void TOrlekLog::StartLog(std::int32_t /*msg*/, std::int32_t param) {
  // One run at a time: the last run's thread ends after its read in progress.
  EndThread();
  StartParam = param;
  ClearChannels();
  HasData = false;
  Recording = true;
  // The run owns the channel from its first word: a read or a write that comes between the word
  // and the thread's first read waits for the stop instead of taking the stream's frames.
  TRunLinkHold hold(Link);
  std::optional<std::string> failure = SendStart();
  const bool startWordSent = !failure;
  if (!failure) failure = StartThread(param, hold);
  if (failure) {
    hold.Release();
    // Settled before the stop word and the box, either of which may serve the loop and let a
    // search reconnect meanwhile: a start that did not go out, or that no thread reads, is no
    // run to resume. A start word that went out is taken back.
    FailStart();
    if (startWordSent) SendStop(false);
    plat::ShowMessage(*failure);
    return;
  }
  if (logTimer_) logTimer_->SetEnabled(true);
  Stopped = false;
}

std::optional<std::string> TOrlekLog::SendStart() {
  std::optional<TExchangeLock> lock;
  if (const auto refusal = TRXTX::CommandRefusal(Link, lock)) return std::string(*refusal);
  try {
    Link->Purge();
    Link->Write(cmd::kLogStart);
  } catch (const std::exception& e) {
    plat::log::Warning(plat::log::TCategory::DataLog,
                       std::string("streaming not started: ") + e.what());
    return TRXTX::FailureText(e, TRXTX::kCommandLinkLostText);
  }
  return std::nullopt;
}

std::optional<std::string> TOrlekLog::StartThread(std::int32_t param, TRunLinkHold& hold) {
  try {
    thread_ = std::make_unique<TLogThread>(this, param);
    thread_->AdoptLinkHold(std::move(hold));
    thread_->Start();
    return std::nullopt;
  } catch (const std::exception& e) {
    // No thread reads the stream and none will end this run: the hold goes with the thread.
    plat::log::Warning(plat::log::TCategory::DataLog,
                       std::string("log thread not started: ") + e.what());
    thread_.reset();
    return std::string(kThreadNotStartedText) + e.what();
  }
}

// Back to the stopped state everywhere: the window restores its pictures and controls on
// msgStreamStopped, which finds this log already stopped.
void TOrlekLog::FailStart() {
  Recording = false;
  Stopped = true;
  ClearRunFlagsOfLink();
  if (Broadcaster) {
    TOrlekMessage stopped(msgStreamStopped);
    Broadcaster->Broadcast(&stopped);
  }
}

void TOrlekLog::ClearRunFlagsOfLink() {
  if (TBTMethod* bt = Link ? Link->LinkObject() : nullptr) bt->EndLogRun();
}

void TOrlekLog::StopLog() {
  if (logTimer_) logTimer_->SetEnabled(false);
  const TBTMethod* bt = Link ? Link->LinkObject() : nullptr;
  const bool restoring = bt && bt->LogRestartPending.load();
  // However the run ended (the stop button, or the run's own thread), no reconnect resumes it.
  ClearRunFlagsOfLink();
  if (Stopped) return;
  // Frames already received belong to the run; after them no sample can follow, so what is
  // plotted and saved is final.
  if (thread_) {
    TakeReceivedFrames();
    StopThread();
  }
  Stopped = true;
  Recording = false;
  SendStop(restoring);
  if (!HasData) return;
  const auto samples = static_cast<std::int32_t>(channels_.Size(logch::kWord0Low));
  SmoothO2(kSmoothFrom, samples - kPlotTailSamples);
  PlotRun(samples);
}

void TOrlekLog::PlotRun(std::int32_t samples) {
  ViewStart = 0;
  ViewEnd = samples - kPlotTailSamples;
  SetZoomStep(samples - kPlotTailSamples);
  // A new run is no zoom or scroll of the last one.
  if (PlotWindow(ZoomStep)) ShowWholeRun();
}

// The local stop holds whatever happens to the stop word: a link being restored gets none (the
// connect code will not resume a run that no longer runs), and a send that fails is let go
// quietly: the link is dead, which the run's own read has already reported or the next command
// will.
void TOrlekLog::SendStop(bool restoring) {
  if (!Link || !Link->IsConnected() || restoring) return;
  // Another exchange holds the link only briefly; serve the loop so that one waiting for the UI
  // thread can end.
  plat::Runtime* rt = plat::Runtime::TryCurrent();
  if (Link->ExchangeLocked() && rt && rt->Loop().OnUiThread())
    rt->Loop().RunUntil([this] { return !Link->ExchangeLocked(); }, kStopLockWaitMs);
  TExchangeLock lock(*Link, TExchangeLock::TMode::TryLive);
  if (!lock.OwnsLock()) {
    plat::ShowMessage(std::string(TRXTX::kBusyText));
    return;
  }
  try {
    Link->Write(cmd::kStop);
  } catch (const std::exception& e) {
    plat::log::Warning(plat::log::TCategory::DataLog,
                       std::string("stop command not sent: ") + e.what());
  }
}

// ---- live values --------------------------------------------------------------------------------

void TOrlekLog::LogTimerTimer(plat::TComponent* /*sender*/) {
  if (const TBTMethod* bt = Link ? Link->LinkObject() : nullptr; bt && bt->LogRestartPending.load())
    return;
  TLiveDataMessage live;
  bool have = false;
  channels_.Read([&](const TChannelData& d) {
    if (d.R[logch::kRawWord7].empty() || d.C[logch::kO2].empty()) return;
    for (std::size_t r = 0; r < logch::kRawCount; ++r)
      live.Raw[r] = d.R[r].empty() ? 0 : d.R[r].back();
    live.O2Value = d.C[logch::kO2].back();
    have = true;
  });
  if (!have) return;
  O2Display(live.O2Value, kO2SensorNarrowBand, live.O2Level, live.O2Colour, live.O2Text);
  if (Broadcaster) Broadcaster->Broadcast(&live);
}

void TOrlekLog::SmoothO2(std::int32_t from, std::int32_t to) {
  if (from < kSmoothBefore) return;
  channels_.Modify([&](TChannelData& d) {
    const auto& o2 = d.C[logch::kO2];
    auto& smooth = d.C[logch::kO2Smooth];
    // The window must lie inside the O2 channel and the result inside the smoothed one, whatever
    // their lengths.
    const std::int64_t lastByO2 =
        static_cast<std::int64_t>(o2.size()) - (kSmoothWidth - kSmoothBefore);
    const std::int64_t end = std::min(
        {static_cast<std::int64_t>(to), lastByO2 + 1, static_cast<std::int64_t>(smooth.size())});
    if (from >= end) return;
    // A running sum over the 40-sample window: each step adds one sample and drops one.
    std::int64_t sum = 0;
    for (std::int64_t k = from - kSmoothBefore; k < from - kSmoothBefore + kSmoothWidth; ++k)
      sum += o2[static_cast<std::size_t>(k)];
    for (std::int64_t i = from;; ++i) {
      smooth[static_cast<std::size_t>(i)] =
          static_cast<std::int32_t>(static_cast<double>(sum) / kSmoothWidth);
      if (i + 1 >= end) break;
      sum += o2[static_cast<std::size_t>(i + kSmoothWidth - kSmoothBefore)];
      sum -= o2[static_cast<std::size_t>(i - kSmoothBefore)];
    }
  });
}
