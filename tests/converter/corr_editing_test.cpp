// Window corrections, nudges, clearing and the undo history of the correction table.

#include <gtest/gtest.h>

#include "converter/Table_IAT_ECT_CORR.h"
#include "platform/Controls.h"
#include "platform/Runtime.h"

namespace {

// Each test gets a fresh Table with a null owner. The constructor pushes one snapshot, so the undo
// tests have a base state that Undo stops at.
struct Editing : ::testing::Test {
  Table table{nullptr};

  Editing() { table.PushUndo(); }
  // At widens the cell to int32 so EXPECT_EQ compares plain numbers. Nothing checks the index, so
  // callers keep it inside the table.
  std::int32_t At(std::int32_t i) const { return table.CorrTable[static_cast<std::size_t>(i)]; }
  void Set(std::int32_t i, std::int16_t v) { table.CorrTable[static_cast<std::size_t>(i)] = v; }
};

// Mode 0 over the window 10..12 with delta 5 takes each of the three cells from 100 to 105. The
// learned copy receives the same 105, and both mark arrays get 255. Cell 13, just past the window,
// stays 0, so the window includes both of its ends.
TEST_F(Editing, WindowModeAddsToEveryCellAndLearnsIt) {
  for (int i = 10; i <= 12; ++i) Set(i, 100);
  table.ApplyDelta(5, 10, 12, 0);
  for (int i = 10; i <= 12; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(At(i), 105);
    EXPECT_EQ(table.Learned[static_cast<std::size_t>(i)], 105);
    EXPECT_EQ(table.EditMarks[static_cast<std::size_t>(i)], 255);
    EXPECT_EQ(table.LearnedMarks[static_cast<std::size_t>(i)], 255);
  }
  EXPECT_EQ(At(13), 0);
}

// Mode 2 still adds the delta (100 → 105) and sets the learned mark. Learned[10] stays 0, so this
// mode marks the cell as learned without storing a learned value.
TEST_F(Editing, MarkModeAddsButLearnsNothing) {
  Set(10, 100);
  table.ApplyDelta(5, 10, 10, 2);
  EXPECT_EQ(At(10), 105);
  EXPECT_EQ(table.Learned[10], 0);
  EXPECT_EQ(table.LearnedMarks[10], 255);
}

// Mode 1 writes the whole delta to one centre cell only. The expected centres are (first+last)/2
// rounded half to even: 10..13 gives 11.5 → 12, 10..11 gives 10.5 → 10, and 10..10 gives 10. Every
// other cell in 9..14 stays 0.
TEST_F(Editing, CentreModeRoundsTheCentreHalfToEven) {
  struct Case {
    std::int32_t first, last, centre;
  } cases[] = {{10, 13, 12}, {10, 11, 10}, {10, 10, 10}};
  for (const Case& c : cases) {
    // The trace key packs both window ends, for example 10013 for the window 10..13.
    SCOPED_TRACE(c.first * 1000 + c.last);
    // A new Table for each case keeps the centre written by an earlier case out of the cells
    // checked here.
    Table t{nullptr};
    t.ApplyDelta(9, c.first, c.last, 1);
    for (int i = 9; i <= 14; ++i)
      EXPECT_EQ(t.CorrTable[static_cast<std::size_t>(i)], i == c.centre ? 9 : 0) << i;
    EXPECT_EQ(t.Learned[static_cast<std::size_t>(c.centre)], 9);
  }
}

// Cells 49 and 51 start marked. After a centre edit at 50 only 50 is marked, so the centre mode
// clears the edit mark one cell to each side.
TEST_F(Editing, CentreModeUnmarksItsNeighbours) {
  table.EditMarks[49] = table.EditMarks[51] = 255;
  table.ApplyDelta(1, 50, 50, 1);
  EXPECT_EQ(table.EditMarks[49], 0);
  EXPECT_EQ(table.EditMarks[50], 255);
  EXPECT_EQ(table.EditMarks[51], 0);
}

// Mode 3 at centre 20 gives 40+2 = 42 and copies it to cell 0. Mode 4 at centre 200 gives 90−10 =
// 80 and copies it to both 254 and 255. Each copy carries the learned value and the edit mark.
TEST_F(Editing, MinAndMaxModesCopyTheCentreToTheCurveEnds) {
  Set(20, 40);
  table.ApplyDelta(2, 20, 20, 3);
  EXPECT_EQ(At(0), 42);
  EXPECT_EQ(table.Learned[0], 42);
  EXPECT_EQ(table.EditMarks[0], 255);

  Set(200, 90);
  table.ApplyDelta(-10, 200, 200, 4);
  for (int i : {254, 255}) {
    EXPECT_EQ(At(i), 80);
    EXPECT_EQ(table.Learned[static_cast<std::size_t>(i)], 80);
    EXPECT_EQ(table.EditMarks[static_cast<std::size_t>(i)], 255);
  }
}

// Mode 2 holds the cell within 0..255: 5−20 gives 0, 250+20 gives 255, and 100+70000 gives 255
// with no wrap-around. Inside the range, 100+1 gives 101.
TEST_F(Editing, WindowCorrectionsAreHeldWithinZeroTo255) {
  struct Case {
    std::int16_t before;
    std::int32_t delta, after;
  } cases[] = {{5, -20, 0}, {250, 20, 255}, {100, 70000, 255}, {100, 1, 101}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.delta);
    Set(30, c.before);
    // Each case starts with no edit marks left by the case before.
    table.EditMarks.assign(392, 0);
    table.ApplyDelta(c.delta, 30, 30, 2);
    EXPECT_EQ(At(30), c.after);
  }
}

