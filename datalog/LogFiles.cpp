// The data log's ".log" files: the byte layouts are LogFile's; this moves the samples between the
// log's channels and a file. UI thread only.

#include <utility>

#include "datalog/LogFile.h"
#include "datalog/Log_IAT_ECT_CORR.h"
#include "platform/Dialogs.h"
#include "platform/Log.h"

namespace {

// The file side holds the same channels, plus the header's throttle bounds.
logfile::TFileSamples ToFileChannels(TChannelData data) {
  logfile::TFileSamples out;
  static_cast<TChannelData&>(out) = std::move(data);
  return out;
}

TChannelData FromFileChannels(logfile::TFileSamples in) {
  return std::move(static_cast<TChannelData&>(in));
}

void ShowIfAny(const std::string& message) {
  if (message.empty()) return;
  plat::log::Warning(plat::log::TCategory::DataLog, "log file: " + message);
  plat::ShowMessage(message);
}

}  // namespace

std::int32_t TOrlekLog::SaveLog(const std::string& name) {
  // Straight from the channels: a run that still records goes on appending meanwhile.
  const logfile::TLogFileResult r = logfile::SaveLogFile(name, channels_, TpsClosedRaw, TpsOpenRaw);
  ShowIfAny(r.Message);
  if (!r.FileName.empty()) FileName = r.FileName;
  return r.Code;
}

std::int32_t TOrlekLog::LoadLog(const std::string& name) {
  const bool recording = Recording || ThreadAlive();
  // The file is decoded into the old run's vectors, reusing their memory; when it cannot be
  // opened they go back untouched. A run that records keeps its channels: the load is refused.
  TChannelData old;
  if (!recording) channels_.Modify([&](TChannelData& d) { std::swap(d, old); });
  logfile::TFileSamples file = ToFileChannels(std::move(old));
  const logfile::TLogFileResult r = logfile::LoadLogFile(name, file, recording);
  ShowIfAny(r.Message);
  // Refused or not opened: the old run stays whole, plot and HasData included (a run that records
  // needs HasData for its stop to plot it).
  if (!r.Opened) {
    if (!recording) channels_.Replace(FromFileChannels(std::move(file)));
    return r.Code;
  }
  HasData = false;
  if (r.Loaded) {
    TpsClosedRaw = file.TpsClosedRaw;
    TpsOpenRaw = file.TpsOpenRaw;
  }
  const auto samples = static_cast<std::int32_t>(file.C[logch::kWord0Low].size());
  channels_.Replace(FromFileChannels(std::move(file)));
  // The old run's curves go with its samples, also when the file is too short to plot.
  ClearPlot();
  if (!r.Loaded) return r.Code;
  PlotRun(samples);
  FileName = r.FileName;
  return r.Code;
}
