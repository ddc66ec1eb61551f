// Interpolation and extrapolation of the correction table between marked cells, with the exact
// numbers of its rounding rules.

#include <gtest/gtest.h>

#include "converter/Table_IAT_ECT_CORR.h"

namespace {

struct Interpolation : ::testing::Test {
  Table table{nullptr};

  void Mark(std::int32_t i, std::int16_t v) {
    table.CorrTable[static_cast<std::size_t>(i)] = v;
    table.EditMarks[static_cast<std::size_t>(i)] = 255;
  }
  void Fill(std::int16_t v) {
    for (int i = 0; i < 256; ++i) table.CorrTable[static_cast<std::size_t>(i)] = v;
  }
  std::int32_t At(std::int32_t i) const { return table.CorrTable[static_cast<std::size_t>(i)]; }
  // Every curve cell 99, two marked cells, extrapolation on, then an edit at `edited`.
  void ExtrapolateFromPair(std::int32_t a, std::int16_t va, std::int32_t b, std::int16_t vb,
                           std::int32_t edited) {
    table.EditMarks.assign(392, 0);
    Fill(99);
    Mark(a, va);
    Mark(b, vb);
    table.SetExtrapolate(1);
    table.InterpolateTrained(edited);
  }
};

TEST_F(Interpolation, CellsBetweenTwoMarksFollowTheLineRoundedHalfToEven) {
  Mark(0, 0);
  Mark(4, 10);
  table.InterpolateTrained(4);
  EXPECT_EQ(At(1), 2);  // 2.5
  EXPECT_EQ(At(2), 5);
  EXPECT_EQ(At(3), 8);  // 7.5
}

// The slope 1/10 is a little above 0.1; five steps of it make 0.5 in double but lie above 0.5 in
// extended precision, so the cell rounds up.
TEST_F(Interpolation, RoundsInExtendedPrecision) {
  Mark(0, 0);
  Mark(10, 1);
  table.InterpolateTrained(10);
  EXPECT_EQ(At(5), 1);
  EXPECT_EQ(At(4), 0);
}

TEST_F(Interpolation, SingleMarkWithExtrapolationGivesTheLineThroughTheOrigin) {
  Fill(200);
  table.CorrTable[0] = 7;
  Mark(100, 50);
  table.SetExtrapolate(1);
  table.InterpolateTrained(100);
  EXPECT_EQ(At(0), 7);
  EXPECT_EQ(At(1), 0);    // 0.5
  EXPECT_EQ(At(3), 2);    // 1.5
  EXPECT_EQ(At(5), 2);    // 2.5
  EXPECT_EQ(At(99), 50);  // 49.5
  EXPECT_EQ(At(101), 50);
  EXPECT_EQ(At(255), 128);  // 127.5
}

TEST_F(Interpolation, SingleMarkWithoutExtrapolationChangesNothing) {
  Fill(200);
  Mark(100, 50);
  table.InterpolateTrained(100);
  EXPECT_EQ(At(1), 200);
  EXPECT_EQ(At(255), 200);
}

// The slope would divide by the index 0.
TEST_F(Interpolation, SingleMarkAtCellZeroLeavesTheCurve) {
  Fill(200);
  Mark(0, 10);
  table.SetExtrapolate(1);
  table.InterpolateTrained(0);
  EXPECT_EQ(At(0), 10);
  EXPECT_EQ(At(1), 200);
  EXPECT_EQ(At(255), 200);
}

TEST_F(Interpolation, LastPairRunsOnToTheEndWhenTheEditIsAtOrRightOfIt) {
  struct Case {
    std::int32_t edited;
    std::int32_t cell21, cell100, cell255;
  } cases[] = {{20, 42, 200, 255}, {30, 42, 200, 255}, {15, 99, 99, 99}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edited);
    ExtrapolateFromPair(10, 20, 20, 40, c.edited);
    EXPECT_EQ(At(21), c.cell21);
    EXPECT_EQ(At(100), c.cell100);
    EXPECT_EQ(At(255), c.cell255);
  }
}

TEST_F(Interpolation, FirstPairRunsDownToCellZeroWhenTheEditIsAtOrLeftOfIt) {
  struct Case {
    std::int32_t edited;
    std::int32_t cell60, cell0;
  } cases[] = {{100, 20, 0}, {50, 20, 0}, {0, 99, 99}, {105, 99, 99}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edited);
    ExtrapolateFromPair(100, 100, 110, 120, c.edited);
    EXPECT_EQ(At(60), c.cell60);
    EXPECT_EQ(At(0), c.cell0);
  }
}

TEST_F(Interpolation, CurveIsHeldWithinZeroTo255) {
  Fill(0);
  Mark(10, 250);
  Mark(11, 255);
  table.SetExtrapolate(1);
  table.InterpolateTrained(11);
  EXPECT_EQ(At(12), 255);
  table.EditMarks.assign(392, 0);
  Mark(10, 5);
  Mark(11, 10);
  table.InterpolateTrained(5);
  EXPECT_EQ(At(9), 0);
  EXPECT_EQ(At(8), 0);  // -5 on the line
}

TEST_F(Interpolation, LearnedValuesFollowTheCurveAndAZeroCurveUnlearns) {
  table.Learned[2] = 30;
  table.Learned[0] = 40;
  Mark(0, 0);
  Mark(4, 10);
  table.InterpolateTrained(4);
  EXPECT_EQ(table.Learned[2], 5);
  EXPECT_EQ(table.Learned[0], 0);
  table.Learned[2] = 9;
  table.InterpolateTrained(4);  // now 0 stays 0
  EXPECT_EQ(table.Learned[0], 0);
}

TEST_F(Interpolation, IatAndEctBlocksAreNotClamped) {
  Mark(264, -10);
  Mark(268, 10);
  Mark(328, 30);
  Mark(330, -30);
  table.InterpolateTrained(0);
  EXPECT_EQ(At(265), -5);
  EXPECT_EQ(At(266), 0);
  EXPECT_EQ(At(267), 5);
  EXPECT_EQ(At(329), 0);
}

TEST_F(Interpolation, LearnedStateSpreadsBetweenHandSetCells) {
  Fill(50);
  auto learnedMark = [this](int i, int v) {
    table.LearnedMarks[static_cast<std::size_t>(i)] = 255;
    table.Learned[static_cast<std::size_t>(i)] = v;
  };
  learnedMark(10, 50);
  learnedMark(20, 50);  // both learned: the cells between become learned
  learnedMark(30, 0);
  learnedMark(40, 0);  // both clear: the cells between are cleared
  table.Learned[35] = 50;
  table.Learned[25] = 50;  // between a learned and a clear cell: kept
  table.InterpolateTrained(0);
  EXPECT_EQ(table.Learned[15], 50);
  EXPECT_EQ(table.Learned[25], 50);
  EXPECT_EQ(table.Learned[35], 0);
}

}  // namespace
