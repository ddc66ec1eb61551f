// The bottom bar, the Bluetooth button and the search timer.

#include "mainwindow/SetupViews.h"
#include "tests/mainwindow/WindowFixture.h"

namespace {

using mwtest::WindowTest;

// No paired device at all: a search goes on without end.
class NoDeviceTest : public WindowTest {
 protected:
  // An in-process backend with an empty device list, so no search ever finds a converter.
  std::shared_ptr<plat::bt::IBluetoothBackend> MakeBackend() override {
    return plat::bt::MakeInProcessBackend({});
  }
};

TEST_F(NoDeviceTest, FirstTapShowsTheBluetoothPageSecondStartsTheSearch) {
  Show();
  // Marked connected first, so the test can see that starting a search marks the link
  // disconnected.
  form->Link->MarkConnected();
  Tap(form->BTTabSel_rect);
  // The first tap only moves to page 0; it starts no timer and no search.
  EXPECT_EQ(form->MTabControl->TabIndex(), 0);
  EXPECT_FALSE(form->TimerBT->Enabled());
  EXPECT_FALSE(form->BTMethod->SearchAlive());
  EXPECT_TRUE(form->Link->IsConnected());

  Tap(form->BTTabSel_rect);
  EXPECT_TRUE(form->TimerBT->Enabled());
  EXPECT_TRUE(form->BTTabSel_ani->Running());
  EXPECT_EQ(form->Countdown, 60);
  EXPECT_EQ(form->BtTime_lbl->Text(), "60");
  EXPECT_FALSE(form->Link->IsConnected());
  EXPECT_TRUE(form->BTMethod->SearchAlive());

  // A tap while the search runs restarts the countdown and starts no second search.
  rt.Loop().RunFor(3500);
  // Taken after 3.5 s of search, so the next tap can be shown to keep this same watchdog task
  // rather than start a second one.
  plat::ITask watchdog = form->BTMethod->GetWatchdogTask();
  EXPECT_NE(form->BtTime_lbl->Text(), "60");
  EXPECT_TRUE(form->BtAniIndicator->Visible());
  EXPECT_TRUE(form->BtAniRect->Visible());
  Tap(form->BTTabSel_rect);
  EXPECT_EQ(form->BtTime_lbl->Text(), "60");
  EXPECT_EQ(form->BTMethod->GetWatchdogTask(), watchdog);
}

TEST_F(NoDeviceTest, CountdownRunsFrom60ToZeroAndStartsAgain) {
  Show();
  form->MTabControl->SetTabIndex(0);
  Tap(form->BTTabSel_rect);
  std::vector<std::string> labels;
  // 62 ticks give the labels 59 down to 1 (59 ticks), then "0", then the restart at "60", then
  // "59".
  for (int i = 0; i < 62; ++i) {
    form->TimerBTTimer(form->TimerBT);
    labels.push_back(form->BtTime_lbl->Text());
  }
  std::vector<std::string> expected;
  for (int n = 59; n >= 1; --n) expected.push_back(std::to_string(n));
  expected.insert(expected.end(), {"0", "60", "59"});
  EXPECT_EQ(labels, expected);
  EXPECT_TRUE(form->TimerBT->Enabled());  // no overall time-out
}

TEST_F(NoDeviceTest, BluetoothButtonWaitsWhileStreamingUnlessALogRestartIsPending) {
  Show();
  form->Start_img->SetVisible(false);  // streaming runs
  Tap(form->BTTabSel_rect);
  // Streaming (start image hidden) keeps the tap from leaving page 3.
  EXPECT_EQ(form->MTabControl->TabIndex(), 3);
  form->BTMethod->LogRestartPending = true;
  Tap(form->BTTabSel_rect);
  // With a log restart pending, the tap moves to page 0 despite the stream, and a second tap
  // starts the search.
  EXPECT_EQ(form->MTabControl->TabIndex(), 0);
  Tap(form->BTTabSel_rect);
  EXPECT_TRUE(form->TimerBT->Enabled());
}

TEST_F(NoDeviceTest, PageButtonsChangeThePageWhenTheirAnimationEnds) {
  Show();
  Tap(form->LogTabSel_rect);
  EXPECT_EQ(form->MTabControl->TabIndex(), 3);  // not before the animation has ended
  RunUntil([this] { return !form->LogTabSel_ani->Running(); });
  // The log button leads to page 2, and only once its animation has finished.
  EXPECT_EQ(form->MTabControl->TabIndex(), 2);
  EXPECT_FALSE(form->Throttle_ani->Running());

  Tap(form->DashTabSel_rect);
  RunUntil([this] { return form->MTabControl->TabIndex() == 3; });
  // The dashboard replays its three view-button animations, which open no view.
  for (plat::TBitmapAnimation* a : {form->CorrSetup_ani, form->Ox_ani, form->Throttle_ani}) {
    EXPECT_TRUE(a->Running());
    EXPECT_EQ(a->Delay(), 0.3);
    EXPECT_EQ(a->Tag, kAttentionPlayTag);
  }

  Tap(form->MoreTabSel_rect);
  RunUntil([this] { return form->MTabControl->TabIndex() == 4; });
}

TEST_F(NoDeviceTest, UnexpectedTagShowsTheErrorToast) {
  Show();
  // Tags 5 and -1 both take the handler's error branch: it shows the error toast, the page stays
  // at 3, and no animation starts.
  for (std::intptr_t tag : {5, -1}) {
    form->LogTabSel_rect->Tag = tag;
    form->BTTabSel_rectClick(form->LogTabSel_rect);
    rt.Loop().ProcessPending();
    EXPECT_EQ(form->MsgText->Text(), "Error:BTTabSel_rectClick something wrong!");
    EXPECT_EQ(form->MTabControl->TabIndex(), 3);
    EXPECT_FALSE(form->LogTabSel_ani->Running());
    form->MsgText->SetText("");
  }
}

TEST_F(NoDeviceTest, TimerPlaysTheLossSoundOnceWhenAStandingLinkIsGone) {
  Show();
  // Adopting the current socket gives the timer a standing link, so its first tick stops the
  // search and plays the good sound.
  form->BTMethod->AdoptSocket(form->BTMethod->Socket.load());
  form->TimerBT->SetEnabled(true);
  form->TimerBTTimer(form->TimerBT);
  EXPECT_FALSE(form->TimerBT->Enabled());
  EXPECT_TRUE(TTabbedForm::WasConnectedForTesting());
  EXPECT_TRUE(form->Link->IsConnected());
  EXPECT_EQ(form->Table->Link, form->Link);
  EXPECT_EQ(form->MediaPlayer1->PlayHistory(), std::vector<std::string>{"Sound/Good.mp3"});
  EXPECT_EQ(form->MTabControl->TabIndex(), 3);  // not streaming: the page stays

  form->BTMethod->MarkDisconnected();
  // Two ticks after the loss: the bad sound must play on the first tick only.
  form->TimerBTTimer(form->TimerBT);
  form->TimerBTTimer(form->TimerBT);
  EXPECT_EQ(form->MediaPlayer1->PlayHistory(),
            (std::vector<std::string>{"Sound/Good.mp3", "Sound/Bad.mp3"}));
  EXPECT_FALSE(form->Link->IsConnected());
  EXPECT_FALSE(TTabbedForm::WasConnectedForTesting());
  EXPECT_TRUE(form->BtAniIndicator->Visible());
}

// Started where no sound can be found: the loss steps still run once, and the toast does not
// come back at every tick of the search.
TEST_F(NoDeviceTest, ALossWhoseSoundCannotPlayRunsItsStepsOnce) {
  Show();
  // A folder where the relative "Sound/..." paths do not resolve.
  std::filesystem::current_path(std::filesystem::temp_directory_path());
  form->BTMethod->AdoptSocket(form->BTMethod->Socket.load());
  form->TimerBTTimer(form->TimerBT);
  EXPECT_TRUE(form->MediaPlayer1->PlayHistory().empty());
  EXPECT_TRUE(form->Link->IsConnected());
  form->BTMethod->MarkDisconnected();
  form->TimerBTTimer(form->TimerBT);
  EXPECT_FALSE(TTabbedForm::WasConnectedForTesting());
  EXPECT_FALSE(form->Link->IsConnected());
  rt.Loop().RunFor(2000);  // the toast fades
  // The first toast must have faded fully, so that any opacity seen after the next tick could only
  // come from a new toast.
  ASSERT_EQ(form->ToastLayout->Opacity(), 0);
  form->TimerBTTimer(form->TimerBT);
  rt.Loop().ProcessPending();
  EXPECT_EQ(form->ToastLayout->Opacity(), 0);
  EXPECT_TRUE(form->MediaPlayer1->PlayHistory().empty());
  std::filesystem::current_path(WorkFolder());
}

TEST_F(NoDeviceTest, ConnectionLogFollowsItsEnd) {
  Show();
  const int before = form->TextConnection->ScrollToEndRequests();
  TBroadcastMessage m;
  m.Text = "\nPass 1\nline";
  // Broadcast text becomes the connection log's text and asks it to scroll to its end.
  form->Broadcaster->Broadcast(&m);
  EXPECT_EQ(form->TextConnection->Text(), "\nPass 1\nline");
  EXPECT_GT(form->TextConnection->ScrollToEndRequests(), before);
}

}  // namespace
