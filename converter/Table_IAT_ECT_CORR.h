#pragma once
// The converter's settings block (17 values) with its presets, reading, verified writing and live
// sends; the correction tables that live beside it join this class in files of their own.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

#include "converter/Commands.h"
#include "converter/CorrTable.h"
#include "converter/Presets.h"
#include "converter/SettingsTab.h"
#include "platform/Component.h"

class TRXTX;
namespace plat {
class TChart;
class TChartSeries;
class TComponent;
class TSpeedButton;
class TNumberBox;
}  // namespace plat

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
  // A write whose thread could not be started; the reason follows.
  static constexpr std::string_view kWriterNotStartedText =
      "The settings were not written: the write could not be started.\n"
      "Настройки не записаны: запись не удалось запустить.\n\n";

  // Stores the callbacks and loads the default preset.
  void InitSettings(TTextCallback onStatus, TTextCallback onDone);

  void SetLink(TRXTX* link) { Link = link; }
  static constexpr std::size_t GetTabSize() { return cmd::kSettingsCount; }
  void BackupTab();
  // The backup becomes the given block, as BackupTab makes it Tab's.
  void SetBackup(const cmd::TSettingsValues& values);
  // A backup was taken; before the first one it holds 17 zeros, values the user never had.
  bool HasBackup() const { return backupTaken_; }
  void RestoreTab();
  void LoadPresetNewStandard() { LoadPreset(kNewStandardPresetItem); }
  void LoadPresetOldStandard() { LoadPreset(kOldStandardPresetItem); }
  void LoadPresetBmw4Pin() { LoadPreset(kBmw4PinPresetItem); }
  void LoadPresetBmw3Pin() { LoadPreset(kBmw3PinPresetItem); }
  void LoadPresetFiatStilo() { LoadPreset(kFiatStiloPresetItem); }
  // Runs the operation of a preset selector item: 0 restores the backup, 1 to 5 load a preset;
  // any other index does nothing.
  void ApplyPresetItem(int item);

  // Reads the block from the converter into Tab, on the calling (UI) thread. False when it was
  // refused or failed (Tab unchanged).
  bool ReadFromConverter();
  // Starts the verified write of Tab on a thread of its own and returns at once. False when it
  // was refused or its thread could not be started (a box says which).
  bool WriteToConverter();
  // A settings writer started by WriteToConverter has not ended yet.
  bool WriteRunning() const { return writeRunning_.load(); }
  // Until the running settings writer has ended; serves the UI loop meanwhile on the UI thread.
  void WaitForWriter();
  // Live low-byte image: "fiut" and 17 bytes.
  void SendLive();
  // Live smoothing value: "fiub" and one byte. A send failure is shown in a message box.
  void SendFiub(std::uint8_t value);
  // Live settings block: "fiub" and the 34-byte image, sent after an edit or a preset choice.
  // Socket errors reach the caller. False when skipped (not connected, or the link is busy).
  bool SendBlockLive();

  // How a write started by WriteToConverter ended: the converter proved to hold the values, the
  // write failed, or the link's loss cut it short.
  enum class TWriteEnd { Stored, Failed, LinkLost };
  // A write or a live send that the link's loss cut short: the block shown is the tuner's, kept
  // for the converter it was meant for. The next reconnect consumes the mark (TakeKeptBlock);
  // a read that stores values, or one the user asks for (EndKeptBlock), ends it.
  void KeepBlockThroughReconnect();
  // The mark, taken by the reconnect to the converter the link is now to: true when it was set
  // for that converter. Cleared whatever the answer: a mark outlives no reconnect.
  bool TakeKeptBlock();
  void EndKeptBlock() { keepBlock_ = false; }
  // The block shown is the linked converter's: since the program started its block was read
  // from it, written to it or sent to it live, or a change was kept for it, and no other
  // converter's since. A converter the dashboard holds no block of gets none unasked.
  bool BlockBelongsToLinkedConverter() const;

  TRXTX* Link = nullptr;
  // Runs on the UI thread as soon as a write started by WriteToConverter has ended, before any
  // box about it (whose loop may let a reconnect read meanwhile), with how it ended and the
  // values it was given.
  std::function<void(TWriteEnd end, const cmd::TSettingsValues& written)> OnWriteEnded;
  TTextCallback OnStatus;
  TTextCallback OnDone;
  TSettingsTab Tab;
  TSettingsTab TabBackup;

  // --- correction tables (model, charts, editing; UI thread only) ---

  // Builds the table side once: styles the chart, adds its series and edit-target buttons, loads
  // the default preset, zeroes the tables, shows the MAF settings and records the first snapshot.
  // Kept: the system's interface names offerInterpolate, secondTitle and secondColour; they have
  // no effect.
  void Init(plat::TChart* chart, bool showTrained, bool offerInterpolate,
            const std::string& curveTitle, std::uint32_t curveColour,
            const std::string& secondTitle, std::uint32_t secondColour, const TMafBoxes& boxes,
            TTextCallback onStatus, TTextCallback onDone);
  void SetDefaultSettings();
  void SettingsToControls();
  // Takes the MAF settings from their number boxes (before a live send or a file save). A
  // SmoothTps_nb text that is no decimal number raises after 256..260 are stored.
  void ControlsToSettings();
  // Kept empty: the system's interface has the one-to-one command call it; nothing is left to do.
  void EmptyHook() {}
  static constexpr std::int32_t GetPointCount() { return corr::kPointCount; }
  static constexpr std::int32_t IatCorrFirst() { return corr::kIatFirst; }
  static constexpr std::int32_t IatCorrLast() { return corr::kIatLast; }
  static constexpr std::int32_t EctCorrFirst() { return corr::kEctFirst; }
  static constexpr std::int32_t EctCorrLast() { return corr::kEctLast; }

  // Charts.
  void InitDashChart(plat::TChart* dashChart);
  void RedrawTableChart();
  void RedrawDashChart();
  void TableChartMouseDown(plat::TComponent* sender, float x, float y);
  // Edits the cell under the last press on the table chart.
  void ChartGesture(plat::TComponent* sender);
  // x: a curve index 0..255; y: the chart value in percent.
  void EditAtChartPoint(double x, double y);
  void SetDashGradientColor(std::uint32_t colour);
  // The pressed edit-target button: 0 curve, 1 IAT, 2 ECT, 3 learned points.
  std::int32_t EditTarget() const;
  void SetEditTarget(std::int32_t target);

  // Editing.
  void SetPointFromLog(std::int32_t index, std::int16_t value, bool mark);
  std::int32_t GetPoint(std::int32_t index) const;
  void SetExtrapolate(std::int32_t flag) { Extrapolate = flag; }
  // Snapshot first, then clears every mark; Interpolate := the sender's pressed state.
  void ClearTrainedMarks(plat::TComponent* sender);
  void InterpolateTrained(std::int32_t editedIndex);
  void ApplyDelta(std::int32_t delta, std::int32_t first, std::int32_t last, std::int32_t mode);
  void NudgeCorrection(std::int32_t delta, bool ect);
  // Stores the correction window and passes the correction live to the converter (mode 1
  // "fiuc", mode 2 "fiug"); skipped silently while not connected or while the link is busy.
  void SetCorrection(std::int32_t corr, std::int32_t first, std::int32_t last, std::int32_t mode);
  void ClearTrained(std::int32_t from, std::int32_t to);
  void PushUndo();
  // Empties the history and records the current state as its one snapshot (start, table load).
  void StartHistory();
  void Undo() { UndoRedo(false); }
  void Redo() { UndoRedo(true); }
  void UndoRedo(bool redo);
  std::size_t HistorySize() const { return History.size(); }
  std::int32_t HistoryPosition() const { return HistoryPos; }

  std::vector<std::int16_t> CorrTable = std::vector<std::int16_t>(corr::kTableSize, 0);
  std::vector<std::int32_t> EditMarks = std::vector<std::int32_t>(corr::kTableSize, 0);
  std::vector<std::int32_t> Learned = std::vector<std::int32_t>(corr::kCurveSize, 0);
  std::vector<std::int32_t> LearnedMarks = std::vector<std::int32_t>(corr::kCurveSize, 0);
  bool ShowTrained = false;
  std::int32_t Extrapolate = 0;
  bool Interpolate = false;
  bool DashReady = false;
  float PressX = 0, PressY = 0;
  std::int32_t WindowFirst = 0, WindowLast = 0;
  // Live positions the dash chart draws. Kept: the system's interface names them; nothing writes
  // them, so they stay 0.
  std::int32_t LivePointX = 0, LivePointY = 0, IatCursor = 0, EctCursor = 0;
  std::int8_t IatLive = 0, EctLive = 0;
  plat::TChart* TableChart = nullptr;
  plat::TChart* DashChart = nullptr;
  TMafBoxes MafBoxes;
  std::vector<plat::TSpeedButton*> EditTargetButtons;

  // ---- table files
  // The settings block as a ".tab" file (the low byte of each value), replaced atomically.
  // Both report their failures in a message box.
  void SaveToFile(const std::string& path);
  // Reads up to kTabFileReadLimit bytes; the count read decides what of the correction table
  // goes back to its defaults, and the undo history restarts from the loaded state.
  void LoadFromFile(const std::string& path);
  // Zeroes the IAT and ECT corrections (a load of a file too short to carry them).
  void ClearIatEctCells();

 private:
  friend class TWriteTabToConverterThread;
  void LoadPreset(std::size_t item);
  void Status(std::string_view text);
  void Done(std::string_view text);
  // Lets the UI draw what was just queued before the caller blocks it.
  void GiveUiRepaint();
  void ClearWriteRunning() { writeRunning_ = false; }
  // The writer's end, told on the UI thread once.
  void WriteEnded(TWriteEnd end);
  void StyleTableChart(const std::string& curveTitle, std::uint32_t curveColour);
  void FillCurveSeries(plat::TChart* chart);
  TUndoEntry Snapshot() const;
  void Restore(const TUndoEntry& e);
  // Adds delta to one curve cell, held within 0..255.
  void AddToCell(std::int32_t i, std::int32_t delta);
  // A send failure is shown, never thrown out of the UI handler that caused it.
  void SendLiveShowingErrors(std::initializer_list<std::span<const std::uint8_t>> parts);
  std::int32_t editTarget_ = 0;
  // The undo history and the snapshot the table was last brought to (rules in TableUndo.cpp).
  std::vector<TUndoEntry> History;
  std::int32_t HistoryPos = 0;

  std::atomic<bool> writeRunning_{false};
  // The values the running write was given.
  cmd::TSettingsValues writing_{};
  bool backupTaken_ = false;
  bool keepBlock_ = false;
  // Address of the converter the block shown belongs to; empty before any exchange of a block.
  std::string blockConverter_;
  // The address the link object holds: that of the converter the link is to, or was last to;
  // before the first connect "UNKNOWN_ADDRESS" or the one config.cfg gave; empty without a link.
  std::string LinkedConverter() const;
  // The block was exchanged with the linked converter.
  void NoteBlockExchanged() { blockConverter_ = LinkedConverter(); }
};
