/*
 * Implements the byte channel. Every transfer goes through Exchange, which resolves the link
 * object and rethrows the socket's errors. When one of those errors is a lost link, Exchange first
 * closes the command gate and tells the link object. The exchange lock is an atomic holder thread
 * id: LockExchange waits for it on the program's clock, the Try calls take it only when it is
 * free, and UnlockExchange frees it and wakes the waiters. A claim counter makes user commands
 * refuse without stopping live sends. TExchangeLock and CommandRefusal wrap the lock for a scope
 * or for a user command.
 */
#include "converter/RXTX.h"

#include "converter/Commands.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "platform/Log.h"
#include "platform/Runtime.h"
#include "platform/bluetooth/Bluetooth.h"

// The gate starts closed; only a later MarkConnected or FollowLink opens it.
TRXTX::TRXTX(plat::TComponent* owner, TBTMethod* link, TOrlekBroadcaster* broadcaster)
    : plat::TComponent(owner) {
  Broadcaster = broadcaster;
  if (Broadcaster) Broadcaster->Subscribe(this);
  MarkDisconnected();
  Init();
  LinkFree = true;
  BTMethod = link;
}

// Stays in the broadcaster's list, which has no unsubscribe; the broadcaster is owned by the same
// window and goes with it.
TRXTX::~TRXTX() = default;

// Subscribed like the other parts, but no message concerns the byte channel.
void TRXTX::Dispatch(TOrlekMessage&) {}

// Without a link object every transfer fails with this exception, never with a null dereference.
TBTMethod& TRXTX::Method() {
  if (!BTMethod) throw plat::Exception("The byte channel has no link");
  return *BTMethod;
}

// The result type follows the transfer: nothing for writes and purges, a count for reads. Only
// ELinkLost is handled here; every other error passes through unchanged.
template <class Transfer>
auto TRXTX::Exchange(Transfer&& transfer) {
  TBTMethod& m = Method();
  try {
    return transfer(m);
  } catch (const plat::bt::ELinkLost&) {
    LinkBroken();
    throw;
  }
}

// The gate closes before the link object hears of the loss, so a command that checks IsConnected
// meanwhile already refuses.
void TRXTX::LinkBroken() {
  SetConnected(false);
  if (BTMethod) BTMethod->LinkBroken();
}

// SendBuffer yields no count, so a failed send shows only as a throw.
std::int32_t TRXTX::Write(const void* buf, std::int32_t count) {
  Exchange([&](TBTMethod& m) { m.SendBuffer(buf, count); });
  return count;
}

std::int32_t TRXTX::Write(std::string_view word) {
  return Write(word.data(), static_cast<std::int32_t>(word.size()));
}

std::int32_t TRXTX::Write(std::span<const std::uint8_t> bytes) {
  return Write(bytes.data(), static_cast<std::int32_t>(bytes.size()));
}

std::int32_t TRXTX::Read(void* buf, std::int32_t count) {
  return Exchange([&](TBTMethod& m) { return m.ReceiveBuffer(buf, count, cmd::kReadTimeoutMs); });
}

std::int32_t TRXTX::ReadArrived(void* buf, std::int32_t count) {
  // A time-out of 0 makes the one pull take only what the socket already holds.
  return Exchange([&](TBTMethod& m) { return m.ReceiveBuffer(buf, count, 0); });
}

std::int32_t TRXTX::ReadOnce(void* buf, std::int32_t count) {
  return Exchange([&](TBTMethod& m) { return m.ReceiveOnce(buf, count, cmd::kReadOnceTimeoutMs); });
}

// The loop ends at the first 500 ms pull that brings no byte. A converter that streams without a
// pause hits the byte or time bound instead; that throws, and the rest of the stream stays unread.
void TRXTX::Purge() {
  Exchange([](TBTMethod& m) {
    const std::int64_t start = plat::NowMs();
    std::int32_t dropped = 0;
    std::uint8_t b = 0;
    while (m.ReceiveBuffer(&b, 1, cmd::kPurgeTimeoutMs) == 1) {
      if (++dropped >= cmd::kPurgeMaxBytes || plat::NowMs() - start >= cmd::kPurgeMaxMs)
        throw plat::Exception(std::string(kKeepsSendingText));
    }
  });
}

std::string TRXTX::FailureText(const std::exception& e, std::string_view linkLostText) {
  if (IsLinkLost(e)) return std::string(linkLostText);
  return e.what();
}

// This tests the dynamic type, so a type derived from ELinkLost counts as a lost link too.
bool TRXTX::IsLinkLost(const std::exception& e) {
  return dynamic_cast<const plat::bt::ELinkLost*>(&e) != nullptr;
}

