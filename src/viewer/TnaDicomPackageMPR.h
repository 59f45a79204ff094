// A series shown as three reconstructed views (axial, sagittal, coronal) of
// its slices, ordered by the caller; only a window of slices is in memory.
#pragma once

#include <memory>
#include <vector>

#include "display/mpr/TnaAvailableDicomObjectMPR.h"
#include "viewer/TnaDicomPackage.h"
#include "viewer/TnaMPRManager.h"

class TnaDicomPackageMPR : public TnaDicomPackageBasis {
public:
    explicit TnaDicomPackageMPR(TnaTimerFactory timers = {});
    ~TnaDicomPackageMPR() override;

    bool IsReady() const override;
    bool IsLocalizerCapable() const override { return false; }
    bool IsMPR() const override { return true; }
    void Load(std::unique_ptr<TabPatientContainerNode> node, const TnaRecordList& records) override;
    bool OwnsRequester(const void* requester, bool localizersOnly = false) const override;
    std::unordered_set<const void*> Requesters(bool localizersOnly = false) const override;

    TnaMPRManager* GetMPRManager() const { return FMPRManager.get(); }
    // Null while the list is empty, because front() on an empty list is undefined.
    TnaAvailableDicomObjectBasis* GetFirstSlice() const { return FSliceList.empty() ? nullptr : FSliceList.front(); }
    const TnaObjectList& GetSlices() const { return FSliceList; }
    const TnaObjectList& GetViews() const { return FShown; }

private:
    void DestroyViews();

    TnaTimerFactory FTimers;
    // Owns the slice objects, while FSliceList below holds plain pointers. Members are destroyed
    // in reverse order of declaration, so the views and FMPRManager are gone before the slices
    // are.
    std::vector<std::unique_ptr<TnaAvailableDicomObjectBasis>> FSlices;
    TnaObjectList FSliceList;
    TnaMPRSliceObjects FSliceObjects;
    std::vector<const TabDICOMFileInfo*> FSliceRecords;
    std::unique_ptr<TnaMPRManager> FMPRManager;
    std::unique_ptr<TnaAvailableDicomObjectMPRTop> FTop;
    std::unique_ptr<TnaAvailableDicomObjectMPRFront> FFront;
    std::unique_ptr<TnaAvailableDicomObjectMPRSide> FSide;
};

// Presents the package to the memory managers as two lists: the source slices are the primary
// images and the views the secondary ones.
class TiaMemoryManagerInterfaceMPR : public TiaMemoryManagerInterface {
public:
    explicit TiaMemoryManagerInterfaceMPR(TnaDicomPackageMPR* package) : FPackage(package) {}
    const TnaObjectList& GetPrimaryList() const override { return FPackage->GetSlices(); }
    std::int32_t GetPrimaryFirst() const override;
    std::int32_t GetPrimaryLast() const override;
    bool IsPrimaryForward() const override;
    // TnaMemoryManager::Prepare passes the planner's count here; it is at least 1, even when the
    // budget leaves no room or the list is empty.
    void SetPrimaryCapacity(std::int32_t n) override;
    const TnaObjectList& GetSecondaryList() const override { return FPackage->GetViews(); }
    std::int32_t GetSecondaryFirst() const override;
    std::int32_t GetSecondaryLast() const override;
    bool IsSecondaryForward() const override;
    // The planner sets aside the sizes of this many largest views before it counts slices: with a
    // budget of 100, three views of 2 and slices of 1, 94 slices fit.
    std::int32_t GetSecondaryKeepCount() const override { return 3; }

private:
    // Not owned: the package must outlive this object.
    TnaDicomPackageMPR* FPackage;
};
