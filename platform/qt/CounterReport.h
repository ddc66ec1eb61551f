#pragma once
// Reports the run's counters to a measuring script: on SIGUSR1 the line of RunCounters goes to
// the script events (<folder>/events.txt with QUORVANT_SCREENSHOTS set, else nowhere). Also
// counts the UI thread's wake-ups, from Qt's event dispatcher.

#include <QObject>
#include <QSocketNotifier>
#include <memory>

#include "platform/RunCounters.h"

namespace plat::qt {

class CounterReport : public QObject {
  Q_OBJECT
 public:
  // On the UI thread, after the application object. One at a time: it owns SIGUSR1 while it
  // lives and gives back the action it found when it goes.
  explicit CounterReport(RunCounters& counters, QObject* parent = nullptr);
  ~CounterReport() override;

 private:
  void Report();

  RunCounters& counters_;
  int readFd_ = -1;
  std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace plat::qt
