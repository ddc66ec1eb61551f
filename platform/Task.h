#pragma once
// Tasks: a procedure run on a worker thread, with a status and a cancel mark.

#include <atomic>
#include <functional>
#include <memory>
#include <string>

namespace plat {

class Runtime;

enum class TTaskStatus {
  Created,
  WaitingToRun,
  Running,
  Completed,
  WaitingForChildren,
  Canceled,
  Exception
};

const char* TaskStatusName(TTaskStatus s);

class TTask;
using ITask = std::shared_ptr<TTask>;

class TTask : public std::enable_shared_from_this<TTask> {
 public:
  static ITask Create(std::function<void()> proc);
  static ITask Run(std::function<void()> proc);

  explicit TTask(std::function<void()> proc);
  TTask(const TTask&) = delete;
  TTask& operator=(const TTask&) = delete;

  ITask Start();
  // Only marks the task: a running body goes on. A marked task reports Canceled from then on,
  // also after its body has ended, unless the body ended by an error.
  void Cancel();
  bool CancelRequested() const { return cancel_; }
  TTaskStatus Status() const;
  // Waits on the program's clock until the body has ended (or the time-out); true when ended.
  bool Wait(std::int64_t timeoutMs = -1);
  bool BodyEnded() const { return ended_; }
  std::string ErrorText() const;

 private:
  void Body();

  Runtime& runtime_;
  std::function<void()> proc_;
  std::atomic<TTaskStatus> status_{TTaskStatus::Created};
  std::atomic<bool> cancel_{false};
  std::atomic<bool> ended_{false};
  std::string error_;
};

}  // namespace plat
