#pragma once
// Writes the settings block into the converter and proves it: each byte is checked against the
// converter's echo, the storing is waited for, and the block is read back and compared.

#include <array>
#include <cstdint>
#include <string>

#include "converter/Commands.h"
#include "converter/Table_IAT_ECT_CORR.h"
#include "platform/Thread.h"

class TRXTX;
class TExchangeLock;

class TWriteTabToConverterThread : public plat::TThread {
 public:
  // Frees itself when Execute ends; the creator starts it and forgets it.
  TWriteTabToConverterThread(TRXTX* link, ::Table::TTextCallback onDone,
                             ::Table::TTextCallback onStatus, ::Table* table);
  ~TWriteTabToConverterThread() override;

  TRXTX* Link;
  std::int32_t LastReadCount = 0;
  std::uint8_t RxByte = 0;
  std::uint8_t TxByte = 0;
  std::array<std::int16_t, cmd::kSettingsCount> Readback{};
  ::Table* Table;
  std::int32_t EepromSteps = 0;
  ::Table::TTextCallback OnStatus;
  ::Table::TTextCallback OnDone;

 protected:
  void Execute() override;

 private:
  // Runs the status callback on the UI thread and waits for it.
  void Report(const std::string& text);
  // On the UI thread, before any box about the end: tells the settings block how the write
  // ended; only the first call counts.
  void Settle(::Table::TWriteEnd end);
  // Sends one block byte and checks its echo; false (after telling the user) when it failed.
  bool SendEchoed(std::size_t index, std::uint8_t byte);
  void StoringWait();
  void ReadBack();
  void Verify();
  std::uint8_t ReadBackByte();
  void ReleaseLink();

  TExchangeLock* lock_ = nullptr;
  bool settled_ = false;  // UI thread only
};
