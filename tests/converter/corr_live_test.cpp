// The live correction words, byte for byte against the emulated converter.

#include <gtest/gtest.h>

#include <optional>

#include "EmulatedLink.h"
#include "platform/Controls.h"

using testlink::Concat;
using testlink::EmulatedLink;
using testlink::Word;

using LiveCorrection = EmulatedLink;

// Mode 1 sends the word "fiuc" and then two bytes: the magnitude, then 1 for a negative value or 0
// otherwise. So −5 goes out as 05 01 and −255 as FF 01. For 300 (0x12C) only the low byte 2C goes
// out. Whatever is sent, the window ends 3 and 9 are stored.
TEST_F(LiveCorrection, StepGoesOutAsMagnitudeAndSignByte) {
  struct Case {
    std::int32_t corr;
    emu::Bytes payload;
  } cases[] = {{-5, {0x05, 0x01}},
               {7, {0x07, 0x00}},
               {0, {0x00, 0x00}},
               {-255, {0xFF, 0x01}},
               {300, {0x2C, 0x00}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.corr);
    // Clearing the record makes each case compare only its own bytes.
    conv->ClearRecord();
    table->SetCorrection(c.corr, 3, 9, 1);
    EXPECT_EQ(conv->Received(), Concat({Word("fiuc"), c.payload}));
  }
  EXPECT_EQ(table->WindowFirst, 3);
  EXPECT_EQ(table->WindowLast, 9);
}

TEST_F(LiveCorrection, WindowEndGoesOutAsZeroAndFF) {
  // Mode 2 sends "fiug" followed by the window ends 0 and 255 as single bytes.
  table->SetCorrection(12, 0, 255, 2);
  EXPECT_EQ(conv->Received(), Concat({Word("fiug"), emu::Bytes{0x00, 0xFF}}));
}

TEST_F(LiveCorrection, OtherModesSendNothingButMoveTheWindow) {
  // Mode 3 sends nothing but still moves the stored window to 40..50.
  table->SetCorrection(12, 40, 50, 3);
  EXPECT_TRUE(conv->Received().empty());
  EXPECT_EQ(table->WindowFirst, 40);
  EXPECT_EQ(table->WindowLast, 50);
}

// Two calls run while disconnected and two while the test holds a Wait-mode exchange lock. No byte
// reaches the converter and no message is shown, so these skips are silent.
TEST_F(LiveCorrection, NothingGoesOutWhileNotConnectedOrWhileTheLinkIsTaken) {
  link->MarkDisconnected();
  table->SetCorrection(5, 0, 1, 1);
  table->SetCorrection(5, 0, 1, 2);
  link->MarkConnected();
  {
    // The lock lasts until the closing brace, so both calls inside it find the link taken.
    TExchangeLock held(*link, TExchangeLock::TMode::Wait);
    table->SetCorrection(5, 0, 1, 1);
    table->SetCorrection(5, 0, 1, 2);
  }
  EXPECT_TRUE(conv->Received().empty());
  EXPECT_TRUE(Messages().empty());
}

// Closing the socket makes both sends fail. Each failure becomes one shown message, two in all,
// and neither throws.
TEST_F(LiveCorrection, ASendFailureIsShownNotThrown) {
  bt->Socket.load()->Close();
  EXPECT_NO_THROW(table->SetCorrection(5, 0, 1, 1));
  EXPECT_NO_THROW(table->SendFiub(1));
  EXPECT_EQ(Messages().size(), 2u);
}

// The table side with its eight MAF boxes, as the window builds it.
class LiveSendWithBoxes : public EmulatedLink {
 protected:
  plat::TForm form{nullptr};
  TMafBoxes boxes;

  void SetUp() override {
    EmulatedLink::SetUp();
    // All eight boxes get the range −100..255, so every value used below fits in its box.
    for (plat::TNumberBox** box :
         {&boxes.SmoothTps_nb, &boxes.SmoothMaf_nb, &boxes.SmoothRpm_nb, &boxes.MafTime_nb,
          &boxes.Treshold_nb, &boxes.EnrichmentFactor_nb, &boxes.EnleanmentFactor_nb,
          &boxes.TpsThreshold_nb}) {
      *box = new plat::TNumberBox(&form);
      (*box)->SetRange(-100, 255);
    }
    table->Init(nullptr, true, true, "Tab1", 0xFFFF0000, "Tab2", 0xFF0000FF, boxes, nullptr,
                nullptr);
  }
};

// SendLive copies the MafTime box value 7 into CorrTable[kMafTime] only in the case where bytes go
// out. When disconnected or while the link is held, the stored default stays and the converter
// receives nothing. None of the three cases shows a message.
TEST_F(LiveSendWithBoxes, BoxesAreTakenIntoTheTableOnlyWhenTheSendGoesOut) {
  struct Case {
    const char* what;
    bool connected, linkTaken, goesOut;
  } const cases[] = {{"connected and free", true, false, true},
                     {"not connected", false, false, false},
                     {"link taken", true, true, false}};
  const std::int32_t shownMafTime = 7;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Resetting the settings puts the stored default back, so a 7 taken in by an earlier case
    // cannot pass for this one.
    table->SetDefaultSettings();
    const std::int16_t stored = table->CorrTable[corr::kMafTime];
    // If the default already were 7, the check below could not tell the two outcomes apart.
    ASSERT_NE(stored, shownMafTime);
    boxes.MafTime_nb->SetValue(shownMafTime);
    conv->ClearRecord();
    if (c.connected)
      link->MarkConnected();
    else
      link->MarkDisconnected();
    {
      // The optional lets the lock be taken only in the "link taken" case. It is released at the
      // brace after SendLive.
      std::optional<TExchangeLock> held;
      if (c.linkTaken) held.emplace(*link, TExchangeLock::TMode::Wait);
      table->SendLive();
    }
    EXPECT_EQ(table->CorrTable[corr::kMafTime], c.goesOut ? shownMafTime : stored);
    EXPECT_EQ(conv->Received().empty(), !c.goesOut);
  }
  EXPECT_TRUE(Messages().empty());
}
