#include <algorithm>
#include <ostream>
#include <string>

#include "datalog/LogFixture.h"
#include "tests/support/LogLines.h"

namespace {

using logtest::LogOnLink;

// Bad frames, each after the first followed by one filler byte: every read after the first (which
// is dropped unchecked) and each bad one stays on a frame boundary, so no read can find a
// matching check byte by chance.
emu::Bytes BadFrameWithFiller(std::int64_t k) {
  emu::Bytes f = logtest::IndexedFrame(k);
  f.back() ^= 0xFF;
  if (k > 0) f.push_back(0);
  return f;
}

bool HasWord(const std::vector<std::string>& words, const std::string& w) {
  return std::find(words.begin(), words.end(), w) != words.end();
}

// The samples from index `from` on are gap samples: marker 50, everything else 0.
void ExpectGap(const TChannelData& d, std::size_t from, std::size_t count) {
  ASSERT_GE(d.C[logch::kMarker].size(), from + count);
  for (std::size_t i = from; i < from + count; ++i) {
    for (std::size_t r = 0; r < d.R.size(); ++r) EXPECT_EQ(d.R[r][i], 0) << "R" << r << " " << i;
    for (std::size_t c = 0; c < d.C.size(); ++c)
      EXPECT_EQ(d.C[c][i], c == logch::kMarker ? 50 : 0) << "C" << c << " " << i;
  }
}

TEST_F(LogOnLink, StartSendsTheStreamWordAndRecordsFromTheSecondFrame) {
  Start();
  RunFor(1000);
  EXPECT_TRUE(HasWord(conv->Words(), "fiusfiul"));
  // One snapshot: the thread may still store frames that arrived before the clock stopped.
  const TChannelData d = Data();
  const auto& angles = d.R[logch::kRawAngle];
  ASSERT_GT(angles.size(), 20u);
  for (std::size_t i = 0; i < angles.size(); ++i) EXPECT_EQ(angles[i], i + 1);
  EXPECT_TRUE(log->HasData);
  for (const auto& c : d.C) EXPECT_EQ(c.size(), angles.size());
  for (const auto& r : d.R) EXPECT_EQ(r.size(), angles.size());
}

TEST_F(LogOnLink, FramesTakenWhileTheMarkerIsHeldAreMarked) {
  Start();
  RunFor(300);
  log->MarkerPressed = true;
  RunFor(300);
  log->MarkerPressed = false;
  RunFor(300);
  const auto marks = Data().C[logch::kMarker];
  ASSERT_FALSE(marks.empty());
  EXPECT_EQ(marks.front(), 0);
  EXPECT_EQ(marks.back(), 0);
  EXPECT_GE(std::count(marks.begin(), marks.end(), 100), 10);
  EXPECT_EQ(std::count(marks.begin(), marks.end(), 0) + std::count(marks.begin(), marks.end(), 100),
            static_cast<std::ptrdiff_t>(marks.size()));
}

TEST_F(LogOnLink, StopIsNotALostLink) {
  Start();
  RunFor(600);
  Stop();
  const std::size_t stored = Angles().size();
  RunUntil([this] { return ThreadEnded(); }, 3000);
  RunFor(3000);
  EXPECT_EQ(recorder->Count(msgLinkLost), 0);
  EXPECT_EQ(recorder->Count(msgStreamStopped), 1);  // the test's own
  EXPECT_EQ(Angles().size(), stored);
  const TChannelData d = Data();
  EXPECT_EQ(std::count(d.C[logch::kMarker].begin(), d.C[logch::kMarker].end(), 50), 0);
  EXPECT_EQ(conv->Words().back(), "fius");
  EXPECT_TRUE(bt->IsConnected());
  EXPECT_FALSE(bt->LogRestartPending);
}

// Frames that have reached the program when the stop comes belong to the run, however the
// stop falls within the thread's batching of its reads.
TEST_F(LogOnLink, StopKeepsEveryFrameAlreadyReceived) {
  struct Case {
    std::int64_t frameMs;  // the converter's frame interval
    std::int64_t runMs;    // how long the run lasts before the stop
  } const cases[] = {{2, 1000}, {2, 1037}, {2, 1111}, {20, 1010}, {20, 1049}};
  for (const Case& c : cases) {
    SCOPED_TRACE("every " + std::to_string(c.frameMs) + " ms, stopped after " +
                 std::to_string(c.runMs) + " ms");
    emu::Timing t;
    t.frameIntervalMs = c.frameMs;
    conv->SetTiming(t);
    conv->ClearRecord();
    bt->LogRunning = true;
    Start();
    const std::int64_t startMs = conv->Commands().back().atMs;  // "fiusfiul"
    RunFor(c.runMs);
    const std::int64_t stopMs = plat::NowMs();
    Stop();
    // Frame k of this stream is due frameMs after the one before it, the first one frameMs
    // after the start word; the first of all is read but never stored.
    const std::int64_t firstIndex = Angles().empty() ? 0 : Angles().front() - 1;
    const std::int64_t lastDue = firstIndex + (stopMs - startMs) / c.frameMs - 1;
    const auto angles = Angles();
    ASSERT_FALSE(angles.empty());
    EXPECT_EQ(angles.back(), lastDue);
    for (std::size_t i = 1; i < angles.size(); ++i) ASSERT_EQ(angles[i], angles[i - 1] + 1) << i;
    RunUntil([this] { return ThreadEnded(); }, 3000);
    EXPECT_EQ(Angles().size(), angles.size());  // and nothing after the stop
  }
}

TEST_F(LogOnLink, BadFrameConsumesTwentyBytesAndTheReaderFindsItsWayBack) {
  emu::Faults f;
  f.corruptFrom = 3;
  conv->SetFaults(f);
  Start();
  RunFor(1500);
  const auto angles = Angles();
  // Frame 3 is dropped with one byte of frame 4; each misaligned read moves one byte further,
  // so after 19 reads (20 frames) the reader stands on a frame boundary again.
  ASSERT_GT(angles.size(), 10u);
  EXPECT_EQ(angles[0], 1);
  EXPECT_EQ(angles[1], 2);
  EXPECT_EQ(angles[2], 23);
  for (std::size_t i = 3; i < angles.size(); ++i) EXPECT_EQ(angles[i], angles[i - 1] + 1);
  EXPECT_EQ(log->Thread()->BadCrcCount(), 0);
  EXPECT_EQ(recorder->Count(msgLinkLost), 0);
}

TEST_F(LogOnLink, TwoHundredBadFramesInARowEndAsALostLink) {
  conv->SetFrameSource(BadFrameWithFiller);
  Start();
  RunUntil([this] { return recorder->Count(msgLinkLost) == 1 && Angles().size() == 6; });
  EXPECT_EQ(log->Thread()->BadCrcCount(), 200);
  EXPECT_FALSE(bt->IsConnected());
  EXPECT_TRUE(bt->LogRestartPending);
  EXPECT_EQ(recorder->seen.back().readCount, 19);  // a whole frame, its check byte not looked at
  ExpectGap(Data(), 0, 6);
  EXPECT_EQ(Angles().size(), 6u);

  // What the connect code does once it has the converter again: the count starts over.
  conv->SetFrameSource(logtest::IndexedFrame);
  bt->LogRestartPending = false;
  RunUntil([this] { return Angles().size() > 20; });
  EXPECT_EQ(log->Thread()->BadCrcCount(), 0);
  EXPECT_EQ(Data().C[logch::kMarker][6], 0);
}

struct LostCase {
  const char* name;
  emu::Faults faults;
  std::int32_t readCount;
};

emu::Faults SilentFrom10() {
  emu::Faults f;
  f.silentFrom = 10;
  return f;
}

emu::Faults DropAtFrame10() {
  emu::Faults f;
  f.dropAtFrame = 10;
  return f;
}

emu::Faults CutAt10ThenSilent() {
  emu::Faults f;
  f.cutFrame = 10;
  f.cutBytes = 7;
  f.silentFrom = 11;
  return f;
}

class LostRead : public LogOnLink, public ::testing::WithParamInterface<LostCase> {};

TEST_P(LostRead, EndsAsLostLinkWithSixGapSamples) {
  conv->SetFaults(GetParam().faults);
  Start();
  RunUntil([this] { return recorder->Count(msgLinkLost) == 1 && Angles().size() >= 15; });
  const auto angles = Angles();
  EXPECT_EQ(recorder->seen.back().readCount, GetParam().readCount);
  EXPECT_FALSE(bt->IsConnected());
  EXPECT_TRUE(bt->LogRestartPending);
  ASSERT_EQ(angles.size(), 9u + 6u);  // frames 1..9, then the gap
  ExpectGap(Data(), 9, 6);
  // Nothing more is recorded while the link is being restored.
  RunFor(5000);
  EXPECT_EQ(Angles().size(), angles.size());
  EXPECT_EQ(recorder->Count(msgLinkLost), 1);
}

INSTANTIATE_TEST_SUITE_P(ShortOrSilent, LostRead,
                         ::testing::Values(LostCase{"silent", SilentFrom10(), 0},
                                           LostCase{"cut", CutAt10ThenSilent(), 7}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LogOnLink, StopWhileTheLinkIsRestoredEndsTheThreadAtOnce) {
  emu::Faults f;
  f.silentFrom = 5;
  conv->SetFaults(f);
  Start();
  RunUntil([this] { return recorder->Count(msgLinkLost) == 1 && Angles().size() == 10; });
  const std::size_t stored = Angles().size();
  const auto words = conv->Words().size();
  Stop();
  RunUntil([this] { return ThreadEnded(); }, 100);
  EXPECT_EQ(Angles().size(), stored);
  EXPECT_EQ(conv->Words().size(), words);  // no stop word for a converter that is not there
  EXPECT_EQ(recorder->Count(msgLinkLost), 1);
}

// Frames stop just as the run is stopped: the loss still reaches the window, which searches for
// the converter; a stop must not leave a lost link that nobody looks for.
TEST_F(LogOnLink, LossFoundAsTheRunStopsIsStillReported) {
  emu::Faults f;
  f.silentFrom = 5;
  conv->SetFaults(f);
  Start();
  RunUntil([this] { return bt->LogRestartPending.load(); });
  Stop();
  RunUntil([this] { return ThreadEnded(); }, 1000);
  RunFor(100);
  EXPECT_EQ(recorder->Count(msgLinkLost), 1);
  EXPECT_FALSE(bt->IsConnected());
  EXPECT_TRUE(Messages().empty());
}

struct LineCase {
  const char* name;
  emu::Faults faults;
  std::string line;
};

void PrintTo(const LineCase& c, std::ostream* os) {
  *os << c.name;
}

class LostLine : public LogOnLink, public ::testing::WithParamInterface<LineCase> {};

// A link lost during a run, silent or broken, leaves a warning line saying how.
TEST_P(LostLine, LostLinkDuringARunLeavesAWarningLine) {
  conv->SetFaults(GetParam().faults);
  Start();
  // A broken link is reported by the exchange that found it, before the thread's line.
  RunUntil([this] {
    return recorder->Count(msgLinkLost) == 1 &&
           !testsupport::LoggedTexts(rt, plat::log::TCategory::DataLog).empty();
  });
  RunFor(1000);
  const auto lines = testsupport::LoggedTexts(rt, plat::log::TCategory::DataLog);
  ASSERT_EQ(lines.size(), 1u) << ::testing::PrintToString(lines);
  EXPECT_TRUE(lines[0].starts_with(GetParam().line)) << lines[0];
}

INSTANTIATE_TEST_SUITE_P(
    SilentOrBroken, LostLine,
    ::testing::Values(
        LineCase{"silent", SilentFrom10(), "link lost during a run: a frame came short (0 of 19"},
        LineCase{"cut", CutAt10ThenSilent(), "link lost during a run: a frame came short (7 of 19"},
        LineCase{"dropped", DropAtFrame10(), "link lost during a run: the link broke: "}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LogOnLink, SilentConverterAtTheStartStopsStreamingWithoutSamples) {
  emu::Faults f;
  f.silentAfter = {"fiusfiul"};
  conv->SetFaults(f);
  Start();
  RunUntil([this] { return recorder->Count(msgStreamStopped) == 1; }, 10000);
  RunUntil([this] { return ThreadEnded(); }, 1000);
  EXPECT_FALSE(log->HasData);
  EXPECT_TRUE(log->Stopped);
  EXPECT_TRUE(Angles().empty());
  EXPECT_EQ(conv->Words().back(), "fius");
  EXPECT_EQ(recorder->Count(msgLinkLost), 0);
}

TEST_F(LogOnLink, LinkThatDropsIsRestoredLikeASilentOne) {
  emu::Faults f;
  f.dropAtFrame = 8;
  conv->SetFaults(f);
  Start();
  RunUntil([this] { return recorder->Count(msgLinkLost) == 1; });
  EXPECT_TRUE(bt->LogRestartPending);
  EXPECT_EQ(Messages().size(), 0u);
  EXPECT_EQ(recorder->Count(msgStreamStopped), 0);
}

// The link breaks under a live send while the log streams: both find it broken, it is reported
// once, and the log marks its gap and waits for the restart as for a silent link.
TEST_F(LogOnLink, LinkBrokenUnderAnotherExchangeIsReportedOnceAndTheLogWaits) {
  Start();
  RunUntil([this] { return Angles().size() >= 5; });
  conv->DropLink();
  EXPECT_THROW(link->Write(cmd::kStop), plat::bt::ELinkLost);
  RunUntil([this] {
    const TChannelData d = Data();
    return std::count(d.C[logch::kMarker].begin(), d.C[logch::kMarker].end(), 50) == 6;
  });
  RunFor(5000);
  EXPECT_EQ(recorder->Count(msgLinkLost), 1);
  EXPECT_TRUE(bt->LogRestartPending);
  EXPECT_FALSE(link->IsConnected());
  const TChannelData d = Data();
  ExpectGap(d, d.C[logch::kMarker].size() - 6, 6);
  EXPECT_TRUE(Messages().empty());
}

TEST_F(LogOnLink, ErrorOfTheFirstReadIsShownAndStopsStreaming) {
  Start();
  bt->Socket.load()->Close();  // wakes the thread's first read with an error
  RunUntil([this] { return recorder->Count(msgStreamStopped) == 1; }, 5000);
  RunUntil([this] { return ThreadEnded(); }, 1000);
  EXPECT_EQ(Messages(), std::vector<std::string>{"Socket is closed"});
  EXPECT_TRUE(log->Stopped);
  EXPECT_TRUE(link->LinkFree);
  EXPECT_EQ(recorder->Count(msgLinkLost), 0);
}

TEST_F(LogOnLink, LiveValuesComeEvery100msFromStoredFramesOnly) {
  log->InitCharts(nullptr, nullptr, table, nullptr);
  Start();
  RunFor(1000);
  const int live = recorder->Count(msgLiveData);
  EXPECT_GE(live, 9);
  EXPECT_LE(live, 10);
  for (const auto& r : recorder->seen) {
    if (r.id == msgLiveData) {
      EXPECT_GE(r.angle, 1);  // frame 0 is never stored
    }
  }
}

TEST_F(LogOnLink, NoLiveValuesWhileTheLinkIsRestored) {
  log->InitCharts(nullptr, nullptr, table, nullptr);
  emu::Faults f;
  f.silentFrom = 10;
  conv->SetFaults(f);
  Start();
  RunUntil([this] { return recorder->Count(msgLinkLost) == 1; });
  RunFor(100);
  const int live = recorder->Count(msgLiveData);
  RunFor(2000);
  EXPECT_EQ(recorder->Count(msgLiveData), live);
}

TEST_F(LogOnLink, StartThatCannotReachTheConverterRevertsWithAMessage) {
  struct Case {
    const char* name;
    std::function<void()> prepare;
    std::string message;
  };
  const Case cases[] = {
      {"link busy", [this] { link->Claim(); }, std::string(TRXTX::kBusyText)},
      {"no socket", [this] { bt->Socket.store(nullptr); }, "Socket is not connected"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rt.Headless().Messages();
    recorder->seen.clear();
    bt->LogRunning = true;
    c.prepare();
    Start();
    EXPECT_EQ(recorder->Ids(), (std::vector<std::int32_t>{msgStreamStarted, msgStreamStopped}));
    ASSERT_FALSE(Messages().empty());
    EXPECT_EQ(Messages().back(), c.message);
    EXPECT_FALSE(bt->LogRunning);
    EXPECT_TRUE(log->Stopped);
    EXPECT_FALSE(log->Recording);
    EXPECT_FALSE(log->ThreadAlive());
    link->Unclaim();
  }
}

TEST_F(LogOnLink, NewStartWaitsForTheLastRunAndCountsBadFramesAfresh) {
  conv->SetFrameSource(BadFrameWithFiller);
  Start();
  RunFor(1000);
  ASSERT_GT(log->Thread()->BadCrcCount(), 0);
  Stop();
  conv->SetFrameSource(logtest::IndexedFrame);
  bt->LogRunning = true;
  Start();  // the last run's thread may still be in its read
  EXPECT_EQ(log->Thread()->BadCrcCount(), 0);
  RunFor(1000);
  EXPECT_GT(Angles().size(), 20u);
  EXPECT_EQ(recorder->Count(msgLinkLost), 0);
}

}  // namespace
