#pragma once
// The data log: the recorded samples of a log run, its charts and the live publishing. This is
// the part the main window needs at start-up (construction, subscription, the start and stop
// messages); the log thread, the live values, the charts and the log files join it later.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "MyLib/Sw/Bluetooth/OrlekBroadcaster.h"
#include "platform/Component.h"

class TRXTX;
class TTabGrid;

class TOrlekLog : public plat::TComponent, public TOrlekReceiver {
 public:
  // Subscribes itself to the broadcaster (after the window and the byte channel).
  TOrlekLog(plat::TComponent* owner, TTabGrid* o2Grid, TRXTX* link, TOrlekBroadcaster* broadcaster);
  ~TOrlekLog() override;

  // 3 starts a run with the record's parameter, 4 stops it; every other id is ignored.
  void Dispatch(TOrlekMessage& msg) override;

  void SetDefaults();
  void StartLog(std::int32_t msg, std::int32_t param);
  void StopLog();
  // Log files: 0 written or read, 1 nothing written / file too short.
  std::int32_t SaveLog(const std::string& name);
  std::int32_t LoadLog(const std::string& name);

  TOrlekBroadcaster* Broadcaster = nullptr;
  TTabGrid* O2Grid = nullptr;
  TRXTX* Link = nullptr;
  std::int32_t ForcedIdleRpm = 0;
  std::int32_t ForcedIdleTps = 0;
  std::int32_t FastInterval = 0;
  std::int32_t FineInterval = 0;
  std::string FileName;
  bool HasData = false;
  bool AutoCorrEnabled = false;
  std::int32_t AutoCorrType = 0;
  bool VFall = false;
  std::int32_t MafPulsations = 0;
  std::int32_t CorrValue = 0;
  bool Recording = false;
  std::int32_t StartParam = 0;
  bool Stopped = true;

  // ---- log marker and chart redraw (correction screens)
  // Written by the window, read by the log thread.
  std::atomic<bool> MarkerPressed{false};
  // Refills the log chart after an undo or redo of the correction table.
  void Redraw();
};
