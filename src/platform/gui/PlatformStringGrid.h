// A grid of text cells: the first columns fixed (drawn grey, not selected),
// whole-row selection, a vertical scroll bar only. The grid draws each
// cell itself: the cell filled with the row's colour and its text at the
// cell's top-left corner. Setters fire nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/gui/PlatformControls.h"

namespace platform {

class PlatformStringGrid : public PlatformControl {
public:
    explicit PlatformStringGrid(PlatformControl* parent);
    ~PlatformStringGrid() override;

    void SetColCount(std::int32_t columns);
    std::int32_t GetColCount() const { return std::int32_t(FCells.size()); }
    void SetFixedCols(std::int32_t columns) { FFixedCols = columns; }
    // Rows keep their texts up to the new count; new rows are empty.
    void SetRowCount(std::int32_t rows);
    std::int32_t GetRowCount() const { return FRows; }
    // Cells outside the grid are ignored (reads give an empty text).
    void SetCell(std::int32_t column, std::int32_t row, std::string utf8);
    const std::string& GetCell(std::int32_t column, std::int32_t row) const;
    void SetColWidth(std::int32_t column, std::int32_t width);
    std::int32_t GetColWidth(std::int32_t column) const;
    void SetDefaultRowHeight(std::int32_t height);
    std::int32_t GetDefaultRowHeight() const { return FRowHeight; }
    void SetFont(const std::string& family, std::int32_t pointSize, bool bold);
    // Width of the text in the grid's font, in pixels.
    std::int32_t TextWidth(const std::string& utf8) const;
    // The grid's height less the horizontal frame, in whole rows.
    std::int32_t VisibleRowCount() const;
    // The first row shown, clamped so that the last page stays full.
    void SetTopRow(std::int32_t row);
    std::int32_t GetTopRow() const { return FTopRow; }
    // The selected row (-1: none); the grid scrolls only through SetTopRow.
    void SetRow(std::int32_t row);
    std::int32_t GetRow() const { return FRow; }
    // Width of the cells' area (the grid less its frame and scroll bar).
    std::int32_t ClientWidth() const;

    // The user's click on a row.
    std::function<void(std::int32_t row)> OnSelectRow;
    // The grid's size changed, its cells' area already laid out (also when
    // a size given while the grid was hidden takes effect at its showing).
    std::function<void()> OnResize;

    // Called by the grid's window.
    void PaintCells(void* painter, std::int32_t width, std::int32_t height) const;
    void ClickAt(std::int32_t y);
    void ScrollTo(std::int32_t top);

private:
    void UpdateScrollBar();
    std::vector<std::vector<std::string>> FCells;
    std::vector<std::int32_t> FWidths;
    std::int32_t FRows = 0;
    std::int32_t FFixedCols = 1;
    std::int32_t FRowHeight = 20;
    std::int32_t FTopRow = 0;
    std::int32_t FRow = -1;
};

}  // namespace platform
