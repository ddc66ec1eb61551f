#pragma once
// The converter's settings block (17 values) with its presets, reading, verified writing and live
// sends; the correction tables that live beside it join this class in files of their own.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "converter/Commands.h"
#include "converter/Presets.h"
#include "converter/SettingsTab.h"
#include "platform/Component.h"

class TRXTX;

class Table : public plat::TComponent {
 public:
  // A toast callback. The window's callbacks queue their work to the UI thread, so they may be
  // called from any thread.
  using TTextCallback = std::function<void(const std::string&)>;

  explicit Table(plat::TComponent* owner);
  ~Table() override;

  // --- settings block ---

  // The texts the settings block shows.
  static constexpr std::string_view kReadingText = "Считываю/Reading...";
  static constexpr std::string_view kOkText = "OK";
  static constexpr std::string_view kUpdateFirmwareText =
      "Обновите прошивку!/Please update firmware!";
  static constexpr std::string_view kWaitDataloggerText =
      "Waiting  for a dataloger's stop.\nPlease try again.\n\n"
      "Ждем остановки даталогера\n Пожалуйста попробуйте еще раз";

  // Stores the callbacks and loads the default preset.
  void InitSettings(TTextCallback onStatus, TTextCallback onDone);

  void SetLink(TRXTX* link) { Link = link; }
  static constexpr std::size_t GetTabSize() { return cmd::kSettingsCount; }
  void BackupTab();
  void RestoreTab();
  void LoadPresetNewStandard() { LoadPreset(1); }
  void LoadPresetOldStandard() { LoadPreset(2); }
  void LoadPresetBmw4Pin() { LoadPreset(3); }
  void LoadPresetBmw3Pin() { LoadPreset(4); }
  void LoadPresetFiatStilo() { LoadPreset(5); }
  // Runs the operation of a preset selector item: 0 restores the backup, 1 to 5 load a preset;
  // any other index does nothing.
  void ApplyPresetItem(int item);

  // Reads the block from the converter into Tab, on the calling (UI) thread. True when the block
  // came and was decoded; a failure has been shown and left Tab as it was.
  bool ReadFromConverter();
  // Starts the verified write of Tab on a thread of its own and returns at once.
  void WriteToConverter();
  // A settings writer started by WriteToConverter has not ended yet.
  bool WriteRunning() const { return writeRunning_.load(); }
  // Until the running settings writer has ended; serves the UI loop meanwhile on the UI thread.
  void WaitForWriter();
  // Live low-byte image: "fiut" and 17 bytes.
  void SendLive();
  // Live smoothing value: "fiub" and one byte. Socket errors reach the caller.
  void SendFiub(std::uint8_t value);
  // Live settings block: "fiub" and the 34-byte image, sent after an edit or a preset choice.
  // Socket errors reach the caller. False when skipped (not connected, or the link is busy).
  bool SendBlockLive();

  TRXTX* Link = nullptr;
  TTextCallback OnStatus;
  TTextCallback OnDone;
  TSettingsTab Tab;
  TSettingsTab TabBackup;

  // --- correction tables ---

  // Takes the MAF settings from their number boxes before a live send.
  void ControlsToSettings();

 private:
  friend class TWriteTabToConverterThread;
  void LoadPreset(std::size_t item);
  void Status(std::string_view text);
  void Done(std::string_view text);
  // Lets the UI draw what was just queued before the caller blocks it.
  void GiveUiRepaint();
  void WriterEnded() { writeRunning_ = false; }

  std::atomic<bool> writeRunning_{false};
};
