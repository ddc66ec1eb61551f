#pragma once
// The byte channel to the converter: every converter command goes through it once the link
// stands. It passes the bytes to the link object and keeps the two gates of the commands: the
// connected flag and the exchange lock, which lets one exchange at a time use the link.

#include <atomic>
#include <cstdint>
#include <exception>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>

#include "MyLib/Sw/Bluetooth/BTConfig.h"
#include "MyLib/Sw/Bluetooth/OrlekBroadcaster.h"
#include "platform/Component.h"

class TExchangeLock;

// The settings writer's own failures, told apart by their type; the texts are what the user sees.
class TWriterTextError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
// The converter stopped answering the read-back.
class EConverterNoAnswer : public TWriterTextError {
 public:
  EConverterNoAnswer() : TWriterTextError("ErrorConnect=") {}
};
// The block read back differs from the one written.
class EVerificationFailed : public TWriterTextError {
 public:
  EVerificationFailed() : TWriterTextError("VerificationError") {}
};

class TRXTX : public plat::TComponent, public TOrlekReceiver {
 public:
  TRXTX(plat::TComponent* owner, TBTMethod* link, TOrlekBroadcaster* broadcaster);
  ~TRXTX() override;

  // Texts the commands show.
  static constexpr std::string_view kNotConnectedText = "Converter is not connected";
  // A user command that finds another exchange on the link.
  static constexpr std::string_view kBusyText =
      "The converter is busy with another operation.\nPlease try again when it has ended.\n\n"
      "Конвертер занят другой операцией.\nПожалуйста попробуйте еще раз, когда она закончится";
  // A purge that reached its bound: the converter did not stop sending, so no exchange may run.
  static constexpr std::string_view kKeepsSendingText =
      "The converter keeps sending.\nPlease try again.\n\n"
      "Конвертер не прекращает передачу.\nПожалуйста попробуйте еще раз";

  // What a lost link cut short, shown instead of the link's own failure text.
  static constexpr std::string_view kReadLinkLostText =
      "The settings were not read: the connection to the converter was lost.\nThe program is "
      "looking for the converter again; read the settings once it is connected.\n\n"
      "Настройки не прочитаны: связь с конвертером потеряна.\nПрограмма снова ищет конвертер; "
      "прочитайте настройки, когда он подключится.";
  // The block shown survives the reconnect's read, so writing it once connected writes it.
  static constexpr std::string_view kWriteLinkLostText =
      "The settings were not written: the connection to the converter was lost before the write "
      "finished.\nThe program is looking for the converter again and keeps the settings shown; "
      "write them once it is connected.\n\n"
      "Настройки не записаны: связь с конвертером потеряна до конца записи.\nПрограмма снова "
      "ищет конвертер и оставляет показанные настройки; запишите их, когда он подключится.";
  // An edit or a preset sent live: the block shown survives the reconnect's read and goes to the
  // converter after it.
  static constexpr std::string_view kLiveLinkLostText =
      "The change was not sent: the connection to the converter was lost.\nThe program is "
      "looking for the converter again and sends the settings shown once it is connected.\n\n"
      "Изменение не отправлено: связь с конвертером потеряна.\nПрограмма снова ищет конвертер "
      "и отправит показанные настройки, когда он подключится.";
  static constexpr std::string_view kCommandLinkLostText =
      "The command was not completed: the connection to the converter was lost.\nThe program is "
      "looking for the converter again; repeat the command once it is connected.\n\n"
      "Команда не выполнена: связь с конвертером потеряна.\nПрограмма снова ищет конвертер; "
      "повторите команду, когда он подключится.";
  // The text a failure of an exchange shows: linkLostText when the link was lost, else its own.
  static std::string FailureText(const std::exception& e, std::string_view linkLostText);
  // The failure is the link's loss (the converter went away), not one of the exchange.
  static bool IsLinkLost(const std::exception& e);

  // Kept empty: the system's interface names this set-up hook; the fields need nothing more.
  void Init() {}
  // Kept empty: the system's interface makes the channel the broadcaster's second receiver, and
  // no message concerns it.
  void Dispatch(TOrlekMessage& message) override;

  // The transfers below throw the socket's errors. One that finds the link broken marks the
  // channel and the link lost before it throws (see LinkBroken).

