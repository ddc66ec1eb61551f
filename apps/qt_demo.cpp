// Opens the demo form (one control of every kind) in a real window, to see the renderer at work.
//
//   quorvant-qt-demo [--form path/to/demo.form] [--page N] [--screenshot out.png [--delay ms]]
//
// With --screenshot the screen is grabbed delay ms (1500 by default) after the window was shown
// and the program ends; meanwhile a script (xdotool) may work the window.
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <memory>
#include <string>

#include "platform/qt/DemoForm.h"
#include "platform/qt/FormView.h"
#include "platform/qt/QtApp.h"

#ifndef QUORVANT_DEMO_FORM
#define QUORVANT_DEMO_FORM "platform/resources/demo.form"
#endif

int main(int argc, char** argv) {
  std::string formPath = QUORVANT_DEMO_FORM, screenshot;
  int page = 0, delay = 1500;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string opt = argv[i];
    if (opt == "--form") formPath = argv[i + 1];
    if (opt == "--screenshot") screenshot = argv[i + 1];
    if (opt == "--page") page = std::atoi(argv[i + 1]);
    if (opt == "--delay") delay = std::atoi(argv[i + 1]);
  }
  std::unique_ptr<plat::qt::TDemoForm> form;
  std::unique_ptr<plat::qt::FormView> view;
  return plat::qt::App::Main(argc, argv, [&](plat::qt::App& app) {
    // The window goes before the form it shows, both before Qt.
    app.AtExit([&] {
      // What the handlers saw, for scripted runs.
      if (form)
        for (const std::string& e : form->log) std::fprintf(stderr, "event %s\n", e.c_str());
      view.reset();
      form.reset();
    });
    form = std::make_unique<plat::qt::TDemoForm>(formPath);
    view = std::make_unique<plat::qt::FormView>(*form);
    view->SetMainWindow(true);
    form->Show();
    form->Pages_tabcontrol->SetTabIndex(page);
    if (!screenshot.empty()) {
      QTimer::singleShot(delay, [&] {
        QScreen* screen = view->screen();
        QPixmap shot = screen ? screen->grabWindow(0) : view->grab();
        const bool ok = shot.save(QString::fromStdString(screenshot));
        std::fprintf(stderr, "%s %s\n", ok ? "saved" : "could not save", screenshot.c_str());
        QCoreApplication::quit();
      });
    }
  });
}
