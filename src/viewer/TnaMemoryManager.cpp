/*
 * Keeps image buffers within a byte budget by freeing some before allocating others. One counter
 * of free bytes belongs to the manager, and the helper objects hold pointers to it: freeing adds
 * what FreeBuffer returns and allocating subtracts what AllocateBuffer returns. An update sums the
 * missing sizes of a range, makes room for them, then allocates the range whether or not enough
 * room was found, so the counter can fall below zero. The budget has to be set before a package is
 * prepared, since the planner derives the package's capacity from it.
 */
#include "viewer/TnaMemoryManager.h"

#include <algorithm>

#include "display/canvas/TnaAvailableDicomObject.h"
#include "platform/PhysicalMemory.h"
#include "viewer/TnaDicomPackage.h"

// Package tools.

std::int64_t TnaMemoryManagerPackageTools::SizeOf(const TnaAvailableDicomObjectBasis* image)
{
    return image && image->GetShowPort() ? image->GetShowPort()->GetBufferSize() : 0;
}

bool TnaMemoryManagerPackageTools::HasBuffer(const TnaAvailableDicomObjectBasis* image)
{
    const TnaPixelsBuffer* buffer = image && image->GetShowPort() ? image->GetShowPort()->GetPixelsBuffer() : nullptr;
    // A pixels buffer object can exist without memory behind it, so both are tested.
    return buffer != nullptr && buffer->GetBuffer() != nullptr;
}

std::int64_t TnaMemoryManagerPackageTools::Free(TnaAvailableDicomObjectBasis* image)
{
    return image && image->GetShowPort() ? image->GetShowPort()->FreeBuffer() : 0;
}

std::int64_t TnaMemoryManagerPackageTools::Needed(const TnaObjectList& list, std::int32_t first, std::int32_t last)
{
    if (first < 0 || last < 0) return 0;
    std::int64_t sum = 0;
    // Images that already hold a buffer are left out, as their bytes were taken from the free
    // count when they were allocated.
    for (std::int32_t i = first; i <= last && i < std::int32_t(list.size()); ++i)
        if (!HasBuffer(list[std::size_t(i)])) sum += SizeOf(list[std::size_t(i)]);
    return sum;
}

std::vector<std::int64_t> TnaMemoryManagerPackageTools::SizesLargestFirst(const TnaObjectList& list)
{
    std::vector<std::int64_t> sizes;
    sizes.reserve(list.size());
    for (const auto* image : list) sizes.push_back(SizeOf(image));
    std::stable_sort(sizes.begin(), sizes.end(), std::greater<std::int64_t>());
    return sizes;
}

// One list.

bool TnaFreeListAdo::FreeOne(TnaAvailableDicomObjectBasis* image)
{
    *FFree += TnaMemoryManagerPackageTools::Free(image);
    return Enough();
}

void TnaFreeListAdo::Free(const TnaObjectList& list, std::int32_t first, std::int32_t last, bool forward)
{
    // Tested first because FreeOne tests only after it has freed an image.
    if (Enough()) return;
    const std::int32_t n = std::int32_t(list.size());
    if (first < 0 || last < 0) {
        first = 0;
        // With these bounds the first loop has nothing to do and the second covers the whole list
        // from its end, whatever the direction.
        last = -1;  // nothing before the range, everything after it
    }
    auto before = [&] {
        for (std::int32_t i = 0; i < first && i < n; ++i)
            if (FreeOne(list[std::size_t(i)])) return true;
        return false;
    };
    auto after = [&] {
        for (std::int32_t i = n - 1; i > last; --i)
            if (FreeOne(list[std::size_t(i)])) return true;
        return false;
    };
    // With ten images and the range 4 to 6, moving forward frees 0, 1, 2, 3 and then 9, 8, 7;
    // moving backward swaps the two groups. A side that returns true has freed enough, so the
    // other is left alone. Images inside the range are not touched.
    if (forward) {
        if (!before()) after();
    } else {
        if (!after()) before();
    }
}

void TnaFreeListAdo::FreeFromEnd(const TnaObjectList& list)
{
    // At least one image is processed before the first test, so callers check Enough() beforehand.
    // The decrement inside the condition lets the unsigned index reach 0 without wrapping.
    for (std::size_t i = list.size(); i-- > 0;)
        if (FreeOne(list[i])) return;
}

// One package.

