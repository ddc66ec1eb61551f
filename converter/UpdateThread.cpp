#include "converter/UpdateThread.h"

#include <exception>
#include <span>

#include "MyLib/Sw/Bluetooth/BTConfig.h"
#include "converter/Commands.h"
#include "converter/RXTX.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "platform/Log.h"
#include "platform/RegularFile.h"
#include "platform/Runtime.h"

UpdateThread::UpdateThread(TFirmwareHost host, std::string fileName,
                           std::shared_ptr<TFirmwareRun> run)
    : Host(std::move(host)), FileName(std::move(fileName)), run_(std::move(run)) {
  Retries = 0;
  BlockLen = 0;
  ImageLen = 0;
  Acked = 0;
  AnswerCount = 0;
  FreeOnTerminate = true;
  // A host without some of the window's parts (tests) gets steps that do nothing.
  if (!Host.EnableControls) Host.EnableControls = [](bool) {};
  if (!Host.ShowBusy) Host.ShowBusy = [](bool) {};
  if (!Host.ShowProgress) Host.ShowProgress = [](const std::string&) {};
}

UpdateThread::~UpdateThread() {
  CloseFile();
}

std::string UpdateThread::ProgressText(std::int64_t acked, std::int64_t imageLen) {
  if (imageLen <= 0) return "0%";
  const std::int64_t scaled = acked * 100;
  std::int64_t percent = scaled / imageLen;
  const std::int64_t twiceRest = 2 * (scaled % imageLen);
  if (twiceRest > imageLen || (twiceRest == imageLen && percent % 2 == 1)) ++percent;
  return std::to_string(percent) + "%";
}

void UpdateThread::UiStep(const std::function<void()>& step) {
  plat::TThread::Synchronize(this, step);
}

void UpdateThread::Execute() {
  // Whatever way the transfer ends, the starter learns that nothing of its is used any more.
  struct TMarkEnded {
    TFirmwareRun* run;
    ~TMarkEnded() {
      if (run) run->MarkEnded();
      if (plat::Runtime* rt = plat::Runtime::TryCurrent()) rt->GetClock().Notify();
    }
  } markEnded{run_.get()};

  try {
    if (!Admit() || !LoadImage()) return;
    if (run_ && run_->StopRequested()) {
      // Closing before the converter was touched: nothing to tell.
      ReleaseLink();
      UiStep([this] { Host.EnableControls(true); });
      return;
    }
    Host.Link->Purge();
    Host.Link->Write(cmd::kFirmwareMode);
    plat::Sleep(cmd::kFirmwareModePauseMs);
    UiStep([this] {
      Host.ShowProgress("0%");
      Host.ShowBusy(true);
    });
    Finish(SendImage());
  } catch (const plat::ELoopStopped&) {
    // The program is closing: nobody is left to tell.
    plat::log::Debug(plat::log::TCategory::Converter,
                     "firmware transfer ended by the program's close");
    CloseFile();
    ReleaseLink();
  } catch (const plat::bt::EBluetooth&) {
    Fail(std::string(kLinkLostText));
  } catch (const std::exception& e) {
    Fail(FailedText(e.what()));
  } catch (...) {
    Fail(FailedText("Unknown error"));
  }
}

bool UpdateThread::Admit() {
  UiStep([this] { Host.EnableControls(false); });
  UiStep([this] {
    std::string_view refusal;
    if (!Host.Link || !Host.Link->IsConnected())
      refusal = TRXTX::kNotConnectedText;
    else if ((Host.OtherOperationRuns && Host.OtherOperationRuns()) || Host.Link->Busy())
      refusal = TRXTX::kBusyText;
    if (refusal.empty()) {
      // User commands and a settings write refuse from here on.
      Host.Link->Claim();
      claimed_ = true;
      return;
    }
    plat::ShowMessage(std::string(refusal));
    Host.EnableControls(true);
  });
  if (!claimed_) return false;
  // Only a live send of the UI thread can hold the lock now, and only for a moment.
  lock_ = std::make_unique<TExchangeLock>(*Host.Link, TExchangeLock::TMode::Wait);
  Host.Link->Unclaim();
  claimed_ = false;
  return true;
}

