/*
 * Owns the packages in the viewer's four slots and carries them through loading, replacement and
 * release. A load is checked in full before the slot is touched, so a refused series leaves the
 * old package in place. A package on its way out first has its queued requests dropped, then its
 * memory released, and only then is destroyed. Reads and ready notices from the packages come out
 * through the manager's own events.
 */
#include "viewer/TabDicomPackageManager.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "records/images/TabDICOMFileInfo.h"
#include "records/patients/TabPatientList.h"
#include "viewer/TnaDicomPackageMPR.h"
#include "viewer/TnaMemoryManager.h"
#include "viewer/TnaTranslate.h"
#include "viewer/TnaViewerLog.h"

namespace {

// One usable record is enough: the others may lack frames, tables or a size.
bool HasDisplayableFrame(const TnaRecordList& records)
{
    for (const auto* r : records)
        if (r && r->FFrameCount > 0 && r->HasFrameTables() && r->FRows > 0 && r->FColumns > 0) return true;
    return false;
}

}  // namespace

void TabDicomPackageManager::OrderByZ(TnaRecordList& records)
{
    // The NaN tests keep the ordering consistent, which stable_sort requires; a bare > would make
    // NaN equal to every number. The z values 10, NaN, 30 come out as 30, 10, NaN.
    std::stable_sort(records.begin(), records.end(), [](const auto* a, const auto* b) {
        const float za = a->FImagePosition[2], zb = b->FImagePosition[2];
        if (std::isnan(za)) return false;
        if (std::isnan(zb)) return true;
        return za > zb;
    });
}

TabDicomPackageManager::TabDicomPackageManager(TnaMemoryManager* memory, TnaTimerFactory timers,
                                               const TvsLanguages* languages)
    : FMemory(memory), FTimers(std::move(timers)), FLanguages(languages)
{
}

TabDicomPackageManager::~TabDicomPackageManager()
{
    OnPackageReplaced = nullptr;
    // Release still uses OnDropRequests and FMemory, so what they refer to must outlive this
    // manager.
    for (auto& slot : FSlots)
        if (slot) Release(std::move(slot));
}

TnaDicomPackageBasis* TabDicomPackageManager::GetPackage(std::int32_t slot) const
{
    // Slots count from 1 and the array from 0, so slot 4 is FSlots[3]; a number outside 1 to 4
    // gives null.
    return slot >= 1 && slot <= kSlots ? FSlots[std::size_t(slot - 1)].get() : nullptr;
}

std::int32_t TabDicomPackageManager::GetSlotOf(const TnaDicomPackageBasis* package) const
{
    // Without this test a null package would match the first empty slot.
    if (!package) return 0;
    for (std::int32_t slot = 1; slot <= kSlots; ++slot)
        if (FSlots[std::size_t(slot - 1)].get() == package) return slot;
    return 0;
}

// The events are looked up when a package calls, so they may be set or changed after it was bound.
void TabDicomPackageManager::Bind(TnaDicomPackageBasis& package)
{
    package.OnReadPixels = [this](const std::string& path, std::uint64_t offset, std::uint64_t count,
                                  TiaShowPortBasis* requester, TnaPixelsBuffer* destination,
                                  TabSeriesContainerNode* series) {
        if (OnReadPixels) OnReadPixels(path, offset, count, requester, destination, series);
    };
    package.OnReadLUT = [this](const std::string& path, std::int32_t offset, std::int32_t count,
                               TnaAvailableDicomObjectBasis* requester, std::uint8_t* destination,
                               TabSeriesContainerNode* series) {
        if (OnReadLUT) OnReadLUT(path, offset, count, requester, destination, series);
    };
    package.OnReady = [this](TnaDicomPackageBasis* p) {
        if (OnPackageReady) OnPackageReady(p);
    };
}

void TabDicomPackageManager::DropRequestsOf(const TnaDicomPackageBasis& package, bool localizersOnly)
{
    if (!OnDropRequests) return;
    const TnaDicomPackageBasis* p = &package;
    // The package's requesters are gathered once: a queue of many requests
    // is not matched against every frame's view one request at a time.
    const std::unordered_set<const void*> owned = package.Requesters(localizersOnly);
    // Header requests go with the series they read (the localizer images
    // are never asked for header rows).
    OnDropRequests([p, &owned, localizersOnly](const void* requester) {
        return owned.count(requester) != 0 || (!localizersOnly && p->HoldsSeries(requester));
    });
}

void TabDicomPackageManager::Release(std::unique_ptr<TnaDicomPackageBasis> package)
{
    if (!package) return;
    DropRequestsOf(*package, false);
    if (FMemory) FMemory->Release(package.get());
    package.reset();
}

