/*
 * Checks before Qt starts whether a window can be opened, then builds and runs the Qt application.
 * Main does the work in order: DisplayProblem, then App, then the caller's setup, then Exec, with
 * a failing setup ending in WindowFailed. App's constructor builds the QApplication first, then a
 * Runtime with Qt message boxes, clipboard and log sink, then a LoopBridge over the runtime's loop
 * and a CounterReport. The destructor runs the AtExit callbacks first and then frees these in
 * reverse order, so Qt outlives the runtime.
 */
#include "platform/qt/QtApp.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QApplication>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/EventLoop.h"
#include "platform/qt/CounterReport.h"
#include "platform/qt/QtClipboard.h"
#include "platform/qt/QtDialogs.h"
#include "platform/qt/QtLog.h"
#include "platform/qt/QtLoop.h"

namespace plat::qt {
namespace {

// Platforms that need no display: DisplayProblem accepts them unchecked, and WindowFailed shows no
// message box on them.
const char* const kHeadlessPlatforms[] = {"offscreen", "minimal", "minimalegl",
                                          "vnc",       "linuxfb", "eglfs"};

std::string ProgramName(int argc, char** argv) {
  // Without argv[0] a fixed name is used; only the text after the last '/' is kept, so
  // "/usr/bin/x" gives "x".
  const char* name = (argc > 0 && argv[0]) ? argv[0] : "quorvant";
  if (const char* slash = std::strrchr(name, '/')) name = slash + 1;
  return name;
}

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// Only whether connect succeeds matters, and the socket is closed either way. For an abstract
// name, byte 0 of sun_path stays zero from addr{} and the name follows it.
bool ConnectUnix(const std::string& path, bool abstract) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::size_t off = abstract ? 1 : 0;
  // The name, plus the leading byte if there is one, must fit in sun_path; a name that is too long
  // counts as unreachable.
  if (path.size() + off >= sizeof addr.sun_path) {
    ::close(fd);
    return false;
  }
  std::memcpy(addr.sun_path + off, path.data(), path.size());
  // The length covers exactly the bytes used, because an abstract name has no terminating zero.
  const auto len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + off + path.size());
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), len) == 0;
  ::close(fd);
  return ok;
}

// A local X display ("[unix]:N[.S]") is reachable when its socket accepts; others are trusted.
std::string X11Problem(const std::string& display) {
  if (display.empty()) return "no X display (DISPLAY is not set)";
  const auto colon = display.rfind(':');
  if (colon == std::string::npos) return "DISPLAY \"" + display + "\" is not a display name";
  const std::string host = display.substr(0, colon);
  // A named remote host is not probed and passes.
  if (!host.empty() && host != "unix") return "";
  std::string number = display.substr(colon + 1);
  // The screen suffix is dropped, so ":0.1" probes the socket "/tmp/.X11-unix/X0".
  number = number.substr(0, number.find('.'));
  if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos)
    return "DISPLAY \"" + display + "\" is not a display name";
  const std::string path = "/tmp/.X11-unix/X" + number;
  if (ConnectUnix(path, true) || ConnectUnix(path, false)) return "";
  return "the X display " + display + " does not answer";
}

}  // namespace

std::string App::DisplayProblem() {
  std::string platform = Env("QT_QPA_PLATFORM");
  // Anything from the first ':' or ';' on is dropped before the name is compared.
  platform = platform.substr(0, platform.find_first_of(":;"));
  for (const char* headless : kHeadlessPlatforms)
    if (platform == headless) return "";
  if (platform.rfind("wayland", 0) == 0)
    return Env("WAYLAND_DISPLAY").empty() ? "no Wayland display (WAYLAND_DISPLAY is not set)" : "";
  if (platform.empty() || platform == "xcb") {
    const std::string x = X11Problem(Env("DISPLAY"));
    if (x.empty()) return "";
    // When no platform is named, a set WAYLAND_DISPLAY is accepted in place of a working X
    // display.
    if (platform.empty() && !Env("WAYLAND_DISPLAY").empty()) return "";
    return x;
  }
  return "";  // some other platform plugin asked for by name: let Qt judge it
}

App::App(int& argc, char** argv, std::unique_ptr<Clock> clock) : argc_(argc) {
  // QApplication is given the member argc_, which lives as long as this object.
  qapp_ = std::make_unique<QApplication>(argc_, argv);
  // Qt switches the C library to the user's locale; the program reads and writes numbers itself
  // (with the locale's separator where it shows them), so the C library stays at "C".
  std::setlocale(LC_NUMERIC, "C");
  runtime_ = std::make_unique<Runtime>(std::move(clock), std::make_unique<QtDialogs>());
  runtime_->SetClipboard(std::make_unique<QtClipboard>());
  runtime_->SetLogSink(std::make_unique<QtLogSink>());
  bridge_ = std::make_unique<LoopBridge>(runtime_->Loop());
  // When the platform loop is terminated, Qt's loop quits with status 0.
  QObject::connect(bridge_.get(), &LoopBridge::LoopTerminated, qapp_.get(),
                   [] { QCoreApplication::exit(0); });
  counterReport_ = std::make_unique<CounterReport>(runtime_->Counters());
}

App::~App() {
  // Each callback is taken off before it runs, so one added by a running callback still runs in
  // this loop.
  while (!atExit_.empty()) {
    auto fn = std::move(atExit_.back());
    atExit_.pop_back();
    Guarded(fn);
  }
  // The report and bridge go before the runtime whose loop and counters they use.
  counterReport_.reset();
  bridge_.reset();
  runtime_.reset();
  qapp_.reset();
}

int App::Exec() {
  return qapp_->exec();
}

int App::WindowFailed(const char* program, const std::string& reason) {
  std::fprintf(stderr, "%s: cannot build the window: %s\n", program, reason.c_str());
  bool screen = true;
  for (const char* headless : kHeadlessPlatforms)
    if (QGuiApplication::platformName() == QLatin1String(headless)) screen = false;
  // A message box is shown only on a real screen and only when a runtime exists to show it.
  if (screen && Runtime::TryCurrent()) ShowMessage(reason);
  return 1;
}

int App::Main(int argc, char** argv, const std::function<void(App&)>& setup) {
  const std::string name = ProgramName(argc, argv);
  const std::string problem = DisplayProblem();
  if (!problem.empty()) {
    std::fprintf(stderr,
                 "%s: cannot open a window: %s.\nStart it on a desktop, or set "
                 "QT_QPA_PLATFORM=offscreen to run without one.\n",
                 name.c_str(), problem.c_str());
    return 1;
  }
  App app(argc, argv);
  // The App is destroyed on every return, so its AtExit callbacks run after a failed setup too.
  try {
    setup(app);
  } catch (const std::exception& e) {
    return WindowFailed(name.c_str(), e.what());
  } catch (...) {
    return WindowFailed(name.c_str(), "Unknown error");
  }
  return app.Exec();
}

}  // namespace plat::qt
