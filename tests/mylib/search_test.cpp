/*
 * Checks the link's background search. A connect task tries the remembered address first, then
 * searches the paired list in order, reports the growing log as msgStatusText and ends with
 * msgConnected on success. A watchdog task starts a new pass after a pass fails or finds nothing,
 * so that only one search is alive at a time. The tests drive the fixture's clock with RunUntil
 * and measure every pause in that clock's ms. The seam hook and Gate hold the old watchdog at its
 * exit, to test a start that comes while it is leaving.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>

#include "platform/Exception.h"
#include "tests/mylib/LinkFixture.h"
#include "tests/support/LogLines.h"

// The link's seam for tests that need a watchdog held at one point of its end.
struct TBTMethodTestSeam {
  static void OnWatchdogLeaving(TBTMethod& link, std::function<void()> hook) {
    // Replaces the link's watchdogLeaving_ hook, which the watchdog runs as it leaves.
    link.watchdogLeaving_ = std::move(hook);
  }
};

namespace linktest {
namespace {

const std::string kAddrA = "AA:BB:CC:00:00:01";
const std::string kAddrB = "02:51:55:4F:52:56";
// The silent unit's service ends with the FALSE mark; the converter's ends with OK and firmware
// 1.7.
const std::string kSilentLines = "\nSilent" + kSppLine + "\nОШИБКА/FALSE!";
const std::string kGoodLines = "\nQuorvant emulator" + kSppLine + "\nOK!\nПрошивка/Firmvare V:1.7";
const std::string kAutosearch =
    "\n\n Устройство не найдено, делаю автопоиск: \nDevice not found, trying to autosearch\n...";
const std::string kNotFound = "\n\nУСТРОЙСТВО НЕ НАЙДЕНО! \nDEVICE NOT FOUND! \n   :(";
const std::string kNoPaired =
    "\nНе найдено спаренных блютуз устройств!\n Not found paired bluetooth devices!";

std::string Attempt(int n) {
  return "\n\n\nПопытка подключения/ Connection attempt#: " + std::to_string(n);
}
std::string Trying(const std::string& address) {
  return "\nПокдлючаюсь к:\nTrying to connect to: \n" + address;
}

// Holds a thread until the test opens it.
struct Gate {
  // first lets only the first caller be held, held tells the test that the thread is waiting, and
  // open releases it.
  std::atomic<bool> first{true}, held{false}, open{false};
  void Open(plat::Clock& clock) {
    open = true;
    // Notify wakes any clock WaitUntil so that it checks open again.
    clock.Notify();
  }
  struct Opener {
    std::shared_ptr<Gate> gate;
    plat::Clock* clock;
    // Opening in the destructor releases a held watchdog even when an ASSERT ends the test early.
    ~Opener() { gate->Open(*clock); }
  };
};

class Search : public LinkTest {
 protected:
  // An empty identify reply makes the silent unit's service fail every handshake.
  Search() { silent.converter->SetIdentifyReply({}); }
  // Paired: the silent unit A, then the converter B (unless only A).
  void MakeDevices(bool withConverter = true) {
    std::vector<plat::bt::TInProcessDevice> d{Device("Silent", kAddrA, silent)};
    if (withConverter) d.push_back(Device("Quorvant emulator", kAddrB, good));
    Make(std::move(d));
  }
  void RunUntilSearchEnds() {
    const plat::ITask watchdog = link->GetWatchdogTask();
    // The search has ended once the link reports no live search and the watchdog's body has ended,
    // or no watchdog exists.
    RunUntil([&] { return !link->SearchAlive() && (!watchdog || watchdog->BodyEnded()); });
  }
  // Each msgStatusText of one pass carries the whole log so far: after the pass's second report
  // every text extends the one before.
  void ExpectGrowingLog(const std::vector<std::string>& texts) {
    for (std::size_t i = 2; i < texts.size(); ++i)
      EXPECT_TRUE(texts[i].starts_with(texts[i - 1])) << i;
  }

  Served silent, good;
};

TEST_F(Search, RememberedDeviceIsTriedFirstAndReportedConnected) {
  MakeDevices();
  link->DeviceAddress.store(kAddrB);
  link->StartConnectTask();
  RunUntilSearchEnds();

  EXPECT_TRUE(link->IsConnected());
  EXPECT_EQ(link->GetLogText(), Attempt(1) + Trying(kAddrB) +
                                    "\n DEVICE FOUND: Quorvant emulator " + kAddrB + kGoodLines +
                                    "\nУСПЕШНО ПОДКЛЮЧИЛИСЬ! :)\nSUCCESSFULLY CONNECTED! :)");
  const auto ids = journal.Ids();
  // Nine reports for this pass, the last of them msgConnected.
  ASSERT_EQ(ids.size(), 9u);
  EXPECT_EQ(ids.back(), msgConnected);
  const auto texts = journal.Texts();
  EXPECT_EQ(texts[0], Attempt(1));
  EXPECT_EQ(texts[1], Attempt(1) + Trying(kAddrB));
  EXPECT_EQ(texts.back(), link->GetLogText());
  ExpectGrowingLog(texts);
  // Remembered address B connected at once, so A's unit was never opened.
  EXPECT_TRUE(silent.peers->empty());  // never tried
  // The attempt counter has already moved on to the next number after the one attempt used.
  EXPECT_EQ(link->GetAttemptNo(), 2);
  auto socket = link->Socket.load();
  ASSERT_TRUE(socket);
  EXPECT_TRUE(socket->Connected());
  EXPECT_EQ(link->GetConnectTask()->Status(), plat::TTaskStatus::Completed);
  EXPECT_EQ(link->GetWatchdogTask()->Status(), plat::TTaskStatus::Completed);
}

TEST_F(Search, SilentRememberedDeviceFallsBackToTheAutosearchInListOrder) {
  MakeDevices();
  link->DeviceAddress.store(kAddrA);
  link->StartConnectTask();
  RunUntilSearchEnds();

  EXPECT_TRUE(link->IsConnected());
  // The remembered address is replaced by the address of the device that connected.
  EXPECT_EQ(link->DeviceAddress.load(), kAddrB);
  // Trace: A is tried and rejected, then the search walks the list from A again before reaching B,
  // which is why kSilentLines appears twice and the silent unit gets two handshakes.
  EXPECT_EQ(link->GetLogText(), Attempt(1) + Trying(kAddrA) + "\n DEVICE FOUND: Silent " + kAddrA +
                                    kSilentLines + kAutosearch + kSilentLines + kGoodLines +
                                    "\nУСПЕШНО ПОДКЛЮЧИЛИСЬ! \nSUCCESSFULLY CONNECTED! \n   :)");
  EXPECT_EQ(Text(silent.converter->Received()), Repeat("fiusfiusfiuv", 2));
  EXPECT_EQ(journal.Ids().back(), msgConnected);
  ExpectGrowingLog(journal.Texts());
}

TEST_F(Search, AddressThatMatchesNoDeviceExactlyGoesStraightToTheAutosearch) {
  // Addresses must match exactly, case included: the lower-case form of kAddrB also falls through
  // to the search.
  for (const std::string remembered : {"UNKNOWN_ADDRESS", "02:51:55:4f:52:56"}) {
    SCOPED_TRACE(remembered);
    Served converter;
    Make({Device("Quorvant emulator", kAddrB, converter)});
    link->DeviceAddress.store(remembered);
    journal.Clear();
    link->StartConnectTask();
    RunUntilSearchEnds();
    EXPECT_EQ(link->GetLogText(), Attempt(1) + Trying(remembered) + kAutosearch + kGoodLines +
                                      "\nУСПЕШНО ПОДКЛЮЧИЛИСЬ! \nSUCCESSFULLY CONNECTED! \n   :)");
    EXPECT_EQ(link->DeviceAddress.load(), kAddrB);
    link.reset();
  }
}

TEST_F(Search, ShortReplyConnectsWithoutTheSuccessLine) {
  // A one-byte reply still connects, but it is marked FALSE and the success line is absent.
  good.converter->SetIdentifyReply({0x11});
  MakeDevices();
  link->StartConnectTask();
  RunUntilSearchEnds();
  EXPECT_TRUE(link->IsConnected());
  EXPECT_EQ(link->GetReceivedReplyLen(), 1);
  EXPECT_TRUE(link->GetLogText().ends_with("\nQuorvant emulator" + kSppLine +
                                           "\nОШИБКА/FALSE!\nПрошивка/Firmvare V:1.7"));
  EXPECT_EQ(journal.Ids().back(), msgConnected);
}

TEST_F(Search, WithoutPairedDevicesTheTaskPausesFiveSecondsAndTheWatchdogStartsTheNext) {
  struct Case {
    const char* what;
    bool powered, failPaired;
    std::vector<std::string> boxes;
    std::string adapterLine;  // the connection log says why the adapter cannot be used
  } const cases[] = {
      {"no device", true, false, {}, ""},
      {"adapter off", false, false, {}, std::string("\n") + plat::bt::kNoAdapterText},
      {"query fails", true, true, {"Adapter gone"}, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto backend = std::make_shared<fake::Backend>();
    backend->powered = c.powered;
    backend->failPaired = c.failPaired;
    Make(backend);
    journal.Clear();
    rt.Headless().ClearMessages();
    const int first = link->GetAttemptNo();
    const std::int64_t t0 = Now();
    link->StartConnectTask();
    // Waits for the pass's first reports: attempt, then the reason the paired list is empty.
    RunUntil([this] { return journal.Count() >= 3 && !journal.Texts().empty(); });
    // Waits until the watchdog has started one further attempt.
    RunUntil([&] { return link->GetAttemptNo() > first + 1; });
    auto e = journal.Entries();
    // With the adapter off, an extra report carries the adapter line; it is checked and removed so
    // the rest lines up with the other cases.
    if (!c.adapterLine.empty()) {
      ASSERT_FALSE(e.size() < 2);
      EXPECT_EQ(e[1].text, Attempt(first) + c.adapterLine);
      e.erase(e.begin() + 1);
    }
    ASSERT_GE(e.size(), 3u);
    EXPECT_EQ(e[0].text, Attempt(first));
    EXPECT_EQ(e[1].text, Attempt(first) + c.adapterLine + kNoPaired);
    EXPECT_EQ(e[2].text, Attempt(first + 1));
    EXPECT_EQ(e[0].atMs, t0);
    // The pass pauses 5000 ms between its no-paired report and the next attempt.
    EXPECT_EQ(e[2].atMs - e[1].atMs, 5000);
    // One box per pass when the query fails.
    const auto boxes = rt.Headless().Messages();
    // Only a failing query raises a box, and its text is the query's message.
    EXPECT_EQ(boxes.empty(), c.boxes.empty());
    if (!boxes.empty()) {
      EXPECT_EQ(boxes[0], c.boxes[0]);
    }
    EXPECT_TRUE(link->SearchAlive());
    // Freeing the link ends the search that is still running.
    link.reset();  // ends the search
  }
}

TEST_F(Search, AFailedPairedDeviceQueryWritesALinkWarningBesideItsBox) {
  auto backend = std::make_shared<fake::Backend>();
  backend->failPaired = true;
  Make(backend);
  link->StartConnectTask();
  RunUntil([this] { return !rt.Headless().Messages().empty(); });
  const auto lines = testsupport::LoggedTexts(rt, plat::log::TCategory::Link);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "paired devices not listed: Adapter gone");
  link.reset();  // ends the search
}

TEST_F(Search, PassThatFindsNothingPausesTwoSecondsAndTheNextPassStartsAFreshLog) {
  MakeDevices(false);
  link->StartConnectTask();
  RunUntil([this] { return link->GetAttemptNo() >= 3; });
  RunUntil([this] { return journal.Count() >= 8; });
  const auto e = journal.Entries();
  // Pass 1: attempt, address, autosearch, device, service, mark, not found; then pass 2.
  ASSERT_GE(e.size(), 8u);
  // Entry 6 is pass 1's last report: the silent unit was tried and nothing was found.
  EXPECT_EQ(e[6].text,
            Attempt(1) + Trying("UNKNOWN_ADDRESS") + kAutosearch + kSilentLines + kNotFound);
  EXPECT_EQ(e[7].text, Attempt(2));
  // A pass that finds nothing pauses 2000 ms before the next attempt.
  EXPECT_EQ(e[7].atMs - e[6].atMs, 2000);
  EXPECT_FALSE(link->IsConnected());
  for (const auto& x : e) EXPECT_EQ(x.id, msgStatusText);
}

TEST_F(Search, StartWhileASearchIsAliveStartsNothingAndAFailedTaskIsRestartedAfterAPause) {
  MakeDevices();
  // The second report fails in its receiver: the connect task ends at once.
  int reports = 0;
  journal.onText = [&](const std::string&) {
    // The throw from the second report ends the connect task; the watchdog then starts a new pass
    // after kRestartGapMs.
    if (++reports == 2) throw plat::Exception("receiver failed");
  };
  link->StartConnectTask();
  const plat::ITask first = link->GetConnectTask();
  const plat::ITask watchdog = link->GetWatchdogTask();
  link->StartConnectTask();  // waiting to run or running: the same search
  EXPECT_EQ(link->GetConnectTask(), first);
  RunUntil([&] { return first->BodyEnded(); });
  link->StartConnectTask();  // between two runs of the watchdog: still the same search
  EXPECT_EQ(link->GetWatchdogTask(), watchdog);
  RunUntilSearchEnds();

  EXPECT_TRUE(link->IsConnected());
  const auto e = journal.Entries();
  ASSERT_GE(e.size(), 3u);
  EXPECT_EQ(e[0].text, Attempt(1));
  EXPECT_EQ(e[1].text, Attempt(1) + Trying("UNKNOWN_ADDRESS"));
  EXPECT_EQ(e[2].text, Attempt(2));
  // The gap is measured from the first pass's first report to the second pass's first report.
  EXPECT_EQ(e[2].atMs - e[0].atMs, TBTMethod::kRestartGapMs);
  int attempts = 0;
  for (const auto& x : e)
    attempts +=
        x.text.find("attempt#") != std::string::npos && x.text.find("Trying") == std::string::npos;
  EXPECT_EQ(attempts, 2);  // one pass per attempt: no second search ran beside the first
  // Only one connection to the converter was made, so only one search ran.
  EXPECT_EQ(good.peers->size(), 1u);
}

TEST_F(Search, NewSearchAfterASuccessClosesTheSocketFirstAndKeepsCountingAttempts) {
  MakeDevices();
  link->DeviceAddress.store(kAddrB);
  link->StartConnectTask();
  RunUntilSearchEnds();
  ASSERT_TRUE(link->IsConnected());
  const plat::ITask firstTask = link->GetConnectTask();
  journal.Clear();

  link->StartConnectTask();  // Connected is still set
  RunUntil([&] { return link->GetConnectTask() != firstTask; });
  RunUntilSearchEnds();
  ASSERT_EQ(good.peers->size(), 2u);
  // The earlier socket was closed before the new search opened its own.
  EXPECT_TRUE((*good.peers)[0]->closed);
  EXPECT_FALSE((*good.peers)[1]->closed);
  EXPECT_TRUE(link->IsConnected());
  // Attempt numbers continue from the first search instead of starting again at 1.
  EXPECT_EQ(journal.Texts().front(), Attempt(2));
}

TEST_F(Search, StartJustAfterASuccessfulSearchEndedIsNotUndoneByTheOldWatchdog) {
  MakeDevices();
  link->DeviceAddress.store(kAddrB);
  // The first watchdog to leave is held in the gap between letting its search go and its end.
  auto gate = std::make_shared<Gate>();
  plat::Clock* clock = &rt.GetClock();
  TBTMethodTestSeam::OnWatchdogLeaving(*link, [gate, clock] {
    // exchange lets only the first watchdog that leaves be held; later ones go through.
    if (!gate->first.exchange(false)) return;
    gate->held = true;
    clock->Notify();
    // Blocks the watchdog thread on the clock until the test opens the gate.
    clock->WaitUntil(plat::Clock::kForever, [gate] { return gate->open.load(); });
  });
  // Opens the gate however the test ends, so that the link can shut down.
  const Gate::Opener opener{gate, clock};
  link->StartConnectTask();
  const plat::ITask watchdog = link->GetWatchdogTask();
  RunUntil([&] { return gate->held.load(); });
  ASSERT_TRUE(link->IsConnected());
  ASSERT_FALSE(link->SearchAlive());  // the old search has let go

  link->StartConnectTask();  // a new search, started in that gap
  // The new search got a watchdog of its own while the old one was still held.
  ASSERT_NE(link->GetWatchdogTask(), watchdog);
  gate->Open(*clock);
  // The old watchdog is allowed to finish; the new search must survive whatever that watchdog does
  // on its way out.
  clock->WaitUntil(plat::Clock::kForever, [&] { return watchdog->BodyEnded(); });
  // The new search waits for its first report: it is alive, whatever the old watchdog did.
  EXPECT_TRUE(link->SearchAlive());
  RunUntilSearchEnds();
  EXPECT_TRUE(link->IsConnected());
}

TEST_F(Search, CancelTasksEndsBothBodiesAndNothingRestarts) {
  MakeDevices(false);
  link->StartConnectTask();
  // Cancelling while a handshake is under way also checks that the open socket is closed.
  RunUntil([this] { return *silent.opened >= 1; });  // the handshake is under way
  const plat::ITask connect = link->GetConnectTask();
  const plat::ITask watchdog = link->GetWatchdogTask();
  link->CancelTasks();
  RunUntil([&] { return connect->BodyEnded() && watchdog->BodyEnded() && !link->SearchAlive(); });
  EXPECT_EQ(connect->Status(), plat::TTaskStatus::Canceled);
  EXPECT_EQ(watchdog->Status(), plat::TTaskStatus::Canceled);
  const int seen = journal.Count();
  // 30000 ms is longer than any pause, so a restart would show up as new reports.
  rt.Loop().RunFor(30000);
  EXPECT_LE(journal.Count(), seen + 1);  // at most the report that was under way
  // The connect task is still the cancelled one: nothing was restarted.
  EXPECT_EQ(link->GetConnectTask(), connect);
  ASSERT_FALSE(silent.peers->empty());
  EXPECT_TRUE(silent.peers->back()->closed);
  EXPECT_FALSE(link->IsConnected());
}

TEST_F(Search, FreeingTheLinkObjectDuringASearchWaitsForBothTasks) {
  MakeDevices(false);
  link->StartConnectTask();
  RunUntil([this] { return journal.Count() >= 3; });
  const plat::ITask connect = link->GetConnectTask();
  const plat::ITask watchdog = link->GetWatchdogTask();
  link.reset();
  // Freeing the link returns only after both task bodies have ended.
  EXPECT_TRUE(connect->BodyEnded());
  EXPECT_TRUE(watchdog->BodyEnded());
  const int seen = journal.Count();
  rt.Loop().RunFor(10000);
  // Nothing is reported after the link has been freed.
  EXPECT_EQ(journal.Count(), seen);
}

}  // namespace
}  // namespace linktest

namespace linktest {
namespace {

TEST_F(Search, SearchEndsOnceTheUiLoopHasStopped) {
  MakeDevices(false);
  link->StartConnectTask();
  RunUntil([this] { return journal.Count() >= 2; });
  const plat::ITask watchdog = link->GetWatchdogTask();
  rt.Loop().Terminate();  // the next report raises in the connect task
  // Waits on the clock directly, since the terminated UI loop no longer runs.
  rt.GetClock().WaitUntil(plat::Clock::kForever, [&] { return watchdog->BodyEnded(); });
  EXPECT_FALSE(link->SearchAlive());
  EXPECT_TRUE(link->GetConnectTask()->BodyEnded());
}

}  // namespace
}  // namespace linktest