// The log always gets the exception's own text, even when the box shows the lost-link text.
void TRXTX::HandleException(const std::exception& e) {
  plat::log::Warning(plat::log::TCategory::Converter, std::string("command failed: ") + e.what());
  plat::ShowMessage(FailureText(e, kCommandLinkLostText));
}

// counts[0] is the number received and counts[1] the total; {3, 17} shows "3 of/из 17". Any other
// writer error is only logged.
void TRXTX::ReportError(const TWriterTextError& error, const std::int32_t counts[2]) {
  plat::log::Warning(plat::log::TCategory::Converter,
                     std::string("settings write failed: ") + error.what());
  if (dynamic_cast<const EConverterNoAnswer*>(&error)) {
    if (BTMethod) BTMethod->MarkDisconnected();
    plat::ShowMessage(
        "Converter doesn't respond. Please check supply voltage,COM port cable, Bluetooth "
        "adapter.\n\nКонвертер не отвечает. Проверьте наличие питания, кабель COM порта, адаптер "
        "Bluetooth\n\n\n" +
        std::to_string(counts[0]) + " of/из " + std::to_string(counts[1]) + " Recieved/Получено");
  } else if (dynamic_cast<const EVerificationFailed*>(&error)) {
    plat::ShowMessage("Verification error.\n\nОшибка верификации.\n\n\n");
  }
}

// The lock is not recursive, so a second take by the holder would wait forever; it throws instead.
// After each wake the CAS is retried, because another waiter may take the freed lock first.
void TRXTX::LockExchange() {
  const std::thread::id me = std::this_thread::get_id();
  if (holder_.load() == me) throw plat::Exception("The exchange lock is already held");
  plat::Clock& clock = plat::Runtime::Current().GetClock();
  for (;;) {
    std::thread::id expected;
    if (holder_.compare_exchange_strong(expected, me)) return;
    clock.WaitUntil(plat::Clock::kForever, [this] { return holder_.load() == std::thread::id(); });
  }
}

// Claims are ignored here, so live sends still pass while a writer has only claimed the link.
bool TRXTX::TryLockExchange() {
  std::thread::id expected;
  return holder_.compare_exchange_strong(expected, std::this_thread::get_id());
}

bool TRXTX::TryLockCommand() {
  return claims_.load() == 0 && TryLockExchange();
}

// The CAS succeeds only for the holding thread; a call from any other thread changes nothing. With
// no current runtime, the wake-up is skipped.
void TRXTX::UnlockExchange() {
  std::thread::id me = std::this_thread::get_id();
  if (!holder_.compare_exchange_strong(me, std::thread::id())) return;
  if (plat::Runtime* rt = plat::Runtime::TryCurrent()) rt->GetClock().Notify();
}

void TRXTX::Claim() {
  ++claims_;
}

// fetch_sub returns the old value. An Unclaim without a matching Claim would leave -1, so the
// count is put back to 0.
void TRXTX::Unclaim() {
  if (claims_.fetch_sub(1) <= 0) claims_ = 0;
}

void TRXTX::FollowLink() {
  SetConnected(BTMethod && BTMethod->IsConnected());
}

// The lock is freed when this returns, including when a Write throws.
bool TRXTX::SendLive(std::initializer_list<std::span<const std::uint8_t>> parts) {
  if (!IsConnected()) return false;
  TExchangeLock lock(*this, TExchangeLock::TMode::TryLive);
  if (!lock.OwnsLock()) return false;
  for (const auto& p : parts) Write(p);
  return true;
}

bool TRXTX::OpenUserCommand(TRXTX* link, std::optional<TExchangeLock>& lock) {
  const std::optional<std::string_view> refusal = CommandRefusal(link, lock);
  if (refusal) plat::ShowMessage(std::string(*refusal));
  return !refusal;
}

// On refusal `lock` is left empty, so the caller holds nothing. On success it keeps the lock until
// the caller resets it.
std::optional<std::string_view> TRXTX::CommandRefusal(TRXTX* link,
                                                      std::optional<TExchangeLock>& lock) {
  if (!link || !link->IsConnected()) return kNotConnectedText;
  lock.emplace(*link, TExchangeLock::TMode::TryCommand);
  if (lock->OwnsLock()) return std::nullopt;
  lock.reset();
  return kBusyText;
}

// With Wait the lock is always owned on return, or LockExchange has thrown.
TExchangeLock::TExchangeLock(TRXTX& link, TMode mode) : link_(link) {
  switch (mode) {
    case TMode::Wait:
      link_.LockExchange();
      owns_ = true;
      break;
    case TMode::TryLive:
      owns_ = link_.TryLockExchange();
      break;
    case TMode::TryCommand:
      owns_ = link_.TryLockCommand();
      break;
  }
}

// owns_ is cleared first, so the destructor after an explicit Unlock releases nothing twice.
void TExchangeLock::Unlock() {
  if (!owns_) return;
  owns_ = false;
  link_.UnlockExchange();
}
