#include "platform/qt/CounterReport.h"

#include <fcntl.h>
#include <unistd.h>

#include <QAbstractEventDispatcher>
#include <atomic>
#include <cerrno>
#include <csignal>

#include "platform/ScriptEvents.h"

namespace plat::qt {
namespace {

// A signal handler reaches nothing but what lies at file scope: the pipe's end it writes to.
std::atomic<int> gSignalFd{-1};
struct sigaction gPrevious {};

// Async-signal-safe: one write of one byte; a full pipe already has a report waiting.
void OnSignal(int) {
  const int saved = errno;
  const int fd = gSignalFd.load();
  if (fd >= 0) {
    const char one = 1;
    [[maybe_unused]] const ssize_t w = ::write(fd, &one, 1);
  }
  errno = saved;
}

}  // namespace

CounterReport::CounterReport(RunCounters& counters, QObject* parent)
    : QObject(parent), counters_(counters) {
  if (QAbstractEventDispatcher* d = QAbstractEventDispatcher::instance())
    connect(d, &QAbstractEventDispatcher::awake, this, [this] { counters_.CountWakeup(); });
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return;  // no report; the program goes on
  readFd_ = fds[0];
  gSignalFd = fds[1];
  notifier_ = std::make_unique<QSocketNotifier>(readFd_, QSocketNotifier::Read);
  connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { Report(); });
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGUSR1, &action, &gPrevious);
}

CounterReport::~CounterReport() {
  if (readFd_ < 0) return;
  ::sigaction(SIGUSR1, &gPrevious, nullptr);
  notifier_.reset();
  const int writeFd = gSignalFd.exchange(-1);
  ::close(writeFd);
  ::close(readFd_);
}

void CounterReport::Report() {
  char drain[64];
  while (::read(readFd_, drain, sizeof drain) > 0) {
  }
  ReportScriptEvent(counters_.Line());
}

}  // namespace plat::qt
