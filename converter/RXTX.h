#pragma once
// The byte channel to the converter: every converter command goes through it once the link
// stands. It passes the bytes to the link object and keeps the two gates of the commands: the
// connected flag and the exchange lock, which lets one exchange at a time use the link.

#include <atomic>
#include <cstdint>
#include <exception>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>

#include "MyLib/Sw/Bluetooth/BTConfig.h"
#include "MyLib/Sw/Bluetooth/OrlekBroadcaster.h"
#include "platform/Component.h"

class TExchangeLock;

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

  // The constructor calls it; the fields are all set by the constructor itself.
  void Init() {}
  // Ignores every message.
  void Dispatch(TOrlekMessage& message) override;

  // Sends count bytes; returns count. Socket errors are thrown.
  std::int32_t Write(const void* buf, std::int32_t count);
  std::int32_t Write(std::string_view word);
  std::int32_t Write(std::span<const std::uint8_t> bytes);
  // Up to count bytes, each socket pull bounded by 2000 ms. A short result consumes nothing.
  std::int32_t Read(void* buf, std::int32_t count);
  // What one socket pull of at most 1000 ms brings (can exceed count; only count are copied).
  std::int32_t ReadOnce(void* buf, std::int32_t count);
  // Drops pending input until one 500 ms pull brings nothing. Raises kKeepsSendingText when the
  // purge bound is reached first.
  void Purge();

  // Shows a failure of the run-time library the way the application shows its exceptions.
  void HandleException(const std::exception& e);
  // Reports an error text of the settings writer: "E..." (no answer) clears the link object's
  // connected flag and shows the no-response box with the counts; "V..." shows the verification
  // box; anything else does nothing.
  void ReportError(const char* text, const std::int32_t counts[2]);

  // One exchange at a time. The holder is a thread; the lock is not recursive.
  // Waits on the program's clock until the lock is free, then takes it.
  void LockExchange();
  // Takes the lock when it is free; for live sends (a write that has only claimed the link lets
  // them through until it takes the lock).
  bool TryLockExchange();
  // Takes the lock when it is free and nobody has claimed the link; for user commands.
  bool TryLockCommand();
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
  static bool OpenUserCommand(TRXTX* link, std::optional<TExchangeLock>& lock);

  // Sends a live update when the link is connected and free; skipped silently otherwise (returns
  // false). The parts go out as consecutive writes. Socket errors are thrown.
  bool SendLive(std::initializer_list<std::span<const std::uint8_t>> parts);

  // The link object whose byte services the channel uses.
  TBTMethod* LinkObject() const { return BTMethod; }
  // Busy flag of the log thread: false while it reads a frame.
  std::atomic<bool> LinkFree{true};

  // Command gate: open once a converter has been identified, closed when the link goes.
  bool IsConnected() const { return connected_.load() != 0; }
  void MarkConnected() { SetConnected(true); }
  void MarkDisconnected() { SetConnected(false); }
  // Follows the link object's flag (the window's timer does this each tick).
  void FollowLink();

 private:
  TBTMethod& Method();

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
