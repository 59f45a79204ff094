/*
 * Shows a series as three views, top, side and front, computed over its slices instead of the
 * slices themselves. Load makes one slice object per frame, then the views and their manager,
 * which work on this package's slice vectors through pointers. The vectors must therefore be
 * filled before the views are made and changed only after DestroyViews. Readiness depends on the
 * slices' tables alone. For the memory managers, the primary range comes from the view manager and
 * the secondary one from the navigator's page.
 */
#include "viewer/TnaDicomPackageMPR.h"

#include "records/patients/TabPatientList.h"
#include "viewer/lens/TnaMagnifierManager.h"

// The factory is copied to the base, not moved, because each load needs it again for a new view
// manager.
TnaDicomPackageMPR::TnaDicomPackageMPR(TnaTimerFactory timers) : TnaDicomPackageBasis(timers), FTimers(timers)
{
    FMemoryView = std::make_unique<TiaMemoryManagerInterfaceMPR>(this);
    FNavigator = std::make_unique<TnaNavigatorManagerMPR>();
    FMagnifier = std::make_unique<TnaMagnifierManagerMPR>(this, nullptr);
    FImageProcessing->SetRotationEnabled(false);
}

TnaDicomPackageMPR::~TnaDicomPackageMPR()
{
    FReadyTimer->Stop();
    FMagnifier.reset();
    // The views go before the slice vectors they point to.
    DestroyViews();
    FSliceObjects.clear();
    FSliceList.clear();
    FSlices.clear();
}

void TnaDicomPackageMPR::DestroyViews()
{
    // Users go before what they use: the list of raw pointers, then the manager holding the views'
    // ports, then the views.
    FShown.clear();
    FMPRManager.reset();
    FTop.reset();
    FFront.reset();
    FSide.reset();
}

void TnaDicomPackageMPR::Load(std::unique_ptr<TabPatientContainerNode> node, const TnaRecordList& records)
{
    // The old views and slices go before the node that holds their records.
    DestroyViews();
    FSliceObjects.clear();
    FSliceList.clear();
    FSlices.clear();
    FSliceRecords.clear();
    StartLoad(std::move(node), records);
    CreateObjects<TnaAvailableDicomObjectMPRContainer>(records, FSlices);
    FSliceList = Pointers(FSlices);
    for (auto& s : FSlices) {
        // The cast holds because CreateObjects was asked for this very type. The vectors keep the
        // same index for a slice, so a record of 3 frames appears 3 times in FSliceRecords.
        FSliceObjects.push_back(static_cast<TnaAvailableDicomObjectMPRContainer*>(s.get()));
        FSliceRecords.push_back(s->GetFileInfo());
    }

    FImageProcessing->SetApplyToAll(true);
    // Taken as true without comparing the slices' records.
    FHomogeneous = true;
    // The navigator moves among the three views, however many slices there are.
    FNavigator->SetCount(3);
    FNavigator->Reset();

    // The first slice's record's, not known (-1) until the slices' files
    // teach it.
    const TsgDICOMFileInfoWithPixelRepresentation* firstSlice =
        FSlices.empty() ? nullptr : FSlices.front()->GetFileInfo();
    // Without slices this is 0, so -1 is passed on only from a real record.
    const std::int32_t pixelRepresentation = firstSlice ? firstSlice->FPixelRepresentation : 0;
    FTop = std::make_unique<TnaAvailableDicomObjectMPRTop>(&FSliceRecords, pixelRepresentation, &FSliceObjects);
    FFront = std::make_unique<TnaAvailableDicomObjectMPRFront>(&FSliceRecords, pixelRepresentation, &FSliceObjects);
    FSide = std::make_unique<TnaAvailableDicomObjectMPRSide>(&FSliceRecords, pixelRepresentation, &FSliceObjects);
    FMPRManager = std::make_unique<TnaMPRManager>(FTop->GetShowPortMPR(), FFront->GetShowPortMPR(),
                                                  FSide->GetShowPortMPR(), &FSliceObjects, FTimers);
    // The order sets the navigator's indexes: 0 is top, 1 is side and 2 is front, unlike the order
    // in which they are made.
    FShown = {FTop.get(), FSide.get(), FFront.get()};

    FZoom->BindImages();
    FImageProcessing->SetApplyToAll(true);
    FWindowLevel->SetApplyToAll(true);
    FZoom->SetApplyToAll(true);
    StartReadyPoll();
}

bool TnaDicomPackageMPR::IsReady() const
{
    for (TnaAvailableDicomObjectBasis* o : FSliceList)
        if (!IsLUTAnswered(o)) return false;
    return true;
}

bool TnaDicomPackageMPR::OwnsRequester(const void* requester, bool localizersOnly) const
{
    // This package keeps no localizer images, so a request limited to them matches nothing.
    if (localizersOnly) return false;
    for (TnaAvailableDicomObjectBasis* o : FSliceList)
        if (requester == o || requester == o->GetShowPort()) return true;
    // The three views are requesters in their own right, besides the slices.
    for (TnaAvailableDicomObjectBasis* o : FShown)
        if (requester == o || requester == o->GetShowPort()) return true;
    return false;
}

std::unordered_set<const void*> TnaDicomPackageMPR::Requesters(bool localizersOnly) const
{
    std::unordered_set<const void*> owned;
    if (localizersOnly) return owned;
    for (const TnaObjectList* list : {&FSliceList, &FShown})
        for (TnaAvailableDicomObjectBasis* o : *list) {
            owned.insert(o);
            owned.insert(o->GetShowPort());
        }
    return owned;
}

std::int32_t TiaMemoryManagerInterfaceMPR::GetPrimaryFirst() const
{
    // Until the first load there is no manager, and -1 for both ends stands for no slices.
    return FPackage->GetMPRManager() ? FPackage->GetMPRManager()->GetFirstSlice() : -1;
}
std::int32_t TiaMemoryManagerInterfaceMPR::GetPrimaryLast() const
{
    return FPackage->GetMPRManager() ? FPackage->GetMPRManager()->GetLastSlice() : -1;
}
bool TiaMemoryManagerInterfaceMPR::IsPrimaryForward() const
{
    return FPackage->GetMPRManager() ? FPackage->GetMPRManager()->IsForward() : true;
}
void TiaMemoryManagerInterfaceMPR::SetPrimaryCapacity(std::int32_t n)
{
    // The capacity is split: the page stays at the three views while `n` sizes the window of
    // slices. With 40, the navigator gets 3 and the manager 40.
    FPackage->GetNavigatorManager()->SetCapacity(3);
    if (FPackage->GetMPRManager()) FPackage->GetMPRManager()->SetWindowSize(n);
}
// The secondary range is the navigator's page, which counts views and not slices.
std::int32_t TiaMemoryManagerInterfaceMPR::GetSecondaryFirst() const
{
    return FPackage->GetNavigatorManager()->GetPageStart();
}
std::int32_t TiaMemoryManagerInterfaceMPR::GetSecondaryLast() const
{
    return FPackage->GetNavigatorManager()->GetPageEnd();
}
bool TiaMemoryManagerInterfaceMPR::IsSecondaryForward() const { return FPackage->GetNavigatorManager()->IsForward(); }
