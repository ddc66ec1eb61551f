// The O2-reference grid: sizing, painting, filling and its section of the state file.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "converter/Tabgrid.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Each test starts from a 15-column grid given a 393 by 217 size, and the table is attached only
// after both are set. The later tests rely on the 100 rows and 15 columns this gives, with column
// 0 as the left axis and row 99 as the bottom one.
class TabGridTest : public ::testing::Test {
 protected:
  void SetUp() override {
    grid.SetColumnCount(15);
    grid.SetSize(393, 217);
    tab.Attach(&grid);
  }

  // Saves the table's section into a fresh memory stream and returns its bytes, so a test can
  // check the layout without touching a file.
  Bytes Section() {
    plat::TMemoryStream s;
    tab.SaveToStream(s);
    return s.Bytes();
  }

  plat::TStringGrid grid{nullptr};
  TTabGrid tab;
};

// The grid ends up 360 by 200, smaller than the 393 by 217 it was given: 15 columns of 24 make the
// width and 100 rows of 2 make the height.
TEST_F(TabGridTest, AttachSizesTheFormsGridToWholeCells) {
  EXPECT_EQ(grid.Width(), 360);
  EXPECT_EQ(grid.Height(), 200);
  EXPECT_EQ(grid.RowHeight(), 2);
  for (int c = 0; c < 15; ++c) EXPECT_EQ(grid.Columns(c)->Width(), 24) << c;
}

TEST_F(TabGridTest, EveryCellLiesInsideTheGrid) {
  for (int r = 0; r < grid.RowCount(); ++r) {
    for (int c = 0; c < grid.ColumnCount(); ++c) {
      const plat::TRectF cell = grid.CellRect(c, r);
      ASSERT_TRUE(cell.Left >= 0 && cell.Top >= 0 && cell.Right <= grid.Width() &&
                  cell.Bottom <= grid.Height())
          << "column " << c << ", row " << r;
    }
  }
}

