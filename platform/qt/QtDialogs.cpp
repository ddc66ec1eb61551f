#include "platform/qt/QtDialogs.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <vector>

#include "platform/Runtime.h"
#include "platform/Thread.h"
#include "platform/qt/FormView.h"

namespace plat::qt {
namespace {

// A worker that calls the box directly is sent to the UI thread, as the free functions do.
bool OnUiThread() {
  Runtime* rt = Runtime::TryCurrent();
  return !rt || rt->Loop().OnUiThread();
}

QString Title() {
  const QString t = QGuiApplication::applicationDisplayName();
  return t.isEmpty() ? QStringLiteral("Message") : t;
}

QMessageBox::Icon IconOf(TMsgDlgType type) {
  switch (type) {
    case TMsgDlgType::Warning:
      return QMessageBox::Warning;
    case TMsgDlgType::Error:
      return QMessageBox::Critical;
    case TMsgDlgType::Information:
      return QMessageBox::Information;
    case TMsgDlgType::Confirmation:
      return QMessageBox::Question;
    case TMsgDlgType::Custom:
      break;
  }
  return QMessageBox::NoIcon;
}

// Input that came while the UI thread was busy (a tap during a slow exchange) reaches its window
// before the box blocks that window, which would drop it. A close waits until the box is up.
void DeliverWaitingInput() {
  std::vector<QPointer<FormView>> views;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* view = qobject_cast<FormView*>(w)) {
      view->HoldCloses();
      views.emplace_back(view);
    }
  QCoreApplication::processEvents();
  for (const QPointer<FormView>& view : views)
    if (view) view->ReleaseCloses();
}

int RunBox(const std::string& text, QMessageBox::Icon icon, int buttons) {
  DeliverWaitingInput();
  QMessageBox box(icon, Title(), QString::fromStdString(text), QMessageBox::NoButton,
                  QApplication::activeWindow());
  QMessageBox::StandardButtons qb;
  if (buttons & mbYes) qb |= QMessageBox::Yes;
  if (buttons & mbNo) qb |= QMessageBox::No;
  if (buttons & mbOK) qb |= QMessageBox::Ok;
  if (buttons & mbCancel) qb |= QMessageBox::Cancel;
  if (!qb) qb = QMessageBox::Ok;
  box.setStandardButtons(qb);
  box.setDefaultButton((buttons & mbYes) ? QMessageBox::Yes : QMessageBox::Ok);
  box.setWindowModality(Qt::ApplicationModal);
  box.exec();
  switch (box.standardButton(box.clickedButton())) {
    case QMessageBox::Yes:
      return mrYes;
    case QMessageBox::No:
      return mrNo;
    case QMessageBox::Ok:
      return mrOk;
    default:
      return mrCancel;  // Cancel, Escape or the window closed
  }
}

}  // namespace

void QtDialogs::ShowMessage(const std::string& text) {
  if (!OnUiThread()) {
    TThread::Synchronize(nullptr, [&] { ShowMessage(text); });
    return;
  }
  RunBox(text, QMessageBox::NoIcon, mbOK);
}

int QtDialogs::MessageDlg(const std::string& text, TMsgDlgType type, int buttons) {
  if (!OnUiThread()) {
    int r = mrNone;
    TThread::Synchronize(nullptr, [&] { r = MessageDlg(text, type, buttons); });
    return r;
  }
  return RunBox(text, IconOf(type), buttons);
}

}  // namespace plat::qt
