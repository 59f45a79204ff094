/*
 * Works out which slots the current page shows. SetLayout and SetRequestedStart set the page start
 * to -1 when the page no longer fits, and the next Update computes it and rewrites both slot
 * texts. Update must also follow when a slot gains or loses its package.
 */
#include "viewer/show/TgbShowDPOnCanvasAnalyzer.h"

#include <algorithm>

#include "viewer/TnaDicomPackage.h"
#include "viewer/show/TnaShowDicomPackage.h"

std::int32_t TgbShowDPOnCanvasAnalyzer::VisibleCount(std::int32_t layoutType)
{
    if (layoutType == 0) return 1;
    if (layoutType == 1 || layoutType == 2) return 2;
    if (layoutType >= 3 && layoutType <= 5) return 3;
    return 4;
}

bool TgbShowDPOnCanvasAnalyzer::Occupied(std::int32_t slot) const
{
    if (slot < 1 || slot > kSlots) return false;
    const TnaShowDicomPackage* c = FControllers[std::size_t(slot - 1)];
    return c && c->GetPackage();
}

void TgbShowDPOnCanvasAnalyzer::SetLayout(std::int32_t layoutType)
{
    // Layouts with the same number of viewports, such as 1 and 2, keep the page.
    if (VisibleCount(layoutType) != VisibleCount(FLayout)) FPageStart = -1;
    FLayout = layoutType;
}

void TgbShowDPOnCanvasAnalyzer::SetRequestedStart(std::int32_t slot)
{
    FRequestedStart = slot;
    if (slot < FPageStart || slot > FPageStart + VisibleCount(FLayout) - 1) FPageStart = -1;
}

// The page is pulled back so that it neither passes slot 4 nor ends in avoidable empty slots. With
// two visible, slots 1 to 3 loaded and 3 requested, a is 3, then 3 - 2 + 1 = 2.
void TgbShowDPOnCanvasAnalyzer::ComputePageStart()
{
    const std::int32_t visible = VisibleCount(FLayout);
    std::int32_t a = FRequestedStart;
    if (a + visible - 1 > kSlots) a = kSlots - visible + 1;
    std::int32_t highest = 0;
    for (std::int32_t s = 1; s <= kSlots; ++s)
        if (Occupied(s)) highest = s;
    if (highest < a + visible - 1) a = highest - visible + 1;
    FPageStart = std::max(a, 1);
}

void TgbShowDPOnCanvasAnalyzer::Update()
{
    if (FPageStart == -1) ComputePageStart();
    const std::int32_t visible = VisibleCount(FLayout);
    for (std::int32_t s = 1; s <= kSlots; ++s) {
        const bool onPage = s >= FPageStart && s <= FPageStart + visible - 1;
        // The digit is the position on the page: slots 2 and 3 on a page starting at 2 give 0120.
        FSlots[std::size_t(s - 1)] = onPage && Occupied(s) ? char('0' + (s - FPageStart + 1)) : '0';
    }
    // Unlike FSlots, this text is indexed by page position, so s can run past slot 4.
    for (std::int32_t k = 1; k <= kSlots; ++k) {
        const std::int32_t s = FPageStart + k - 1;
        bool capable = false;
        if (s <= kSlots && FSlots[std::size_t(s - 1)] != '0') {
            const TnaDicomPackageBasis* package = FControllers[std::size_t(s - 1)]->GetPackage();
            capable = package && package->IsLocalizerCapable();
        }
        FLocalizerSlots[std::size_t(k - 1)] = capable ? '1' : '0';
    }
}

// Prefers the current page, then takes any loaded slot; 0 means none.
std::int32_t TgbShowDPOnCanvasAnalyzer::GetFirstShown() const
{
    const std::int32_t visible = VisibleCount(FLayout);
    for (std::int32_t s = std::max(FPageStart, 1); s <= std::min(FPageStart + visible - 1, kSlots); ++s)
        if (Occupied(s)) return s;
    for (std::int32_t s = 1; s <= kSlots; ++s)
        if (Occupied(s)) return s;
    return 0;
}

bool TgbShowDPOnCanvasAnalyzer::IsPageFull() const
{
    const std::int32_t visible = VisibleCount(FLayout);
    std::int32_t shown = 0;
    for (std::int32_t s = FPageStart; s <= FPageStart + visible - 1; ++s)
        if (Occupied(s)) ++shown;
    return shown == visible;
}