void TnaFreeOneDicomPackage::FreeAll(TnaDicomPackageBasis* package)
{
    TiaMemoryManagerInterface* view = package->GetMemoryView();
    if (FList.Enough()) return;
    FList.FreeFromEnd(view->GetSecondaryList());
    if (FList.Enough()) return;
    FList.FreeFromEnd(view->GetPrimaryList());
}

void TnaFreeOneDicomPackage::FreeEverything(TnaDicomPackageBasis* package)
{
    TiaMemoryManagerInterface* view = package->GetMemoryView();
    // Does not stop at Enough(), since Release needs the package to give up all its buffers.
    for (const TnaObjectList* list : {&view->GetSecondaryList(), &view->GetPrimaryList()})
        for (std::size_t i = list->size(); i-- > 0;) *FFree += TnaMemoryManagerPackageTools::Free((*list)[i]);
}

void TnaFreeOneDicomPackage::FreeOutsideRanges(TnaDicomPackageBasis* package)
{
    TiaMemoryManagerInterface* view = package->GetMemoryView();
    // Images inside either range stay, so this may end with less free than was needed.
    FList.Free(view->GetSecondaryList(), view->GetSecondaryFirst(), view->GetSecondaryLast(),
               view->IsSecondaryForward());
    if (FList.Enough()) return;
    FList.Free(view->GetPrimaryList(), view->GetPrimaryFirst(), view->GetPrimaryLast(), view->IsPrimaryForward());
}

// Other packages.

bool TnaFreeMemory::IsProtected(const TnaDicomPackageBasis* p) const
{
    return std::find(FProtected.begin(), FProtected.end(), p) != FProtected.end();
}

void TnaFreeMemory::Ensure(TnaDicomPackageBasis* current, std::int64_t needed)
{
    FNeeded = needed;
    // The helper keeps its own copy of the target; without this it would stop at the previous
    // request's figure.
    FOne.SetNeeded(needed);
    // The comparison is strict: with exactly 100 bytes free and 100 needed, freeing still goes on.
    if (Enough()) return;
    // Activate appends to this list, so walking it from the front meets the least recently
    // activated package first.
    for (TnaDicomPackageBasis* p : *FPackages) {
        if (p == current || IsProtected(p)) continue;
        FOne.FreeAll(p);
        if (Enough()) return;
    }
    // The package on display is touched only when the others could not give enough.
    if (current) FOne.FreeOutsideRanges(current);
}

// Planner.

std::int32_t TnaMemoryManagerPreparationPackage::Capacity(const TiaMemoryManagerInterface& view) const
{
    std::int64_t reserve = 0;
    const TnaObjectList& secondary = view.GetSecondaryList();
    if (!secondary.empty()) {
        std::vector<std::int64_t> sizes = TnaMemoryManagerPackageTools::SizesLargestFirst(secondary);
        // A negative keep count becomes 0 before the cast, which would otherwise turn it into a
        // huge unsigned number.
        const std::size_t keep = std::min<std::size_t>(std::size_t(std::max(view.GetSecondaryKeepCount(), 0)),
                                                      sizes.size());
        for (std::size_t i = 0; i < keep; ++i) reserve += sizes[i];
    }
    const std::int64_t room = reserve > FBudget ? 0 : FBudget - reserve;
    std::int64_t sum = 0;
    std::int32_t count = 0;
    // Counting the largest images first makes the result hold wherever the range lies, as no other
    // choice of that many images is bigger. With a budget of 100 and 30 reserved, sizes 30, 20,
    // 20, 10 add up to 70 after three, so the capacity is 3.
    for (std::int64_t size : TnaMemoryManagerPackageTools::SizesLargestFirst(view.GetPrimaryList())) {
        if (sum + size > room) break;
        sum += size;
        ++count;
    }
    return std::max(count, 1);
}

// Manager.

TnaMemoryManager::TnaMemoryManager() : FOthers(&FFree, &FPackages), FOne(&FFree) {}

std::string TnaMemoryManager::SetBudget(std::int64_t bytes)
{
    FSeriesBudget = bytes;
    // The whole budget counts as free from here on, so this belongs before the first allocation.
    FFree = bytes;
    FPlanner.SetBudget(bytes);
    return {};
}

void TnaMemoryManager::Prepare(TnaDicomPackageBasis* package)
{
    if (!package || !package->GetMemoryView()) return;
    package->GetMemoryView()->SetPrimaryCapacity(FPlanner.Capacity(*package->GetMemoryView()));
}

