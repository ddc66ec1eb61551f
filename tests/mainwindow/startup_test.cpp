// Start-up and shut-down of the main window: what INIT creates and in which order, a second show,
// and closing before and after INIT.

#include <algorithm>
#include <filesystem>

#include "converter/BuildVariant.h"
#include "tests/mainwindow/WindowFixture.h"
#include "tests/support/OnScreen.h"

namespace {

using mwtest::WindowTest;

const char* const kMissingConfig =
    "SaveLoadProgramState_SaveError_1:\nФайл конфигурации отсутствует\nConfig file does'n exist\n";

TEST_F(WindowTest, FirstShowCreatesTheSharedObjectsInDeliveryOrder) {
  EXPECT_FALSE(form->MTabControl->Enabled());  // as the resource leaves it
  Show();

  ASSERT_NE(form->Broadcaster, nullptr);
  ASSERT_NE(form->BTMethod, nullptr);
  ASSERT_NE(form->Link, nullptr);
  ASSERT_NE(form->Table, nullptr);
  ASSERT_NE(form->Log, nullptr);
  const std::vector<TOrlekReceiver*> expected = {form.get(), form->Link, form->Log};
  EXPECT_EQ(form->Broadcaster->Receivers(), expected);
#if QUORVANT_BUILD_VARIANT == 2
  EXPECT_EQ(form->BTMethod->GetAcceptedIds(), (std::vector<std::int32_t>{0, 3, 5, 4}));
#else
  EXPECT_EQ(form->BTMethod->GetAcceptedIds(), (std::vector<std::int32_t>{0, 3, 4, 4}));
#endif
  EXPECT_EQ(form->BTMethod->ExpectedReplyLen.load(), 3);
  EXPECT_EQ(form->BTMethod->Broadcaster, form->Broadcaster);
  EXPECT_EQ(form->Link->LinkObject(), form->BTMethod);
  EXPECT_EQ(form->Log->Link, form->Link);

  // The window comes up enabled, on the dashboard, in Russian, with the defaults of a missing
  // state file.
  EXPECT_TRUE(form->MTabControl->Enabled());
  EXPECT_TRUE(form->Rectangle18->Enabled());
  EXPECT_EQ(form->MTabControl->TabIndex(), 3);
  EXPECT_EQ(form->MTabControl->TabPosition(), plat::TTabPosition::None);
  EXPECT_EQ(Messages(), std::vector<std::string>{kMissingConfig});
  EXPECT_EQ(form->Language, 0);
  EXPECT_EQ(form->Lang_txt->Text(), "Ru");
  EXPECT_EQ(form->SoundFolder, "Sound/Ru/");
  EXPECT_EQ(form->LastFolder, std::filesystem::current_path().string());
  EXPECT_EQ(form->MeterChannel, 1);
  EXPECT_EQ(form->MaxCorrCell, 255);
  EXPECT_EQ(form->KickDownCell, 255);
  EXPECT_EQ(form->TextConnection->Text(), "");
  EXPECT_EQ(form->TrackBarMafKon->Value(), 255);
  EXPECT_FALSE(form->DashMore_rect->Visible());
  EXPECT_FALSE(form->ButtonStorageManagement->Visible());
  EXPECT_TRUE(form->TpsMultimeter1_img->Visible());
  EXPECT_EQ(form->TableChart->ZoomMouseButton(), plat::TMouseButton::mbLeft);
  EXPECT_EQ(form->ChartLog->ScrollMouseButton(), plat::TMouseButton::mbRight);
  // The first build hides the AT output's settings.
  const auto hidden = ActiveBuildVariant().HiddenAtStart;
  for (std::string_view name : hidden) {
    auto* c = dynamic_cast<plat::TControl*>(form->FindByName(std::string(name)));
    ASSERT_NE(c, nullptr) << name;
    EXPECT_FALSE(c->Visible()) << name;
    EXPECT_FALSE(IsShownOnScreen(c)) << name;
  }
  // What this build leaves shown of the other build's list is on screen.
  for (const TBuildVariant* v : {&kBuildVariant1, &kBuildVariant2}) {
    for (std::string_view name : v->HiddenAtStart) {
      if (std::find(hidden.begin(), hidden.end(), name) != hidden.end()) continue;
      EXPECT_TRUE(
          IsShownOnScreen(dynamic_cast<plat::TControl*>(form->FindByName(std::string(name)))))
          << name;
    }
  }

  // Nothing runs in the background after start-up.
  EXPECT_FALSE(form->TimerBT->Enabled());
  EXPECT_FALSE(form->BTMethod->SearchAlive());
  EXPECT_FALSE(form->BtAniIndicator->Visible());
  EXPECT_EQ(form->ToastLayout->Opacity(), 0);
  EXPECT_FALSE(form->Link->IsConnected());
}

// A misspelt name would leave its control shown in that build.
TEST_F(WindowTest, EveryControlEitherBuildHidesIsInTheForm) {
  for (const TBuildVariant* v : {&kBuildVariant1, &kBuildVariant2})
    for (std::string_view name : v->HiddenAtStart)
      EXPECT_NE(dynamic_cast<plat::TControl*>(form->FindByName(std::string(name))), nullptr)
          << v->Number << " " << name;
}

TEST_F(WindowTest, SecondShowCreatesNoSecondSetOfObjects) {
  Show();
  TOrlekBroadcaster* broadcaster = form->Broadcaster;
  TBTMethod* link = form->BTMethod;
  form->Hide();
  form->ButtonStorageManagement->SetVisible(true);
  Show();
  EXPECT_EQ(form->Broadcaster, broadcaster);
  EXPECT_EQ(form->BTMethod, link);
  EXPECT_EQ(form->Broadcaster->Receivers().size(), 3u);
  EXPECT_EQ(Messages().size(), 1u);                        // the state file is looked for once
  EXPECT_FALSE(form->ButtonStorageManagement->Visible());  // INIT's first steps run again
  EXPECT_FALSE(form->TabMore_layt->Visible());
}

TEST_F(WindowTest, ClosingBeforeInitDoesNothing) {
  const std::int64_t before = rt.GetClock().NowMs();
  plat::TCloseAction action = plat::TCloseAction::caFree;
  form->FormClose(form.get(), action);
  EXPECT_EQ(rt.GetClock().NowMs(), before);  // no waits either
  EXPECT_TRUE(Messages().empty());
  EXPECT_EQ(action, plat::TCloseAction::caFree);
}

TEST_F(WindowTest, ClosingWaitsAndEndsARunningSearch) {
  converter->SetIdentifyReply({});  // never answers: the search keeps going
  Show();
  form->MTabControl->SetTabIndex(0);
  Tap(form->BTTabSel_rect);
  ASSERT_TRUE(form->BTMethod->SearchAlive());
  rt.Loop().RunFor(1500);

  const std::int64_t before = rt.GetClock().NowMs();
  form->Close();
  EXPECT_GE(rt.GetClock().NowMs() - before, 200);
  EXPECT_FALSE(form->BTMethod->SearchAlive());
  plat::ITask connect = form->BTMethod->GetConnectTask();
  plat::ITask watchdog = form->BTMethod->GetWatchdogTask();
  EXPECT_TRUE(!connect || connect->BodyEnded());
  EXPECT_TRUE(!watchdog || watchdog->BodyEnded());
  EXPECT_EQ(Messages().size(), 1u);  // only the missing state file
}

TEST_F(WindowTest, ClosingWhileConnectedClosesTheSocketAfterTheWindowsSteps) {
  Show();
  form->MTabControl->SetTabIndex(0);
  Tap(form->BTTabSel_rect);
  RunUntil([this] { return !form->TimerBT->Enabled(); });
  RunUntil([this] { return form->MsgText->Text() == "OK"; });
  ASSERT_TRUE(form->BTMethod->IsConnected());
  auto socket = form->BTMethod->Socket.load();
  ASSERT_TRUE(socket);
  form->Close();
  EXPECT_FALSE(socket->Connected());
  EXPECT_FALSE(form->BTMethod->SearchAlive());
}

}  // namespace
