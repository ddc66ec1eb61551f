#pragma once
// Helpers for driving Qt's loop in tests.

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <string>

namespace qtest {

// Where the painting tests put their pictures for a look by eye: beside the scripted run's
// pictures in the build folder (the test program lives in <build>/tests), in a folder of its
// own, since the scripted run clears the PNGs of its folder.
inline std::filesystem::path PictureFolder() {
  const std::filesystem::path dir =
      std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "screenshots" /
      "charts";
  std::filesystem::create_directories(dir);
  return dir;
}

// The demo form with every kind of control.
inline std::string DemoFormPath() {
  return (std::filesystem::path(__FILE__).parent_path() / "../../platform/resources/demo.form")
      .lexically_normal()
      .string();
}

// Runs Qt's loop until done() holds; gives up after a generous guard so that a fault fails the
// test instead of hanging it. A modal box left open at the guard is closed (its nested loop would
// hold the spin), again every guard period while more are open. Returns done().
inline bool SpinUntil(const std::function<bool()>& done, int guardMs = 20000) {
  QEventLoop loop;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (done()) loop.quit();
  });
  poll.start(1);
  QTimer guard;
  QObject::connect(&guard, &QTimer::timeout, &loop, [&] {
    loop.quit();
    if (auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget())) box->reject();
  });
  guard.start(guardMs);
  if (!done()) loop.exec();
  return done();
}

}  // namespace qtest
