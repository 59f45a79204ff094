/*
 * Moves up to four viewports together. Setup stores the index and slice spacing of each one, and
 * the public moves all pass through Moved, which puts the moving viewport in entry 0 as leader,
 * maps its wanted index for the others and then drives the navigators. The stored starts do not
 * change with the moves, so each mapping begins at the setup positions and truncation errors do
 * not add up. A viewport without an entry moves alone.
 */
#include "viewer/show/TnaLinkManager.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "records/images/TabDICOMFileInfo.h"
#include "viewer/TnaDicomPackage.h"
#include "viewer/show/TnaShowDicomPackage.h"

namespace {

TnaDicomPackageBasis* PackageOf(const TnaShowDicomPackage* controller)
{
    return controller ? controller->GetPackage() : nullptr;
}

const TabDICOMFileInfo* RecordOf(const TnaDicomPackageBasis* package, std::int32_t i)
{
    const TnaAvailableDicomObjectBasis* image = package->GetObject(i);
    return image ? image->GetFileInfo() : nullptr;
}

// A nonzero recorded spacing wins; otherwise the first two slice locations are subtracted, so 10
// followed by 7 gives -3. Zero means that the spacing is unknown, as with a single image that
// records none.
float SpacingOf(const TnaDicomPackageBasis* package)
{
    const TabDICOMFileInfo* first = RecordOf(package, 0);
    if (!first) return 0;
    if (first->FSpacingBetweenSlices != 0) return first->FSpacingBetweenSlices;
    const TabDICOMFileInfo* second = RecordOf(package, 1);
    if (!second) return 0;
    return second->FSliceLocation - first->FSliceLocation;
}

}  // namespace

bool TnaLinkManager::CanLink(TnaShowDicomPackage* active, TnaShowDicomPackage* other1, TnaShowDicomPackage* other2,
                             TnaShowDicomPackage* other3, std::int32_t layoutType)
{
    if (layoutType == 0) return false;
    std::int32_t shown = 0;
    for (TnaShowDicomPackage* controller : {active, other1, other2, other3}) {
        TnaDicomPackageBasis* package = PackageOf(controller);
        // An empty viewport does not forbid linking; it is just not counted towards the two that
        // are needed.
        if (!package) continue;
        ++shown;
        if (package->IsMPR()) return false;
        auto* usual = dynamic_cast<TnaDicomPackageUsual*>(package);
        if (!usual) return false;
        const std::string modality = usual->GetModality();
        if (modality != "CT" && modality != "MR") return false;
        if (package->GetCount() <= 1) return false;
    }
    return shown >= 2;
}

void TnaLinkManager::Setup(TnaShowDicomPackage* active, TnaShowDicomPackage* other1, TnaShowDicomPackage* other2,
                           TnaShowDicomPackage* other3)
{
    const std::array<TnaShowDicomPackage*, kEntries> controllers{active, other1, other2, other3};
    bool anyZero = false;
    for (std::size_t i = 0; i < kEntries; ++i) {
        auto entry = std::make_unique<TnaLinkContainer>();
        entry->controller = controllers[i];
        if (TnaDicomPackageBasis* package = PackageOf(controllers[i])) {
            entry->start = package->GetNavigatorManager()->GetIndex();
            entry->spacing = SpacingOf(package);
        }
        // An empty viewport also has spacing 0, so unless all four hold a series with a known
        // spacing, every entry gets 1 below and the followers move image for image.
        if (entry->spacing == 0) anyZero = true;
        FEntries[i] = std::move(entry);
    }
    if (anyZero)
        for (auto& entry : FEntries) entry->spacing = 1;
}

void TnaLinkManager::Forget(const TnaShowDicomPackage* controller)
{
    for (auto& entry : FEntries) {
        if (!entry || entry->controller != controller) continue;
        // The entry itself stays, because Moved dereferences all four. With a null controller it
        // has no package and is skipped as a follower.
        entry->controller = nullptr;
        entry->start = -1;
    }
}

