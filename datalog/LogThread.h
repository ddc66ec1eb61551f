#pragma once
// The log thread of one run: reads the converter's live frames from the byte channel, appends a
// sample per good frame to the log's channels, and handles a lost link by reporting it
// (msgLinkLost), marking the gap and waiting until the connect code has resumed the stream.
//
// The log owns the thread and joins it (it does not free itself). Its reports (msgStreamStopped,
// the error box) run on the UI thread through Synchronize and are dropped there once a stop has
// been requested, so a stop is never followed by a report of the run it ended. A lost link is the
// link's news, not the run's: the link object reports it, so that a search starts also when the
// run is stopped meanwhile. The run holds the byte channel's busy flag (TRunLinkHold) from before
// its start word to its end; a failure ends the run, and the flag goes before its box.
//
// A stop loses no frame the program already has: told to stop, the thread appends every whole
// frame in the receive buffer and in the socket, without waiting for more, and only then does
// the log close the appends. At most the frame still arriving is lost.

#include <atomic>
#include <cstdint>
#include <string>
#include <utility>

#include "MyLib/Sw/Bluetooth/OrlekBroadcaster.h"
#include "datalog/LogFrame.h"
#include "platform/Thread.h"

class TOrlekLog;
class TRXTX;
class TBTMethod;

// A run's hold on the byte channel's busy flag (TRXTX::LinkFree), which only runs take: the
// settings read and write refuse while it is held, so that they never take the stream's frames
// for their answer. Taken before the start word goes out, handed to the run's thread, let go when
// the run ends or its start fails.
class TRunLinkHold {
 public:
  TRunLinkHold() = default;
  explicit TRunLinkHold(TRXTX* link);
  ~TRunLinkHold() { Release(); }
  TRunLinkHold(TRunLinkHold&& other) noexcept;
  TRunLinkHold& operator=(TRunLinkHold&& other) noexcept;
  TRunLinkHold(const TRunLinkHold&) = delete;
  TRunLinkHold& operator=(const TRunLinkHold&) = delete;
  void Release();

 private:
  TRXTX* link_ = nullptr;
};

class TLogThread : public plat::TThread {
 public:
  // Not started: the owner calls Start. Kept: the system's interface passes the start's param;
  // nothing reads it.
  TLogThread(TOrlekLog* owner, std::int32_t param);
  ~TLogThread() override;

  // Before Start: the run's hold on the byte channel, let go when the thread ends.
  void AdoptLinkHold(TRunLinkHold hold) { hold_ = std::move(hold); }
  // Any thread. The thread takes the whole frames already received (see HasTakenReceived),
  // then ends without any report; while it waits for a lost link it ends at once.
  void RequestStop();
  bool StopRequested() const { return stopRequested_.load(); }
  // From here on no append of this thread is stored; call it under the channels' lock, so that
  // an append in progress either lands before it or not at all.
  void CloseAppends() { appendsClosed_ = true; }
  // Nothing more of what was received before the stop will be appended: the thread has taken
  // it, or has none to take (the link is being restored, the run failed or never got going).
  bool HasTakenReceived() const { return takenReceived_.load() || restoring_.load(); }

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
  // At a stop, frames already received are taken without waiting, at most this many (a peer
  // that floods cannot hold the stop).
  static constexpr std::int32_t kTakeReceivedMaxFrames = 4096;
  // How long a stop waits for the thread to take them: enough for the rest of a frame that is
  // arriving, short enough not to be felt when the converter has gone silent.
  static constexpr std::int64_t kTakeReceivedWaitMs = 100;

 protected:
  void Execute() override;

 private:
  // Reads count bytes; the run holds the byte channel's busy flag.
  [[nodiscard]] std::int32_t Read(void* buf, std::int32_t count);
  void WaitForFrames();
  // One frame: false when the thread is to end.
  bool ReadFrame();
  // Checks a whole frame in frame_ and stores it when good; a bad one moves the reading
  // position one byte further (read with `read`).
  void TakeFrame(std::int32_t (TLogThread::*read)(void*, std::int32_t));
  // Reads only what has already arrived: a short result consumes nothing.
  std::int32_t ReadArrived(void* buf, std::int32_t count);
  // Told to stop: appends every whole frame already received, in order.
  void TakeReceivedFrames();
  // Nothing more will be appended; wakes a stop that waits for it.
  void MarkTaken();
  // The frames stopped (why says how, for the log line): reported, gap marked, restore awaited.
  bool LinkLost(std::int32_t readCount, const std::string& why);
  void PostRecord(TOrlekMessage& record);
  void PostStopped();
  // An error of the run: streaming stops, then the error is shown (neither when a stop was
  // requested).
  void Fail(const std::string& text);
  bool Append(const logframe::TLogSample& s);

  TOrlekLog* const owner_;
  TRXTX* const link_;
  TBTMethod* const bt_;
  const std::int32_t param_;
  std::atomic<bool> stopRequested_{false};
  std::atomic<bool> appendsClosed_{false};
  std::atomic<bool> takenReceived_{false};
  // The link was lost (reported or broken): bytes left in the receive buffer are no frames of
  // this stream.
  std::atomic<bool> restoring_{false};
  std::atomic<std::int32_t> badCrcCount_{0};
  TRunLinkHold hold_;
  logframe::TFrame frame_{};
  TOrlekMessage stoppedRecord_{msgStreamStopped};
  std::string errorText_;
};
