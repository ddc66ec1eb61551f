// Streaming started at any moment of a connect: the connect's settings read and the stream never
// meet on the link. Whatever the moment, the read runs before the stream, is skipped because
// streaming runs, or the start is refused; the picture matches what the converter does, a
// stream records and shows live values, and a healthy link is never reported lost.

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Thread.h"
#include "tests/mainwindow/WindowFixture.h"

namespace {

class Counter : public TOrlekReceiver {
 public:
  void Dispatch(TOrlekMessage& m) override {
    lost += m.Msg == msgLinkLost;
    live += m.Msg == msgLiveData;
  }
  int lost = 0;
  int live = 0;
};

enum class End { ReadOnly, StreamAfterRead, StreamWithoutRead };

enum class When {
  BeforeTheIdentifyReply,
  // The search timer has seen the link and marked the channel connected before the connect's
  // report arrives: the report finds the stream running and reads nothing.
  AfterTheChimeBeforeTheReport,
  DuringTheReadsAnimation,
  // A tap handled while the read serves the loop (its toast's pass) finds the link busy.
  DuringTheRead,
  AfterTheRead,
};

struct Moment {
  const char* name;
  When when;
  End end;
  // The one box the tap brings, if any.
  std::string_view box;
};

void PrintTo(const Moment& m, std::ostream* os) {
  *os << m.name;
}

class ConnectStartTest : public mwtest::ShownWindowTest,
                         public ::testing::WithParamInterface<Moment> {
 protected:
  void Start() { form->StartStop_rectClick(form->StartStop_rect); }
  int Count(const std::string& word) {
    const std::vector<std::string> w = converter->Words();
    return static_cast<int>(std::count(w.begin(), w.end(), word));
  }
  bool Has(const std::string& word) { return Count(word) > 0; }
  std::size_t Samples() { return form->Log->Channels().Size(logch::kWord0Low); }

  // Runs the connect up to the moment and taps start there.
  void TapAt(When when) {
    switch (when) {
      case When::BeforeTheIdentifyReply:
        RunUntil([this] { return Has("fiusfiuv"); });
        break;
      case When::AfterTheChimeBeforeTheReport:
        RunUntil([this] { return form->BTMethod->IsConnected(); });
        form->TimerBTTimer(form->TimerBT);
        break;
      case When::DuringTheReadsAnimation:
        RunUntil([this] { return form->ReadTab_ani->Running(); });
        break;
      case When::DuringTheRead: {
        auto status = form->Table->OnStatus;
        auto tapped = std::make_shared<bool>(false);
        TTabbedForm* f = form.get();
        form->Table->OnStatus = [status, tapped, f](const std::string& text) {
          status(text);
          if (*tapped || text != Table::kReadingText) return;
          *tapped = true;
          plat::TThread::ForceQueue(nullptr, [f] { f->StartStop_rectClick(f->StartStop_rect); });
        };
        RunUntil([tapped] { return *tapped; });
        return;
      }
      case When::AfterTheRead:
        RunUntil([this] { return form->MsgText->Text() == "OK"; });
        break;
    }
    Start();
  }

  Counter counter;
};

}  // namespace

TEST_P(ConnectStartTest, StartAndTheConnectsReadNeverMeet) {
  form->Broadcaster->Subscribe(&counter);
  form->MTabControl->SetTabIndex(0);
  Tap(form->BTTabSel_rect);
  TapAt(GetParam().when);
  rt.Loop().RunFor(5000);

  // No lost link on a healthy one, and the link still stands.
  EXPECT_EQ(counter.lost, 0);
  EXPECT_TRUE(form->BTMethod->IsConnected());
  EXPECT_TRUE(form->Link->IsConnected());
  std::vector<std::string> boxes;
  if (!GetParam().box.empty()) boxes.emplace_back(GetParam().box);
  EXPECT_EQ(Messages(), boxes);

  // "Mine" holds a block the window has shown, whether the read ran or not.
  EXPECT_TRUE(form->Table->HasBackup());
  const bool streams = GetParam().end != End::ReadOnly;
  EXPECT_EQ(form->Stop_img->Visible(), streams);
  EXPECT_EQ(form->Start_img->Visible(), !streams);
  EXPECT_EQ(converter->Streaming(), streams);
  EXPECT_EQ(Count("fiusfiur"), GetParam().end == End::StreamWithoutRead ? 0 : 1);
  // A first connect holds no block of this converter's to send in place of the read.
  if (GetParam().end == End::StreamWithoutRead) {
    EXPECT_EQ(Count("fiub"), 0);
  }
  if (streams) {
    // The read, when it ran, came before the stream's start.
    const std::vector<std::string> w = converter->Words();
    const auto start = std::find(w.begin(), w.end(), "fiusfiul");
    ASSERT_NE(start, w.end());
    EXPECT_EQ(std::find(start, w.end(), "fiusfiur"), w.end());
    // The run records and shows live values.
    const std::size_t samples = Samples();
    const int live = counter.live;
    rt.Loop().RunFor(2000);
    EXPECT_GT(Samples(), samples + 50);
    EXPECT_GT(counter.live, live + 10);
    Start();
    EXPECT_FALSE(converter->Streaming());
    EXPECT_TRUE(form->Start_img->Visible());
  }
  EXPECT_EQ(counter.lost, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Moments, ConnectStartTest,
    ::testing::Values(Moment{"before_the_identify_reply", When::BeforeTheIdentifyReply,
                             End::ReadOnly, TRXTX::kNotConnectedText},
                      Moment{"after_the_chime_before_the_report",
                             When::AfterTheChimeBeforeTheReport, End::StreamWithoutRead, ""},
                      Moment{"during_the_reads_animation", When::DuringTheReadsAnimation,
                             End::StreamWithoutRead, ""},
                      Moment{"during_the_read", When::DuringTheRead, End::ReadOnly,
                             TRXTX::kBusyText},
                      Moment{"after_the_read", When::AfterTheRead, End::StreamAfterRead, ""}),
    [](const auto& info) { return std::string(info.param.name); });
