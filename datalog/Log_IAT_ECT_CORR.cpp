#include "datalog/Log_IAT_ECT_CORR.h"

TOrlekLog::TOrlekLog(plat::TComponent* owner, TTabGrid* o2Grid, TRXTX* link,
                     TOrlekBroadcaster* broadcaster)
    : plat::TComponent(owner), Broadcaster(broadcaster) {
  if (Broadcaster) Broadcaster->Subscribe(this);
  Link = link;
  MarkerPressed = false;
  AutoCorrEnabled = false;
  VFall = false;
  MafPulsations = 10;
  O2Grid = o2Grid;
  Stopped = true;
  CorrValue = 0;
  FastInterval = 2;
  FineInterval = 4;
  SetDefaults();
}

TOrlekLog::~TOrlekLog() = default;

void TOrlekLog::SetDefaults() {
  ForcedIdleRpm = 1200;
  ForcedIdleTps = 2;
}

void TOrlekLog::Dispatch(TOrlekMessage& msg) {
  if (msg.Msg == msgStreamStarted) {
    StartLog(msg.Msg, static_cast<TStreamStartedMessage&>(msg).Param);
  } else if (msg.Msg == msgStreamStopped) {
    StopLog();
  }
}

// The log thread that records a run is not here yet: a start only marks the run.
void TOrlekLog::StartLog(std::int32_t /*msg*/, std::int32_t param) {
  StartParam = param;
  Recording = true;
  Stopped = false;
}

void TOrlekLog::StopLog() {
  Recording = false;
  Stopped = true;
}
