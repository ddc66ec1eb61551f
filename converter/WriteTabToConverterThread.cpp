#include "converter/WriteTabToConverterThread.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <utility>

#include "converter/RXTX.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "platform/Log.h"
#include "platform/Runtime.h"

namespace {

std::string Percent(const char* prefix, std::int32_t n, std::int32_t of) {
  return prefix + std::to_string(n * 100 / of) + "%";
}

constexpr std::int32_t kCount = static_cast<std::int32_t>(cmd::kSettingsCount);

}  // namespace

TWriteTabToConverterThread::TWriteTabToConverterThread(TRXTX* link, ::Table::TTextCallback onDone,
                                                       ::Table::TTextCallback onStatus,
                                                       ::Table* table)
    : Link(link), Table(table), OnStatus(std::move(onStatus)), OnDone(std::move(onDone)) {
  FreeOnTerminate = true;
}

TWriteTabToConverterThread::~TWriteTabToConverterThread() = default;

void TWriteTabToConverterThread::Report(const std::string& text) {
  plat::TThread::Synchronize(this, [&] {
    if (OnStatus) OnStatus(text);
  });
}

void TWriteTabToConverterThread::Settle(::Table::TWriteEnd end) {
  if (std::exchange(settled_, true)) return;
  Table->WriteEnded(end);
}

void TWriteTabToConverterThread::Execute() {
  // Whatever way the write ends, give the link and the settings block free again; nothing of
  // either is touched after that.
  struct TEnd {
    TWriteTabToConverterThread& t;
    bool claimed = true;
    ~TEnd() {
      if (claimed) t.Link->Unclaim();
      ::Table* table = t.Table;
      table->ClearWriteRunning();
      if (plat::Runtime* rt = plat::Runtime::TryCurrent()) rt->GetClock().Notify();
    }
  } end{*this};

  try {
    Report("RAM 0%");
    // Taken after the first report: whatever the handler that started the write still sends
    // goes out first, and from here on no other exchange can come between the bytes.
    std::optional<TExchangeLock> lock;
    lock.emplace(*Link, TExchangeLock::TMode::Wait);
    lock_ = &*lock;
    // The lock keeps the link now. Without the claim, the link is free while a failure box waits,
    // for the read that follows a new identify after a lost link.
    Link->Unclaim();
    end.claimed = false;

    Link->Purge();
    EepromSteps = cmd::kEepromSteps;
    Link->Write(cmd::kWriteSettings);
    Link->Purge();
    for (std::size_t i = 0; i < cmd::kSettingsCount; ++i) {
      // One read of the value for both bytes: never half of an old and half of a new value.
      const std::int16_t value = Table->Tab.Get(i);
      if (!SendEchoed(i, cmd::HighByte(value)) || !SendEchoed(i, cmd::LowByte(value))) return;
      Report(Percent("RAM ", static_cast<std::int32_t>(i) + 1, kCount));
    }

    Report("EEPROM 0%");
    StoringWait();

    Link->Purge();
    Link->Write(cmd::kReadSettings);
    ReadBack();

    Report("Верификация/Verifying 0%");
    Verify();
    lock.reset();
    lock_ = nullptr;
    plat::TThread::Synchronize(this, [&] {
      Settle(::Table::TWriteEnd::Stored);
      if (OnDone) OnDone("OK");
    });
  } catch (const plat::ELoopStopped&) {
    // The program is closing: nobody is left to tell.
    plat::log::Debug(plat::log::TCategory::Converter,
                     "settings write ended by the program's close");
  } catch (const TWriterTextError& e) {
    lock_ = nullptr;
    try {
      plat::TThread::Synchronize(this, [&] {
        Settle(::Table::TWriteEnd::Failed);
        plat::ShowMessage(e.what());
        const std::int32_t counts[2] = {LastReadCount, kCount};
        Link->ReportError(e, counts);
        if (OnDone) OnDone("");
      });
    } catch (const plat::ELoopStopped&) {
      plat::log::Debug(plat::log::TCategory::Converter,
                       std::string("settings write failure not shown: ") + e.what());
    }
  } catch (const std::exception& e) {
    lock_ = nullptr;
    plat::log::Warning(plat::log::TCategory::Converter,
                       std::string("settings write failed: ") + e.what());
    try {
      plat::TThread::Synchronize(this, [&] {
        // Before the box, whose loop may let the search reconnect and read the settings: the
        // block this write was to store must already be marked to outlive that read.
        Settle(TRXTX::IsLinkLost(e) ? ::Table::TWriteEnd::LinkLost : ::Table::TWriteEnd::Failed);
        plat::ShowMessage(TRXTX::FailureText(e, TRXTX::kWriteLinkLostText));
        if (OnDone) OnDone("");
      });
    } catch (const plat::ELoopStopped&) {
      plat::log::Debug(plat::log::TCategory::Converter,
                       std::string("settings write failure not shown: ") + e.what());
    }
  }
}

