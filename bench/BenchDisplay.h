#pragma once
// The display for the benchmarks that paint the real window: an Xvfb of their own when the
// machine has one, so that the window is painted and sent to an X server as on a desktop, else
// Qt's offscreen platform (which skips the X server's part). Make it before the application.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/XvfbServer.h"

class TBenchDisplay {
 public:
  TBenchDisplay() : xvfb_(kXvfbWaitMs) {
    if (Xvfb()) {
      setenv("DISPLAY", xvfb_.Display().c_str(), 1);
      setenv("QT_QPA_PLATFORM", "xcb", 1);
      std::printf("display: Xvfb %s (Qt's xcb platform)\n", xvfb_.Display().c_str());
    } else {
      setenv("QT_QPA_PLATFORM", "offscreen", 1);
      std::printf("display: no Xvfb here, Qt's offscreen platform (no X server's share)\n");
    }
    std::fflush(stdout);
  }
  TBenchDisplay(const TBenchDisplay&) = delete;
  TBenchDisplay& operator=(const TBenchDisplay&) = delete;

  bool Xvfb() const { return !xvfb_.Display().empty(); }

 private:
  // No display named within this long: no Xvfb here.
  static constexpr int kXvfbWaitMs = 10000;
  testsupport::TXvfbServer xvfb_;
};
