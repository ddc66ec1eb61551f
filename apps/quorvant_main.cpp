// The program entry: the application object, the main window, and the run until it closes.
//
// Developer aid for the scripted run under Xvfb (which has no window manager to close a window):
// with QUORVANT_SCREENSHOTS set to a folder, F12 saves the window as <folder>/NN-page<P>.png (NN
// counts up, P is the page shown; while a message box is up, the whole screen with the box; the
// file browser's as NN-browser.png), F11 closes the window as its close button would, and F10
// shows the correction-table page, which no button reaches; when the
// program ends, the commands the in-process emulated converter received are listed in
// <folder>/emulator-commands.txt, one "word payload-length" line each, for the script to check.
// Just before the UI thread blocks, the screen's own picture of the window is saved as
// before-block-NN.png. What the script waits for goes to <folder>/events.txt
// (platform/ScriptEvents.h): each screenshot saved, and each window once it is on the screen
// ("window main ID", "window browser ID", "box shown ID", with its X window id) or gone again.

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPixmap>
#include <QScreen>
#include <QWindow>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "datalog/File.h"
#include "emulator/BluetoothPeer.h"
#include "emulator/Converter.h"
#include "mainwindow/Pages.h"
#include "mainwindow/TabbedFiles.h"
#include "mainwindow/TabbedTemplate.h"
#include "platform/Dialogs.h"
#include "platform/EventLoop.h"
#include "platform/ScriptEvents.h"
#include "platform/qt/FormView.h"
#include "platform/qt/QtApp.h"

namespace {

class ScreenshotKey : public QObject {
 public:
  // label: empty for the main window (its file names carry the page), else the window's name.
  ScreenshotKey(plat::qt::FormView& view, std::string folder, std::shared_ptr<int> count,
                std::string label = {})
      : view_(view),
        folder_(std::move(folder)),
        count_(std::move(count)),
        label_(std::move(label)) {}

  // An application-wide filter leaves this window's keys alone.
  void Skip(QWidget* window) { skip_ = window; }

 protected:
  // The view or one of its editors and drop-downs has the key.
  bool InView(QObject* watched) const {
    auto* w = qobject_cast<QWidget*>(watched);
    return w && (w == &view_ || view_.isAncestorOf(w));
  }

  bool eventFilter(QObject* watched, QEvent* e) override {
    // It sees every event of the application: anything but a key press goes by at once.
    if (e->type() != QEvent::KeyPress) return QObject::eventFilter(watched, e);
    // Keys of a skipped window are that window's own filter's.
    if (skip_ && QApplication::activeWindow() == skip_) return QObject::eventFilter(watched, e);
    if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_F12) {
      char name[64];
      const int page = TabbedForm ? TabbedForm->MTabControl->TabIndex() : -1;
      if (label_.empty())
        std::snprintf(name, sizeof name, "%02d-page%d.png", ++*count_, page);
      else
        std::snprintf(name, sizeof name, "%02d-%s.png", ++*count_, label_.c_str());
      const std::string path = (std::filesystem::path(folder_) / name).string();
      const QString file = QString::fromStdString(path);
      QScreen* screen = QGuiApplication::primaryScreen();
      if (QApplication::activeModalWidget() && screen)
        screen->grabWindow(0).save(file);
      else
        view_.grab().save(file);  // with its editor or open drop-down, as the user sees it
      plat::ReportScriptEvent(std::string("screenshot ") + name);
      return true;
    }
    if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_F10 &&
        label_.empty() && TabbedForm) {
      TabbedForm->MTabControl->SetTabIndex(kTablePage);
      return true;
    }
    if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_F11 &&
        InView(watched)) {
      view_.close();
      return true;
    }
    return QObject::eventFilter(watched, e);
  }

 private:
  plat::qt::FormView& view_;
  std::string folder_;
  std::shared_ptr<int> count_;
  std::string label_;
  QWidget* skip_ = nullptr;
};

