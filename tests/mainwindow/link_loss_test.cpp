// A link lost in the middle of a write, a read or a calibration's re-read: the window runs the
// loss steps once and searches again by itself, without a tap, until the converter is back.

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/mainwindow/SettingsFixture.h"

namespace {

class LossCounter : public TOrlekReceiver {
 public:
  void Dispatch(TOrlekMessage& m) override { lost += m.Msg == msgLinkLost; }
  int lost = 0;
};

struct Case {
  const char* name;
  emu::Faults faults;
  // Starts the command during which the link drops.
  std::function<void(TTabbedForm&)> start;
  // The one box: what did not finish, in both languages.
  std::string_view message;
};

emu::Faults DropAtWriteByte(int byte) {
  emu::Faults f;
  f.dropAtWriteByte = byte;
  return f;
}

emu::Faults DropAtWord(const std::string& word) {
  emu::Faults f;
  f.dropAtWord = word;
  return f;
}

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

class LinkLossWindow : public mwtest::SettingsTest, public ::testing::WithParamInterface<Case> {
 protected:
  int Identifies() {
    const std::vector<std::string> words = converter->Words();
    return static_cast<int>(std::count(words.begin(), words.end(), std::string("fiusfiuv")));
  }
  LossCounter counter;
};

}  // namespace

TEST_P(LinkLossWindow, LossDuringACommandSearchesAgainWithoutATap) {
  Connect();
  form->Broadcaster->Subscribe(&counter);
  const int identifies = Identifies();
  converter->SetFaults(GetParam().faults);
  GetParam().start(*form);

  RunUntil([this] { return !form->Link->IsConnected(); });
  // The converter stays away for a few ticks of the search timer, then comes back whole.
  converter->SetFaults({});
  converter->SetIdentifyReply({});
  rt.Loop().RunFor(3000);
  EXPECT_GT(Identifies(), identifies);  // searched without a tap
  converter->SetIdentify(4, TBTMethod::kCurrentFirmware);
  RunUntil([this] { return form->Link->IsConnected() && !form->TimerBT->Enabled(); });

  EXPECT_EQ(counter.lost, 1);
  EXPECT_EQ(form->MediaPlayer1->PlayHistory(),
            (std::vector<std::string>{"Sound/Good.mp3", "Sound/Bad.mp3", "Sound/Good.mp3"}));
  // The command that found the loss says so once; nothing else is shown.
  EXPECT_EQ(Messages(), std::vector<std::string>{std::string(GetParam().message)});
}

INSTANTIATE_TEST_SUITE_P(
    Commands, LinkLossWindow,
    ::testing::Values(Case{"write", DropAtWriteByte(10),
                           [](TTabbedForm& f) { f.ReadTab_rectClick(f.DashWriteTab_rect); },
                           TRXTX::kWriteLinkLostText},
                      Case{"read", DropAtWord("fiusfiur"),
                           [](TTabbedForm& f) { f.ReadTab_rectClick(f.DashReadTab_rect); },
                           TRXTX::kReadLinkLostText},
                      Case{"calibration_reread", DropAtWord("fiusfiur"),
                           [](TTabbedForm& f) { f.Calibrate_btnClick(f.Calibrate_btn); },
                           TRXTX::kReadLinkLostText},
                      Case{"reset", DropAtWord("fiuk"),
                           [](TTabbedForm& f) { f.TabReset_aniFinish(f.TabReset_ani); },
                           TRXTX::kCommandLinkLostText}),
    [](const auto& info) { return std::string(info.param.name); });

// A loss reported once the window has begun to close (its workers stopped) is nobody's to search
// for: no search, no countdown.
class ClosingWindow : public mwtest::SettingsTest {};

TEST_F(ClosingWindow, LossReportedAsTheWindowClosesStartsNoSearch) {
  Connect();
  form->Close();
  TLinkLostMessage lost(0);
  form->Broadcaster->Broadcast(&lost);
  rt.Loop().RunFor(2000);
  EXPECT_FALSE(form->TimerBT->Enabled());
  EXPECT_FALSE(form->BTTabSel_ani->Running());
  EXPECT_FALSE(form->BTMethod->SearchAlive());
  EXPECT_TRUE(Messages().empty());
}
