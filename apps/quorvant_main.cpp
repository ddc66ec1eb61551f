// The program entry: the application object, the main window, and the run until it closes.
//
// Developer aid for the scripted run under Xvfb (which has no window manager to close a window):
// with QUORVANT_SCREENSHOTS set to a folder, F12 saves the window as <folder>/NN-page<P>.png (NN
// counts up, P is the page shown) and F11 closes the window as its close button would.

#include <QCoreApplication>
#include <QKeyEvent>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>

#include "emulator/BluetoothPeer.h"
#include "mainwindow/TabbedTemplate.h"
#include "platform/Dialogs.h"
#include "platform/EventLoop.h"
#include "platform/qt/FormView.h"
#include "platform/qt/QtApp.h"

namespace {

class ScreenshotKey : public QObject {
 public:
  ScreenshotKey(plat::qt::FormView& view, std::string folder)
      : view_(view), folder_(std::move(folder)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_F12) {
      char name[64];
      const int page = TabbedForm ? TabbedForm->MTabControl->TabIndex() : -1;
      std::snprintf(name, sizeof name, "%02d-page%d.png", ++count_, page);
      const std::string path = (std::filesystem::path(folder_) / name).string();
      view_.Render().save(QString::fromStdString(path));
      return true;
    }
    if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_F11) {
      view_.close();
      return true;
    }
    return QObject::eventFilter(watched, e);
  }

 private:
  plat::qt::FormView& view_;
  std::string folder_;
  int count_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  const std::string problem = plat::qt::App::DisplayProblem();
  if (!problem.empty()) {
    std::fprintf(stderr,
                 "quorvant: cannot open a window: %s.\nStart it on a desktop, or set "
                 "QT_QPA_PLATFORM=offscreen to run without one.\n",
                 problem.c_str());
    return 1;
  }
  // Serves the device of QUORVANT_BLUETOOTH=emulator; other backends never ask for it.
  emu::RegisterBluetoothEmulator();

  plat::qt::App app(argc, argv);
  std::unique_ptr<TTabbedForm> form;
  std::unique_ptr<plat::qt::FormView> view;
  std::unique_ptr<ScreenshotKey> screenshots;
  std::string failure;
  try {
    form = std::make_unique<TTabbedForm>(nullptr);
    TabbedForm = form.get();
    view = std::make_unique<plat::qt::FormView>(*form);
    view->SetMainWindow(true);
    if (const char* dir = std::getenv("QUORVANT_SCREENSHOTS"); dir && *dir) {
      std::filesystem::create_directories(dir);
      screenshots = std::make_unique<ScreenshotKey>(*view, dir);
      view->installEventFilter(screenshots.get());
    }
    form->Show();
  } catch (const std::exception& e) {
    failure = e.what();
  } catch (...) {
    failure = "Unknown error";
  }
  int status = 0;
  if (failure.empty())
    app.Exec();
  else
    status = plat::qt::App::WindowFailed("quorvant", failure);
  // The window goes while the application still serves its loop: the workers it ends may still
  // hand work to the UI thread.
  plat::Guarded([&] {
    if (view) view->removeEventFilter(screenshots.get());
    view.reset();
    form.reset();
  });
  return status;
}
