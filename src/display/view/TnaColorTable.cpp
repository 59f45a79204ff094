/*
 * Fills the grey ramp for a window and owns the program-wide table; pointers to that table end
 * with DestroyShared.
 */
#include "display/view/TnaColorTable.h"

namespace {
std::unique_ptr<TnaColorTable> g_SharedColorTable;
}

void TnaColorTable::Build(std::int32_t low, std::int32_t high, bool invert)
{
    FMask = invert ? 255 : 0;
    FHigh = high;
    FLow = low;
    std::int64_t n = std::int64_t(high) - low;
    // Lookup never reads FData then: each value is below FLow or not below FHigh.
    if (n <= 0) {
        FData.reset();
        return;
    }
    FData = std::make_unique<std::uint8_t[]>(static_cast<std::size_t>(n));
    // Entry i is (i x 255) / n, stepped without a division per entry.
    std::int64_t quotient = 0, remainder = 0;
    // With n = 100, entry 1 is 2 (remainder 55) and entry 2 is 5 (remainder 10).
    for (std::int64_t i = 0; i < n; ++i) {
        FData[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(quotient ^ FMask);
        remainder += 255;
        while (remainder >= n) {
            remainder -= n;
            ++quotient;
        }
    }
}

TnaColorTable* TnaColorTable::Shared() { return g_SharedColorTable.get(); }

TnaColorTable& TnaColorTable::SharedOrCreate()
{
    if (!g_SharedColorTable) g_SharedColorTable = std::make_unique<TnaColorTable>();
    return *g_SharedColorTable;
}

void TnaColorTable::DestroyShared() { g_SharedColorTable.reset(); }
