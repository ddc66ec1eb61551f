#pragma once
// Message boxes. Modal: a GUI implementation keeps serving the UI loop while one is open; the
// headless one records the texts and answers at once.

#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace plat {

enum class TMsgDlgType { Warning, Error, Information, Confirmation, Custom };
enum TMsgDlgBtn : int { mbYes = 1, mbNo = 2, mbOK = 4, mbCancel = 8 };
// Modal results, as buttons answer them.
enum TModalResult : int { mrNone = 0, mrOk = 1, mrCancel = 2, mrYes = 6, mrNo = 7 };

class IDialogs {
 public:
  virtual ~IDialogs() = default;
  virtual void ShowMessage(const std::string& text) = 0;
  // buttons: a set of TMsgDlgBtn. Returns a TModalResult.
  virtual int MessageDlg(const std::string& text, TMsgDlgType type, int buttons) = 0;
};

class HeadlessDialogs : public IDialogs {
 public:
  void ShowMessage(const std::string& text) override;
  int MessageDlg(const std::string& text, TMsgDlgType type, int buttons) override;

  std::vector<std::string> Messages() const;
  void ClearMessages();
  // Answers for the next MessageDlg calls, in order; without one the first offered of
  // Yes, OK answers.
  void QueueAnswer(int modalResult);

 private:
  mutable std::mutex m_;
  std::vector<std::string> messages_;
  std::deque<int> answers_;
};

// The program's message box: on the UI thread at once, from a worker through Synchronize.
void ShowMessage(const std::string& text);
int MessageDlg(const std::string& text, TMsgDlgType type, int buttons);

}  // namespace plat