// Reports the main window, the file browser and each message box once it is on the screen (its
// first exposure after a show: mapped, so the script can send it input) and when it goes.
class WindowEvents : public QObject {
 public:
  WindowEvents(QWidget& main, QWidget& browser) : main_(main), browser_(browser) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    auto* window = qobject_cast<QWindow*>(watched);
    if (!window || (e->type() != QEvent::Expose && e->type() != QEvent::Hide))
      return QObject::eventFilter(watched, e);
    const bool shown = window->property(kShown).toBool();
    const std::string kind = Kind(window);
    if (e->type() == QEvent::Expose && window->isExposed() && !shown && !kind.empty()) {
      window->setProperty(kShown, true);
      const std::string line =
          (kind == "box" ? "box shown" : kind) + " " + std::to_string(window->winId());
      // Reported once the exposure has been painted.
      QMetaObject::invokeMethod(
          this, [line] { plat::ReportScriptEvent(line); }, Qt::QueuedConnection);
    } else if (e->type() == QEvent::Hide && shown) {
      window->setProperty(kShown, false);
      plat::ReportScriptEvent(kind == "box" ? "box closed" : kind + " closed");
    }
    return QObject::eventFilter(watched, e);
  }

 private:
  static constexpr const char* kShown = "quorvantShown";

  std::string Kind(QWindow* window) const {
    if (window == main_.windowHandle()) return "window main";
    if (window == browser_.windowHandle()) return "window browser";
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->windowHandle() == window && qobject_cast<QMessageBox*>(w)) return "box";
    return {};
  }

  QWidget& main_;
  QWidget& browser_;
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
  auto converter = std::make_shared<emu::Converter>();
  emu::RegisterBluetoothEmulator(converter);

  plat::qt::App app(argc, argv);
  std::unique_ptr<TTabbedForm> form;
  std::unique_ptr<plat::qt::FormView> view;
  std::unique_ptr<ScreenshotKey> screenshots;
  std::unique_ptr<TFile_frm> browser;
  std::unique_ptr<plat::qt::FormView> browserView;
  std::unique_ptr<ScreenshotKey> browserShots;
  std::unique_ptr<WindowEvents> windowEvents;
  std::string failure;
  try {
    form = std::make_unique<TTabbedForm>(nullptr);
    TabbedForm = form.get();
    view = std::make_unique<plat::qt::FormView>(*form);
    view->SetMainWindow(true);
    // The file browser: created right after the main window, hidden until first asked for.
    browser = std::make_unique<TFile_frm>(nullptr, &MainWindowFileHost());
    File_frm = browser.get();
    browserView = std::make_unique<plat::qt::FormView>(*browser);
    browserView->SetCentreOn(view.get());
    if (const char* dir = std::getenv("QUORVANT_SCREENSHOTS"); dir && *dir) {
      std::filesystem::create_directories(dir);
      auto count = std::make_shared<int>(0);
      screenshots = std::make_unique<ScreenshotKey>(*view, dir, count);
      screenshots->Skip(browserView.get());
      // On the application: F12 also works while a message box has the keyboard.
      qApp->installEventFilter(screenshots.get());
      browserShots = std::make_unique<ScreenshotKey>(*browserView, dir, count, "browser");
      browserView->installEventFilter(browserShots.get());
      windowEvents = std::make_unique<WindowEvents>(*view, *browserView);
      qApp->installEventFilter(windowEvents.get());
      // What the X server shows just before the UI thread blocks (a settings read), taken from
      // the screen itself: <folder>/before-block-NN.png.
      plat::EventLoop& loop = app.GetRuntime().Loop();
      loop.OnPaintNow = [paintNow = loop.OnPaintNow, v = view.get(), folder = std::string(dir),
                         n = 0]() mutable {
        if (paintNow) paintNow();
        char name[64];
        std::snprintf(name, sizeof name, "before-block-%02d.png", ++n);
        const QRect g = v->geometry();
        if (QScreen* screen = v->screen())
          screen->grabWindow(0, g.x(), g.y(), g.width(), g.height())
              .save(QString::fromStdString((std::filesystem::path(folder) / name).string()));
      };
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
  // The windows go while the application still serves its loop: the workers they end may still
  // hand work to the UI thread.
  plat::Guarded([&] {
    if (browserView) browserView->removeEventFilter(browserShots.get());
    if (screenshots) qApp->removeEventFilter(screenshots.get());
    if (windowEvents) qApp->removeEventFilter(windowEvents.get());
    browserView.reset();
    File_frm = nullptr;
    browser.reset();
    view.reset();
    form.reset();
  });
  if (const char* dir = std::getenv("QUORVANT_SCREENSHOTS"); dir && *dir) {
    std::ofstream out(std::filesystem::path(dir) / "emulator-commands.txt");
    for (const emu::Command& c : converter->Commands())
      out << (c.word.empty() ? "-" : c.word) << ' ' << c.payload.size() << '\n';
  }
  return status;
}
