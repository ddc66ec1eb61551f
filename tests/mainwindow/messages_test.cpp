// The window's broadcaster messages (3, 4, 9, 11, 12), and a whole search against the emulated
// converter: connect, identify, the first settings read with its toasts.

#include <thread>

#include "tests/mainwindow/WindowFixture.h"

namespace {

using mwtest::ShownWindowTest;

// An empty subclass that gives these tests their own suite name over the shown-window fixture.
class MessageTest : public ShownWindowTest {};

TEST_F(MessageTest, StreamingStartAndStopLockAndUnlockTheReadAndWriteControls) {
  std::vector<plat::TControl*> controls = {form->DashWriteTab_rect, form->DashReadTab_rect,
                                           form->WriteTab_rect, form->ReadTab_rect,
                                           form->ComboBoxO2};
  // The images are put in the streaming state first, so the stop message must be what shows Start
  // again.
  form->Start_img->SetVisible(false);
  form->Stop_img->SetVisible(true);
  Send(msgStreamStarted);
  for (auto* c : controls) EXPECT_FALSE(c->Enabled()) << c->Name();
  Send(msgStreamStopped);
  for (auto* c : controls) EXPECT_TRUE(c->Enabled()) << c->Name();
  EXPECT_TRUE(form->Start_img->Visible());
  EXPECT_FALSE(form->Stop_img->Visible());
}

// The converter id that shows the last preset differs between the two builds.
#if QUORVANT_BUILD_VARIANT == 2
constexpr std::uint16_t kLastPresetId = 5;
// The other build's last-preset id, which in this build shows only preset 0.
constexpr std::uint16_t kOtherBuildsId = 4;
#else
constexpr std::uint16_t kLastPresetId = 4;
constexpr std::uint16_t kOtherBuildsId = 5;
#endif

// A converter id and the preset item indices it must leave visible.
struct PresetCase {
  std::uint16_t id;
  std::vector<int> visible;
};

TEST_F(MessageTest, GoodIdentifyShowsThePresetsOfTheConverterId) {
  const PresetCase cases[] = {
      {0, {0, 3, 4}}, {3, {0, 1, 2}}, {kLastPresetId, {0, 5}}, {kOtherBuildsId, {0}}, {256, {0}}};
  form->MTabControl->SetTabIndex(0);
  form->Start_img->SetVisible(false);  // streaming: no page change, no read
  for (const PresetCase& c : cases) {
    // The reply is the id as a low byte and then a high byte, followed by firmware byte 0x11; for
    // example, id 256 gives {0x00, 0x01, 0x11}.
    SetReply({static_cast<std::uint8_t>(c.id & 0xFF), static_cast<std::uint8_t>(c.id >> 8), 0x11});
    Send(msgConnected);
    EXPECT_EQ(VisiblePresetItems(), c.visible) << "id " << c.id;
  }
  EXPECT_TRUE(form->Link->IsConnected());
  // After a good identify, the settings table uses the window's link.
  EXPECT_EQ(form->Table->Link, form->Link);
  for (plat::TControl* c :
       {static_cast<plat::TControl*>(form->Layout1), static_cast<plat::TControl*>(form->Menu_lay),
        static_cast<plat::TControl*>(form->SettingsCombo),
        static_cast<plat::TControl*>(form->Settings_rb),
        static_cast<plat::TControl*>(form->Layout10)})
    EXPECT_TRUE(c->Enabled()) << c->Name();
  EXPECT_EQ(form->MTabControl->TabIndex(), 0);
  EXPECT_FALSE(form->ReadTab_ani->Running());
  EXPECT_TRUE(Messages().empty());
}

TEST_F(MessageTest, BadIdentifyShowsTheFirmwareWarningAndTheDiagnostics) {
  form->Layout1->SetEnabled(true);
  form->Menu_lay->SetEnabled(true);
  form->TextConnection->SetText("log");
  // Id 4 with firmware byte 0x10 is a bad identify; the diagnostics end with the three reply bytes
  // in decimal, where 0x10 prints as 16.
  SetReply({4, 0, 0x10});
  Send(msgConnected);
  EXPECT_EQ(form->TextConnection->Text(),
            "log"
            "\n\nВНИМАНИЕ!!!\nВАМ НЕОБХОДИМО ОБНОВИТь ПРОШИВКУ!!! \n\nATTENTION!!!\nYOU NEEED TO "
            "UPDATE THE FIRMWARE!!\n"
            "\n\nДиагностика/Diagnostics:"
            "\nBNTR: 3\nBR: 3\n\nRD: "
            "\n4\n0\n16");
  // A bad identify disables these two layouts, which the test enabled beforehand.
  EXPECT_FALSE(form->Layout1->Enabled());
  EXPECT_FALSE(form->Menu_lay->Enabled());
  EXPECT_TRUE(form->Link->IsConnected());
  EXPECT_EQ(VisiblePresetItems(), std::vector<int>{0});
  EXPECT_FALSE(form->ReadTab_ani->Running());
}

TEST_F(MessageTest, ShortRepliesOfOlderFirmwareAreNotGood) {
  for (std::vector<std::uint8_t> reply :
       {std::vector<std::uint8_t>{0x11}, std::vector<std::uint8_t>{0x11, 0x11}}) {
    form->Menu_lay->SetEnabled(true);
    form->TextConnection->SetText("");
    // Setting the third byte of the buffer to 0x11 means a short reply cannot pass by reading a
    // good byte left over in the buffer.
    form->BTMethod->ReplyBuf[2] = 0x11;
    SetReply(reply);
    Send(msgConnected);
    EXPECT_FALSE(form->Menu_lay->Enabled()) << reply.size();
    // The "BR:" line of the diagnostics carries the reply length, 1 or 2 here.
    EXPECT_NE(form->TextConnection->Text().find("\nBR: " + std::to_string(reply.size())),
              std::string::npos);
  }
}

TEST_F(MessageTest, LinkLostClosesTheSocketAndSearchesAgain) {
  converter->SetIdentifyReply({});  // the new search finds nobody who answers
  // The current socket is adopted so that BTMethod counts as connected, and the loss must then
  // close it.
  form->BTMethod->AdoptSocket(form->BTMethod->Socket.load());
  form->Link->MarkConnected();
  TLinkLostMessage m(7);
  form->Broadcaster->Broadcast(&m);
  EXPECT_TRUE(form->BTTabSel_ani->Running());
  // A loss starts a 60-second countdown, and the label shows the same number.
  EXPECT_EQ(form->Countdown, 60);
  EXPECT_EQ(form->BtTime_lbl->Text(), "60");
  EXPECT_TRUE(form->TimerBT->Enabled());
  EXPECT_FALSE(form->Link->IsConnected());
  EXPECT_FALSE(form->BTMethod->IsConnected());
  EXPECT_TRUE(form->BTMethod->SearchAlive());
  // The watchdog task is kept so that a second loss can be shown to reuse it.
  plat::ITask watchdog = form->BTMethod->GetWatchdogTask();
  form->Broadcaster->Broadcast(&m);  // a second loss while searching starts nothing new
  EXPECT_EQ(form->BTMethod->GetWatchdogTask(), watchdog);
}

TEST_F(MessageTest, StatusTextReplacesTheConnectionLog) {
  form->TextConnection->SetText("old");
  TBroadcastMessage m;
  // The text replaces the whole log rather than being appended to it.
  m.Text = "\nnew log";
  form->Broadcaster->Broadcast(&m);
  EXPECT_EQ(form->TextConnection->Text(), "\nnew log");
}

TEST_F(MessageTest, OtherIdsChangeNothing) {
  // None of these ids is among the messages the window handles.
  for (std::int32_t id : {0, 2, 5, 13, -1}) {
    TOrlekMessage m(id);
    form->Broadcaster->Broadcast(&m);
  }
  // The window stays on page 3, where it was shown.
  EXPECT_EQ(form->MTabControl->TabIndex(), 3);
  EXPECT_FALSE(form->TimerBT->Enabled());
  EXPECT_TRUE(Messages().empty());
}

// The whole road with the emulated converter: two taps, the search, the identify (the id of
// the last preset, firmware 0x11) and the first settings read.
TEST_F(MessageTest, SearchConnectsIdentifiesAndReadsTheSettings) {
  emu::Settings settings = emu::kPresetNewStandard;
  // The last of the 17 settings is set to a negative value, so a sign lost on read-back would be
  // caught.
  settings[16] = -10;
  converter->SetSettings(settings);
  converter->SetIdentify(kLastPresetId, 0x11);

  Tap(form->BTTabSel_rect);
  Tap(form->BTTabSel_rect);
  RunUntil([this] { return form->BTMethod->IsConnected(); });
  RunUntil([this] { return !form->TimerBT->Enabled(); });
  // The "OK" toast marks the end of the first settings read.
  RunUntil([this] { return form->MsgText->Text() == "OK"; });

  EXPECT_TRUE(form->Link->IsConnected());
  EXPECT_EQ(VisiblePresetItems(), (std::vector<int>{0, 5}));
  EXPECT_TRUE(form->Layout1->Enabled());
  EXPECT_EQ(form->MTabControl->TabIndex(), 3);
  // All 17 read values must fill both the edited table and its backup.
  for (int i = 0; i < 17; ++i) {
    const auto k = static_cast<std::size_t>(i);
    EXPECT_EQ(form->Table->Tab.Get(k), settings[k]) << i;
    EXPECT_EQ(form->Table->TabBackup.Get(k), settings[k]) << i;
  }
  EXPECT_EQ(form->SettingsCombo->ItemIndex(), 0);
  EXPECT_EQ(form->MediaPlayer1->PlayHistory(), std::vector<std::string>{"Sound/Good.mp3"});
  EXPECT_FALSE(form->BtAniIndicator->Visible());
  EXPECT_NE(form->TextConnection->Text().find("\n"), std::string::npos);
  EXPECT_TRUE(Messages().empty());
  // The done toast fades out.
  RunUntil([this] { return !form->ToastAnimation->Running(); });
  // The fade leaves the toast at opacity 0.
  EXPECT_EQ(form->ToastLayout->Opacity(), 0);
}

// A read that fails keeps both the edited values and the "Mine" backup as they were.
TEST_F(MessageTest, ReadFailingOnAConverterThatKeepsSendingKeepsTheBackup) {
  converter->SetIdentify(kLastPresetId, 0x11);
  Tap(form->BTTabSel_rect);
  Tap(form->BTTabSel_rect);
  RunUntil([this] { return form->MsgText->Text() == "OK"; });
  // Snapshots of the backup and of an edited table, taken before the failing read.
  const cmd::TSettingsValues backup = form->Table->TabBackup.Values();
  form->Table->Tab.Set(0, 123);
  const cmd::TSettingsValues edited = form->Table->Tab.Values();
  emu::Faults f;
  // The converter goes silent after "fius" while it keeps streaming, so the read ends with the
  // keeps-sending message.
  f.silentAfter = {"fius"};
  converter->SetFaults(f);
  converter->StartStreaming(plat::NowMs());

  // Calling the read animation's finish handler directly starts the read.
  form->ReadTab_aniFinish(form->ReadTab_ani);

  EXPECT_EQ(Messages(), std::vector<std::string>{std::string(TRXTX::kKeepsSendingText)});
  EXPECT_EQ(form->Table->Tab.Values(), edited);
  EXPECT_EQ(form->Table->TabBackup.Values(), backup);
}

// ---- toasts and panels

TEST_F(MessageTest, ToastOnIsDeferredAndStays) {
  form->ToastMessage_On("Считываю/Reading...");
  EXPECT_FALSE(form->ToastLayout->Visible());  // nothing before the queue runs
  rt.Loop().ProcessPending();
  EXPECT_TRUE(form->ToastLayout->Visible());
  EXPECT_EQ(form->ToastLayout->Opacity(), 1);
  // The shown toast spans the full client width.
  EXPECT_EQ(form->ToastLayout->Width(), form->ClientWidth());
  EXPECT_EQ(form->MsgText->Text(), "Считываю/Reading...");
  rt.Loop().RunFor(5000);
  // Even after five seconds the On toast has not faded.
  EXPECT_EQ(form->ToastLayout->Opacity(), 1);
}

TEST_F(MessageTest, ToastOffFadesAfterHalfASecond) {
  form->ToastMessage_On("first");
  form->ToastMessage_Off("second");
  rt.Loop().ProcessPending();
  EXPECT_EQ(form->MsgText->Text(), "second");
  // At 450 ms the toast is still fully shown, and by 850 ms it has faded to 0.
  rt.Loop().RunFor(450);
  EXPECT_EQ(form->ToastLayout->Opacity(), 1);
  rt.Loop().RunFor(400);
  EXPECT_EQ(form->ToastLayout->Opacity(), 0);
  EXPECT_TRUE(form->ToastLayout->Visible());  // faded, not hidden
}

TEST_F(MessageTest, ToastOffAfterAFadeOrDuringOneShowsItsTextForTheWholeDelay) {
  form->ToastMessage_Off("first");
  rt.Loop().ProcessPending();
  rt.Loop().RunFor(1000);
  ASSERT_EQ(form->ToastLayout->Opacity(), 0);  // faded out

  form->ToastMessage_Off("after the fade");
  rt.Loop().ProcessPending();
  rt.Loop().RunFor(450);
  EXPECT_EQ(form->ToastLayout->Opacity(), 1);

  // This is 650 ms after the second Off, so the fade is partly done.
  rt.Loop().RunFor(200);  // the fade runs
  ASSERT_LT(form->ToastLayout->Opacity(), 1);
  // An Off during a fade restarts the full delay: the toast is fully shown 450 ms later and gone
  // 400 ms after that.
  form->ToastMessage_Off("during the fade");
  rt.Loop().ProcessPending();
  rt.Loop().RunFor(450);
  EXPECT_EQ(form->ToastLayout->Opacity(), 1);
  EXPECT_EQ(form->MsgText->Text(), "during the fade");
  rt.Loop().RunFor(400);
  EXPECT_EQ(form->ToastLayout->Opacity(), 0);
}

TEST_F(MessageTest, ToastOnStopsAFadeThatRuns) {
  form->ToastMessage_Off("fading");
  rt.Loop().ProcessPending();
  // At 650 ms into an Off, the fade has begun.
  rt.Loop().RunFor(650);
  EXPECT_LT(form->ToastLayout->Opacity(), 1);
  form->ToastMessage_On("again");
  rt.Loop().ProcessPending();
  EXPECT_EQ(form->ToastLayout->Opacity(), 1);
  EXPECT_FALSE(form->ToastAnimation->Running());
  EXPECT_EQ(form->MsgText->Text(), "again");
}

TEST_F(MessageTest, ToastFromAWorkerShowsWhenTheUiThreadServesItsQueue) {
  std::thread worker([this] { form->ToastMessage_On("from a worker"); });
  worker.join();
  // The worker's call only queues the change, so the text stays the same until the test thread
  // processes the queue.
  EXPECT_NE(form->MsgText->Text(), "from a worker");
  rt.Loop().ProcessPending();
  EXPECT_EQ(form->MsgText->Text(), "from a worker");
}

TEST_F(MessageTest, BusyIndicatorAndViews) {
  form->ShowBusy(true);
  EXPECT_TRUE(form->CalibrationAniRect->Visible());
  EXPECT_TRUE(form->BtAniIndicator->Visible());
  // Switching busy off is checked only on the Bluetooth indicator.
  form->ShowBusy(false);
  EXPECT_FALSE(form->BtAniIndicator->Visible());

  form->TPS_Setup_layout->SetVisible(true);
  form->TPS_Setup_layout->SetOpacity(0.95f);
  form->BackButton_rect->SetVisible(true);
  // Button4 hides the TPS setup view, sets its opacity to 0 and hides the back button.
  Tap(form->Button4);
  EXPECT_FALSE(form->TPS_Setup_layout->Visible());
  EXPECT_EQ(form->TPS_Setup_layout->Opacity(), 0);
  EXPECT_FALSE(form->BackButton_rect->Visible());
}

TEST_F(MessageTest, MorePanelOpensAndClosesFromItsButtons) {
  // The Dash button opens the More panel, and the panel's own button closes it.
  form->TabMore_rectClick(form->DashMore_rect);
  RunUntil([this] { return form->TabMore_layt->Visible() && !form->TabMoreLayout_ani->Running(); });
  EXPECT_FLOAT_EQ(form->TabMore_layt->Opacity(), 0.95f);
  EXPECT_TRUE(form->TabMoreRect_ani->Running());
  form->TabMore_rectClick(form->TabMore_rect);
  RunUntil([this] { return !form->TabMore_layt->Visible(); });
  EXPECT_FALSE(form->TabMoreRect_ani->Running());
  // Closing the panel stops the button's animation and gives its fill back its gradient.
  EXPECT_EQ(form->TabMore_rect->Fill().Kind(), plat::TBrushKind::Gradient);
}

}  // namespace
