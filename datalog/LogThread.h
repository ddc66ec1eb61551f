#pragma once
// The log thread of one run: reads the converter's live frames from the byte channel, appends a
// sample per good frame to the log's channels, and handles a lost link by reporting it (message
// 11), marking the gap and waiting until the connect code has resumed the stream.
//
// The log owns the thread and joins it (it does not free itself). Its reports (messages 4 and 11,
// the error box) run on the UI thread through Synchronize and are dropped there once a stop has
// been requested, so a stop is never followed by a report of the run it ended.

#include <atomic>
#include <cstdint>
#include <string>

#include "MyLib/Sw/Bluetooth/OrlekBroadcaster.h"
#include "datalog/LogFrame.h"
#include "platform/Thread.h"

class TOrlekLog;
class TRXTX;
class TBTMethod;

class TLogThread : public plat::TThread {
 public:
  // Not started: the owner calls Start.
  TLogThread(TOrlekLog* owner, std::int32_t param);
  ~TLogThread() override;

  // Any thread. The thread ends after the read in progress, or at once while it waits for a
  // lost link, without any report.
  void RequestStop();
  // Only sets the flag (for callers that hold the channels' lock; RequestStop wakes the thread).
  void MarkStopRequested() { stopRequested_ = true; }
  bool StopRequested() const { return stopRequested_.load(); }
  // Appends test this flag under the channels' lock.
  const std::atomic<bool>& StopFlag() const { return stopRequested_; }

  // Consecutive frames with a wrong check byte.
  std::int32_t BadCrcCount() const { return badCrcCount_.load(); }

  // 200 bad frames in a row: the next read counts as a lost link.
  static constexpr std::int32_t kBadFramesLost = 200;
  // Look at the link flags this often while a lost link is restored.
  static constexpr std::int64_t kLostLinkPollMs = 20;
  // With no whole frame at hand, wait this long before reading: what has come by then is taken
  // in one go instead of waking for each of the 50 frames a second (live values show ten times a
  // second).
  static constexpr std::int64_t kReadBatchMs = 50;

 protected:
  void Execute() override;

 private:
  // Reads count bytes with the byte channel's busy flag held.
  [[nodiscard]] std::int32_t ReadHeld(void* buf, std::int32_t count);
  void WaitForFrames();
  // One frame: false when the thread is to end.
  bool ReadFrame();
  bool LinkLost(std::int32_t readCount);
  void PostRecord(TOrlekMessage& record);
  void PostStopped();
  // An error of the run: shown, then streaming stops (unless a stop was requested).
  void Fail(const std::string& text);
  bool Append(const logframe::TLogSample& s);

  TOrlekLog* const owner_;
  TRXTX* const link_;
  TBTMethod* const bt_;
  const std::int32_t param_;
  std::atomic<bool> stopRequested_{false};
  std::atomic<std::int32_t> badCrcCount_{0};
  logframe::TFrame frame_{};
  TLinkLostMessage linkLostRecord_;
  TOrlekMessage stoppedRecord_{msgStreamStopped};
  std::string errorText_;
};
