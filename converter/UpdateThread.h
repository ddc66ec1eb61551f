#pragma once
// Sends a firmware image to the converter block by block: "fiud", then each block as it stands
// in the image, each acknowledged by one answer byte before the next. The whole image is read and
// checked before the converter is touched, and the transfer holds the channel's exchange lock
// from start to end, so nothing else talks to the converter in between.

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "converter/BuildVariant.h"
#include "converter/FirmwareImage.h"
#include "platform/Thread.h"

class TBTMethod;
class TRXTX;
class TExchangeLock;

// What the transfer uses of the main window. The callbacks run on the UI thread.
struct TFirmwareHost {
  TRXTX* Link = nullptr;
  TBTMethod* BTMethod = nullptr;
  // The page selector bar and the More page.
  std::function<void(bool)> EnableControls;
  // The busy indicator with its backdrop.
  std::function<void(bool)> ShowBusy;
  // The label inside the busy indicator.
  std::function<void(const std::string&)> ShowProgress;
  // Streaming or a settings write runs: the transfer refuses to start.
  std::function<bool()> OtherOperationRuns;
  std::int32_t BlockPauseMs = ActiveBuildVariant().FirmwareBlockPauseMs;
};

// Shared by a transfer and whoever started it, which may outlive it: the thread frees itself.
class TFirmwareRun {
 public:
  // The transfer ends before its next block.
  void RequestStop() { stop_ = true; }
  bool StopRequested() const { return stop_.load(); }
  // The transfer touches nothing of its host any more.
  bool Ended() const { return ended_.load(); }
  void MarkEnded() { ended_ = true; }

 private:
  std::atomic<bool> stop_{false};
  std::atomic<bool> ended_{false};
};

class UpdateThread : public plat::TThread {
 public:
  // Texts the transfer shows.
  static constexpr std::string_view kFileNotFoundText = "Error: File  not found.\n";
  static constexpr std::string_view kNoAnswerText =
      "\nFailed: Converter doesn't respond.\nPlease check the supply voltage, COM port and "
      "firmware update jumper\n\n"
      "Ошибка обновления. Конвертер не отвечает.\nПожалуйста проверьте питающее напряжение";
  static constexpr std::string_view kRefusedText =
      "CRC error.  Converter doesn't respond.\nPlease check the supply voltage, COM port and "
      "firmware update jumper\n\n"
      "Ошибка обновления. Конвертер не отвечает.\nПожалуйста проверьте питающее напряжение";
  static constexpr std::string_view kSuccessText =
      "Firmware updated successfully.\n\nПрошивка успешно обновлена";
  static constexpr std::string_view kLinkLostText =
      "\nFailed: the link to the converter was lost.\nPlease check the supply voltage and the "
      "Bluetooth adapter, connect again and repeat the update\n\n"
      "Ошибка обновления. Связь с конвертером потеряна.\nПожалуйста проверьте питающее "
      "напряжение и адаптер Bluetooth, подключитесь снова и повторите обновление";
  // In front of the reason of any other unexpected failure, in each language.
  static constexpr std::string_view kFailedPrefix = "Failed: ";
  static constexpr std::string_view kFailedPrefixRu = "Ошибка обновления: ";
  static constexpr std::string_view kReadErrorText =
      "Error: the firmware file could not be read. Nothing was sent.\n\n"
      "Ошибка: файл прошивки не читается. Ничего не отправлено.";
  static constexpr std::string_view kStoppedText =
      "The firmware update was stopped because the program is closing.\nThe converter waits "
      "for its firmware: please run the update again.\n\n"
      "Обновление прошивки прервано, так как программа закрывается.\nКонвертер ожидает "
      "прошивку: пожалуйста повторите обновление.";

  // Frees itself when Execute ends; the creator starts it. `run` may be null.
  UpdateThread(TFirmwareHost host, std::string fileName, std::shared_ptr<TFirmwareRun> run);
  ~UpdateThread() override;

  // The progress text: acknowledged bytes in percent of the image, rounded half to even.
  static std::string ProgressText(std::int64_t acked, std::int64_t imageLen);

 protected:
  void Execute() override;

 private:
  enum class TEnd { Sent, NoAnswer, Refused, Stopped };

  // Runs `step` on the UI thread and waits for it.
  void UiStep(const std::function<void()>& step);
  // The gates before the converter is touched; false after telling the user.
  bool Admit();
  // Opens and reads the file; false after telling the user.
  bool LoadImage();
  TEnd SendImage();
  void ReadAnswer();
  void Finish(TEnd end);
  void Fail(const std::string& message);
  // The message of an unexpected failure: the reason after the prefix of each language.
  static std::string FailedText(const std::string& reason);
  void CloseFile();
  void ReleaseLink();

  TFirmwareHost Host;
  std::string FileName;
  std::FILE* File = nullptr;
  std::uint8_t Answer = 0;
  std::uint8_t Retries = 0;
  std::int32_t Position = 0;
  std::int32_t BlockLen = 0;
  std::int32_t ImageLen = 0;
  std::int32_t Acked = 0;
  std::array<std::uint8_t, fw::kImageMaxBytes> Image{};
  std::int32_t AnswerCount = 0;

  std::shared_ptr<TFirmwareRun> run_;
  std::unique_ptr<TExchangeLock> lock_;
  bool claimed_ = false;
};
