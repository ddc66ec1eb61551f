#pragma once
// The data log: the recorded samples of a log run (see LogChannels.h), the run's thread, the
// 100 ms publishing of live values (msgLiveData), the O2 smoothing, and the two log charts with
// their series and legend buttons. One per program, owned by the main window.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "MyLib/Sw/Bluetooth/OrlekBroadcaster.h"
#include "datalog/LogChannels.h"
#include "platform/Chart.h"
#include "platform/Component.h"
#include "platform/Controls.h"
#include "platform/Graphics.h"
#include "platform/Timer.h"

class TRXTX;
class TTabGrid;
class Table;
class TLogThread;
class TRunLinkHold;

// msgLiveData: the last sample of the run, with the O2 gauge.
struct TLiveDataMessage : TOrlekMessage {
  TLiveDataMessage() : TOrlekMessage(msgLiveData) {}
  std::int32_t O2Value = 0;  // last O2 (C6), steps of 5/256 V
  std::string O2Text;
  plat::TAlphaColor O2Colour = 0;
  std::int32_t O2Level = 0;  // 0..255
  // Last R0..R7, by logch::TRaw.
  std::array<std::int32_t, logch::kRawCount> Raw{};
};

class TOrlekLog : public plat::TComponent, public TOrlekReceiver {
 public:
  // A run whose thread could not be started; the reason follows.
  static constexpr std::string_view kThreadNotStartedText =
      "The data log could not be started.\nДаталогер не запущен.\n\n";

  // Subscribes itself to the broadcaster (after the window and the byte channel).
  TOrlekLog(plat::TComponent* owner, TTabGrid* o2Grid, TRXTX* link, TOrlekBroadcaster* broadcaster);
  // Ends a run's thread that is still alive.
  ~TOrlekLog() override;

  // msgStreamStarted starts a run with the record's parameter, msgStreamStopped stops it; every
  // other id is ignored.
  void Dispatch(TOrlekMessage& msg) override;

  void SetDefaults();
  void ClearChannels();
  // MAF-curve entry index (0..255) of the correction table, signed.
  std::int32_t GetTablePoint(std::int32_t index) const;
  // Sets MAF-curve entry index, marked as trained.
  void SetTablePoint(std::int32_t index, std::int32_t value);

  // ---- runs (UI thread)
  // Clears the channels, tells the converter to stream and starts the run's thread. A start that
  // cannot reach the converter, or whose thread cannot start, first stops streaming again
  // (msgStreamStopped, the link's run flags cleared), then takes back a start word that went out
  // with the stop word, then shows why. Kept: the system's interface passes the message id as
  // msg; it has no effect.
  void StartLog(std::int32_t msg, std::int32_t param);
  // Lets the thread append the whole frames already received, then stops its appends, tells the
  // converter to stop (unless the link is being restored), smooths the O2 channel and plots the
  // run. Waits for the thread only that long. However the run ended, the link resumes it no more.
  void StopLog();
  // The stop word for a stream no run reads (an identify resumed a run that ended meanwhile).
  void StopStrayStream() { SendStop(false); }
  // Log files: 0 written or read, 1 nothing written / file too short.
  std::int32_t SaveLog(const std::string& name);
  std::int32_t LoadLog(const std::string& name);
  // Requests the stop of a run's thread and waits until it has ended, serving the UI loop
  // meanwhile (the window's shut-down).
  void EndThread();
  bool ThreadAlive() const;
  TLogThread* Thread() const { return thread_.get(); }

  // ---- live values (UI thread)
  void LogTimerTimer(plat::TComponent* sender);
  // C12[i] := mean of C6[i-20 .. i+19], for i in [from, to).
  void SmoothO2(std::int32_t from, std::int32_t to);

  // ---- charts (UI thread; bodies in LogCharts.cpp)
  void InitCharts(plat::TChart* logChart, plat::TChart* o2Chart, ::Table* table,
                  plat::TVertScrollBox* legendBox);
  void LegendButtonClick(plat::TComponent* sender);
  void ChartMouseDown(plat::TComponent* sender, plat::TMouseButton button, plat::TShiftState shift,
                      float x, float y);
  void SetZoomStep(std::int32_t samples);
  // False when nothing was plotted (recording, or too few samples).
  bool PlotWindow(std::int32_t step);
  // Both charts show the whole run: the log chart's axes automatic from time 0, its zoom history
  // gone, the O2 chart's time the same.
  void ShowWholeRun();
  // Empties every series of both charts.
  void ClearPlot();
  void Redraw();
  void ChartDoubleTap();

