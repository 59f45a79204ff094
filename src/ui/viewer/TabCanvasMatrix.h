#pragma once
// A 5 x 6 grid of cells over which the user sweeps the mouse to choose how
// many rows and columns of images a viewport shows, with a status line
// "rows x columns = tiles  of  count  max limit". A selection of more than
// one tile beyond the limit is not taken.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/gui/PlatformControls.h"
#include "viewer/ui/UiEvent.h"

class TabCanvasMatrix {
public:
    static constexpr std::int32_t kRows = 5;
    static constexpr std::int32_t kColumns = 6;
    static constexpr std::int32_t kCell = 25;
    static constexpr std::uint32_t kGrey = 0x808080;
    static constexpr std::uint32_t kTeal = 0x808000;

    explicit TabCanvasMatrix(platform::PlatformControl* owner);

    void SetMatrix(std::int32_t count, std::int32_t limit, std::int32_t rows, std::int32_t columns);
    void Redraw();
    // The mouse over cell (row, column); `hostLeft`/`hostTop` unused: the
    // corner cell's screen place is taken from the cell itself.
    void FMatrixMove(std::int32_t row, std::int32_t column);
    void FMatrixClick();

    std::int32_t GetRows() const { return FRows; }
    std::int32_t GetColumns() const { return FColumns; }
    std::int32_t GetRedrawCount() const { return FRedraws; }
    platform::PlatformPanel* Cell(std::int32_t row, std::int32_t column) const
    {
        return FCells[std::size_t(row * kColumns + column)].get();
    }

    bool FFirstMove = false;
    std::unique_ptr<platform::PlatformPanel> FPanelMatrix;
    std::unique_ptr<platform::PlatformPanel> StatusBar;
    UiEvent<std::int32_t, std::int32_t> OnMatrixChosen;

private:
    std::array<std::unique_ptr<platform::PlatformPanel>, kRows * kColumns> FCells;
    std::int32_t FLimit = 0;
    std::int32_t FCount = 0;
    std::int32_t FDrawnRows = 0;
    std::int32_t FDrawnColumns = 0;
    std::int32_t FRows = 0;
    std::int32_t FColumns = 0;
    std::int32_t FRedraws = 0;
};