  // Sends count bytes; returns count.
  std::int32_t Write(const void* buf, std::int32_t count);
  std::int32_t Write(std::string_view word);
  std::int32_t Write(std::span<const std::uint8_t> bytes);
  // Up to count bytes, each socket pull bounded by 2000 ms. A short result consumes nothing.
  [[nodiscard]] std::int32_t Read(void* buf, std::int32_t count);
  // Up to count bytes of what has already arrived, without waiting. A short result consumes
  // nothing.
  [[nodiscard]] std::int32_t ReadArrived(void* buf, std::int32_t count);
  // What one socket pull of at most 1000 ms brings (can exceed count; only count are copied).
  [[nodiscard]] std::int32_t ReadOnce(void* buf, std::int32_t count);
  // Drops pending input until one 500 ms pull brings nothing. Raises kKeepsSendingText when the
  // purge bound is reached first.
  void Purge();

  // Shows a failure of the run-time library the way the application shows its exceptions.
  void HandleException(const std::exception& e);
  // Reports a failure of the settings writer: no answer clears the link object's connected flag
  // and shows the no-response box with the counts; a failed verification shows its box; any
  // other does nothing.
  void ReportError(const TWriterTextError& error, const std::int32_t counts[2]);

  // One exchange at a time. The holder is a thread; the lock is not recursive.
  // Waits on the program's clock until the lock is free, then takes it.
  void LockExchange();
  // Takes the lock when it is free; for live sends (a write that has only claimed the link lets
  // them through until it takes the lock).
  [[nodiscard]] bool TryLockExchange();
  // Takes the lock when it is free and nobody has claimed the link; for user commands.
  [[nodiscard]] bool TryLockCommand();
  void UnlockExchange();
  bool ExchangeLocked() const { return holder_.load() != std::thread::id(); }
  // A started operation that will take the lock soon (the settings writer between its start and
  // its first report) claims the link, so user commands refuse meanwhile.
  void Claim();
  void Unclaim();
  // Locked or claimed: a user command would be refused.
  bool Busy() const { return ExchangeLocked() || claims_.load() > 0; }

  // The gate of a user command on the UI thread (reset, calibration, reference switch): shows
  // "Converter is not connected" or the busy text and returns false; otherwise returns true with
  // the exchange lock held by `lock` until the caller resets it.
  [[nodiscard]] static bool OpenUserCommand(TRXTX* link, std::optional<TExchangeLock>& lock);
  // The same gate without the box: the text it would show, or nothing with the lock held. For a
  // command that settles its own state before it tells why it was refused.
  [[nodiscard]] static std::optional<std::string_view> CommandRefusal(
      TRXTX* link, std::optional<TExchangeLock>& lock);

  // Sends a live update when the link is connected and free; skipped silently otherwise (returns
  // false). The parts go out as consecutive writes. Socket errors are thrown.
  bool SendLive(std::initializer_list<std::span<const std::uint8_t>> parts);

  // The link object whose byte services the channel uses.
  TBTMethod* LinkObject() const { return BTMethod; }
  // Busy flag of a streaming run: false while a run holds the channel, from before its start
  // word to its end (TRunLinkHold); the settings read and write refuse meanwhile.
  std::atomic<bool> LinkFree{true};

  // Command gate: open once a converter has been identified, closed when the link goes.
  bool IsConnected() const { return connected_.load() != 0; }
  void MarkConnected() { SetConnected(true); }
  void MarkDisconnected() { SetConnected(false); }
  // Follows the link object's flag (the window's timer does this each tick).
  void FollowLink();

 private:
  TBTMethod& Method();
  // Runs one transfer on the link object; a broken link found there goes to LinkBroken.
  template <class Transfer>
  auto Exchange(Transfer&& transfer);
  // The one place where an exchange's broken link is marked: the command gate closes, and the
  // link object marks itself lost and has the loss steps run once.
  void LinkBroken();

  TOrlekBroadcaster* Broadcaster = nullptr;
  TBTMethod* BTMethod = nullptr;
  // The one place that sets the command gate.
  void SetConnected(bool on) { connected_ = on ? 1 : 0; }

  std::atomic<std::int32_t> connected_{0};
  std::atomic<std::thread::id> holder_{};
  std::atomic<int> claims_{0};
};

// Holds the exchange lock for a scope.
class TExchangeLock {
 public:
  enum class TMode { Wait, TryLive, TryCommand };
  TExchangeLock(TRXTX& link, TMode mode);
  ~TExchangeLock() { Unlock(); }
  TExchangeLock(const TExchangeLock&) = delete;
  TExchangeLock& operator=(const TExchangeLock&) = delete;
  bool OwnsLock() const { return owns_; }
  void Unlock();

 private:
  TRXTX& link_;
  bool owns_ = false;
};
