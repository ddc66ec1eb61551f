#pragma once
// Threads of the program and the ways a worker hands work to the UI thread.

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace plat {

class Runtime;

class TThread {
 public:
  // A thread never runs before Start: a C++ base cannot start a body the derived class has not
  // finished constructing.
  TThread();
  virtual ~TThread();
  TThread(const TThread&) = delete;
  TThread& operator=(const TThread&) = delete;

  void Start();
  void Terminate();
  bool Terminated() const { return terminated_; }
  // Blocks (on the clock) until Execute has ended. Not for self-freeing threads.
  void WaitFor();
  bool Finished() const { return finished_; }
  bool Started() const { return started_; }
  // Set before Start: the object deletes itself when Execute has ended.
  bool FreeOnTerminate = false;
  // What ended Execute, if an exception did.
  std::string FatalException() const;

  // From a worker: the UI thread runs proc while the worker waits; an exception of proc is raised
  // again here. On the UI thread: runs proc at once. After the loop stopped: raises ELoopStopped.
  static void Synchronize(TThread* thread, const std::function<void()>& proc);
  // From a worker: runs later on the UI thread. On the UI thread: runs at once.
  static void Queue(TThread* thread, std::function<void()> proc);
  // Always runs later on the UI thread, also when called there.
  static void ForceQueue(TThread* thread, std::function<void()> proc);
  static bool IsMainThread();

 protected:
  virtual void Execute() = 0;
  // Terminate calls it; a thread that must wake its own wait on termination overrides it.
  virtual void TerminatedSet() {}

 private:
  void Body();

  Runtime& runtime_;
  std::thread thread_;
  std::atomic<bool> terminated_{false};
  std::atomic<bool> started_{false};
  std::atomic<bool> finished_{false};
  std::string fatal_;
};

}  // namespace plat
