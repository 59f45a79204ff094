// The memory managers: they keep frame buffers allocated only for the images
// that are about to be drawn, under a byte budget computed from the machine's
// physical memory, freeing first the series activated longest ago, then the
// current series' images farthest from where it is moving. They also tell
// each package how many images it may hold at once.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "viewer/TiaMemoryManagerInterface.h"

class TnaDicomPackageBasis;

// Sums buffer sizes.
class TnaMemoryManagerPackageTools {
public:
    static std::int64_t SizeOf(const TnaAvailableDicomObjectBasis* image);
    static bool HasBuffer(const TnaAvailableDicomObjectBasis* image);
    static std::int64_t Free(TnaAvailableDicomObjectBasis* image);
    // Sizes of the images in [first, last] that have no buffer (0 for a
    // negative bound).
    static std::int64_t Needed(const TnaObjectList& list, std::int32_t first, std::int32_t last);
    // The list's sizes, largest first (equal sizes keep their order).
    static std::vector<std::int64_t> SizesLargestFirst(const TnaObjectList& list);
};

// Frees images of one list around a range until enough bytes are free.
class TnaFreeListAdo {
public:
    explicit TnaFreeListAdo(std::int64_t* freeBytes) : FFree(freeBytes) {}
    void SetNeeded(std::int64_t n) { FNeeded = n; }
    bool Enough() const { return *FFree > FNeeded; }
    // Moving forward: before the range from index 0 up, then after it from
    // the end down; backward: after it first, then before it.
    void Free(const TnaObjectList& list, std::int32_t first, std::int32_t last, bool forward);
    // Frees from the end of the list backwards.
    void FreeFromEnd(const TnaObjectList& list);

private:
    bool FreeOne(TnaAvailableDicomObjectBasis* image);
    std::int64_t* FFree;
    std::int64_t FNeeded = 0;
};

// Frees images of one package.
class TnaFreeOneDicomPackage {
public:
    explicit TnaFreeOneDicomPackage(std::int64_t* freeBytes) : FFree(freeBytes), FList(freeBytes) {}
    void SetNeeded(std::int64_t n)
    {
        FNeeded = n;
        FList.SetNeeded(n);
    }
    // Secondary images from the end, then primary ones, until enough is free.
    void FreeAll(TnaDicomPackageBasis* package);
    // Every buffer, whatever is free.
    void FreeEverything(TnaDicomPackageBasis* package);
    void FreeOutsideRanges(TnaDicomPackageBasis* package);

private:
    std::int64_t* FFree;
    std::int64_t FNeeded = 0;
    TnaFreeListAdo FList;
};

// Makes room: other packages first (least recently activated first), then the
// current package outside its ranges.
class TnaFreeMemory {
public:
    TnaFreeMemory(std::int64_t* freeBytes, const std::vector<TnaDicomPackageBasis*>* packages)
        : FFree(freeBytes), FPackages(packages), FOne(freeBytes)
    {
    }
    void Protect(TnaDicomPackageBasis* a, TnaDicomPackageBasis* b, TnaDicomPackageBasis* c) { FProtected = {a, b, c}; }
    void Ensure(TnaDicomPackageBasis* current, std::int64_t needed);

private:
    bool Enough() const { return *FFree > FNeeded; }
    bool IsProtected(const TnaDicomPackageBasis* p) const;
    std::int64_t* FFree;
    std::int64_t FNeeded = 0;
    std::array<TnaDicomPackageBasis*, 3> FProtected{};
    const std::vector<TnaDicomPackageBasis*>* FPackages;
    TnaFreeOneDicomPackage FOne;
};

// Plans how many primary images a package may hold.
class TnaMemoryManagerPreparationPackage {
public:
    void SetBudget(std::int64_t bytes) { FBudget = bytes; }
    std::int64_t GetBudget() const { return FBudget; }
    // At least 1: what must be shown is allocated anyway.
    std::int32_t Capacity(const TiaMemoryManagerInterface& view) const;

private:
    std::int64_t FBudget = 0;
};

class TnaMemoryManager {
public:
    TnaMemoryManager();
    virtual ~TnaMemoryManager() = default;
    TnaMemoryManager(const TnaMemoryManager&) = delete;
    TnaMemoryManager& operator=(const TnaMemoryManager&) = delete;

    std::string SetBudget(std::int64_t bytes);
    std::int64_t GetSeriesBudget() const { return FSeriesBudget; }
    std::int64_t GetFreeBytes() const { return FFree; }
    void Prepare(TnaDicomPackageBasis* package);
    void Activate(TnaDicomPackageBasis* package);
    void UpdatePrimary();
    void UpdateSecondary();
    void Release(TnaDicomPackageBasis* package);
    TnaDicomPackageBasis* GetCurrentPackage() const { return FCurrent; }
    const std::vector<TnaDicomPackageBasis*>& GetPackages() const { return FPackages; }

    // An image of a range needed now that was left without a buffer although
    // its frame is not refused: its memory could not be had.
    std::function<void(TnaAvailableDicomObjectBasis* image)> OnAllocationFailed;

protected:
    void Update(const TnaObjectList& list, std::int32_t first, std::int32_t last);
    void AllocateRange(const TnaObjectList& list, std::int32_t first, std::int32_t last);

    std::vector<TnaDicomPackageBasis*> FPackages;
    std::int64_t FFree = 0;
    std::int64_t FSeriesBudget = 0;
    TnaMemoryManagerPreparationPackage FPlanner;
    TnaFreeMemory FOthers;
    TnaFreeOneDicomPackage FOne;
    TnaDicomPackageBasis* FCurrent = nullptr;
};

class TnaMainMemoryManager : public TnaMemoryManager {
public:
    static constexpr std::int64_t kReserve = 31457280;        // 30 MiB
    static constexpr std::int64_t kLargeReserve = 62914560;   // a further 60 MiB
    static constexpr std::int64_t kLargeMachine = 68000000;

    // The budget from the physical memory the process may use; the count is
    // not used.
    std::string ComputeBudget(std::int32_t count = 0);
    // Divides the budget between the active series and up to three linked
    // ones (which slave managers serve).
    std::string Split(TnaDicomPackageBasis* a, TnaDicomPackageBasis* b, TnaDicomPackageBasis* c);
    std::int64_t GetTotal() const { return FTotal; }
    std::int64_t GetReserve() const { return FReserve; }

private:
    std::int64_t FTotal = 0;
    std::int64_t FReserve = 0;
};

class TnaSlaveMemoryManager : public TnaMemoryManager {};
