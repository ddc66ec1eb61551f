// The preset drop-down opens on every click under a real X server (Xvfb), driven by real X input
// (xdotool). The offscreen run starts Xvfb and runs this test again inside it; skipped where
// Xvfb or xdotool are missing.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QListWidget>
#include <QWindow>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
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
#include "tests/support/XvfbServer.h"

namespace {

namespace fs = std::filesystem;

constexpr int kOpenings = 12;
constexpr int kXvfbWaitMs = 60000;

bool OnPath(const char* tool) {
  return std::system(("command -v " + std::string(tool) + " >/dev/null 2>&1").c_str()) == 0;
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
  // A loaded machine may take tens of seconds to start one; one that ends or names no display
  // is replaced.
  std::optional<testsupport::TXvfbServer> xvfb;
  for (int attempt = 0; attempt < 3 && (!xvfb || xvfb->Display().empty()); ++attempt)
    xvfb.emplace(kXvfbWaitMs);
  ASSERT_FALSE(xvfb->Display().empty()) << "Xvfb did not start";
  const std::string env = "DISPLAY=" + xvfb->Display() + " QT_QPA_PLATFORM=xcb ";
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  const int status =
      std::system((env + "'" + self + "' --gtest_filter=DropDownUnderX.* >/tmp/quorvant-dropdown-" +
                   std::to_string(::getpid()) + ".log 2>&1")
                      .c_str());
  xvfb->Stop();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "see /tmp/quorvant-dropdown-" << ::getpid() << ".log";
}

}  // namespace
