// The preset drop-down opens on every click under a real X server (Xvfb), driven by real X input
// (xdotool). The offscreen run starts Xvfb and runs this test again inside it; skipped where
// Xvfb or xdotool are missing.

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QListWidget>
#include <QWindow>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "QtTestUtil.h"
#include "emulator/BluetoothPeer.h"
#include "emulator/Converter.h"
#include "mainwindow/TabbedTemplate.h"
#include "platform/Dialogs.h"
#include "platform/Runtime.h"
#include "platform/bluetooth/Bluetooth.h"
#include "platform/qt/FormView.h"
#include "platform/qt/QtLoop.h"

namespace {

namespace fs = std::filesystem;

constexpr int kOpenings = 12;

bool OnPath(const char* tool) {
  return std::system(("command -v " + std::string(tool) + " >/dev/null 2>&1").c_str()) == 0;
}

// Xvfb on the first free display, which it names on a pipe once it takes clients: runs at the
// same time (two ctest runs) never pick the same display. On a loaded machine it may take tens of
// seconds. The display, or -1 when Xvfb ended or named none in time (then it is ended).
int StartXvfb(pid_t& xvfb) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  const std::string fd = std::to_string(fds[1]);
  xvfb = fork();
  if (xvfb == 0) {
    close(fds[0]);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-noreset", "-screen", "0", "600x800x24",
           "-nolisten", "tcp", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  std::string said;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (xvfb > 0 && said.find('\n') == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd p{fds[0], POLLIN, 0};
    const int ready = poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    char buf[16];
    const ssize_t n = read(fds[0], buf, sizeof buf);
    if (n <= 0) break;  // it ended
    said.append(buf, static_cast<std::size_t>(n));
  }
  close(fds[0]);
  if (xvfb > 0 && said.find('\n') != std::string::npos) return std::stoi(said);
  if (xvfb > 0) {
    kill(xvfb, SIGTERM);
    waitpid(xvfb, nullptr, 0);
  }
  return -1;
}

void Xdotool(const std::string& args) {
  ASSERT_EQ(std::system(("xdotool " + args + " >/dev/null 2>&1").c_str()), 0) << args;
}

// Inside Xvfb: the real main window, its preset row enabled as after a good identify.
void OpenAndCloseThePresetDropDown() {
  fs::path data = fs::path(__FILE__).parent_path().parent_path().parent_path() / "data";
  fs::current_path(data);
  plat::TestRuntime rt;
  plat::qt::LoopBridge bridge{rt.Loop()};
  auto converter = std::make_shared<emu::Converter>();
  plat::bt::ScopedBackendOverride backend(emu::MakeBluetoothBackend(converter));
  TTabbedForm::ResetUnitStateForTesting();
  auto form = std::make_unique<TTabbedForm>(nullptr);
  TabbedForm = form.get();
  auto view = std::make_unique<plat::qt::FormView>(*form);
  form->Show();
  for (plat::TControl* c :
       {static_cast<plat::TControl*>(form->Layout1), static_cast<plat::TControl*>(form->Layout10),
        static_cast<plat::TControl*>(form->SettingsCombo)})
    c->SetEnabled(true);
  form->MTabControl->SetTabIndex(3);
  ASSERT_TRUE(
      qtest::SpinUntil([&] { return view->isVisible() && view->windowHandle()->isExposed(); }));
  qtest::SpinUntil([] { return false; }, 300);

  const plat::TRectF r = form->SettingsCombo->AbsoluteRect();
  const std::string win = std::to_string(view->winId());
  const std::string at = std::to_string(static_cast<int>((r.Left + r.Right) / 2)) + " " +
                         std::to_string(static_cast<int>((r.Top + r.Bottom) / 2));
  // A point of the page where a click does nothing: the label above the live values.
  auto* label = dynamic_cast<plat::TControl*>(form->FindByName("Sensor_lbl"));
  ASSERT_NE(label, nullptr);
  const plat::TRectF lr = label->AbsoluteRect();
  const std::string elsewhere = std::to_string(static_cast<int>(lr.Left + 20)) + " " +
                                std::to_string(static_cast<int>((lr.Top + lr.Bottom) / 2));
  for (int i = 0; i < kOpenings; ++i) {
    Xdotool("mousemove --window " + win + " " + at + " click 1");
    EXPECT_TRUE(qtest::SpinUntil(
        [&] { return view->ActiveDropDown() && view->ActiveDropDown()->isVisible(); }, 10000))
        << "opening " << i + 1;
    // Closed by turns with Escape and with a click on the window beside it.
    if (i % 2 == 0)
      Xdotool("key Escape");
    else
      Xdotool("mousemove --window " + win + " " + elsewhere + " click 1");
    EXPECT_TRUE(qtest::SpinUntil(
        [&] { return !view->ActiveDropDown() || !view->ActiveDropDown()->isVisible(); }, 10000))
        << "closing " << i + 1;
    qtest::SpinUntil([] { return false; }, 50);
  }
  view.reset();
  form.reset();
}

TEST(DropDownUnderX, PresetDropDownOpensAndClosesOnEveryClick) {
  if (QGuiApplication::platformName() == QStringLiteral("xcb")) {
    OpenAndCloseThePresetDropDown();
    return;
  }
  if (!OnPath("Xvfb") || !OnPath("xdotool")) GTEST_SKIP() << "Xvfb or xdotool missing";
  pid_t xvfb = -1;
  int display = -1;
  for (int attempt = 0; attempt < 3 && display < 0; ++attempt) display = StartXvfb(xvfb);
  ASSERT_GE(display, 0) << "Xvfb did not start";
  const std::string env = "DISPLAY=:" + std::to_string(display) + " QT_QPA_PLATFORM=xcb ";
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  const int status =
      std::system((env + "'" + self + "' --gtest_filter=DropDownUnderX.* >/tmp/quorvant-dropdown-" +
                   std::to_string(::getpid()) + ".log 2>&1")
                      .c_str());
  kill(xvfb, SIGTERM);
  waitpid(xvfb, nullptr, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "see /tmp/quorvant-dropdown-" << ::getpid() << ".log";
}

}  // namespace