  // The samples; the log files read and replace them here.
  TLogChannels& Channels() { return channels_; }
  const TLogChannels& Channels() const { return channels_; }
  plat::TTimer* LogTimer() const { return logTimer_; }

  // Series in creation order: MAF, TPS, Converter, Tab, Marker, Enrichment, RPM/100, O2 (log),
  // O2 (O2 chart), Corr, IAT, ECT, O2SM (log), O2SM (O2 chart), LogCorr.
  static constexpr std::size_t kSeriesCount = 15;
  // Points a plot adds per series stay below twice this.
  static constexpr std::int32_t kPlotPoints = 430;
  // Fewer samples than this are not plotted; the last ones of a run are left out.
  static constexpr std::int32_t kPlotMinSamples = 118;
  static constexpr std::int32_t kPlotTailSamples = 20;
  // Smoothing window: 20 before, 20 from the sample on; starts at sample 30 after a run.
  static constexpr std::int32_t kSmoothBefore = 20;
  static constexpr std::int32_t kSmoothWidth = 40;
  static constexpr std::int32_t kSmoothFrom = 30;
  static constexpr std::uint32_t kLiveIntervalMs = 100;
  static constexpr std::int32_t kSamplesPerSecond = 50;
  static constexpr const char* kAllMarksText = "*****";

  TOrlekBroadcaster* Broadcaster = nullptr;
  TTabGrid* O2Grid = nullptr;
  // Autocorrection settings the window hands over at each start (with AutoCorrEnabled to
  // CorrValue below). Kept: the system's interface names them; nothing here reads them.
  std::int32_t ForcedIdleRpm = 0;
  std::int32_t ForcedIdleTps = 0;
  std::int32_t FastInterval = 0;
  std::int32_t FineInterval = 0;
  plat::TChart* LogChart = nullptr;
  plat::TChart* O2Chart = nullptr;
  std::array<plat::TLineSeries*, kSeriesCount> Series{};
  std::vector<plat::TSpeedButton*> LegendButtons;
  ::Table* Table = nullptr;
  TRXTX* Link = nullptr;
  // The log file last saved or opened. Kept: the system's interface names it; nothing reads it.
  std::string FileName;
  // Written by the log thread (first answer), read by the UI thread.
  std::atomic<bool> HasData{false};
  // Read by the log thread for every frame.
  std::atomic<bool> MarkerPressed{false};
  bool AutoCorrEnabled = false;
  std::int32_t AutoCorrType = 0;
  bool VFall = false;
  std::int32_t MafPulsations = 0;
  std::int32_t CorrValue = 0;
  std::int32_t TpsClosedRaw = 0;
  std::int32_t TpsOpenRaw = 0;
  std::int32_t ViewStart = 0;
  std::int32_t ViewEnd = 0;
  std::int32_t ZoomStep = 1;
  bool Recording = false;
  std::int32_t MouseDownX = 0;
  std::int32_t MouseDownY = 0;
  // The last start's parameter. Kept: the system's interface names it; nothing reads it.
  std::int32_t StartParam = 0;
  bool Stopped = true;

 private:
  // Stops the log thread's appends and wakes it.
  void StopThread();
  // Asks the log thread to stop and waits, briefly, until it has appended the whole frames
  // already received.
  void TakeReceivedFrames();
  // Shows the whole of a run of this many samples.
  void PlotRun(std::int32_t samples);
  // Purge and stream word under the exchange lock; what to tell the user when they could not be
  // sent.
  std::optional<std::string> SendStart();
  // The run's thread, given the hold on the channel; what to tell the user when it could not be
  // started (the hold is then let go; the caller settles the run and takes the start word back).
  std::optional<std::string> StartThread(std::int32_t param, TRunLinkHold& hold);
  // The stop word, unless the link is being restored.
  void SendStop(bool restoring);
  // A start that failed: stopped everywhere, before anything that may serve the loop.
  void FailStart();
  // The link object's run flags: no identify resumes this run.
  void ClearRunFlagsOfLink();

  TLogChannels channels_;
  std::unique_ptr<TLogThread> thread_;
  plat::TTimer* logTimer_ = nullptr;
};
