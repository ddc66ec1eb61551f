// Streaming from the window: the start and stop button, the live values of msgLiveData, the log
// charts after a stop, and a run that goes on after its link was lost and found again.

#include <algorithm>
#include <functional>

#include "datalog/LogThread.h"
#include "platform/Thread.h"
#include "tests/mainwindow/WindowFixture.h"

namespace {

using mwtest::ShownWindowTest;

bool Has(const std::vector<std::string>& words, const std::string& w) {
  return std::find(words.begin(), words.end(), w) != words.end();
}

class StreamingTest : public ShownWindowTest {
 protected:
  // The search, the identify and the first read, as a user gets there.
  void Connect() {
    ConnectAndRead();
    ASSERT_TRUE(form->Link->IsConnected());
  }

  void Click() { form->StartStop_rectClick(form->StartStop_rect); }
  // Streams until the converter falls silent at frame silentFrom and the link counts as lost;
  // the search that follows finds the converter again, or nobody.
  void StreamUntilSilent(std::int64_t silentFrom, bool searchFindsNobody = false) {
    Connect();
    if (searchFindsNobody) converter->SetIdentifyReply({});
    emu::Faults f;
    f.silentFrom = silentFrom;
    converter->SetFaults(f);
    Click();
    RunUntil([this] { return form->BTMethod->LogRestartPending.load(); });
  }
  void StreamUntilTheLinkIsLost(std::int64_t silentFrom) { StreamUntilSilent(silentFrom, true); }
  void RunFor(std::int64_t ms) { rt.Loop().RunFor(ms); }
  std::size_t Samples() { return form->Log->Channels().Size(logch::kWord0Low); }
  plat::TChartSeries* LogSeries(int i) { return form->ChartLog->Series(i); }
};

TEST_F(StreamingTest, StartCopiesTheLogSettingsAndStartsARun) {
  Connect();
  form->ForcedIdleRpm_nbox->SetValueType(plat::TNumValueType::Float);
  form->ForcedIdleRpm_nbox->SetValue(1500.9);
  form->ForcedIdleTps_nbox->SetValue(3);
  form->MafPulsations_nbox->SetValue(12);
  form->Fast_nbox->SetValue(5);
  form->Fine_nbox->SetValue(6);
  form->VFall_rb->SetIsChecked(true);
  form->ComboBoxO2->SetItemIndex(2);
  Click();
  TOrlekLog& log = *form->Log;
  EXPECT_EQ(log.ForcedIdleRpm, 1500);
  EXPECT_EQ(log.ForcedIdleTps, 3);
  EXPECT_EQ(log.MafPulsations, 12);
  EXPECT_EQ(log.FastInterval, 5);
  EXPECT_EQ(log.FineInterval, 6);
  EXPECT_TRUE(log.VFall);
  EXPECT_FALSE(log.AutoCorrEnabled);
  EXPECT_EQ(log.StartParam, 2);
  EXPECT_TRUE(log.Recording);
  EXPECT_FALSE(form->Start_img->Visible());
  EXPECT_TRUE(form->Stop_img->Visible());
  EXPECT_TRUE(form->GStop_img->Visible());
  EXPECT_TRUE(form->BTMethod->LogRunning);
  EXPECT_FALSE(form->ReadTab_rect->Enabled());
  EXPECT_TRUE(Has(converter->Words(), "fiusfiul"));
  EXPECT_TRUE(Messages().empty());
}

TEST_F(StreamingTest, SecondClickStopsAndPlotsTheRun) {
  Connect();
  Click();
  RunUntil([this] { return Samples() > 300; });
  Click();
  EXPECT_TRUE(form->Start_img->Visible());
  EXPECT_FALSE(form->Stop_img->Visible());
  EXPECT_FALSE(form->BTMethod->LogRunning);
  EXPECT_EQ(converter->Words().back(), "fius");
  EXPECT_FALSE(form->Log->Recording);
  EXPECT_GT(LogSeries(2)->Count(), 100);  // "Converter"
  EXPECT_TRUE(form->ReadTab_rect->Enabled());
  RunUntil([this] { return !form->Log->ThreadAlive(); }, 3000);
  EXPECT_TRUE(Messages().empty());
}

// A settings write (claimed or under way) or a firmware transfer holds the link: the start is
// refused and nothing changes.
TEST_F(StreamingTest, StartRefusesWhileAnotherExchangeHoldsTheLink) {
  Connect();
  const struct {
    const char* name;
    std::function<void()> hold, release;
  } holders[] = {
      {"claimed", [this] { form->Link->Claim(); }, [this] { form->Link->Unclaim(); }},
      {"locked", [this] { form->Link->LockExchange(); }, [this] { form->Link->UnlockExchange(); }},
  };
  for (const auto& [name, hold, release] : holders) {
    converter->ClearRecord();
    rt.Headless().ClearMessages();
    hold();
    Click();
    EXPECT_EQ(Messages(), std::vector<std::string>{std::string(TRXTX::kBusyText)}) << name;
    EXPECT_TRUE(form->Start_img->Visible()) << name;
    EXPECT_FALSE(form->BTMethod->LogRunning) << name;
    EXPECT_FALSE(form->Log->Recording) << name;
    EXPECT_TRUE(form->ReadTab_rect->Enabled()) << name;
    release();
    rt.Loop().RunFor(1000);
    EXPECT_TRUE(converter->Words().empty()) << name;
  }
}

TEST_F(StreamingTest, ClickWithoutAConverterOnlySaysSo) {
  Click();
  EXPECT_EQ(Messages(), std::vector<std::string>{"Converter is not connected"});
  EXPECT_TRUE(form->Start_img->Visible());
  EXPECT_FALSE(form->BTMethod->LogRunning);
  EXPECT_FALSE(form->Log->Recording);
}

// A read or write button tapped just before a start ends its animation once the start word is
// out, before the run's thread has read, or while the run streams: the command waits for the
// run's stop instead of taking the stream's frames, and the run goes on.
TEST_F(StreamingTest, ReadOrWriteEndingAfterTheStartWordWaitsForTheStop) {
  enum class When { AsTheStartWordGoesOut, RightAfterTheStart, DuringTheRun };
  const struct {
    const char* name;
    When when;
  } moments[] = {{"as the start word goes out", When::AsTheStartWordGoesOut},
                 {"right after the start", When::RightAfterTheStart},
                 {"during the run", When::DuringTheRun}};
  Connect();
  for (const auto& [name, when] : moments) {
    for (plat::TBitmapAnimation* button : {form->DashReadTab_ani, form->DashWriteTab_ani}) {
      SCOPED_TRACE(std::string(name) + ", " + button->Name());
      rt.Headless().ClearMessages();
      converter->ClearRecord();
      TTabbedForm* window = form.get();
      if (when == When::AsTheStartWordGoesOut) {
        // On the UI thread, inside the start: the word is on the wire, the thread not started.
        sent->Set([window, button](const plat::bt::TBytes& bytes) {
          if (std::string(bytes.begin(), bytes.end()) == "fiusfiul")
            window->ReadTab_aniFinish(button);
        });
      }
      Click();
      sent->Set({});
      if (when == When::RightAfterTheStart) form->ReadTab_aniFinish(button);
      if (when == When::DuringTheRun) {
        RunFor(500);
        form->ReadTab_aniFinish(button);
      }
      const std::size_t samples = Samples();
      RunFor(1000);
      EXPECT_EQ(Messages(), std::vector<std::string>{std::string(Table::kWaitDataloggerText)});
      const std::vector<std::string> words = converter->Words();
      EXPECT_TRUE(Has(words, "fiusfiul"));
      EXPECT_FALSE(Has(words, "fiusfiur"));
      EXPECT_FALSE(Has(words, "fiusfiuw"));
      EXPECT_TRUE(converter->Streaming());
      EXPECT_GT(Samples(), samples + 40);
      EXPECT_FALSE(form->BTMethod->LogRestartPending);
      Click();
      RunUntil([this] { return !form->Log->ThreadAlive(); }, 3000);
    }
  }
}

TEST_F(StreamingTest, LiveValuesMoveTheDashboard) {
  Connect();
  Click();
  RunFor(300);
  const double angle = form->TPSAngle_numbox->Value();
  const std::string out1 = form->Out1_lbl->Text();
  RunFor(1000);
  EXPECT_NE(form->TPSAngle_numbox->Value(), angle);
  EXPECT_NE(form->Out1_lbl->Text(), out1);
  EXPECT_GT(form->ThrottleMeter_rect->Height(), 0);
}

TEST_F(StreamingTest, LiveMessageShowsAngleVoltsAndTheO2Gauge) {
  form->SettingsCombo->SetItemIndex(4);
  TLiveDataMessage live;
  live.Raw = {0, 455, 0, 512, 1023, 255, 0, 1};
  live.O2Level = 300;
  live.O2Colour = 0xFFFF0000;
  live.O2Text = "0.9V";
  form->Dispatch(live);
  EXPECT_DOUBLE_EQ(form->TPSAngle_numbox->Value(), 45.5);
  EXPECT_EQ(form->Out1_lbl->Text(), "2.5V");
  EXPECT_EQ(form->Out2_lbl->Text(), "5V");  // 4.995 V to two decimals
  EXPECT_EQ(form->At_lbl->Text(), "5V");
  EXPECT_FLOAT_EQ(form->OxMeter_rect->Width(), form->OxBase_rect->Width());
  EXPECT_EQ(form->OxMeter_rect->Fill().Color(), 0xFFFF0000);
  EXPECT_EQ(form->OxValue_lbl->Text(), "0.9V");
  EXPECT_FLOAT_EQ(form->ThrottleMeter_rect->Height(), form->Throttle_rect->Height() / 900 * 455);
  EXPECT_FLOAT_EQ(form->ThrottleMeter_rect->Position().Y,
                  form->Throttle_rect->Height() - form->ThrottleMeter_rect->Height());
  // Item 4 of the presets: OUT1 filled, OUT2 not, whatever the values.
  EXPECT_EQ(form->Out1Rect->Fill().Kind(), plat::TBrushKind::Solid);
  EXPECT_EQ(form->Out2Rect->Fill().Kind(), plat::TBrushKind::None);
}

// Whatever angle word the converter sends, the throttle bar stands on its tile's bottom edge and
// ends inside the tile: empty below 0, full from 90 degrees up.
TEST_F(StreamingTest, ThrottleBarStaysInsideItsTileForAnyAngle) {
  const float tile = form->Throttle_rect->Height();
  struct Case {
    std::int32_t angle;
    float height;
  };
  for (const Case c : {Case{901, tile}, Case{1800, tile}, Case{0x7FFF, tile}, Case{0xFFFF, tile},
                       Case{-1, 0}, Case{-0x8000, 0}, Case{0, 0}}) {
    TLiveDataMessage live;
    live.Raw = {0, c.angle, 0, 0, 0, 0, 0, 1};
    form->Dispatch(live);
    const plat::TRectangle& bar = *form->ThrottleMeter_rect;
    EXPECT_FLOAT_EQ(bar.Height(), c.height) << "angle " << c.angle;
    EXPECT_FLOAT_EQ(bar.Position().Y + bar.Height(), tile) << "angle " << c.angle;
  }
}

// The dashboard chart's angle marker is one vertical line that follows each live angle.
TEST_F(StreamingTest, LiveAngleMovesTheOneMarkerOfTheDashboardChart) {
  plat::TChartSeries* marker = form->TracksChart->Series(4);
  ASSERT_NE(marker, nullptr);
  TLiveDataMessage live;
  for (std::int32_t angle : {455, 120}) {
    live.Raw = {0, angle, 0, 0, 0, 0, 0, 1};
    form->Dispatch(live);
  }
  ASSERT_EQ(marker->Count(), 2);
  EXPECT_DOUBLE_EQ(marker->XValue(0), 12);
  EXPECT_DOUBLE_EQ(marker->XValue(1), 12);
  EXPECT_DOUBLE_EQ(marker->YValue(0), 0);
  EXPECT_DOUBLE_EQ(marker->YValue(1), 5.5);
}

TEST_F(StreamingTest, RunGoesOnAfterTheLinkIsLostAndFoundAgain) {
  StreamUntilSilent(100);
  const std::vector<std::string> before = converter->Words();
  const auto reads = std::count(before.begin(), before.end(), std::string("fiusfiur"));
  const auto starts = std::count(before.begin(), before.end(), std::string("fiusfiul"));
  RunUntil([this] { return !form->BTMethod->LogRestartPending.load(); });
  RunUntil([this] { return Samples() > 300; });
  const std::vector<std::string> words = converter->Words();
  EXPECT_EQ(std::count(words.begin(), words.end(), std::string("fiusfiul")), starts + 1);
  EXPECT_EQ(std::count(words.begin(), words.end(), std::string("fiusfiur")), reads);
  EXPECT_TRUE(form->Link->IsConnected());
  EXPECT_TRUE(form->Stop_img->Visible());
  const TChannelData d = form->Log->Channels().Snapshot();
  EXPECT_EQ(std::count(d.C[logch::kMarker].begin(), d.C[logch::kMarker].end(), 50), 6);
  // Recording goes on after the gap.
  const auto gapEnd = std::find(d.C[logch::kMarker].begin(), d.C[logch::kMarker].end(), 50) -
                      d.C[logch::kMarker].begin() + 6;
  EXPECT_GT(static_cast<std::ptrdiff_t>(d.C[logch::kMarker].size()), gapEnd + 100);
  EXPECT_TRUE(Messages().empty());
}

// The user stops a run while the identify of its reconnect sends the stream word: the window
// stops the stream nobody reads before its read, instead of a read that meets the stream.
TEST_F(StreamingTest, StopAsTheIdentifyResumesTheRunLeavesTheConverterQuiet) {
  StreamUntilSilent(100);
  TTabbedForm* window = form.get();
  // Runs on the connect task: the stop is handled before the identify's report.
  sent->Set([window](const plat::bt::TBytes& bytes) {
    if (std::string(bytes.begin(), bytes.end()) != "fiusfiul") return;
    plat::TThread::ForceQueue(nullptr,
                              [window] { window->StartStop_rectClick(window->StartStop_rect); });
  });
  converter->ClearRecord();
  RunUntil([this] {
    const std::vector<std::string> w = converter->Words();
    return form->Link->IsConnected() && Has(w, "fiusfiur") && !form->TimerBT->Enabled();
  });
  RunFor(3000);
  sent->Set({});

  EXPECT_TRUE(Messages().empty());
  EXPECT_TRUE(Has(converter->Words(), "fiusfiul"));
  EXPECT_FALSE(converter->Streaming());
  EXPECT_TRUE(form->Start_img->Visible());
  EXPECT_EQ(form->MsgText->Text(), "OK");
}

TEST_F(StreamingTest, LostLinkClosesTheOldSocketThoughItsFlagIsAlreadyClear) {
  Connect();
  auto socket = form->BTMethod->Socket.load();
  ASSERT_TRUE(socket && socket->Connected());
  converter->SetIdentifyReply({});     // the new search finds nobody
  form->BTMethod->MarkDisconnected();  // as the log thread leaves it
  TLinkLostMessage lost(0);
  form->Broadcaster->Broadcast(&lost);
  EXPECT_FALSE(socket->Connected());
  EXPECT_TRUE(form->BTMethod->SearchAlive());
}

TEST_F(StreamingTest, StopWhileTheLinkIsRestoredStopsTheRunHere) {
  StreamUntilTheLinkIsLost(200);
  RunUntil([this] { return Samples() > 200; });
  Click();
  EXPECT_TRUE(Messages().empty());
  EXPECT_TRUE(form->Start_img->Visible());
  EXPECT_FALSE(form->BTMethod->LogRunning);
  EXPECT_FALSE(form->Log->Recording);
  RunUntil([this] { return !form->Log->ThreadAlive(); }, 200);
  EXPECT_GT(LogSeries(2)->Count(), 0);
}

// The converter goes away just as the run is stopped: the window still searches for it, and a
// start meanwhile says the converter is not connected instead of a box that promises a search
// nobody runs.
TEST_F(StreamingTest, LossFoundAsTheRunStopsStillSearches) {
  StreamUntilTheLinkIsLost(100);
  Click();  // stop, before the loss has reached the window
  EXPECT_TRUE(form->Start_img->Visible());
  RunFor(2000);
  EXPECT_TRUE(form->TimerBT->Enabled());
  EXPECT_TRUE(form->BTMethod->SearchAlive());
  converter->DropLink();
  Click();
  EXPECT_EQ(Messages(), std::vector<std::string>{std::string(TRXTX::kNotConnectedText)});
  EXPECT_TRUE(form->Start_img->Visible());
}

TEST_F(StreamingTest, ClosingWhileStreamingStopsTheRunFirst) {
  Connect();
  Click();
  RunFor(500);
  form->Close();
  EXPECT_FALSE(form->Log->ThreadAlive());
  EXPECT_TRUE(Has(converter->Words(), "fius"));
  EXPECT_FALSE(form->BTMethod->LogRunning);
}

TEST_F(StreamingTest, ClosingWhileTheLinkIsRestoredStopsTheRunToo) {
  StreamUntilTheLinkIsLost(50);
  form->Close();
  EXPECT_TRUE(Messages().empty());
  EXPECT_FALSE(form->Log->ThreadAlive());
  EXPECT_FALSE(form->BTMethod->LogRunning);
  EXPECT_FALSE(form->BTMethod->SearchAlive());
}

TEST_F(StreamingTest, LongTapTogglesTheBarsAroundTheLogChart) {
  plat::TGestureEventInfo info;
  info.GestureID = plat::igiLongTap;
  bool handled = false;
  form->ChartLogGesture(form->ChartLog, info, handled);
  EXPECT_FALSE(form->LogTop_rect->Visible());
  EXPECT_FALSE(form->Rectangle18->Visible());
  EXPECT_FALSE(form->Rectangle9->Visible());
  form->ChartLogGesture(form->ChartLog, info, handled);
  EXPECT_TRUE(form->LogTop_rect->Visible());
  EXPECT_TRUE(form->Rectangle18->Visible());
  EXPECT_TRUE(form->Rectangle9->Visible());
}

TEST_F(StreamingTest, UndoAfterAScrollShowsTheWholeRunAgain) {
  Connect();
  Click();
  RunFor(3000);
  Click();
  RunUntil([this] { return !form->Log->ThreadAlive(); }, 2000);
  plat::TChartSeries* run = LogSeries(2);
  ASSERT_GT(run->Count(), 0);
  form->ChartLog->SetBounds(0, 0, 394, 300);
  form->ChartLog->ScrollBy(-120, 30);
  ASSERT_GT(form->ChartLog->BottomAxis().Minimum(), 0);
  form->ChartLog->UndoZoom();  // the drag towards the top-left
  const plat::TChartAxis& time = form->ChartLog->BottomAxis();
  EXPECT_EQ(time.Minimum(), 0);
  EXPECT_EQ(time.Maximum(), run->XValue(run->Count() - 1));
  EXPECT_TRUE(form->ChartLog->LeftAxis().Automatic());
  EXPECT_EQ(form->ChartO2->BottomAxis().Minimum(), 0);
  EXPECT_EQ(form->ChartO2->BottomAxis().Maximum(), time.Maximum());
}

TEST_F(StreamingTest, ZoomOnTheLogChartSetsTheO2ChartsTime) {
  form->ChartLog->SetBounds(0, 0, 394, 300);
  form->ChartLog->BottomAxis().SetMinMax(0, 0.001);
  form->ChartLog->ZoomRect({100, 50, 200, 150});
  EXPECT_DOUBLE_EQ(form->ChartO2->BottomAxis().Minimum(), form->ChartLog->BottomAxis().Minimum());
  EXPECT_DOUBLE_EQ(form->ChartO2->BottomAxis().Maximum(), form->ChartLog->BottomAxis().Maximum());
}

}  // namespace

namespace {

TEST_F(StreamingTest, LogSetupButtonOpensAndClosesThePanelOncePerAnimation) {
  form->LogSetup_rectClick(form->LogSetup_rect);
  form->LogSetup_rectClick(form->LogSetup_rect);  // a second click restarts the animation
  RunUntil(
      [this] { return !form->LogSetup_ani->Running() && !form->LogSetupLayout_ani->Running(); });
  EXPECT_TRUE(form->LogSetup_layt->Visible());
  EXPECT_FLOAT_EQ(form->LogSetup_layt->Opacity(), 1);
  EXPECT_TRUE(form->LogSetupRect_ani->Running());
  form->LogSetup_rectClick(form->LogSetup_rect);
  RunUntil(
      [this] { return !form->LogSetup_ani->Running() && !form->LogSetupLayout_ani->Running(); });
  EXPECT_FALSE(form->LogSetup_layt->Visible());
  EXPECT_FALSE(form->LogSetupRect_ani->Running());
  EXPECT_EQ(form->LogSetup_rect->Fill().Kind(), plat::TBrushKind::Gradient);
}

}  // namespace
