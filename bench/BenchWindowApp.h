#pragma once
// The application of the benchmarks that run the real window: a display of their own
// (BenchDisplay.h), the program's data folder as the working folder (where its sounds are), and
// message boxes that answer themselves. Make it before the window; it puts the folder back.

#include <QEventLoop>
#include <QTimer>
#include <filesystem>
#include <memory>

#include "bench/BenchDisplay.h"
#include "platform/Dialogs.h"
#include "platform/qt/QtApp.h"

class TBenchWindowApp {
 public:
  TBenchWindowApp() : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(QUORVANT_DATA_DIR);
    app_ = std::make_unique<plat::qt::App>(argc_, argv_);
    app_->GetRuntime().SetDialogs(std::make_unique<plat::HeadlessDialogs>());
  }
  ~TBenchWindowApp() {
    app_.reset();
    std::filesystem::current_path(previous_);
  }
  TBenchWindowApp(const TBenchWindowApp&) = delete;
  TBenchWindowApp& operator=(const TBenchWindowApp&) = delete;

  bool Xvfb() const { return display_.Xvfb(); }

 private:
  inline static int argc_ = 1;
  inline static char name_[] = "bench";
  inline static char* argv_[] = {name_, nullptr};
  TBenchDisplay display_;
  std::filesystem::path previous_;
  std::unique_ptr<plat::qt::App> app_;
};

// Runs Qt's loop for ms of real time.
inline void RunQt(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}
