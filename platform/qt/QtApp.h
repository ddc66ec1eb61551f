#pragma once
// The program's Qt application: QApplication, the platform runtime on the real clock, real
// message boxes, and the platform's UI loop served from Qt's loop.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/Runtime.h"

class QApplication;

namespace plat::qt {

class LoopBridge;
class CounterReport;

class App {
 public:
  // Empty when Qt can open a window (or runs offscreen); otherwise what is missing, in words for
  // the user. Checked before Qt is started, because Qt aborts without a display.
  static std::string DisplayProblem();

  // The calling thread becomes the UI thread. argv must outlive the object.
  App(int& argc, char** argv, std::unique_ptr<Clock> clock = Clock::MakeReal());
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  QApplication& Qt() { return *qapp_; }
  Runtime& GetRuntime() { return *runtime_; }
  LoopBridge& Bridge() { return *bridge_; }

  // Runs Qt's loop until the last window closes or the platform loop is terminated.
  int Exec();

  // Runs fn when the application object goes, newest first, while Qt and the runtime still
  // exist: the place to free windows and forms made in setup.
  void AtExit(std::function<void()> fn) { atExit_.push_back(std::move(fn)); }

  // A window could not be built: says why on stderr and, when there is a screen to answer it
  // on, in a message box. Returns the program's exit status, 1.
  static int WindowFailed(const char* program, const std::string& reason);

  // The program entry in one call: without a display it says so on stderr and returns 1;
  // otherwise it builds the application, runs setup (which creates and shows the forms) and
  // runs. A failure of setup ends it through WindowFailed. Returns Exec's result.
  static int Main(int argc, char** argv, const std::function<void(App&)>& setup);

 private:
  int argc_;
  std::vector<std::function<void()>> atExit_;
  std::unique_ptr<QApplication> qapp_;
  std::unique_ptr<Runtime> runtime_;
  std::unique_ptr<LoopBridge> bridge_;
  std::unique_ptr<CounterReport> counterReport_;
};

}  // namespace plat::qt
