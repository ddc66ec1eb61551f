#pragma once
// The string grid and its columns.

#include <functional>
#include <string>
#include <vector>

#include "platform/ControlBase.h"

namespace plat {

class TStringGrid;

// A column of a string grid (its child); Index is its position among the grid's columns.
class TStringColumn : public TFmxObject {
 public:
  explicit TStringColumn(TComponent* owner) : TFmxObject(owner) {}
  PLAT_KIND("StringColumn")
  const std::string& Header() const { return header_; }
  void SetHeader(const std::string& h);
  float Width() const { return width_; }
  void SetWidth(float w);
  int Index() const;
  bool ApplyProperty(const TPropValue& v) override;

 private:
  std::string header_;
  float width_ = 64;
};

enum TGridDrawState : unsigned { gdSelected = 1, gdFocused = 2, gdRowSelected = 4 };

using TDrawColumnCellEvent =
    std::function<void(TComponent* sender, TCanvas& canvas, TStringColumn* column,
                       const TRectF& bounds, int row, const std::string& value, unsigned state)>;
using TGridCellEvent = std::function<void(TComponent* sender, int col, int row)>;

// Cells by column and row; the columns are the TStringColumn children. 100 rows by default.
class TStringGrid : public TControl {
 public:
  explicit TStringGrid(TComponent* owner);
  PLAT_KIND("StringGrid")
  int ColumnCount() const;
  TStringColumn* Columns(int i) const;  // nullptr out of range
  // Adds or frees columns (created columns are owned by the grid).
  void SetColumnCount(int n);
  int RowCount() const { return rows_; }
  void SetRowCount(int n);
  float RowHeight() const { return rowHeight_; }
  void SetRowHeight(float h);
  // "" out of range; setting out of range is ignored.
  std::string Cells(int col, int row) const;
  void SetCells(int col, int row, const std::string& text);
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool r);
  bool Editing() const { return editing_; }  // whether the user may edit cells
  void SetEditing(bool e);
  bool ShowHeader() const { return header_; }
  void SetShowHeader(bool h);
  bool DefaultDrawing() const { return defaultDrawing_; }
  void SetDefaultDrawing(bool d);
  int Selected() const { return selRow_; }
  int ColumnIndex() const { return selCol_; }
  void SelectCell(int col, int row);
  TTextSettings& TextSettings() { return ts_; }
  const TTextSettings& TextSettings() const { return ts_; }

  // Cell rectangle in local pixels (below the header when shown), before scrolling.
  TRectF CellRect(int col, int row) const;
  // Paints one cell: the grid's own text when DefaultDrawing, then OnDrawColumnCell.
  void DrawCell(TCanvas& canvas, int col, int row);
  // A user's edit of a cell: stored and OnEditingDone fired, unless the grid is read-only or
  // editing is off. False when refused.
  bool EditCell(int col, int row, const std::string& text);

  TDrawColumnCellEvent OnDrawColumnCell;
  TGridCellEvent OnEditingDone;
  TGridCellEvent OnSelectCell;
  // A press selects the cell under it.
  void MouseDown(TMouseButton button, TShiftState shift, float x, float y) override;
  bool ApplyProperty(const TPropValue& v) override;

 protected:
  void ChildrenChanged() override;

 private:
  void Resize();
  int rows_ = 100;
  float rowHeight_ = 21;
  bool readOnly_ = false, editing_ = false, header_ = true, defaultDrawing_ = true;
  int selCol_ = -1, selRow_ = -1;
  std::vector<std::vector<std::string>> cells_;  // [col][row]
  TTextSettings ts_;
};

}  // namespace plat