bool TWriteTabToConverterThread::SendEchoed(std::size_t index, std::uint8_t byte) {
  TxByte = byte;
  Link->Write(&TxByte, 1);
  const std::int32_t n = Link->ReadOnce(&RxByte, 1);
  if (n > 0 && RxByte == TxByte) return true;
  const std::string text = "Error! Coverter doesen't respond i=" + std::to_string(index) +
                           " tx=" + std::to_string(TxByte) + " rx=" + std::to_string(RxByte);
  plat::log::Warning(plat::log::TCategory::Converter, "settings write: " + text);
  ReleaseLink();
  plat::TThread::Synchronize(this, [&] {
    Settle(::Table::TWriteEnd::Failed);
    plat::ShowMessage(text);
    if (OnDone) OnDone("Error");
  });
  return false;
}

void TWriteTabToConverterThread::StoringWait() {
  std::int32_t count = 0;
  std::int32_t n = 0;
  do {
    n = std::max<std::int32_t>(Link->ReadOnce(&RxByte, 1), 0);
    count += n;
    // The converter sends one progress byte more than the divisor counts: stop at 100%.
    Report(Percent("EEPROM ", std::min(count, EepromSteps), EepromSteps));
  } while (count < cmd::kStoringBytes && n > 0);
}

std::uint8_t TWriteTabToConverterThread::ReadBackByte() {
  std::uint8_t b = 0;
  LastReadCount = Link->Read(&b, 1);
  if (LastReadCount != 1) {
    ReleaseLink();
    const std::string text = std::to_string(LastReadCount);
    plat::TThread::Synchronize(this, [&] {
      Settle(::Table::TWriteEnd::Failed);
      plat::ShowMessage(text);
    });
    throw EConverterNoAnswer();
  }
  return b;
}

void TWriteTabToConverterThread::ReadBack() {
  for (std::size_t k = 0; k < cmd::kSettingsCount; ++k) {
    const std::uint8_t high = ReadBackByte();
    const std::uint8_t low = ReadBackByte();
    Readback[k] = cmd::FromBytes(high, low);
    Report(Percent("EEPROM ", static_cast<std::int32_t>(k) + 1, kCount));
  }
}

void TWriteTabToConverterThread::Verify() {
  for (std::size_t i = 0; i < cmd::kSettingsCount; ++i) {
    const std::int16_t tab = Table->Tab.Get(i);
    if (static_cast<std::uint16_t>(tab) != static_cast<std::uint16_t>(Readback[i])) {
      const std::string text = "Error i=" + std::to_string(i) + " Tab=" + std::to_string(tab) +
                               " buf=" + std::to_string(Readback[i]);
      ReleaseLink();
      plat::TThread::Synchronize(this, [&] {
        Settle(::Table::TWriteEnd::Failed);
        plat::ShowMessage(text);
      });
      throw EVerificationFailed();
    }
    Report(Percent("Верификация/Verifying ", static_cast<std::int32_t>(i) + 1, kCount));
  }
}

// Message boxes are modal: the link is let go before one is shown.
void TWriteTabToConverterThread::ReleaseLink() {
  if (lock_) lock_->Unlock();
}
