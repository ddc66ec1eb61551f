/*
 * HeadlessDialogs keeps every shown text under one mutex and answers MessageDlg from answers
 * queued in advance, or else from a fixed default. The free ShowMessage and MessageDlg hand the
 * call to the current runtime's dialogs through TThread::Synchronize.
 */
#include "platform/Dialogs.h"

#include "platform/Runtime.h"
#include "platform/Thread.h"

namespace plat {

void HeadlessDialogs::ShowMessage(const std::string& text) {
  std::lock_guard lk(m_);
  messages_.push_back(text);
}

int HeadlessDialogs::MessageDlg(const std::string& text, TMsgDlgType, int buttons) {
  std::lock_guard lk(m_);
  messages_.push_back(text);
  if (!answers_.empty()) {
    const int a = answers_.front();
    answers_.pop_front();
    return a;
  }
  // With no queued answer, the first offered of Yes, OK, No wins and Cancel is the fallback:
  // mbNo|mbCancel (2|8) gives mrNo.
  if (buttons & mbYes) return mrYes;
  if (buttons & mbOK) return mrOk;
  if (buttons & mbNo) return mrNo;
  return mrCancel;
}

std::vector<std::string> HeadlessDialogs::Messages() const {
  std::lock_guard lk(m_);
  return messages_;
}

void HeadlessDialogs::ClearMessages() {
  std::lock_guard lk(m_);
  messages_.clear();
}

void HeadlessDialogs::QueueAnswer(int modalResult) {
  std::lock_guard lk(m_);
  answers_.push_back(modalResult);
}

void ShowMessage(const std::string& text) {
  TThread::Synchronize(nullptr, [&] { Runtime::Current().Dialogs().ShowMessage(text); });
}

int MessageDlg(const std::string& text, TMsgDlgType type, int buttons) {
  int r = mrNone;
  TThread::Synchronize(nullptr,
                       [&] { r = Runtime::Current().Dialogs().MessageDlg(text, type, buttons); });
  return r;
}

}  // namespace plat
