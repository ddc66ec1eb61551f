#include "platform/qt/QtLoop.h"

#include "platform/qt/FormView.h"

#include <QApplication>
#include <QPointer>
#include <algorithm>
#include <chrono>
#include <climits>
#include <vector>

namespace plat::qt {

LoopBridge::LoopBridge(EventLoop& loop, QObject* parent)
    : QObject(parent), loop_(loop), shared_(std::make_shared<Shared>()) {
  shared_->self = this;
  timer_.setSingleShot(true);
  timer_.setTimerType(Qt::PreciseTimer);
  connect(&timer_, &QTimer::timeout, this, &LoopBridge::Serve);
  // Called from any thread: only ask the Qt thread to serve, once until it has. The call goes by
  // name so that nothing our code allocates here is read on the Qt thread: Qt's own queue carries
  // it, whose locking ThreadSanitizer cannot see.
  loop_.OnWake = [shared = shared_] {
    if (shared->pending.exchange(true)) return;
    std::lock_guard lk(shared->m);
    if (shared->self) QMetaObject::invokeMethod(shared->self, "Serve", Qt::QueuedConnection);
  };
  loop_.OnArm = [this] { Rearm(); };
  loop_.OnPaintNow = [] {
    std::vector<QPointer<FormView>> views;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* view = qobject_cast<FormView*>(w)) {
        view->PaintNow();
        view->HoldCloses();
        views.emplace_back(view);
      }
    // Hands the painted window to the window system before the caller blocks. User input waits
    // and so does a close: the caller goes on with the work it painted for.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    for (const QPointer<FormView>& view : views)
      if (view) view->ReleaseCloses();
  };
  // Whatever was posted before the bridge existed.
  shared_->pending = true;
  QMetaObject::invokeMethod(this, &LoopBridge::Serve, Qt::QueuedConnection);
}

LoopBridge::~LoopBridge() {
  loop_.OnWake = nullptr;
  loop_.OnArm = nullptr;
  loop_.OnPaintNow = nullptr;
  std::lock_guard lk(shared_->m);
  shared_->self = nullptr;
}

void LoopBridge::Serve() {
  shared_->pending = false;
  if (loop_.Terminated()) {
    timer_.stop();
    emit LoopTerminated();
    return;
  }
  // A closure may open a modal box whose nested loop calls Serve again. The queue is taken one
  // closure at a time, and before each the loop wakes us again for what is left (clearing pending
  // above lets that wake through), so the box's loop serves the rest.
  const auto start = std::chrono::steady_clock::now();
  while (loop_.ProcessOne()) {
    if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(20)) {
      // Let Qt paint and take input; come back for the rest.
      if (!shared_->pending.exchange(true))
        QMetaObject::invokeMethod(this, &LoopBridge::Serve, Qt::QueuedConnection);
      break;
    }
  }
  Rearm();
  // What the pass changed reaches the screen now, one paint per window, rather than on another
  // turn of Qt's loop.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* view = qobject_cast<FormView*>(w)) view->FlushChanges();
}

void LoopBridge::Rearm() {
  const std::int64_t next = loop_.NextDueMs();
  if (next == Clock::kForever) {
    timer_.stop();
    return;
  }
  const std::int64_t wait = std::clamp<std::int64_t>(next - loop_.GetClock().NowMs(), 0, INT_MAX);
  timer_.start(static_cast<int>(wait));
}

}  // namespace plat::qt
