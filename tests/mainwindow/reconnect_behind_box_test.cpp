// A command that fails because the converter went away while the program was idle: its box stays
// up while the search finds the converter again behind it. What the failure changed is settled
// before the box, so the reconnect resumes no run the window shows stopped, the converter and the
// start/stop picture agree, and a change the tuner made outlives the reconnect's read, so that
// the box's advice does what it says.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "converter/Presets.h"
#include "tests/mainwindow/SettingsFixture.h"

namespace {

// A box left up for this long: the search finds the converter and reads it well within it.
constexpr std::int64_t kBoxLeftUpMs = 10000;
constexpr std::int64_t kBoxAnsweredAtOnce = 0;

class ReconnectBehindBox : public mwtest::HeldBoxSettingsTest {
 protected:
  void Click() { form->StartStop_rectClick(form->StartStop_rect); }
  bool Has(const std::string& word) {
    const std::vector<std::string> w = converter->Words();
    return std::find(w.begin(), w.end(), word) != w.end();
  }
  // The search found the converter again and read it; nothing else runs.
  void WaitForTheReconnectsRead() {
    RunUntil([this] {
      return form->Link->IsConnected() && !form->TimerBT->Enabled() && Has("fiusfiur") &&
             !form->Table->WriteRunning();
    });
    rt.Loop().RunFor(3000);
  }
};

std::string BoxName(std::int64_t holdMs) {
  return holdMs > 0 ? "box_left_up" : "box_answered_at_once";
}

// ---- a start on a link that died unnoticed -----------------------------------------------------

class StartAfterUnnoticedLoss : public ReconnectBehindBox,
                                public ::testing::WithParamInterface<std::int64_t> {};

TEST_P(StartAfterUnnoticedLoss, IsNeverResumedAndThePictureMatchesTheConverter) {
  Connect();
  Click();
  rt.Loop().RunFor(3000);
  Click();
  ASSERT_FALSE(converter->Streaming());
  converter->DropLink();   // it dies as the stop goes out; nobody reads the idle link
  rt.Loop().RunFor(5000);  // back on its port 2 s later; the start comes 3 s after that
  converter->ClearRecord();
  boxes_->HoldFor(GetParam());
  Click();
  WaitForTheReconnectsRead();

  EXPECT_EQ(Messages(), std::vector<std::string>{std::string(TRXTX::kCommandLinkLostText)});
  EXPECT_FALSE(Has("fiusfiul"));
  EXPECT_FALSE(converter->Streaming());
  EXPECT_TRUE(form->Start_img->Visible());
  EXPECT_FALSE(form->Stop_img->Visible());
  EXPECT_FALSE(form->BTMethod->LogRunning);
  EXPECT_FALSE(form->BTMethod->LogRestartPending);
  EXPECT_FALSE(form->Log->Recording);
  EXPECT_TRUE(form->ReadTab_rect->Enabled());
  // Repeating the command, as the box says, streams.
  boxes_->HoldFor(kBoxAnsweredAtOnce);
  Click();
  rt.Loop().RunFor(1000);
  EXPECT_TRUE(converter->Streaming());
  EXPECT_TRUE(form->Stop_img->Visible());
  Click();
  EXPECT_FALSE(converter->Streaming());
  EXPECT_EQ(Messages().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Boxes, StartAfterUnnoticedLoss,
                         ::testing::Values(kBoxLeftUpMs, kBoxAnsweredAtOnce),
                         [](const auto& info) { return BoxName(info.param); });

// The converter takes the start word and is gone before its first frame: the run's own failure
// (its first read finds the link broken) stops it before its box, and the reconnect behind the
// box resumes nothing.
TEST_F(ReconnectBehindBox, RunWhoseFirstReadFindsTheLinkBrokenIsNotResumed) {
  Connect();
  emu::Faults f;
  f.dropAtFrame = 0;  // no frame has gone out since the converter started
  converter->SetFaults(f);
  boxes_->HoldFor(kBoxLeftUpMs);
  Click();
  WaitForTheReconnectsRead();

  EXPECT_EQ(Messages(), std::vector<std::string>{std::string(TRXTX::kCommandLinkLostText)});
  const std::vector<std::string> w = converter->Words();
  EXPECT_EQ(std::count(w.begin(), w.end(), "fiusfiul"), 1);  // the start, never a resume
  EXPECT_FALSE(converter->Streaming());
  EXPECT_TRUE(form->Start_img->Visible());
  EXPECT_FALSE(form->BTMethod->LogRunning);
  EXPECT_FALSE(form->BTMethod->LogRestartPending);
}

// The run's thread cannot be started: the start word that went out is taken back, the run is
// settled before the box, and the channel is free for the read and the next start.
TEST_F(ReconnectBehindBox, RunWhoseThreadCannotStartLetsTheChannelGo) {
  Connect();
  rt.FailThreadStarts(1);
  Click();

  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0].rfind(TOrlekLog::kThreadNotStartedText, 0), 0u);
  EXPECT_TRUE(form->Start_img->Visible());
  EXPECT_FALSE(form->BTMethod->LogRunning);
  EXPECT_TRUE(form->Link->LinkFree.load());
  EXPECT_FALSE(converter->Streaming());
  form->ReadTab_aniFinish(form->DashReadTab_ani);
  EXPECT_EQ(Messages().size(), 1u);
  EXPECT_EQ(converter->Words().back(), "fiusfiur");
  Click();
  rt.Loop().RunFor(1000);
  EXPECT_TRUE(converter->Streaming());
  Click();
}

