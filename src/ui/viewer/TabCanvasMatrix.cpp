/*
 * Shows a grid of small cells from which a rows-by-columns layout is picked by moving the mouse
 * and confirmed by a click. SetMatrix gives the starting layout and the two figures for the status
 * text. Each cell reports moves to FMatrixMove, which turns the cell's position into a new
 * selection and repaints through Redraw when the size differs from the last one drawn. A click on
 * a cell or on the panel around them sends the current selection through OnMatrixChosen.
 */
#include "ui/viewer/TabCanvasMatrix.h"

#include "platform/gui/PlatformForm.h"
#include "ui/viewer/UiTexts.h"

TabCanvasMatrix::TabCanvasMatrix(platform::PlatformControl* owner)
{
    FPanelMatrix = std::make_unique<platform::PlatformPanel>(owner);
    platform::SetControlName(*FPanelMatrix, "FPanelMatrix");
    FPanelMatrix->SetBevels(platform::PlatformBevel::Lowered, platform::PlatformBevel::None, 1);
    FPanelMatrix->SetColor(0xC0C0C0);
    FPanelMatrix->OnClick = [this] { FMatrixClick(); };
    for (std::int32_t r = 0; r < kRows; ++r)
        for (std::int32_t c = 0; c < kColumns; ++c) {
            auto cell = std::make_unique<platform::PlatformPanel>(FPanelMatrix.get());
            std::string name("i");
            name.append(std::to_string(r)).append("j").append(std::to_string(c));
            platform::SetControlName(*cell, name);
            cell->SetBounds(c * kCell + 4, r * kCell + 4, kCell, kCell);
            cell->SetBevels(platform::PlatformBevel::None, platform::PlatformBevel::Raised, 1);
            platform::SetMouseTracking(*cell, true);
            cell->OnMouseMove = [this, r, c](std::int32_t, std::int32_t) { FMatrixMove(r, c); };
            cell->OnClick = [this] { FMatrixClick(); };
            // Cells are stored row by row: row 2, column 3 goes to slot 2 * kColumns + 3.
            FCells[std::size_t(r * kColumns + c)] = std::move(cell);
        }
    StatusBar = std::make_unique<platform::PlatformPanel>(FPanelMatrix.get());
    platform::SetControlName(*StatusBar, "StatusBar");
    StatusBar->SetColor(0xC0C0C0);
    StatusBar->SetFontColor(0);
    FPanelMatrix->SetBounds(0, 0, 160, kCell + 134);
    // The bar takes the last kCell pixels of the panel, so its top is at 134 whatever the cell
    // size.
    StatusBar->SetBounds(0, kCell + 134 - kCell, 160, kCell);
    FRows = 0;
    FColumns = 0;
    StatusBar->SetCaption(ui::Tr("StatusBar"));
}

void TabCanvasMatrix::SetMatrix(std::int32_t count, std::int32_t limit, std::int32_t rows, std::int32_t columns)
{
    FCount = count;
    FLimit = limit;
    FRows = rows;
    FColumns = columns;
    // Marked as drawn because Redraw follows at once; a later move onto the same size then
    // repaints nothing.
    FDrawnRows = rows;
    FDrawnColumns = columns;
    Redraw();
}

// The selection is painted as the top-left block: for 2 x 3, rows 0 to 1 and columns 0 to 2 turn
// grey, the rest teal, and the text begins "2 x 3 = 6". A selection larger than the grid paints
// every cell grey while the text keeps the real figures.
void TabCanvasMatrix::Redraw()
{
    ++FRedraws;
    std::string text = std::to_string(FRows);
    text.append(" x ").append(std::to_string(FColumns)).append(" = ").append(std::to_string(FRows * FColumns));
    text.append("  ").append(ui::Tr("of")).append("  ").append(std::to_string(FCount));
    text.append("  ").append(ui::Tr("max")).append(" ").append(std::to_string(FLimit));
    StatusBar->SetCaption(text);
    for (std::int32_t r = 0; r < kRows; ++r)
        for (std::int32_t c = 0; c < kColumns; ++c) Cell(r, c)->SetColor(r < FRows && c < FColumns ? kGrey : kTeal);
}

void TabCanvasMatrix::FMatrixMove(std::int32_t row, std::int32_t column)
{
    if (FFirstMove) {
        // Cleared before the cursor is moved, so a move event caused by that jump is not taken for
        // the first one again. The range check below keeps the lookup inside the grid, as a 0 x 0
        // selection has no last cell to jump to.
        FFirstMove = false;
        if (FRows >= 1 && FColumns >= 1 && FRows <= kRows && FColumns <= kColumns)
            platform::MoveScreenCursor(platform::MapToScreen(*Cell(FRows - 1, FColumns - 1), 21, 21));
    }
    const std::int32_t rows = row + 1, columns = column + 1;
    if (rows * columns > FLimit + 1) return;
    FRows = rows;
    FColumns = columns;
    // Many moves arrive within one cell, so the grid is repainted only when the size really
    // changes.
    if (rows != FDrawnRows || columns != FDrawnColumns) {
        Redraw();
        FDrawnRows = rows;
        FDrawnColumns = columns;
    }
}

// Sends the last selection that was accepted, which need not be the cell under the cursor if that
// cell's move was turned down.
void TabCanvasMatrix::FMatrixClick() { OnMatrixChosen(FRows, FColumns); }
