// The firmware transfer, byte for byte against the emulated converter.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "EmulatedLink.h"
#include "FirmwareFiles.h"
#include "converter/UpdateThread.h"

using fwtest::Block;
using fwtest::HexText;
using fwtest::WriteText;
using testlink::Concat;
using testlink::EmulatedLink;
using testlink::TextLog;
using testlink::Word;

namespace {

// The sizes count the two length bytes in front of the data, as in the image format CheckImage
// reads, so together the blocks are 8 bytes.
const emu::Bytes kBlock1 = Block({0xAA, 0xBB, 0xCC});  // 5 bytes
const emu::Bytes kBlock2 = Block({0xDD});              // 3 bytes
const std::string kNotConnected = "Converter is not connected";

// Only the payloads are kept, so the comparison ignores when each block arrived.
std::vector<emu::Bytes> Payloads(const std::vector<emu::Command>& blocks) {
  std::vector<emu::Bytes> out;
  for (const auto& b : blocks) out.push_back(b.payload);
  return out;
}

}  // namespace

class FirmwareTransfer : public EmulatedLink {
 protected:
  // Runs one transfer of `fileName` to its end; the window's steps go into `steps`.
  void Transfer(const std::string& fileName) {
    // The run object is shared with the thread, and the loop is driven until it reports Ended. If
    // it never ends within the limit, the ASSERT stops the test.
    auto run = std::make_shared<TFirmwareRun>();
    auto* t = new UpdateThread(Host(), fileName, run);
    t->Start();
    ASSERT_TRUE(rt.Loop().RunUntil([run] { return run->Ended(); }, 6000000));
  }

  TFirmwareHost Host() {
    // Every window callback is recorded into steps, so a test can check the exact order of
    // enable/disable, busy and progress. onProgress lets a test act at a chosen progress step.
    TFirmwareHost h;
    h.Link = link;
    h.BTMethod = bt;
    h.EnableControls = [this](bool on) { steps.Add(on ? "enable" : "disable"); };
    h.ShowBusy = [this](bool on) { steps.Add(on ? "busy on" : "busy off"); };
    h.ShowProgress = [this](const std::string& t) {
      steps.Add(t);
      if (onProgress) onProgress();
    };
    h.OtherOperationRuns = [this] { return otherRuns; };
    h.BlockPauseMs = pauseMs;
    return h;
  }

  // The emulated converter stays in firmware mode after a transfer until it has been idle for a
  // while; the record and the message boxes start empty.
  void NextTransfer() {
    rt.GetClock().Advance(emu::kFirmwareIdleMs);
    conv->ClearRecord();
    rt.Headless().ClearMessages();
  }

  std::string TwoBlockFile() {
    return WriteText(files, "two.enc", HexText(Concat({kBlock1, kBlock2})));
  }

  TempFolder files;
  TextLog steps;
  bool otherRuns = false;
  std::int32_t pauseMs = 10;
  std::function<void()> onProgress;
};

TEST_F(FirmwareTransfer, SendsFiudThenEachBlockUnchangedAfterTheAcknowledgementOfTheLast) {
  const std::string file = TwoBlockFile();
  const std::int64_t t0 = plat::NowMs();
  Transfer(file);

  EXPECT_EQ(conv->Received(), Concat({Word("fiud"), kBlock1, kBlock2}));
  // The converter answers 0x11 once for each accepted block, twice here.
  EXPECT_EQ(conv->Sent(), (emu::Bytes{0x11, 0x11}));
  const auto blocks = conv->FirmwareBlocks();
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(Payloads(blocks), (std::vector<emu::Bytes>{kBlock1, kBlock2}));
  // Purge, "fiud", 300 ms, purge, block; then pause, answer, purge, block.
  EXPECT_EQ(blocks[0].atMs - t0, 500 + 300 + 500);
  // The second block follows the first by the 10 ms pause plus one 500 ms purge.
  EXPECT_EQ(blocks[1].atMs - blocks[0].atMs, 10 + 500);
  EXPECT_EQ(Messages(), std::vector<std::string>{std::string(UpdateThread::kSuccessText)});
  // 62% is 5 of the 8 bytes acknowledged, 62.5 rounded half to even. The busy indicator goes off
  // before the controls come back.
  EXPECT_EQ(steps.Texts(), (std::vector<std::string>{"disable", "0%", "busy on", "0%", "62%",
                                                     "100%", "busy off", "enable"}));
  EXPECT_TRUE(bt->IsConnected());
  EXPECT_FALSE(link->Busy());
}