// The stop word that takes the start back goes out with the run already settled: a busy box it
// may meet serves the loop with START shown and no run for a reconnect to resume.
TEST_F(ReconnectBehindBox, StartWhoseThreadCannotStartIsSettledBeforeItsStopWord) {
  Connect();
  rt.FailThreadStarts(1);
  struct Seen {
    bool stopWord = false;
    bool startShown = false;
    bool runFlagged = true;
    bool recording = true;
  };
  auto seen = std::make_shared<Seen>();
  // The stop word goes out on the UI thread, which runs this hook.
  sent->Set([this, seen](const plat::bt::TBytes& bytes) {
    if (std::string(bytes.begin(), bytes.end()) != cmd::kStop) return;
    seen->stopWord = true;
    seen->startShown = form->Start_img->Visible();
    seen->runFlagged = form->BTMethod->LogRunning;
    seen->recording = form->Log->Recording;
  });
  Click();
  sent->Set({});

  ASSERT_TRUE(seen->stopWord);
  EXPECT_TRUE(seen->startShown);
  EXPECT_FALSE(seen->runFlagged);
  EXPECT_FALSE(seen->recording);
  EXPECT_EQ(Messages().size(), 1u);
}

// ---- a change cut short by the lost link -------------------------------------------------------

enum class Change { PlusThenWrite, TableFileThenWrite, PlusOnADeadLink, PresetOnADeadLink };

struct ChangeCase {
  const char* name;
  Change change;
  std::string_view box;
};

void PrintTo(const ChangeCase& c, std::ostream* os) {
  *os << c.name;
}

class ChangeCutByALostLink
    : public ReconnectBehindBox,
      public ::testing::WithParamInterface<std::tuple<ChangeCase, std::int64_t>> {
 protected:
  // The tuner's change; a write's link dies after it, a live send's before it.
  void MakeTheChange(Change change) {
    switch (change) {
      case Change::PlusThenWrite:
      case Change::PlusOnADeadLink:
        form->RbAlpha->SetIsChecked(true);
        Press(form->PlusBtn);
        Release(form->PlusBtn);
        break;
      case Change::TableFileThenWrite: {
        const std::filesystem::path file = WorkFolder() / "car.tab";
        std::ofstream(file, std::ios::binary)
            .write("\x0A\x0B\x0C\x0D\x0E\x0F\x10\x11\x12\x13\x14\x15\x16\x17\x18\x19\x1A", 17);
        Choose(false, "tab", file.string());
        break;
      }
      case Change::PresetOnADeadLink:
        form->SettingsCombo->SetItemIndex(static_cast<int>(kFiatStiloPresetItem));
        break;
    }
  }
};

TEST_P(ChangeCutByALostLink, OutlivesTheReconnectAndTheAdvisedWriteStoresIt) {
  const auto& [c, holdMs] = GetParam();
  Connect();
  const cmd::TSettingsValues converters = converter->GetSettings();
  const bool write = c.change == Change::PlusThenWrite || c.change == Change::TableFileThenWrite;
  boxes_->HoldFor(holdMs);
  // The converter restarts while the program is idle: before a live change, after a write's.
  if (!write) RestartConverter();
  MakeTheChange(c.change);
  const cmd::TSettingsValues tuners = Tab();
  ASSERT_NE(tuners, converters);
  if (write) {
    RestartConverter();
    form->ReadTab_aniFinish(form->DashWriteTab_ani);
  }
  WaitForTheReconnectsRead();

  EXPECT_EQ(Messages(), std::vector<std::string>{std::string(c.box)});
  EXPECT_EQ(Tab(), tuners);
  // "Mine" follows the tuner's own edits; with a preset chosen it is what the converter holds.
  // The block shown went to the converter live after the read.
  const bool mine = form->SettingsCombo->ItemIndex() == static_cast<int>(kMinePresetItem);
  EXPECT_EQ(form->Table->TabBackup.Values(), mine ? tuners : converters);
  const std::vector<emu::Command> blocks = CommandsOf("fiub");
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].payload, LiveImage(tuners));

  boxes_->HoldFor(kBoxAnsweredAtOnce);
  form->ReadTab_aniFinish(form->DashWriteTab_ani);
  RunUntil([this] { return !form->Table->WriteRunning(); });
  EXPECT_EQ(Messages().size(), 1u);
  EXPECT_EQ(converter->GetSettings(), tuners);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, ChangeCutByALostLink,
    ::testing::Combine(
        ::testing::Values(
            ChangeCase{"plus_then_write", Change::PlusThenWrite, TRXTX::kWriteLinkLostText},
            ChangeCase{"table_file_then_write", Change::TableFileThenWrite,
                       TRXTX::kWriteLinkLostText},
            ChangeCase{"plus_on_a_dead_link", Change::PlusOnADeadLink, TRXTX::kLiveLinkLostText},
            ChangeCase{"preset_on_a_dead_link", Change::PresetOnADeadLink,
                       TRXTX::kLiveLinkLostText}),
        ::testing::Values(kBoxLeftUpMs, kBoxAnsweredAtOnce)),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).name) + "_" + BoxName(std::get<1>(info.param));
    });

}  // namespace
