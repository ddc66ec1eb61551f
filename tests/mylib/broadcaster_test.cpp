/*
 * Checks that TOrlekBroadcaster hands the caller's own message record to each subscribed receiver,
 * synchronously and in subscription order. The tests also cover a null record or receiver, a
 * handler that broadcasts again, a receiver that throws, and a receiver subscribed during a
 * delivery. Every Recorder writes into one shared journal, so the order of entries shows how
 * deliveries from different receivers interleave.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "MyLib/Sw/Bluetooth/OrlekBroadcaster.h"

namespace {

// Writes "<name>:<id>" for every message into a shared journal, and runs an optional action.
class Recorder : public TOrlekReceiver {
 public:
  // The journal is held by reference, so it must outlive every Recorder that writes into it.
  Recorder(std::string name, std::vector<std::string>& journal)
      : name_(std::move(name)), journal_(journal) {}
  void Dispatch(TOrlekMessage& msg) override {
    std::string entry = name_ + ":" + std::to_string(msg.Msg);
    // Only status-text messages are cast to TBroadcastMessage to add their Text, giving entries
    // such as "window:12:\nOK!", where 12 is msgStatusText's id.
    if (msg.Msg == msgStatusText) entry += ":" + static_cast<TBroadcastMessage&>(msg).Text;
    journal_.push_back(entry);
    // The action runs after this receiver's entry is written, so a nested broadcast or a throw
    // from it shows up after that entry.
    if (action) action(msg);
  }
  std::function<void(TOrlekMessage&)> action;

 private:
  std::string name_;
  std::vector<std::string>& journal_;
};

TEST(Broadcaster, DeliversTheCallersRecordToEveryReceiverInSubscriptionOrder) {
  std::vector<std::string> journal;
  TOrlekBroadcaster b;
  Recorder window("window", journal), rxtx("rxtx", journal), log("log", journal);
  b.Subscribe(&window);
  b.Subscribe(&rxtx);
  b.Subscribe(&log);
  ASSERT_EQ(b.Receivers().size(), 3u);

  TBroadcastMessage text;
  text.Text = "\nOK!";
  b.Broadcast(&text);
  // A plain record with id 5 is delivered as well: the broadcaster passes any id through
  // unchanged.
  TOrlekMessage unused(5);
  b.Broadcast(&unused);
  TLinkLostMessage lost(7);
  b.Broadcast(&lost);

  // All three receivers get a message before any of them gets the next one, so deliveries of
  // separate Broadcast calls never overlap.
  EXPECT_EQ(journal, (std::vector<std::string>{"window:12:\nOK!", "rxtx:12:\nOK!", "log:12:\nOK!",
                                               "window:5", "rxtx:5", "log:5", "window:11",
                                               "rxtx:11", "log:11"}));
}

TEST(Broadcaster, WithoutReceiversOrRecordDeliversNothing) {
  TOrlekBroadcaster b;
  TOrlekMessage m(msgConnected);
  b.Broadcast(&m);
  // A null record delivers nothing and does not throw.
  b.Broadcast(nullptr);
  std::vector<std::string> journal;
  Recorder r("r", journal);
  b.Subscribe(&r);
  // A null receiver is not added, so the list stays at one receiver.
  b.Subscribe(nullptr);
  b.Broadcast(nullptr);
  EXPECT_TRUE(journal.empty());  // nothing earlier is kept and delivered late
  EXPECT_EQ(b.Receivers().size(), 1u);
}

TEST(Broadcaster, NestedBroadcastRecursesAndTheOuterMessageStillReachesEveryone) {
  std::vector<std::string> journal;
  TOrlekBroadcaster b;
  Recorder first("first", journal), second("second", journal);
  b.Subscribe(&first);
  b.Subscribe(&second);
  first.action = [&](TOrlekMessage& msg) {
    if (msg.Msg != msgStatusText) return;
    TOrlekMessage inner(msgConnected);  // lives only inside this handler
    b.Broadcast(&inner);
  };
  TBroadcastMessage outer;
  outer.Text = "log";
  b.Broadcast(&outer);
  // Trace: first logs the outer record, and its action broadcasts inner (id 9) to first and then
  // second; only after that does second get the outer record.
  EXPECT_EQ(journal,
            (std::vector<std::string>{"first:12:log", "first:9", "second:9", "second:12:log"}));
  journal.clear();
  TOrlekMessage again(msgStreamStopped);
  b.Broadcast(&again);  // the inner record is not handed out again
  EXPECT_EQ(journal, (std::vector<std::string>{"first:4", "second:4"}));
}

TEST(Broadcaster, ReceiverExceptionStopsTheDeliveryAndReachesTheSender) {
  std::vector<std::string> journal;
  TOrlekBroadcaster b;
  Recorder first("first", journal), second("second", journal);
  b.Subscribe(&first);
  b.Subscribe(&second);
  first.action = [](TOrlekMessage& msg) {
    if (msg.Msg == msgLinkLost) throw std::runtime_error("boom");
  };
  TLinkLostMessage lost(3);
  EXPECT_THROW(b.Broadcast(&lost), std::runtime_error);
  // The throw leaves the loop at first, so second never sees the link-lost record.
  EXPECT_EQ(journal, (std::vector<std::string>{"first:11"}));

  journal.clear();
  TOrlekMessage next(msgConnected);
  b.Broadcast(&next);  // the failed message is not delivered again
  EXPECT_EQ(journal, (std::vector<std::string>{"first:9", "second:9"}));
}

TEST(Broadcaster, ReceiverSubscribedDuringADeliveryGetsOnlyLaterMessages) {
  std::vector<std::string> journal;
  TOrlekBroadcaster b;
  Recorder first("first", journal), late("late", journal);
  b.Subscribe(&first);
  first.action = [&](TOrlekMessage& msg) {
    if (msg.Msg == msgStreamStarted) b.Subscribe(&late);
  };
  TStreamStartedMessage start(2);
  b.Broadcast(&start);
  // late joined while start was being delivered, so it does not get start.
  EXPECT_EQ(journal, (std::vector<std::string>{"first:3"}));
  // The caller's record comes back with its Param unchanged.
  EXPECT_EQ(start.Param, 2);
  TOrlekMessage stop(msgStreamStopped);
  b.Broadcast(&stop);
  EXPECT_EQ(journal, (std::vector<std::string>{"first:3", "first:4", "late:4"}));
}

}  // namespace