void TnaMemoryManager::Activate(TnaDicomPackageBasis* package)
{
    if (!package) return;
    FCurrent = package;
    // Removed before being appended, so a package is listed once and the back is the most recently
    // activated.
    FPackages.erase(std::remove(FPackages.begin(), FPackages.end(), package), FPackages.end());
    FPackages.push_back(package);
    // Secondary images are allocated first; making room for the primary ones then spares those
    // inside the secondary range.
    UpdateSecondary();
    UpdatePrimary();
}

void TnaMemoryManager::Update(const TnaObjectList& list, std::int32_t first, std::int32_t last)
{
    // Even when nothing is missing, a free count of zero or less makes Ensure free buffers, which
    // recovers from an earlier overdraft.
    FOthers.Ensure(FCurrent, TnaMemoryManagerPackageTools::Needed(list, first, last));
    AllocateRange(list, first, last);
}

void TnaMemoryManager::UpdatePrimary()
{
    if (!FCurrent) return;
    TiaMemoryManagerInterface* view = FCurrent->GetMemoryView();
    Update(view->GetPrimaryList(), view->GetPrimaryFirst(), view->GetPrimaryLast());
}

void TnaMemoryManager::UpdateSecondary()
{
    if (!FCurrent) return;
    TiaMemoryManagerInterface* view = FCurrent->GetMemoryView();
    Update(view->GetSecondaryList(), view->GetSecondaryFirst(), view->GetSecondaryLast());
}

void TnaMemoryManager::AllocateRange(const TnaObjectList& list, std::int32_t first, std::int32_t last)
{
    if (first < 0 || last < 0) return;
    for (std::int32_t i = first; i <= last && i < std::int32_t(list.size()); ++i) {
        TnaAvailableDicomObjectBasis* image = list[std::size_t(i)];
        if (!image || !image->GetShowPort() || TnaMemoryManagerPackageTools::HasBuffer(image)) continue;
        // Not checked against the budget: what must be shown is allocated even if the count goes
        // negative.
        FFree -= image->GetShowPort()->AllocateBuffer();
        const TnaPixelsBuffer* buffer = image->GetShowPort()->GetPixelsBuffer();
        if (buffer && buffer->GetBuffer() == nullptr && buffer->GetRefusal().empty() && OnAllocationFailed)
            OnAllocationFailed(image);
    }
}

void TnaMemoryManager::Release(TnaDicomPackageBasis* package)
{
    if (!package) return;
    // Cleared so that later updates return early instead of using a released package.
    if (FCurrent == package) FCurrent = nullptr;
    if (package->GetMemoryView()) FOne.FreeEverything(package);
    FPackages.erase(std::remove(FPackages.begin(), FPackages.end(), package), FPackages.end());
}

// Main manager.

std::string TnaMainMemoryManager::ComputeBudget(std::int32_t)
{
    // Limited before the cast, so a huge unsigned size cannot become negative.
    FTotal = std::int64_t(std::min<std::uint64_t>(platform::PhysicalMemoryBytes(), std::uint64_t(INT64_MAX)));
    // A total of 60000000 bytes loses only the basic reserve and leaves 28542720; from
    // kLargeMachine up, both reserves are taken.
    FReserve = kReserve + (FTotal >= kLargeMachine ? kLargeReserve : 0);
    const std::int64_t budget = std::max<std::int64_t>(FTotal - FReserve, 0);
    SetBudget(budget);
    return {};
}

std::string TnaMainMemoryManager::Split(TnaDicomPackageBasis* a, TnaDicomPackageBasis* b, TnaDicomPackageBasis* c)
{
    // Linked packages are protected from being freed to make room for the active one.
    FOthers.Protect(a, b, c);
    // The leading 1 is the active series: with two linked packages, a budget of 900 becomes 300
    // for each. ComputeBudget must have run, or the total is still 0.
    const std::int64_t shares = 1 + (a != nullptr) + (b != nullptr) + (c != nullptr);
    FSeriesBudget = std::max<std::int64_t>(FTotal - FReserve, 0) / shares;
    FPlanner.SetBudget(FSeriesBudget);
    // The free count is only ever lowered here; a smaller share does not free any buffers by
    // itself.
    if (FSeriesBudget < FFree) FFree = FSeriesBudget;
    return {};
}
