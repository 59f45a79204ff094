/*
 * Tracks the current image and the page of tiles around it. Moves go through GoTo, which clamps
 * the index, derives the page from it and then raises events for what changed.
 */
#include "viewer/TnaNavigatorManager.h"

#include <algorithm>

void TnaNavigatorManagerBasis::Reset()
{
    FIndex = 0;
    FForward = true;
    FPageStart = 0;
    FPageEnd = 0;
    // Zeroed so that SetMatrix sees a change and recomputes the page even if it was already 1 x 1.
    FRows = 0;
    FColumns = 0;
    SetMatrix(1, 1);
}

std::int32_t TnaNavigatorManagerBasis::Tiles() const
{
    // A matrix not yet set counts as one tile, so that no page is empty.
    std::int64_t tiles = std::int64_t(FRows) * FColumns;
    return tiles < 1 ? 1 : std::int32_t(std::min<std::int64_t>(tiles, 1 << 20));
}

void TnaNavigatorManagerBasis::UpdatePage()
{
    const std::int32_t tiles = Tiles();
    // Integer division finds the page: with 2 x 2 tiles and seven images, index 5 gives start 4,
    // and the end is cut from 7 to 6.
    FPageStart = tiles * (FIndex / tiles);
    FPageEnd = FPageStart + tiles - 1;
    if (FPageEnd >= FCount) FPageEnd = FCount - 1;
}

void TnaNavigatorManagerBasis::SetMatrix(std::int32_t rows, std::int32_t columns)
{
    if (rows == FRows && columns == FColumns) return;
    FRows = rows;
    FColumns = columns;
    UpdatePage();
}

void TnaNavigatorManagerBasis::GoTo(std::int32_t i)
{
    const std::int32_t oldStart = FPageStart, oldEnd = FPageEnd, oldIndex = FIndex;
    if (i > FCount - 1) i = FCount - 1;
    // Comes second so that an empty series, whose last index is negative, ends at 0.
    if (i < 0) i = 0;
    FForward = i > oldIndex;
    FIndex = i;
    UpdatePage();
    if ((FPageStart != oldStart || FPageEnd != oldEnd) && OnPageChanged) OnPageChanged();
    if (FIndex != oldIndex && OnIndexChanged) OnIndexChanged(FIndex);
}

std::int32_t TnaNavigatorManagerUsual::GetMaxTiles() const { return std::min(FCapacity, kMaxTiles); }
