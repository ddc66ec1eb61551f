// The eight MAF settings and their number boxes, both ways.

#include <gtest/gtest.h>

#include <climits>

#include "converter/Table_IAT_ECT_CORR.h"
#include "platform/Controls.h"
#include "platform/Exception.h"
#include "platform/Format.h"
#include "platform/Runtime.h"

namespace {

// The fixture builds the eight boxes with their ranges and passes them to Init.
// StartShowsTheDefaults checks that Init shows the default settings in them.
struct MafBoxes : ::testing::Test {
  plat::TestRuntime rt;
  plat::TForm form{nullptr};
  TMafBoxes boxes;
  Table table{nullptr};

  // Only a box asked for as decimal switches to float values with one decimal digit. All others
  // keep the box's own value type.
  plat::TNumberBox* Box(double lo, double hi, bool decimal = false) {
    auto* b = new plat::TNumberBox(&form);
    b->SetRange(lo, hi);
    if (decimal) {
      b->SetValueType(plat::TNumValueType::Float);
      b->SetDecimalDigits(1);
    }
    return b;
  }
  MafBoxes() {
    // SmoothTps is shown in tenths within −12.5..12.5, so the stored −15 appears as −1.5.
    boxes.SmoothTps_nb = Box(-12.5, 12.5, true);
    boxes.SmoothMaf_nb = Box(0, 255);
    boxes.SmoothRpm_nb = Box(0, 255);
    boxes.MafTime_nb = Box(0, 255);
    boxes.Treshold_nb = Box(0, 255);
    boxes.EnrichmentFactor_nb = Box(-100, 255);
    boxes.EnleanmentFactor_nb = Box(0, 255);
    boxes.TpsThreshold_nb = Box(0, 255);
    table.Init(nullptr, true, true, "Tab1", 0xFFFF0000, "Tab2", 0xFF0000FF, boxes, nullptr,
               nullptr);
  }
  std::int32_t At(std::int32_t i) const { return table.CorrTable[static_cast<std::size_t>(i)]; }
};

TEST_F(MafBoxes, StartShowsTheDefaults) {
  const plat::TNumberBox* shown[] = {
      boxes.MafTime_nb,   boxes.Treshold_nb,  boxes.EnrichmentFactor_nb, boxes.EnleanmentFactor_nb,
      boxes.SmoothMaf_nb, boxes.SmoothTps_nb, boxes.SmoothRpm_nb,        boxes.TpsThreshold_nb};
  // The defaults, in the order of shown: MafTime 4, Treshold 5, EnrichmentFactor 0,
  // EnleanmentFactor 50, SmoothMaf 100, SmoothTps 0, SmoothRpm 100, TpsThreshold 255.
  const double expected[] = {4, 5, 0, 50, 100, 0, 100, 255};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(shown[i]->Value(), expected[i]) << i;
}

// ControlsToSettings scales each box into its cell. SmoothMaf 100 becomes 128 and SmoothRpm 50
// becomes 64, a factor of 1.28. EnrichmentFactor adds 128 after scaling, so −100, 0 and 2 become
// 0, 128 and 131 (130.56 rounded). SmoothTps is stored in tenths, and MafTime and Treshold are
// stored as shown. TpsThreshold becomes 255 even when its box shows 10.
TEST_F(MafBoxes, BoxesAreStoredWithTheirScales) {
  struct Case {
    plat::TNumberBox* TMafBoxes::*box;
    double shown;
    std::int32_t index, stored;
  } cases[] = {
      {&TMafBoxes::SmoothMaf_nb, 100, 260, 128},
      {&TMafBoxes::SmoothRpm_nb, 50, 262, 64},
      {&TMafBoxes::EnleanmentFactor_nb, 1, 259, 1},
      {&TMafBoxes::EnrichmentFactor_nb, -100, 258, 0},
      {&TMafBoxes::EnrichmentFactor_nb, 0, 258, 128},
      {&TMafBoxes::EnrichmentFactor_nb, 2, 258, 131},
      {&TMafBoxes::MafTime_nb, 7, 256, 7},
      {&TMafBoxes::Treshold_nb, 200, 257, 200},
      {&TMafBoxes::SmoothTps_nb, -1.5, 261, -15},
      {&TMafBoxes::SmoothTps_nb, 2.3, 261, 23},
      {&TMafBoxes::TpsThreshold_nb, 10, 263, 255},
  };
  for (const Case& c : cases) {
    // The trace key combines index and shown value, for example 258002 for EnrichmentFactor 2.
    SCOPED_TRACE(c.index * 1000 + c.shown);
    (boxes.*c.box)->SetValue(c.shown);
    table.ControlsToSettings();
    EXPECT_EQ(At(c.index), c.stored);
    table.SettingsToControls();
    // After the round trip every box shows its value again, except TpsThreshold, which shows the
    // stored 255.
    EXPECT_EQ((boxes.*c.box)->Value(), c.index == 263 ? 255 : c.shown);
  }
}

// SettingsToControls divides by the same scales. SmoothMaf 16 gives 12.5, shown as 12. SmoothRpm 2
// gives 1.5625, shown as 2. EnleanmentFactor 32 gives 25. EnrichmentFactor 0 gives −100. A
// SmoothTps cell of 300 shows 4.4, its low byte 44 read in tenths.
TEST_F(MafBoxes, SettingsAreShownWithTheirScales) {
  struct Case {
    plat::TNumberBox* TMafBoxes::*box;
    std::int32_t index;
    std::int16_t stored;
    double shown;
  } cases[] = {
      {&TMafBoxes::SmoothMaf_nb, 260, 16, 12.0},
      {&TMafBoxes::SmoothTps_nb, 261, 300, 4.4},
      {&TMafBoxes::SmoothTps_nb, 261, -15, -1.5},
      {&TMafBoxes::EnrichmentFactor_nb, 258, 0, -100},
      {&TMafBoxes::EnleanmentFactor_nb, 259, 32, 25},
      {&TMafBoxes::SmoothRpm_nb, 262, 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index * 1000 + c.stored);
    table.CorrTable[static_cast<std::size_t>(c.index)] = c.stored;
    table.SettingsToControls();
    EXPECT_DOUBLE_EQ((boxes.*c.box)->Value(), c.shown);
  }
}

// LeadingInt32 skips leading blanks, takes an optional sign and reads digits up to the first
// non-digit, as in "12.9" → 12. Text with no digits gives 0. Values beyond int32 saturate, so
// "2147483648", one past INT_MAX, gives INT_MAX, while "-2147483648" is exactly INT_MIN.
TEST(MafBoxText, LeadingIntegerSaturatesInsteadOfOverflowing) {
  struct Case {
    const char* text;
    std::int32_t value;
  } cases[] = {{"42", 42},
               {"  -7x", -7},
               {"+5", 5},
               {"abc", 0},
               {"", 0},
               {"12.9", 12},
               {"99999999999", INT_MAX},
               {"-99999999999", INT_MIN},
               {"2147483648", INT_MAX},
               {"-2147483648", INT_MIN}};
  for (const Case& c : cases) EXPECT_EQ(plat::LeadingInt32(c.text), c.value) << c.text;
}

}  // namespace