// Modes −1 and 5 lie outside 0..4. The cell keeps 100 and HistorySize does not grow, so an ignored
// edit records no snapshot.
TEST_F(Editing, AnUnknownModeChangesNothingAndRecordsNothing) {
  Set(10, 100);
  const std::size_t history = table.HistorySize();
  for (int mode : {-1, 5}) table.ApplyDelta(5, 10, 10, mode);
  EXPECT_EQ(At(10), 100);
  EXPECT_EQ(table.HistorySize(), history);
}

// With first 12 after last 10 the window holds no cell in modes 0 and 2, so cells 9..13 all stay
// 0.
TEST_F(Editing, AWindowGivenBackwardsChangesNoCell) {
  for (int mode : {0, 2}) table.ApplyDelta(5, 12, 10, mode);
  for (int i = 9; i <= 13; ++i) EXPECT_EQ(At(i), 0) << i;
}

// Cells out of range are dropped one by one, not whole calls. The window −3..1 still adds 5 to
// cells 0 and 1, and 254..300 still changes 255. A centre at 400 changes nothing, and log points
// at 256 and −1 are ignored. GetPoint answers 0 outside the table.
TEST_F(Editing, CellsOutsideTheCurveAreIgnored) {
  table.ApplyDelta(5, -3, 1, 0);
  table.ApplyDelta(5, 254, 300, 2);
  table.ApplyDelta(5, 400, 400, 1);
  table.SetPointFromLog(256, 9, true);
  table.SetPointFromLog(-1, 9, true);
  EXPECT_EQ(At(0), 5);
  EXPECT_EQ(At(1), 5);
  EXPECT_EQ(At(255), 5);
  EXPECT_EQ(At(256), 0);  // the first MAF setting
  EXPECT_EQ(table.GetPoint(-1), 0);
  EXPECT_EQ(table.GetPoint(392), 0);
}

// NudgeCorrection adds the delta to cell 264, or to 328 when ect is true, and holds the result
// within −30..30. For example, 28+5 gives 30, 0+100 gives 30, and 3−1 gives 2.
TEST_F(Editing, NudgesAreHeldAtThirtyEitherWay) {
  struct Case {
    bool ect;
    std::int16_t before;
    std::int32_t delta, after;
  } cases[] = {{false, 28, 5, 30},   {false, -28, -5, -30}, {true, 28, 5, 30},
               {true, -28, -5, -30}, {false, 3, -1, 2},     {true, 0, 100, 30}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before * 100 + c.delta);
    const std::int32_t cell = c.ect ? 328 : 264;
    Set(cell, c.before);
    table.NudgeCorrection(c.delta, c.ect);
    EXPECT_EQ(At(cell), c.after);
  }
}

// Only the low byte of the cell counts, read as a signed byte.
TEST_F(Editing, NudgeReadsTheCellsLowByteSigned) {
  // 0x0105 has the low byte 0x05, so the nudge starts from 5 and stores 5+1 = 6. The high byte
  // 0x01 plays no part.
  Set(264, 0x0105);
  table.NudgeCorrection(1, false);
  EXPECT_EQ(At(264), 6);
}

// ClearTrained(0, 255) zeroes Learned, LearnedMarks and EditMarks across cells 0..255. The edit
// marks at 264 and 391 lie past 255 and keep their 255.
TEST_F(Editing, ClearTrainedClearsTheCurveButNotTheCorrectionMarks) {
  for (int i : {0, 100, 255}) {
    table.Learned[static_cast<std::size_t>(i)] = 9;
    table.LearnedMarks[static_cast<std::size_t>(i)] = 255;
    table.EditMarks[static_cast<std::size_t>(i)] = 255;
  }
  table.EditMarks[264] = table.EditMarks[391] = 255;
  table.ClearTrained(0, 255);
  for (int i : {0, 100, 255}) {
    EXPECT_EQ(table.Learned[static_cast<std::size_t>(i)], 0);
    EXPECT_EQ(table.LearnedMarks[static_cast<std::size_t>(i)], 0);
    EXPECT_EQ(table.EditMarks[static_cast<std::size_t>(i)], 0);
  }
  EXPECT_EQ(table.EditMarks[264], 255);
  EXPECT_EQ(table.EditMarks[391], 255);
}

