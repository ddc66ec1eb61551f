#pragma once
// The O2-reference grid of the O2 sensor setup view: sizes and paints the form's string grid,
// fills it, and carries its cells with two values (Min, Max) as one section of the state file.
// UI thread only.

#include <cstdint>
#include <string>

#include "platform/Controls.h"
#include "platform/Streams.h"

class TTabGrid {
 public:
  // Sizes the grid to its box and takes over the painting of its cells.
  void Attach(plat::TStringGrid* grid);
  // The grid's cell-painting event.
  void DrawColumnCell(plat::TComponent* sender, plat::TCanvas& canvas, plat::TStringColumn* column,
                      const plat::TRectF& bounds, int row, const std::string& value,
                      unsigned state);
  // Every data cell := value; the left axis counts down from yMax, the bottom axis up in steps
  // of xMax div (columns - 1). The corner is not touched.
  void FillDefault(int value, int xMax, int yMax);
  // Every data cell := value; axes and corner are not touched.
  void FillAll(int value);
  // Min, Max, then every cell but the corner as 16 bits, high byte first. Stream errors pass.
  void SaveToStream(plat::TStream& stream);
  // The same layout back; cells read before an error keep their new values.
  void LoadFromStream(plat::TStream& stream);

  // The table a start without a state file gets: data value, bottom and left axis ends, and
  // the two values.
  static constexpr int kDefaultValue = 25;
  static constexpr int kDefaultXMax = 6500;
  static constexpr int kDefaultYMax = 100;
  static constexpr std::int32_t kDefaultMin = 0;
  static constexpr std::int32_t kDefaultMax = 255;

  // A blank within the first this many characters ends a cell's text when it is stored.
  static constexpr int kCellTextLimit = 4;
  // The cell text as stored: 0 when empty or starting with a blank, else up to a blank within
  // the first `limit` characters, read like atoi (saturating), low 16 bits kept.
  static std::uint16_t CellValue(const std::string& text, int limit = kCellTextLimit);

  std::int32_t Min = 0;
  std::int32_t Max = 0;
  plat::TStringGrid* Grid = nullptr;

 private:
  void WriteCells(plat::TStream& stream, plat::TStringGrid& grid);
  static void WriteCellValue(plat::TStream& stream, const std::string& text, int limit);
  void ReadCells(plat::TStream& stream, plat::TStringGrid& grid);
  static std::string ReadCellValue(plat::TStream& stream);
  bool IsCorner(int col, int row) const;
};