std::int32_t TnaLinkManager::MapIndex(const TnaLinkContainer& leader, std::int32_t index,
                                      const TnaLinkContainer& follower)
{
    TnaDicomPackageBasis* package = PackageOf(leader.controller);
    // Running past the end of the leader's series must not push the followers further. The inner
    // max keeps the upper bound at 0 for an empty series, since clamp needs low <= high.
    if (package) index = std::clamp(index, 0, std::max(0, package->GetCount() - 1));
    if (follower.spacing == 0) return follower.start;
    // With leader start 10 and spacing 5, follower start 20 and spacing 2, leader index 13 gives
    // 20 + 3 * 5 / 2 = 27.5, which is cut to 27.
    const double mapped =
        double(follower.start) + double(index - leader.start) * double(leader.spacing) / double(follower.spacing);
    if (!std::isfinite(mapped)) return follower.start;
    // The clamp comes before the cast because converting an out-of-range double to an integer is
    // undefined. The follower's own image count is not considered here.
    return std::int32_t(std::clamp(std::trunc(mapped), double(INT32_MIN), double(INT32_MAX)));
}

void TnaLinkManager::Step(TnaShowDicomPackage* controller, std::int32_t n) { Moved(controller, Move::Step, n); }
void TnaLinkManager::NextPage(TnaShowDicomPackage* controller) { Moved(controller, Move::NextPage, 0); }
void TnaLinkManager::PreviousPage(TnaShowDicomPackage* controller) { Moved(controller, Move::PreviousPage, 0); }
void TnaLinkManager::First(TnaShowDicomPackage* controller) { Moved(controller, Move::First, 0); }
void TnaLinkManager::Last(TnaShowDicomPackage* controller) { Moved(controller, Move::Last, 0); }
void TnaLinkManager::GoTo(TnaShowDicomPackage* controller, std::int32_t index)
{
    Moved(controller, Move::GoTo, index);
}

void TnaLinkManager::Moved(TnaShowDicomPackage* controller, Move move, std::int32_t n)
{
    TnaDicomPackageBasis* package = PackageOf(controller);
    if (!package) return;
    TnaNavigatorManagerBasis* navigator = package->GetNavigatorManager();
    // Not set up, or not one of the linked viewports: it moves alone.
    auto it = std::find_if(FEntries.begin(), FEntries.end(),
                           [controller](const auto& e) { return e && e->controller == controller; });
    // The swap exchanges the owned entries but leaves the iterator where it was, so the comparison
    // with end() below still tells whether the viewport is linked.
    if (it != FEntries.end() && it != FEntries.begin()) std::swap(*it, FEntries.front());
    const std::int32_t index = navigator->GetIndex();
    const std::int32_t tiles = navigator->GetRows() * navigator->GetColumns();
    // This target serves only the mapping; the leader's navigator carries out the move itself.
    // With 2 x 2 tiles, the next page from index 5 maps index 9.
    std::int32_t wanted = index;
    switch (move) {
    case Move::Step: wanted = index + n; break;
    case Move::NextPage: wanted = index + tiles; break;
    case Move::PreviousPage: wanted = index - tiles; break;
    case Move::First: wanted = 0; break;
    case Move::Last: wanted = navigator->GetCount() - 1; break;
    case Move::GoTo: wanted = n; break;
    }
    std::array<std::int32_t, kEntries> mapped{};
    const bool linked = it != FEntries.end();
    // Setup fills all four entries at once, so finding one means the others can be dereferenced.
    if (linked)
        for (std::size_t i = 1; i < kEntries; ++i) mapped[i] = MapIndex(*FEntries[0], wanted, *FEntries[i]);
    switch (move) {
    case Move::Step: navigator->Step(n); break;
    case Move::NextPage: navigator->NextPage(); break;
    case Move::PreviousPage: navigator->PreviousPage(); break;
    case Move::First: navigator->First(); break;
    case Move::Last: navigator->Last(); break;
    case Move::GoTo: navigator->GoTo(n); break;
    }
    if (!linked) return;
    for (std::size_t i = 1; i < kEntries; ++i) {
        // Followers are sent through their navigators and not through Moved, so they do not take
        // over the lead.
        TnaDicomPackageBasis* follower = PackageOf(FEntries[i]->controller);
        if (follower) follower->GetNavigatorManager()->GoTo(mapped[i]);
    }
}
