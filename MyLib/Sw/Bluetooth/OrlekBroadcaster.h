#pragma once
// The message broadcaster: the parts of the program that do not call each other directly post
// plain message records through it. Delivery is synchronous, on the caller's thread, to every
// subscribed receiver in subscription order.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Component.h"

// Message ids. Ids below 3 and id 5 are unused.
constexpr std::int32_t msgStreamStarted = 3;
constexpr std::int32_t msgStreamStopped = 4;
constexpr std::int32_t msgLiveData = 6;
constexpr std::int32_t msgAutoCorrStep = 7;
constexpr std::int32_t msgMafSmoothing = 8;
constexpr std::int32_t msgConnected = 9;
constexpr std::int32_t msgFileChosen = 10;
constexpr std::int32_t msgLinkLost = 11;
constexpr std::int32_t msgStatusText = 12;

// Every message record starts with its id; the fields after it depend on the id. Records with
// fields derive from this one, so a receiver turns the reference into the record of the id with
// static_cast. A record belongs to its sender and lives only until Broadcast returns.
struct TOrlekMessage {
  explicit TOrlekMessage(std::int32_t msg = 0) : Msg(msg) {}
  std::int32_t Msg;
};

// msgStatusText: the whole connection log of the moment it is sent (UTF-8).
struct TBroadcastMessage : TOrlekMessage {
  TBroadcastMessage() : TOrlekMessage(msgStatusText) {}
  std::string Text;
};

// msgStreamStarted: streaming started, with the O2 sensor type (-1 when none is selected).
struct TStreamStartedMessage : TOrlekMessage {
  explicit TStreamStartedMessage(std::int32_t param = -1)
      : TOrlekMessage(msgStreamStarted), Param(param) {}
  std::int32_t Param;
};

// msgLinkLost: the link was lost, found by the log thread or, broken, by any exchange (the link
// object then posts it); the bytes received for the frame that failed, 0 for a broken link.
struct TLinkLostMessage : TOrlekMessage {
  explicit TLinkLostMessage(std::int32_t readCount = 0)
      : TOrlekMessage(msgLinkLost), ReadCount(readCount) {}
  std::int32_t ReadCount;
};

// ---- correction-screen messages. Kept: the system's interface names them; nothing sends them.
// msgAutoCorrStep: one step of the automatic correction.
struct TAutoCorrStepMessage : TOrlekMessage {
  TAutoCorrStepMessage() : TOrlekMessage(msgAutoCorrStep) {}
  std::int32_t MafBeg = 0;
  std::int32_t MafEnd = 0;
  std::int32_t CorrDelta = 0;
  bool Apply = false;
  std::uint32_t Colour = 0;  // ARGB
  bool ResetCorr = false;
};

// msgMafSmoothing: the MAF smoothing step's factor; kSmoothingFailed when smoothing failed.
struct TMafSmoothingMessage : TOrlekMessage {
  static constexpr std::int32_t kSmoothingFailed = 255;
  explicit TMafSmoothingMessage(std::int32_t factor = 0)
      : TOrlekMessage(msgMafSmoothing), SmoothFactor(factor) {}
  std::int32_t SmoothFactor;
};

// Anything that wants messages overrides Dispatch and picks its handler by msg.Msg. The default
// ignores every message.
class TOrlekReceiver {
 public:
  virtual ~TOrlekReceiver() = default;
  virtual void Dispatch(TOrlekMessage& msg);
};

class TOrlekBroadcaster : public plat::TComponent {
 public:
  explicit TOrlekBroadcaster(plat::TComponent* owner = nullptr);

  // Appends the receiver; the broadcaster does not own it. No duplicate check, no unsubscribe.
  void Subscribe(TOrlekReceiver* receiver);
  // Hands the caller's record to every receiver subscribed when the call starts, in subscription
  // order, and returns when all have handled it. A receiver that broadcasts from its handler
  // gets a nested delivery of that record first. An exception of a receiver ends the delivery
  // and passes to the caller. Call it on the UI thread.
  void Broadcast(TOrlekMessage* msg);

  const std::vector<TOrlekReceiver*>& Receivers() const { return receivers_; }

 private:
  std::vector<TOrlekReceiver*> receivers_;
};