// Marked points 0→0 and 4→10 make cell 1 equal to 2.5, which rounds half to even to 2. An unmarked
// point at 8 sets only that cell and leaves its edit mark at 0.
TEST_F(Editing, LogPointSetsTheCellAndInterpolatesWhenMarked) {
  table.SetPointFromLog(0, 0, true);
  table.SetPointFromLog(4, 10, true);
  EXPECT_EQ(At(1), 2);
  table.SetPointFromLog(8, 50, false);
  EXPECT_EQ(At(8), 50);
  EXPECT_EQ(table.EditMarks[8], 0);
  EXPECT_EQ(table.GetPoint(8), 50);
}

// ---- undo history ----------------------------------------------------------------------------

TEST_F(Editing, UndoAndRedoStepThroughRecordedEdits) {
  // Each SetPointFromLog records a snapshot after the base one from the constructor. Two Undo
  // calls therefore reach the base, and a third changes nothing. Two Redo calls bring both edits
  // back, and a third changes nothing.
  table.SetPointFromLog(10, 100, false);
  table.SetPointFromLog(11, 110, false);
  table.Undo();
  EXPECT_EQ(At(11), 0);
  EXPECT_EQ(At(10), 100);
  table.Undo();
  EXPECT_EQ(At(10), 0);
  table.Undo();  // nothing before the first snapshot
  EXPECT_EQ(At(10), 0);
  table.Redo();
  table.Redo();
  EXPECT_EQ(At(11), 110);
  table.Redo();  // nothing after the last
  EXPECT_EQ(At(11), 110);
}

// The edit at 20 after the Undo discards the redo state that held cell 10 = 100. Redo then leaves
// cell 10 at 0 and keeps cell 20 at 5.
TEST_F(Editing, AChangeAfterUndoDropsTheRedoStates) {
  table.SetPointFromLog(10, 100, false);
  table.Undo();
  table.SetPointFromLog(20, 5, false);
  table.Redo();
  EXPECT_EQ(At(10), 0);
  EXPECT_EQ(At(20), 5);
}

// With a pressed sticky button, ClearTrainedMarks sets Interpolate and clears the marks left by
// the window edit. One Undo brings them back, and Redo clears them again. Two more Undo calls
// reach the base, where cell 10 is 0.
TEST_F(Editing, UndoBringsBackWhatABeforeSnapshotChangeCleared) {
  plat::TestRuntime rt;
  plat::TSpeedButton interp(nullptr);
  interp.SetStaysPressed(true);
  interp.SetIsPressed(true);
  table.ApplyDelta(5, 10, 12, 0);
  table.ClearTrainedMarks(&interp);
  EXPECT_TRUE(table.Interpolate);
  EXPECT_EQ(table.EditMarks[10], 0);
  table.Undo();
  EXPECT_EQ(table.EditMarks[10], 255);
  EXPECT_EQ(table.LearnedMarks[11], 255);
  table.Redo();
  EXPECT_EQ(table.EditMarks[10], 0);
  table.Undo();
  table.Undo();
  EXPECT_EQ(At(10), 0);
}

// ClearTrained had zeroed Learned[10] = 5 and its mark, and Undo restores both. Snapshots
// therefore hold the learned arrays as well as the cells.
TEST_F(Editing, UndoRestoresTheLearnedStateToo) {
  table.ApplyDelta(5, 10, 10, 0);
  table.ClearTrained(0, 255);
  table.Undo();
  EXPECT_EQ(table.Learned[10], 5);
  EXPECT_EQ(table.LearnedMarks[10], 255);
}

// Init drops the recorded edit and leaves one snapshot at position 0, so the following Undo has
// nothing to return to. The MAF cells start at their defaults, 4 at 256 and 255 at 263.
TEST_F(Editing, InitStartsTheHistoryAfresh) {
  plat::TestRuntime rt;
  table.SetPointFromLog(10, 100, false);
  table.Init(nullptr, true, true, "Tab1", 0xFFFF0000, "Tab2", 0xFF0000FF, TMafBoxes{}, nullptr,
             nullptr);
  EXPECT_EQ(table.HistorySize(), 1u);
  EXPECT_EQ(table.HistoryPosition(), 0);
  EXPECT_EQ(At(10), 0);
  table.Undo();
  EXPECT_EQ(At(10), 0);
  EXPECT_EQ(At(256), 4);  // MAF settings at their defaults
  EXPECT_EQ(At(263), 255);
}

}  // namespace