// script gives the converter's answer to each block sent in turn, and nullopt means no answer.
// linkFlagAfter is the expected IsConnected once the run has ended.
struct RetryCase {
  const char* name;
  std::vector<emu::FirmwareAnswer> script;
  std::vector<emu::Bytes> blocksSent;
  std::string message;
  bool linkFlagAfter;
};

// Block 1 refused n times; block 2 follows the script's rest.
const std::vector<RetryCase> kRetryCases = {
    {"ThreeRefusalsThenAcceptedSendsTheBlockFourTimes",
     {0x22, 0x00, 0xFF, 0x11},
     {kBlock1, kBlock1, kBlock1, kBlock1, kBlock2},
     std::string(UpdateThread::kSuccessText),
     true},
    {"AnAcceptanceStartsTheCountOfTheNextBlockAtZero",
     {0x22, 0x22, 0x22, 0x11, 0x22, 0x22, 0x22, 0x11},
     {kBlock1, kBlock1, kBlock1, kBlock1, kBlock2, kBlock2, kBlock2, kBlock2},
     std::string(UpdateThread::kSuccessText),
     true},
    {"FourthRefusalInARowEndsWithCrcError",
     {0x22, 0x22, 0x22, 0x22},
     {kBlock1, kBlock1, kBlock1, kBlock1},
     std::string(UpdateThread::kRefusedText),
     false},
    {"SilenceEndsWithFailed",
     {0x11, std::nullopt},
     {kBlock1, kBlock2},
     std::string(UpdateThread::kNoAnswerText),
     false},
};

// Refusals are counted per block, and an acceptance starts the next block's count at zero. A
// fourth refusal in a row stops the transfer with kRefusedText. Silence after block 2 stops it
// with kNoAnswerText. On either failure the connection flag drops and the last step is "busy off",
// while a success ends with "enable".
TEST_F(FirmwareTransfer, RefusalsAndSilenceByScript) {
  for (const RetryCase& c : kRetryCases) {
    SCOPED_TRACE(c.name);
    NextTransfer();
    bt->AdoptSocket(bt->Socket.load());
    conv->SetFirmwareScript(c.script);
    Transfer(TwoBlockFile());
    emu::Bytes expected = Word("fiud");
    for (const auto& b : c.blocksSent) expected.insert(expected.end(), b.begin(), b.end());
    EXPECT_EQ(conv->Received(), expected);
    EXPECT_EQ(Payloads(conv->FirmwareBlocks()), c.blocksSent);
    EXPECT_EQ(Messages(), std::vector<std::string>{c.message});
    EXPECT_EQ(bt->IsConnected(), c.linkFlagAfter);
    EXPECT_TRUE(link->IsConnected());  // the byte channel's own flag stays
    EXPECT_FALSE(link->Busy());
    const auto s = steps.Texts();
    ASSERT_GE(s.size(), 2u);
    EXPECT_EQ(s.back(), c.linkFlagAfter ? "enable" : "busy off");
  }
}

// With no answer to block 1, only that block goes out. Here the steps end "enable" then "busy
// off", the reverse of a successful run.
TEST_F(FirmwareTransfer, NoAnswerWaitsOneAnswerTimeOut) {
  conv->SetFirmwareScript({std::nullopt});
  Transfer(TwoBlockFile());
  const auto blocks = conv->FirmwareBlocks();
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(Messages(), std::vector<std::string>{std::string(UpdateThread::kNoAnswerText)});
  EXPECT_EQ(steps.Texts(),
            (std::vector<std::string>{"disable", "0%", "busy on", "0%", "enable", "busy off"}));
}