std::string TabDicomPackageManager::LoadPackage(std::unique_ptr<TabPatientContainerNode> node, TnaRecordList records,
                                                std::int32_t slot, bool mpr)
{
    if (slot < 1 || slot > kSlots) {
        ViewerLog("Series not loaded: slot " + std::to_string(slot) + " does not exist");
        return TranslateKey(FLanguages, "No_images_to_show");
    }
    // Null records go first, because the sorting and the plane check below dereference the
    // records.
    records.erase(std::remove(records.begin(), records.end(), nullptr), records.end());
    if (!HasDisplayableFrame(records)) {
        ViewerLog("Series not loaded: no record has a frame to show");
        return TranslateKey(FLanguages, "No_images_to_show");
    }
    if (mpr) {
        std::vector<const TabDICOMFileInfo*> list(records.begin(), records.end());
        std::string refusal = FMPRChecker.Check(list);
        if (!refusal.empty()) return refusal;
        // Sorting comes before the plane check, which takes the front record, now the one with the
        // largest z.
        OrderByZ(records);
        // The planes are as deep as the slices the package will make: they
        // are refused here, before a slice is made or read.
        refusal = FMPRChecker.CheckPlanes(*records.front(), TnaDicomPackageBasis::ViewsWithinBound(records, FFrameBound));
        if (!refusal.empty()) {
            ViewerLog("MPR not loaded: " + refusal);
            return refusal;
        }
    }
    std::unique_ptr<TnaDicomPackageBasis> package;
    if (mpr)
        package = std::make_unique<TnaDicomPackageMPR>(FTimers);
    else
        package = std::make_unique<TnaDicomPackageUsual>(FTimers);
    Bind(*package);

    auto& place = FSlots[std::size_t(slot - 1)];
    if (place) {
        // The slot is emptied before the event fires, so a listener that looks up the old package
        // with GetSlotOf gets 0, though the package itself is still alive.
        std::unique_ptr<TnaDicomPackageBasis> old = std::move(place);
        DropRequestsOf(*old, false);
        if (OnPackageReplaced) OnPackageReplaced(old.get());
        Release(std::move(old));
    }
    place = std::move(package);
    // The bound must be set before Load, and the package is already in its slot, so GetSlotOf
    // finds it if an event fires during loading.
    place->SetFrameBound(FFrameBound);
    place->Load(std::move(node), records);
    TellPastBound(*place);
    return {};
}

void TabDicomPackageManager::TellPastBound(const TnaDicomPackageBasis& package)
{
    const TabDICOMFileInfo* first = package.GetFirstFilePastBound();
    if (first == nullptr) return;
    // A record without a series has no folder to build on, so the bare file name is reported.
    const std::string path =
        first->FSeries ? first->FSeries->FilePathOf(first->FFileName.View()) : std::string(first->FFileName.View());
    const std::string why = package.PastBoundText();
    ViewerLog("Frames not shown: \"" + path + "\" " + why);
    if (OnFramesPastBound) OnFramesPastBound(path, why, first->FSeries);
}

void TabDicomPackageManager::SetLocalizerImages(std::unique_ptr<TabPatientContainerNode> node,
                                                const TnaRecordList& records, std::int32_t slot)
{
    // The cast gives null for an empty slot, a slot number out of range and an MPR package alike,
    // so one test covers them all.
    auto* usual = dynamic_cast<TnaDicomPackageUsual*>(GetPackage(slot));
    if (usual == nullptr) {
        ViewerLog("Localizer images not taken: slot " + std::to_string(slot) + " holds no ordinary series");
        return;
    }
    // Only requests for the localizer images are dropped, before those images are replaced; the
    // series' own reads stay queued.
    DropRequestsOf(*usual, true);
    if (FMemory) FMemory->Release(usual);
    usual->SetLocalizerImages(std::move(node), records);
    TellPastBound(*usual);
}

void TabDicomPackageManager::ReleasePackage(TnaDicomPackageBasis* package)
{
    if (!package) return;
    // Moving the pointer out leaves the slot empty. The caller's pointer dangles afterwards, and
    // OnPackageReplaced is not fired.
    for (auto& slot : FSlots)
        if (slot.get() == package) Release(std::move(slot));
}

void TabDicomPackageManager::MarkLUTFailed(TnaAvailableDicomObjectBasis* image)
{
    // The image is matched by its owner, so a report for one whose package has already gone
    // changes nothing.
    for (auto& slot : FSlots)
        if (slot && slot->OwnsRequester(image)) slot->MarkLUTFailed(image);
}
