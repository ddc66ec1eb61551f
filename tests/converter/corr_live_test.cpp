// The live correction words, byte for byte against the emulated converter.

#include <gtest/gtest.h>

#include "EmulatedLink.h"

using testlink::Concat;
using testlink::EmulatedLink;
using testlink::Word;

using LiveCorrection = EmulatedLink;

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
    conv->ClearRecord();
    table->SetCorrection(c.corr, 3, 9, 1);
    EXPECT_EQ(conv->Received(), Concat({Word("fiuc"), c.payload}));
  }
  EXPECT_EQ(table->WindowFirst, 3);
  EXPECT_EQ(table->WindowLast, 9);
}

TEST_F(LiveCorrection, WindowEndGoesOutAsZeroAndFF) {
  table->SetCorrection(12, 0, 255, 2);
  EXPECT_EQ(conv->Received(), Concat({Word("fiug"), emu::Bytes{0x00, 0xFF}}));
}

TEST_F(LiveCorrection, OtherModesSendNothingButMoveTheWindow) {
  table->SetCorrection(12, 40, 50, 3);
  EXPECT_TRUE(conv->Received().empty());
  EXPECT_EQ(table->WindowFirst, 40);
  EXPECT_EQ(table->WindowLast, 50);
}

TEST_F(LiveCorrection, NothingGoesOutWhileNotConnectedOrWhileTheLinkIsTaken) {
  link->MarkDisconnected();
  table->SetCorrection(5, 0, 1, 1);
  table->SetCorrection(5, 0, 1, 2);
  link->MarkConnected();
  {
    TExchangeLock held(*link, TExchangeLock::TMode::Wait);
    table->SetCorrection(5, 0, 1, 1);
    table->SetCorrection(5, 0, 1, 2);
  }
  EXPECT_TRUE(conv->Received().empty());
  EXPECT_TRUE(Messages().empty());
}

TEST_F(LiveCorrection, ASendFailureIsShownNotThrown) {
  bt->Socket.load()->Close();
  EXPECT_NO_THROW(table->SetCorrection(5, 0, 1, 1));
  EXPECT_NO_THROW(table->SendFiub(1));
  EXPECT_EQ(Messages().size(), 2u);
}