TEST_F(FirmwareTransfer, PauseAfterEachBlockIsTheBuildsOwn) {
  EXPECT_EQ(kBuildVariant1.FirmwareBlockPauseMs, 10);
  EXPECT_EQ(kBuildVariant2.FirmwareBlockPauseMs, 5);
  for (const TBuildVariant* v : {&kBuildVariant1, &kBuildVariant2}) {
    SCOPED_TRACE(v->Number);
    NextTransfer();
    pauseMs = v->FirmwareBlockPauseMs;
    Transfer(TwoBlockFile());
    const auto blocks = conv->FirmwareBlocks();
    ASSERT_EQ(blocks.size(), 2u);
    // The gap between blocks is the build's own pause plus kPurgeTimeoutMs: 10 for the first
    // variant and 5 for the second.
    EXPECT_EQ(blocks[1].atMs - blocks[0].atMs, v->FirmwareBlockPauseMs + cmd::kPurgeTimeoutMs);
  }
}

struct RefusalCase {
  const char* name;
  std::string text;  // the file's content
  bool missing;      // no file at all
  std::string message;
};

TEST_F(FirmwareTransfer, RefusedImagesSendNothing) {
  // One block of 0xFFFF bytes is 65537 bytes with its header. Five of them come to 327685 bytes,
  // above the 262144 of the case name.
  std::string big = HexText(Block(std::vector<std::uint8_t>(0xFFFF, 0x5A)));
  std::string tooLarge;
  for (int i = 0; i < 5; ++i) tooLarge += big;  // 5 x 65537 bytes
  // The header fault offsets are 5 because kBlock1 fills bytes 0..4. "xyz 00 01 AA" counts as
  // Empty because reading stops at the x before any value.
  const std::vector<RefusalCase> cases = {
      {"missing file", "", true, std::string(UpdateThread::kFileNotFoundText)},
      {"empty file", "", false, fw::ImageFaultText({fw::TImageFault::Empty, 0})},
      {"no hex at the start", "xyz 00 01 AA", false,
       fw::ImageFaultText({fw::TImageFault::Empty, 0})},
      {"lone length byte", HexText(Concat({kBlock1, {0x00}})), false,
       fw::ImageFaultText({fw::TImageFault::TruncatedHeader, 5})},
      {"block past the end", HexText(Concat({kBlock1, {0x00, 0x09, 0x01}})), false,
       fw::ImageFaultText({fw::TImageFault::BlockPastEnd, 5})},
      {"over 262144 bytes", tooLarge, false, fw::ImageFaultText({fw::TImageFault::TooLarge, 0})},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.name);
    NextTransfer();
    // The file missing.enc is never created.
    Transfer(c.missing ? files / "missing.enc" : WriteText(files, "bad.enc", c.text));
    EXPECT_TRUE(conv->Received().empty());
    EXPECT_EQ(Messages(), std::vector<std::string>{c.message});
    EXPECT_TRUE(bt->IsConnected());
    EXPECT_FALSE(link->Busy());
  }
  // After each refused image the last step is "enable", so the controls come back.
  EXPECT_EQ(steps.Texts().back(), "enable");
}

// Opening a fifo for reading waits for a writer. The transfer instead reports it as a missing file
// and leaves the link free.
TEST_F(FirmwareTransfer, AFifoIsRefusedAsNoFileInsteadOfBlockingTheLink) {
  const std::filesystem::path fifo = files / "image.enc";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  Transfer(fifo);
  EXPECT_TRUE(conv->Received().empty());
  EXPECT_EQ(Messages(), std::vector<std::string>{std::string(UpdateThread::kFileNotFoundText)});
  EXPECT_FALSE(link->Busy());
}

// When disconnected, only disable and enable happen, with no progress or busy steps in between.
TEST_F(FirmwareTransfer, NotConnectedShowsTheTextAndLeavesTheControlsEnabled) {
  link->MarkDisconnected();
  Transfer(TwoBlockFile());
  EXPECT_TRUE(conv->Received().empty());
  EXPECT_EQ(Messages(), std::vector<std::string>{kNotConnected});
  EXPECT_EQ(steps.Texts(), (std::vector<std::string>{"disable", "enable"}));
}