// Parsing stops at the first character that is not a digit, and only the low 16 bits are kept.
// "70000" is stored as 70000 − 65536 = 4464, and "-5" wraps to 0xFFFB. A leading space gives 0,
// while a leading plus is accepted. Texts far out of range end at 0xFFFF or at 0.
TEST(TabGridCells, ACellTextIsStoredAsItsAtoiValueInSixteenBits) {
  struct Case {
    const char* text;
    std::uint16_t stored;
  } cases[] = {
      {"", 0},
      {" 5", 0},
      {"12 5", 12},
      {"12ab", 12},
      {"ab", 0},
      {"+5", 5},
      {"-5", 0xFFFB},
      {"70000", 4464},
      {"12345", 12345},
      {"1234 5", 1234},
      {"99999999999", 0xFFFF},
      {"-99999999999", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(TTabGrid::CellValue(c.text), c.stored) << c.text;
}

// Column 0 holds the left axis and row 99 the bottom one, and the corner between them stays empty.
// The 6496 in column 14 is 14 × 464, and 464 is 6500 / 14 truncated. Every data cell takes the
// first argument.
TEST_F(TabGridTest, FillDefaultGivesTheAxesAndTheDataValue) {
  tab.FillDefault(25, 6500, 100);
  EXPECT_EQ(grid.Cells(0, 0), "100");
  EXPECT_EQ(grid.Cells(0, 98), "2");
  EXPECT_EQ(grid.Cells(1, 99), "464");
  EXPECT_EQ(grid.Cells(14, 99), "6496");
  EXPECT_EQ(grid.Cells(0, 99), "");
  EXPECT_EQ(grid.Cells(7, 50), "25");
}

// Only data cells are refilled, so the axis values from FillDefault survive, and so does a text
// put in the corner.
TEST_F(TabGridTest, FillAllLeavesAxesAndCornerAlone) {
  tab.FillDefault(25, 6500, 100);
  grid.SetCells(0, 99, "corner");
  tab.FillAll(147);
  EXPECT_EQ(grid.Cells(14, 98), "147");
  EXPECT_EQ(grid.Cells(0, 0), "100");
  EXPECT_EQ(grid.Cells(14, 99), "6496");
  EXPECT_EQ(grid.Cells(0, 99), "corner");
}

// The 3006 bytes are 8 for the two 32-bit bounds, low byte first, then 2 for each of the 100 × 15
// − 1 cells in row order, with the corner left out. Cell (0,0) "-5" gives FF FB, and cell (1,0)
// "70000" is 0x1170, giving 11 70. "258" is 0x0102.
TEST_F(TabGridTest, TheSectionIsMinMaxThenEveryCellButTheCornerHighByteFirst) {
  tab.Min = -2;
  tab.Max = 0x01020304;
  grid.SetCells(0, 0, "-5");
  grid.SetCells(1, 0, "70000");
  grid.SetCells(0, 99, "999");  // the corner: not written
  grid.SetCells(1, 99, "258");
  const Bytes s = Section();
  ASSERT_EQ(s.size(), 3006u);
  EXPECT_EQ(Bytes(s.begin(), s.begin() + 12),
            (Bytes{0xFE, 0xFF, 0xFF, 0xFF, 4, 3, 2, 1, 0xFF, 0xFB, 0x11, 0x70}));
  // Row 99 starts after 99 full rows; its column 1 comes right after the skipped corner.
  EXPECT_EQ(Bytes(s.begin() + 8 + 2 * 99 * 15, s.begin() + 8 + 2 * 99 * 15 + 2), (Bytes{1, 2}));
}

// Cells come back as unsigned text, so the "-5" written as 0xFFFB reads as 65531 and an empty cell
// reads as 0. The corner is never in the section, so it keeps whatever it holds at load time.
TEST_F(TabGridTest, ASectionReadsBackAsUnsignedCellsAndKeepsTheCorner) {
  tab.Min = -7;
  tab.Max = -8;
  grid.SetCells(0, 0, "-5");
  grid.SetCells(3, 4, "");
  grid.SetCells(0, 99, "corner");
  plat::TMemoryStream s;
  tab.SaveToStream(s);
  tab.Min = tab.Max = 0;
  grid.SetCells(0, 99, "kept");
  s.SetPosition(0);
  tab.LoadFromStream(s);
  EXPECT_EQ(tab.Min, -7);
  EXPECT_EQ(tab.Max, -8);
  EXPECT_EQ(grid.Cells(0, 0), "65531");
  EXPECT_EQ(grid.Cells(3, 4), "0");
  EXPECT_EQ(grid.Cells(0, 99), "kept");
}

// The eleven bytes hold Min = 1, Max = 2 and cell (0,0) as 00 09, then one lone byte. Reading cell
// (1,0) therefore fails, but what came before stays loaded and that cell keeps its old text.
TEST_F(TabGridTest, AShortSectionRaisesAndKeepsWhatWasRead) {
  grid.SetCells(1, 0, "old");
  plat::TMemoryStream s;
  const Bytes bytes = {1, 0, 0, 0, 2, 0, 0, 0, 0, 9, 0};
  s.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  s.SetPosition(0);
  EXPECT_THROW(tab.LoadFromStream(s), plat::EStreamError);
  EXPECT_EQ(tab.Max, 2);
  EXPECT_EQ(grid.Cells(0, 0), "9");
  EXPECT_EQ(grid.Cells(1, 0), "old");
}

// Only drawing an axis cell switches the grid's default drawing off; drawing a data cell leaves it
// on.
TEST_F(TabGridTest, PaintingTurnsOffDefaultDrawingFromTheFirstAxisCell) {
  plat::TRecordingCanvas canvas;
  grid.DrawCell(canvas, 5, 5);  // a data cell
  EXPECT_TRUE(grid.DefaultDrawing());
  grid.DrawCell(canvas, 0, 5);  // the left axis
  EXPECT_FALSE(grid.DefaultDrawing());
}

TEST_F(TabGridTest, EachCellKindHasItsColours) {
  // Default drawing is turned off first, so every case gets the custom painting whatever order the
  // cases run in.
  grid.SetDefaultDrawing(false);
  struct Case {
    int col, row;
    std::vector<std::uint32_t> colours;  // of each drawing call in order
  } cases[] = {
      {0, 5, {0xFF960BC2, 0xFF000000}},
      {5, 99, {0xFF6495ED, 0xFF000000}},
      {0, 99, {0xFF808080, 0xFF808080}},
      {5, 5, {0xFF000000}},
  };
  // The left axis, bottom axis and corner each make two drawing calls and a data cell makes one;
  // the corner uses one colour for both of its calls.
  for (const Case& c : cases) {
    plat::TRecordingCanvas canvas;
    grid.DrawCell(canvas, c.col, c.row);
    std::vector<std::uint32_t> colours;
    for (const auto& op : canvas.Ops) colours.push_back(op.color);
    EXPECT_EQ(colours, c.colours) << c.col << "," << c.row;
  }
}

}  // namespace