bool UpdateThread::LoadImage() {
  // Only a regular file: a FIFO would block this thread, and the link it holds, for good.
  std::string notOpened;
  plat::TReadFd fd = plat::OpenRegularFile(FileName, notOpened);
  File = fd ? ::fdopen(fd.Get(), "rb") : nullptr;
  if (File) fd.Release();
  std::string refusal;
  if (!File) {
    refusal = kFileNotFoundText;
  } else {
    bool overflow = false;
    ImageLen = static_cast<std::int32_t>(fw::ReadHexImage(File, Image, overflow));
    const bool readError = std::ferror(File) != 0;
    CloseFile();
    const fw::TImageCheck check =
        fw::CheckImage(std::span(Image.data(), static_cast<std::size_t>(ImageLen)), overflow);
    if (readError)
      refusal = kReadErrorText;
    else if (!check.Ok())
      refusal = fw::ImageFaultText(check);
  }
  if (refusal.empty()) return true;
  ReleaseLink();
  UiStep([&] {
    plat::ShowMessage(refusal);
    Host.EnableControls(true);
  });
  return false;
}

UpdateThread::TEnd UpdateThread::SendImage() {
  const std::span<const std::uint8_t> image(Image.data(), static_cast<std::size_t>(ImageLen));
  Position = 0;
  while (Position < ImageLen) {
    if (run_ && run_->StopRequested()) return TEnd::Stopped;
    BlockLen =
        static_cast<std::int32_t>(fw::BlockLength(image, static_cast<std::size_t>(Position)));
    Host.Link->Purge();
    const std::string progress = ProgressText(Acked, ImageLen);
    UiStep([&] { Host.ShowProgress(progress); });
    Host.Link->Write(Image.data() + Position, BlockLen);
    plat::Sleep(Host.BlockPauseMs);
    ReadAnswer();
    if (AnswerCount == 0) return TEnd::NoAnswer;
    if (Answer == cmd::kFirmwareBlockAccepted) {
      Acked += BlockLen;
      Retries = 0;
      Position += BlockLen;
    } else if (++Retries >= cmd::kFirmwareMaxRefusals) {
      return TEnd::Refused;
    }
  }
  return TEnd::Sent;
}

void UpdateThread::ReadAnswer() {
  AnswerCount = Host.Link->Read(&Answer, 1);
}

void UpdateThread::Finish(TEnd end) {
  CloseFile();
  ReleaseLink();
  switch (end) {
    case TEnd::Sent:
      UiStep([this] {
        Host.ShowProgress("100%");
        Host.ShowBusy(false);
        plat::ShowMessage(std::string(kSuccessText));
        Host.EnableControls(true);
      });
      break;
    case TEnd::NoAnswer:
    case TEnd::Refused:
      if (Host.BTMethod) Host.BTMethod->MarkDisconnected();
      UiStep([this, end] {
        plat::ShowMessage(std::string(end == TEnd::NoAnswer ? kNoAnswerText : kRefusedText));
        Host.EnableControls(true);
        Host.ShowBusy(false);
      });
      break;
    case TEnd::Stopped:
      UiStep([this] {
        Host.ShowBusy(false);
        Host.EnableControls(true);
        plat::ShowMessage(std::string(kStoppedText));
      });
      break;
  }
}

std::string UpdateThread::FailedText(const std::string& reason) {
  return std::string(kFailedPrefix) + reason + "\n\n" + std::string(kFailedPrefixRu) + reason;
}

// Ends every unexpected failure the way the other failures end, and says why.
void UpdateThread::Fail(const std::string& message) {
  plat::log::Warning(plat::log::TCategory::Converter, "firmware transfer failed: " + message);
  CloseFile();
  ReleaseLink();
  if (Host.BTMethod) Host.BTMethod->MarkDisconnected();
  try {
    UiStep([&] {
      plat::ShowMessage(message);
      Host.ShowBusy(false);
      Host.EnableControls(true);
    });
  } catch (const std::exception& e) {
    // The program is closing, or the window cannot be reached: nobody is left to tell.
    plat::log::Debug(plat::log::TCategory::Converter,
                     std::string("firmware failure not shown: ") + e.what());
  }
}

void UpdateThread::CloseFile() {
  if (File) std::fclose(File);
  File = nullptr;
}

// Message boxes are modal: the link is let go before one is shown.
void UpdateThread::ReleaseLink() {
  if (claimed_ && Host.Link) Host.Link->Unclaim();
  claimed_ = false;
  lock_.reset();
}
