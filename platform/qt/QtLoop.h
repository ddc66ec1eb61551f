#pragma once
// Serves the platform's UI loop from inside Qt's event loop: queued closures, timers and
// animations run on the Qt thread, also while a modal Qt dialog runs its own nested loop.

#include <QObject>
#include <QTimer>
#include <atomic>
#include <memory>
#include <mutex>

#include "platform/EventLoop.h"

namespace plat::qt {

class LoopBridge : public QObject {
  Q_OBJECT
 public:
  // Installs itself as loop.OnWake; create it on the Qt thread, which must be the loop's UI thread.
  explicit LoopBridge(EventLoop& loop, QObject* parent = nullptr);
  ~LoopBridge() override;

  // Runs what is ready now (bounded in time so that painting keeps up) and re-arms the timer.
  // Invokable by name: a wake from another thread posts the call through Qt alone.
  Q_INVOKABLE void Serve();

 signals:
  // The platform loop was terminated; the application should quit.
  void LoopTerminated();

 private:
  struct Shared {
    std::mutex m;
    LoopBridge* self = nullptr;
    std::atomic<bool> pending{false};
  };
  void Rearm();

  EventLoop& loop_;
  QTimer timer_;
  std::shared_ptr<Shared> shared_;
};

}  // namespace plat::qt
