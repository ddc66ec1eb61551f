/*
 * Shows and stores a value grid whose column 0 is the left axis and whose last row is the bottom
 * axis; the cell where they meet is the corner. Attach sizes the cells and routes drawing to
 * DrawColumnCell. The Fill calls write the data cells and the axis labels. SaveToStream writes Min
 * and Max as little-endian 32-bit values, then every cell except the corner as two bytes, row by
 * row. LoadFromStream reads them back in the same order, so the grid must have the same dimensions
 * as when it was saved.
 */
#include "converter/Tabgrid.h"

#include <cstdint>

#include "converter/StateStreamIo.h"
#include "platform/Format.h"

namespace {

constexpr plat::TAlphaColor kLeftAxisFill = 0xFF960BC2;
constexpr plat::TAlphaColor kBottomAxisFill = 0xFF6495ED;
constexpr plat::TAlphaColor kCornerFill = 0xFF808080;
constexpr plat::TAlphaColor kTextColour = 0xFF000000;
constexpr float kAxisFontSize = 10;
constexpr float kDataFontSize = 12;
constexpr float kAxisOpacity = 0.5f;

}  // namespace

void TTabGrid::Attach(plat::TStringGrid* grid) {
  Grid = grid;
  // The axes are rows and columns of the grid itself: a header strip would push the last rows
  // out of the box sized for all of them.
  grid->SetShowHeader(false);
  const int cols = grid->ColumnCount();
  const int rows = grid->RowCount();
  // Cell sizes are truncated and the grid is shrunk to whole cells. With width 500 and 9 columns,
  // each column is 500/10 = 50 and the grid becomes 450 wide; with height 300 and 11 rows, each
  // row is 27 and the grid becomes 297 high.
  const auto rowHeight = static_cast<int>(grid->Height() / static_cast<double>(rows));
  const auto colWidth = static_cast<int>(grid->Width() / static_cast<double>(cols + 1));
  grid->SetSize(static_cast<float>(colWidth * cols), static_cast<float>(rowHeight * rows));
  grid->SetRowHeight(static_cast<float>(rowHeight));
  for (int c = 0; c < cols; ++c) grid->Columns(c)->SetWidth(static_cast<float>(colWidth));
  grid->OnDrawColumnCell = [this](plat::TComponent* sender, plat::TCanvas& canvas,
                                  plat::TStringColumn* column, const plat::TRectF& bounds, int row,
                                  const std::string& value, unsigned state) {
    DrawColumnCell(sender, canvas, column, bounds, row, value, state);
  };
}

void TTabGrid::DrawColumnCell(plat::TComponent* sender, plat::TCanvas& canvas,
                              plat::TStringColumn* column, const plat::TRectF& bounds, int row,
                              const std::string& value, unsigned /*state*/) {
  auto* grid = dynamic_cast<plat::TStringGrid*>(sender);
  if (!grid || !column) return;
  const int c = column->Index();
  const int last = grid->RowCount() - 1;
  // These three flags are exclusive; a cell where none is set is a data cell.
  const bool leftAxis = c == 0 && row != last;
  const bool bottomAxis = row == last && c != 0;
  const bool corner = c == 0 && row == last;
  if (leftAxis || bottomAxis || corner) {
    // Axis cells get only the fill and text drawn here, not the grid's default look.
    grid->SetDefaultDrawing(false);
    canvas.Fill.SetColor(leftAxis ? kLeftAxisFill : bottomAxis ? kBottomAxisFill : kCornerFill);
    if (!corner) canvas.Font.SetSize(kAxisFontSize);
    canvas.FillRect(bounds, 0, 0, plat::crAll, kAxisOpacity);
    if (!corner) canvas.Fill.SetColor(kTextColour);
  } else {
    canvas.Font.SetSize(kDataFontSize);
    canvas.Fill.SetColor(kTextColour);
  }
  canvas.FillText(bounds, value, false, 1, plat::ftRightToLeft, plat::TTextAlign::Center,
                  plat::TTextAlign::Center);
}

