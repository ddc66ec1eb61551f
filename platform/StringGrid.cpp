/*
 * Implements the string grid. Its columns are whichever TStringColumn children it has, and its
 * text lives in cells_, indexed [col][row]. Resize keeps cells_ at ColumnCount columns by rows_
 * rows; it runs from the constructor, SetRowCount and ChildrenChanged, so adding or removing a
 * column child reshapes the storage. Cell rectangles come from the column widths, the row height
 * and a 24-pixel header band. Drawing and mouse presses use those rectangles together with the
 * selection fields.
 */
#include "platform/StringGrid.h"

#include <algorithm>
#include <string>

namespace plat {

void TStringColumn::SetHeader(const std::string& h) {
  if (h == header_) return;
  header_ = h;
  Changed();
}

void TStringColumn::SetWidth(float w) {
  if (w == width_) return;
  width_ = w;
  Changed();
}

int TStringColumn::Index() const {
  auto* g = dynamic_cast<TStringGrid*>(Parent());
  if (!g) return -1;
  // The index is found by scanning the grid's columns on each call. A column whose parent is not a
  // grid gets -1.
  for (int i = 0; i < g->ColumnCount(); ++i)
    if (g->Columns(i) == this) return i;
  return -1;
}

TStringGrid::TStringGrid(TComponent* owner) : TControl(owner), ts_(this) {
  SetCanFocus(true);
  SetClipChildren(true);
  Resize();
}

int TStringGrid::ColumnCount() const {
  int n = 0;
  for (TFmxObject* o : Children())
    if (dynamic_cast<TStringColumn*>(o)) ++n;
  return n;
}

TStringColumn* TStringGrid::Columns(int i) const {
  if (i < 0) return nullptr;
  for (TFmxObject* o : Children())
    if (auto* c = dynamic_cast<TStringColumn*>(o))
      if (i-- == 0) return c;
  return nullptr;
}

void TStringGrid::SetColumnCount(int n) {
  n = std::max(0, n);
  while (ColumnCount() < n) (new TStringColumn(this))->SetParent(this);
  while (ColumnCount() > n) delete Columns(ColumnCount() - 1);
}

void TStringGrid::SetRowCount(int n) {
  n = std::max(0, n);
  if (n == rows_) return;
  rows_ = n;
  Resize();
  Changed();
}

void TStringGrid::SetRowHeight(float h) {
  if (h == rowHeight_) return;
  rowHeight_ = h;
  Changed();
}

void TStringGrid::Resize() {
  cells_.resize(static_cast<std::size_t>(ColumnCount()));
  // Growing adds empty strings and shrinking drops the last columns or rows. Cells still in range
  // keep their text.
  for (auto& col : cells_) col.resize(static_cast<std::size_t>(rows_));
}

void TStringGrid::ChildrenChanged() {
  Resize();
  Changed();
}

std::string TStringGrid::Cells(int col, int row) const {
  // The column bound is checked against cells_ rather than ColumnCount, so reads follow the
  // storage as Resize last shaped it.
  if (col < 0 || row < 0 || col >= static_cast<int>(cells_.size()) || row >= rows_) return {};
  return cells_[static_cast<std::size_t>(col)][static_cast<std::size_t>(row)];
}

void TStringGrid::SetCells(int col, int row, const std::string& text) {
  if (col < 0 || row < 0 || col >= static_cast<int>(cells_.size()) || row >= rows_) return;
  std::string& c = cells_[static_cast<std::size_t>(col)][static_cast<std::size_t>(row)];
  if (c == text) return;
  c = text;
  Changed();
}

void TStringGrid::SetReadOnly(bool r) {
  if (r == readOnly_) return;
  readOnly_ = r;
  Changed();
}

void TStringGrid::SetEditing(bool e) {
  if (e == editing_) return;
  editing_ = e;
  Changed();
}

void TStringGrid::SetShowHeader(bool h) {
  if (h == header_) return;
  header_ = h;
  Changed();
}

void TStringGrid::SetDefaultDrawing(bool d) {
  if (d == defaultDrawing_) return;
  defaultDrawing_ = d;
  Changed();
}

void TStringGrid::SelectCell(int col, int row) {
  if (col < 0 || row < 0 || col >= ColumnCount() || row >= rows_) return;
  if (col == selCol_ && row == selRow_) return;
  selCol_ = col;
  selRow_ = row;
  Changed();
  Raise(OnSelectCell, this, col, row);
}

TRectF TStringGrid::CellRect(int col, int row) const {
  float x = 0;
  for (int i = 0; i < col; ++i)
    if (TStringColumn* c = Columns(i)) x += c->Width();
  TStringColumn* c = Columns(col);
  // With the header shown and the default height of 21, row 2 spans y 66 to 87. Column 2 starts at
  // x 128 when both earlier columns are 64 wide.
  const float y = (header_ ? 24.0f : 0.0f) + static_cast<float>(row) * rowHeight_;
  return {x, y, x + (c ? c->Width() : 0), y + rowHeight_};
}

void TStringGrid::DrawCell(TCanvas& canvas, int col, int row) {
  TStringColumn* column = Columns(col);
  if (!column || row < 0 || row >= rows_) return;
  const TRectF bounds = CellRect(col, row);
  const std::string value = Cells(col, row);
  if (defaultDrawing_) {
    canvas.Font = ts_.Font();
    canvas.Fill.SetKind(TBrushKind::Solid);
    canvas.Fill.SetColor(ts_.FontColor());
    canvas.FillText(bounds, value, false, 1, 0, ts_.HorzAlign(), ts_.VertAlign());
  }
  // The selected cell is marked both selected and focused; every other cell gets 0. The callback
  // runs whether or not default drawing painted text.
  const unsigned state = (col == selCol_ && row == selRow_) ? (gdSelected | gdFocused) : 0u;
  Raise(OnDrawColumnCell, this, canvas, column, bounds, row, value, state);
}

bool TStringGrid::EditCell(int col, int row, const std::string& text) {
  if (readOnly_ || !editing_) return false;
  if (col < 0 || row < 0 || col >= ColumnCount() || row >= rows_) return false;
  SetCells(col, row, text);
  Raise(OnEditingDone, this, col, row);
  return true;
}

void TStringGrid::MouseDown(TMouseButton button, TShiftState shift, float x, float y) {
  // SelectCell raises OnSelectCell, and its handler may free the grid. The watch lets the method
  // stop before touching the grid again.
  const TFreeWatch watch(this);
  for (int c = 0; c < ColumnCount(); ++c) {
    const TRectF first = CellRect(c, 0);
    // A row height of 0 or less skips every column, so there is no division by it. At height 21, a
    // press at y 50 under the header gives row (50-24)/21 = 1.
    if (x < first.Left || x >= first.Right || rowHeight_ <= 0 || y < first.Top) continue;
    SelectCell(c, static_cast<int>((y - first.Top) / rowHeight_));
    break;
  }
  if (watch.Gone()) return;
  TControl::MouseDown(button, shift, x, y);
}

}  // namespace plat
