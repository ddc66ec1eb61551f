#pragma once
// Helpers for driving Qt's loop in tests.

#include <QEventLoop>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <string>

namespace qtest {

// The demo form with every kind of control.
inline std::string DemoFormPath() {
  return (std::filesystem::path(__FILE__).parent_path() / "../../platform/resources/demo.form")
      .lexically_normal()
      .string();
}

// Runs Qt's loop until done() holds; gives up after a generous guard so that a fault fails the
// test instead of hanging it. Returns done().
inline bool SpinUntil(const std::function<bool()>& done, int guardMs = 20000) {
  QEventLoop loop;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (done()) loop.quit();
  });
  poll.start(1);
  QTimer::singleShot(guardMs, &loop, &QEventLoop::quit);
  if (!done()) loop.exec();
  return done();
}

}  // namespace qtest
