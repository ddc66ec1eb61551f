// The settings-block part of Table: presets, backup, read, verified write and live sends.

#include <array>
#include <exception>
#include <memory>
#include <string>
#include <utility>

#include "converter/RXTX.h"
#include "converter/Table_IAT_ECT_CORR.h"
#include "converter/WriteTabToConverterThread.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "platform/Log.h"
#include "platform/Runtime.h"

void Table::InitSettings(TTextCallback onStatus, TTextCallback onDone) {
  OnStatus = std::move(onStatus);
  OnDone = std::move(onDone);
  LoadPresetNewStandard();
}

void Table::BackupTab() {
  SetBackup(Tab.Values());
}

void Table::SetBackup(const cmd::TSettingsValues& values) {
  TabBackup.Assign(values);
  backupTaken_ = true;
}

void Table::RestoreTab() {
  Tab.Assign(TabBackup.Values());
}

void Table::LoadPreset(std::size_t item) {
  if (item == kMinePresetItem || item >= kPresetItemCount) return;
  cmd::TSettingsValues v{};
  const auto& preset = kPresetValues[item - 1];
  for (std::size_t i = 0; i < preset.size(); ++i) v[i] = preset[i];
  v[GetTabSize() - 1] = 0;
  Tab.Assign(v);
}

void Table::ApplyPresetItem(int item) {
  if (item == static_cast<int>(kMinePresetItem))
    RestoreTab();
  else if (item > static_cast<int>(kMinePresetItem))
    LoadPreset(static_cast<std::size_t>(item));
}

void Table::Status(std::string_view text) {
  if (OnStatus) OnStatus(std::string(text));
}

void Table::Done(std::string_view text) {
  if (OnDone) OnDone(std::string(text));
}

// The status toast is queued; the read then blocks the UI thread, so run the queue once first
// and put the toast on the screen.
void Table::GiveUiRepaint() {
  if (plat::Runtime* rt = plat::Runtime::TryCurrent())
    if (rt->Loop().OnUiThread()) {
      rt->Loop().ProcessPending();
      rt->Loop().PaintNow();
    }
}

bool Table::ReadFromConverter() {
  if (!Link || !Link->IsConnected()) {
    plat::ShowMessage(std::string(TRXTX::kNotConnectedText));
    return false;
  }
  if (!Link->LinkFree.load()) {
    plat::ShowMessage(std::string(kWaitDataloggerText));
    return false;
  }
  TExchangeLock lock(*Link, TExchangeLock::TMode::TryCommand);
  if (!lock.OwnsLock()) {
    plat::ShowMessage(std::string(TRXTX::kBusyText));
    return false;
  }
  bool ok = false;
  try {
    Status(kReadingText);
    GiveUiRepaint();
    Link->Purge();
    Link->Write(cmd::kReadSettings);
    std::array<std::uint8_t, cmd::kBlockImageSize> reply{};
    const std::int32_t n = Link->Read(reply.data(), static_cast<std::int32_t>(reply.size()));
    if (n < static_cast<std::int32_t>(reply.size()))
      throw plat::Exception(std::string(kUpdateFirmwareText));
    Tab.Assign(cmd::DecodeBlock(reply.data()));
    keepBlock_ = false;
    NoteBlockExchanged();
    ok = true;
  } catch (const std::exception& e) {
    lock.Unlock();
    plat::log::Warning(plat::log::TCategory::Converter,
                       std::string("settings read failed: ") + e.what());
    plat::ShowMessage(TRXTX::FailureText(e, TRXTX::kReadLinkLostText));
  }
  lock.Unlock();
  Done(kOkText);
  return ok;
}

bool Table::WriteToConverter() {
  if (!Link || !Link->IsConnected()) {
    plat::ShowMessage(std::string(TRXTX::kNotConnectedText));
    return false;
  }
  // A write tapped before a start and run after it would take the stream's frames for echoes.
  if (!Link->LinkFree.load()) {
    plat::ShowMessage(std::string(kWaitDataloggerText));
    return false;
  }
  // Also refuses a second write while one runs: a running writer claims the link.
  if (Link->Busy() || writeRunning_.load()) {
    plat::ShowMessage(std::string(TRXTX::kBusyText));
    return false;
  }
  Link->Claim();
  writeRunning_ = true;
  writing_ = Tab.Values();
  std::unique_ptr<TWriteTabToConverterThread> writer;
  try {
    writer = std::make_unique<TWriteTabToConverterThread>(Link, OnDone, OnStatus, this);
    writer->Start();
  } catch (const std::exception& e) {
    // Nothing went out: the link and the write button are free again before the box.
    writer.reset();
    Link->Unclaim();
    writeRunning_ = false;
    plat::log::Warning(plat::log::TCategory::Converter,
                       std::string("settings writer not started: ") + e.what());
    plat::ShowMessage(std::string(kWriterNotStartedText) + e.what());
    return false;
  }
  // Running: it frees itself when it ends, perhaps already.
  static_cast<void>(writer.release());
  return true;
}

void Table::WriteEnded(TWriteEnd end) {
  if (end == TWriteEnd::LinkLost) KeepBlockThroughReconnect();
  if (end == TWriteEnd::Stored) NoteBlockExchanged();
  if (OnWriteEnded) OnWriteEnded(end, writing_);
}

void Table::WaitForWriter() {
  plat::WaitServingLoop([this] { return !writeRunning_.load(); });
}

void Table::SendLive() {
  if (!Link || !Link->IsConnected()) return;
  TExchangeLock lock(*Link, TExchangeLock::TMode::TryLive);
  if (!lock.OwnsLock()) return;
  try {
    // Everything that can fail comes before the word: a word without its payload would make the
    // converter take the next command as that payload.
    ControlsToSettings();
    const cmd::TLowByteImage image = cmd::LowByteImage(Tab.Values());
    Link->Write(cmd::kLiveLowBytes);
    Link->Write(image);
  } catch (const TWriterTextError& e) {
    lock.Unlock();
    const std::int32_t counts[2] = {0, static_cast<std::int32_t>(GetTabSize())};
    Link->ReportError(e, counts);
  } catch (const std::exception& e) {
    lock.Unlock();
    Link->HandleException(e);
  }
}

void Table::SendFiub(std::uint8_t value) {
  const std::uint8_t payload[1] = {value};
  SendLiveShowingErrors({cmd::Bytes(cmd::kLiveBlock), payload});
}

bool Table::SendBlockLive() {
  if (!Link) return false;
  const cmd::TBlockImage image = cmd::BlockImage(Tab.Values());
  const bool sent = Link->SendLive({cmd::Bytes(cmd::kLiveBlock), image});
  if (sent) NoteBlockExchanged();
  return sent;
}

std::string Table::LinkedConverter() const {
  const TBTMethod* bt = Link ? Link->LinkObject() : nullptr;
  return bt ? bt->DeviceAddress.load() : std::string();
}

void Table::KeepBlockThroughReconnect() {
  keepBlock_ = true;
  NoteBlockExchanged();
}

bool Table::TakeKeptBlock() {
  return std::exchange(keepBlock_, false) && BlockBelongsToLinkedConverter();
}

bool Table::BlockBelongsToLinkedConverter() const {
  return !blockConverter_.empty() && blockConverter_ == LinkedConverter();
}