bool TTabGrid::IsCorner(int col, int row) const {
  return col == 0 && row == Grid->RowCount() - 1;
}

// Only data cells are filled: rows up to the last one and columns from 1, so the axis labels stay.
void TTabGrid::FillAll(int value) {
  if (!Grid) return;
  const std::string text = std::to_string(value);
  for (int r = 0; r < Grid->RowCount() - 1; ++r)
    for (int c = 1; c < Grid->ColumnCount(); ++c) Grid->SetCells(c, r, text);
}

void TTabGrid::FillDefault(int value, int xMax, int yMax) {
  if (!Grid) return;
  FillAll(value);
  const int rows = Grid->RowCount();
  const int cols = Grid->ColumnCount();
  if (rows > 1) {
    // Integer steps: yMax 1000 over 11 rows labels the rows from 1000 down to 100. xMax 800 over 9
    // columns labels the columns 100 to 800, so the bottom axis starts at one step, not at 0.
    const std::int64_t step = yMax / (rows - 1);
    for (int r = 0; r < rows - 1; ++r) Grid->SetCells(0, r, std::to_string(yMax - step * r));
  }
  if (cols > 1) {
    const std::int64_t step = xMax / (cols - 1);
    for (int c = 1; c < cols; ++c) Grid->SetCells(c, rows - 1, std::to_string(step * c));
  }
}

// Empty text, or text that starts with a blank, gives 0. The text is cut at its first blank only
// when that blank lies before `limit`. The 32-bit result keeps its low 16 bits, so 70000 becomes
// 4464 and -1 becomes 65535.
std::uint16_t TTabGrid::CellValue(const std::string& text, int limit) {
  if (text.empty() || text[0] == ' ') return 0;
  std::string head = text;
  const std::size_t blank = text.find(' ');
  if (blank != std::string::npos && blank < static_cast<std::size_t>(limit)) head.resize(blank);
  return static_cast<std::uint16_t>(static_cast<std::uint32_t>(plat::LeadingInt32(head)));
}

void TTabGrid::WriteCellValue(plat::TStream& stream, const std::string& text, int limit) {
  const std::uint16_t v = CellValue(text, limit);
  // The high byte goes first; ReadCellValue rebuilds it as b[0]*256+b[1], so a stored value reads
  // back as its unsigned 16-bit number.
  const std::uint8_t b[2] = {static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
  stream.WriteBuffer(b, 2);
}

// Row-major order, skipping the corner; ReadCells must walk the cells in exactly this order.
void TTabGrid::WriteCells(plat::TStream& stream, plat::TStringGrid& grid) {
  for (int r = 0; r < grid.RowCount(); ++r)
    for (int c = 0; c < grid.ColumnCount(); ++c)
      if (!IsCorner(c, r)) WriteCellValue(stream, grid.Cells(c, r), kCellTextLimit);
}

std::string TTabGrid::ReadCellValue(plat::TStream& stream) {
  std::uint8_t b[2];
  stream.ReadBuffer(b, 2);
  return std::to_string(b[0] * 256 + b[1]);
}

void TTabGrid::ReadCells(plat::TStream& stream, plat::TStringGrid& grid) {
  for (int r = 0; r < grid.RowCount(); ++r)
    for (int c = 0; c < grid.ColumnCount(); ++c)
      if (!IsCorner(c, r)) grid.SetCells(c, r, ReadCellValue(stream));
}

void TTabGrid::SaveToStream(plat::TStream& stream) {
  WriteInt32(stream, Min);
  WriteInt32(stream, Max);
  if (Grid) WriteCells(stream, *Grid);
}

void TTabGrid::LoadFromStream(plat::TStream& stream) {
  Min = ReadInt32(stream);
  Max = ReadInt32(stream);
  if (Grid) ReadCells(stream, *Grid);
}