// Whether OtherOperationRuns answers true or a command holds the claim, the transfer shows
// kBusyText and sends nothing, not even the start word.
TEST_F(FirmwareTransfer, RefusesWhileAnotherOperationHasTheLink) {
  struct Case {
    const char* name;
    bool otherRuns;
    bool claimed;
  };
  for (const Case& c : {Case{"streaming or a settings write", true, false},
                        Case{"a command claimed the link", false, true}}) {
    SCOPED_TRACE(c.name);
    NextTransfer();
    otherRuns = c.otherRuns;
    if (c.claimed) link->Claim();
    Transfer(TwoBlockFile());
    // Releasing the claim lets the next case find the link free.
    if (c.claimed) link->Unclaim();
    EXPECT_TRUE(conv->Received().empty());
    EXPECT_EQ(Messages(), std::vector<std::string>{std::string(TRXTX::kBusyText)});
  }
}

// At the fourth step the first block is going out. A live block send then returns false and a user
// command cannot open the link. The refused command adds one kBusyText message ahead of the
// success message, and the transfer bytes stay unchanged.
TEST_F(FirmwareTransfer, CommandsAreRefusedAndLiveSendsSkippedWhileItRuns) {
  bool tried = false;
  bool liveSent = true;
  bool commandOpened = true;
  onProgress = [&] {
    // The tried flag limits the attempt to a single try.
    if (tried || steps.Texts().size() < 4) return;  // at the first block
    tried = true;
    liveSent = table->SendBlockLive();
    std::optional<TExchangeLock> lock;
    commandOpened = TRXTX::OpenUserCommand(link, lock);
  };
  Transfer(TwoBlockFile());
  EXPECT_TRUE(tried);
  EXPECT_FALSE(liveSent);
  EXPECT_FALSE(commandOpened);
  EXPECT_EQ(conv->Received(), Concat({Word("fiud"), kBlock1, kBlock2}));
  EXPECT_EQ(Messages(), (std::vector<std::string>{std::string(TRXTX::kBusyText),
                                                  std::string(UpdateThread::kSuccessText)}));
}

// Clearing the socket at the fourth step leaves only "fiud" sent. The failure shows as
// kLinkLostText and the connection flag drops. The steps still end with "busy off" and then
// "enable".
TEST_F(FirmwareTransfer, AnExceptionIsReportedAsFailedAndEndsLikeTheOtherFailures) {
  onProgress = [this] {
    if (steps.Texts().size() == 4) bt->Socket.store(nullptr);  // gone before the first block
  };
  Transfer(TwoBlockFile());
  EXPECT_EQ(conv->Received(), Word("fiud"));
  EXPECT_EQ(Messages(), std::vector<std::string>{std::string(UpdateThread::kLinkLostText)});
  EXPECT_FALSE(bt->IsConnected());
  EXPECT_FALSE(link->Busy());
  const auto s = steps.Texts();
  ASSERT_GE(s.size(), 2u);
  EXPECT_EQ(s[s.size() - 2], "busy off");
  EXPECT_EQ(s.back(), "enable");
}

// An error thrown from the progress callback is shown as "Failed: " plus its text, followed by the
// Russian line with the same text.
TEST_F(FirmwareTransfer, AnyOtherFailureNamesItsReasonInBothLanguages) {
  onProgress = [this] {
    if (steps.Texts().size() == 4) throw std::runtime_error("disk on fire");
  };
  Transfer(TwoBlockFile());
  EXPECT_EQ(Messages(),
            std::vector<std::string>{"Failed: disk on fire\n\nОшибка обновления: disk on fire"});
}

TEST_F(FirmwareTransfer, AStopRequestEndsItBeforeTheNextBlock) {
  // The run and thread are built here rather than through Transfer, so the callback can reach the
  // run to request the stop.
  auto run = std::make_shared<TFirmwareRun>();
  onProgress = [&] {
    if (steps.Texts().size() == 4) run->RequestStop();  // while block 1 goes out
  };
  auto* t = new UpdateThread(Host(), TwoBlockFile(), run);
  t->Start();
  ASSERT_TRUE(rt.Loop().RunUntil([run] { return run->Ended(); }, 6000000));
  // The stop was requested while block 1 went out, so block 1 is sent complete and block 2 never
  // goes out.
  EXPECT_EQ(conv->Received(), Concat({Word("fiud"), kBlock1}));
  EXPECT_EQ(Messages(), std::vector<std::string>{std::string(UpdateThread::kStoppedText)});
  EXPECT_FALSE(link->Busy());
  EXPECT_EQ(steps.Texts().back(), "enable");
}
