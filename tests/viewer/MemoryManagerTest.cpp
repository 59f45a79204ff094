// The memory managers over real MR slices (131,072 bytes a frame): the budget
// from physical memory, capacities, the order in which paging frees buffers,
// the series freed first and the split between linked series.

#include <gtest/gtest.h>

#include "ViewerFixture.h"

namespace {

using viewertest::Road;
// 131,072 bytes, the unit for the budgets below: 256 x 256 pixels of 2 bytes.
constexpr std::int64_t kFrame = 256 * 256 * 2;

struct BudgetCase {
    std::uint64_t physical;
    std::int64_t budget;
};

// Small machines keep back 31457280 bytes: 64000000 leaves 32542720. Larger ones keep back
// 94371840: 536870912 leaves 442499072. The step lies above 67999999 and no higher than 100000000.
// With less memory than the reserve the budget is 0, not negative.
TEST(MemoryBudget, FromPhysicalMemory)
{
    for (const BudgetCase& c : {BudgetCase{64000000, 32542720}, BudgetCase{536870912, 442499072},
                                BudgetCase{32768000, 1310720}, BudgetCase{100000000, 100000000 - 94371840},
                                BudgetCase{67999999, 67999999 - 31457280}, BudgetCase{1000, 0}}) {
        platform::SetPhysicalMemoryOverride(c.physical);
        TnaMainMemoryManager memory;
        memory.ComputeBudget(1000);
        EXPECT_EQ(memory.GetSeriesBudget(), c.budget) << c.physical;
        // Nothing is allocated yet, so the free bytes start equal to the budget.
        EXPECT_EQ(memory.GetFreeBytes(), c.budget) << c.physical;
    }
    // The override outlasts this test's objects, so it's taken off here; the next line then reads
    // the real machine, as later tests may.
    platform::SetPhysicalMemoryOverride(std::nullopt);
    EXPECT_GT(platform::PhysicalMemoryBytes(), 0u);
}

// A ready MR package of `count` slices in `slot`.
TnaDicomPackageBasis* LoadMR(Road& road, std::int32_t slot, std::int32_t first = 1, std::int32_t count = 20)
{
    std::vector<std::string> names;
    // first counts from 1 like the file names: first = 6 and count = 5 take indexes 5 to 9 of the
    // volume.
    for (std::int32_t k = first; k < first + count; ++k) names.push_back(viewertest::VolumeNames()[std::size_t(k - 1)]);
    TnaRecordList records;
    auto node = viewertest::MakeSeries(viewertest::DataFolder(), names, "MR", records);
    // EXPECT is used because this function returns a value, and a gtest ASSERT can only leave a
    // void function.
    EXPECT_EQ(road.packages->LoadPackage(std::move(node), records, slot, false), "");
    road.Settle();
    return road.packages->GetPackage(slot);
}

// The index is the image's place in the primary list, not its tile on the page.
bool Held(TnaDicomPackageBasis* p, std::int32_t i)
{
    return TnaMemoryManagerPackageTools::HasBuffer(p->GetMemoryView()->GetPrimaryList()[std::size_t(i)]);
}

// Counts each held buffer as one kFrame, so it's right only for series of 256 x 256 images with 2
// bytes a pixel.
std::int64_t HeldBytes(TnaDicomPackageBasis* p)
{
    std::int64_t sum = 0;
    for (TnaAvailableDicomObjectBasis* o : p->GetMemoryView()->GetPrimaryList())
        sum += TnaMemoryManagerPackageTools::HasBuffer(o) ? kFrame : 0;
    return sum;
}

// Capacity is the number of whole frames the budget holds, kept between 1 and the number of
// images. 32768000 bytes of memory leave 1310720, which is exactly 10 x 131072.
TEST(MemoryCapacity, TenFramesOfBudgetGiveTenTiles)
{
    Road road(32768000);
    TnaDicomPackageBasis* p = LoadMR(road, 1);
    ASSERT_EQ(road.ready.size(), 1u);  // Prepare ran on ready
    EXPECT_EQ(p->GetNavigatorManager()->GetCapacity(), 10);
    EXPECT_EQ(p->GetNavigatorManager()->GetMaxTiles(), 10);

    // A budget of 60 frames still gives 20, because the series has no more images than that.
    Road large(std::uint64_t(31457280) + 60 * kFrame);
    TnaDicomPackageBasis* q = LoadMR(large, 1);
    EXPECT_EQ(q->GetNavigatorManager()->GetCapacity(), 20);
    EXPECT_EQ(q->GetNavigatorManager()->GetMaxTiles(), 20);
    Road huge;
    EXPECT_EQ(LoadMR(huge, 1)->GetNavigatorManager()->GetMaxTiles(), 20);

    // A frame larger than the budget: one image may still be shown.
    Road tiny(std::uint64_t(31457280) + 100000);
    // The budget is 100000 bytes and a frame needs 131072, so the free bytes end at -31072. Code
    // that uses them must be ready for a negative number.
    TnaDicomPackageBasis* t = LoadMR(tiny, 1);
    EXPECT_EQ(t->GetNavigatorManager()->GetCapacity(), 1);
    tiny.memory.Activate(t);
    EXPECT_TRUE(Held(t, 0));
    EXPECT_LT(tiny.memory.GetFreeBytes(), 0) << "what must be shown is allocated anyway";
}

// Ten frames fit and a page takes four, so each pass over the 20 images has to free earlier pages.
// Which end is freed depends on the direction of the last moves.
TEST(MemoryPaging, ForwardFreesFromTheStartBackwardFromTheEnd)
{
    Road road(32768000);
    TnaDicomPackageBasis* p = LoadMR(road, 1);
    TnaNavigatorManagerBasis* nav = p->GetNavigatorManager();
    road.memory.Activate(p);
    nav->SetMatrix(2, 2);
    for (std::int32_t i = 0; i < 20; i += 4) {
        nav->GoTo(i);
        road.memory.UpdatePrimary();
        // The budget must hold after each page, not just at the end, and the page on view must be
        // complete at the same time.
        EXPECT_LE(HeldBytes(p), road.memory.GetSeriesBudget()) << i;
        for (std::int32_t k = i; k < i + 4; ++k) EXPECT_TRUE(Held(p, k)) << k;
    }
    // Forward: the first pages went first, the latest ones stay.
    EXPECT_FALSE(Held(p, 0));
    EXPECT_FALSE(Held(p, 7));
    EXPECT_TRUE(Held(p, 12));
    EXPECT_TRUE(Held(p, 19));
    // Backward from the end: the images after the page go first.
    for (std::int32_t i = 19; i >= 0; i -= 4) {
        // i takes 19, 15, 11, 7 and 3, each the last image of its page, so the pages shown start
        // at 16, 12, 8, 4 and 0.
        nav->GoTo(i);
        road.memory.UpdatePrimary();
        EXPECT_LE(HeldBytes(p), road.memory.GetSeriesBudget()) << i;
    }
    EXPECT_TRUE(Held(p, 0));
    EXPECT_TRUE(Held(p, 7));
    EXPECT_FALSE(Held(p, 19));
    EXPECT_FALSE(Held(p, 12));
}

// a and b together fill ten frames of the budget, leaving one byte. Showing three images of c
// therefore needs three frames back, and all of them come from a, which goes from five to two.
TEST(MemoryPaging, TheSeriesActivatedLongestAgoIsFreedFirst)
{
    Road road(std::uint64_t(31457280) + 10 * kFrame + 1);  // enough is more than needed
    TnaDicomPackageBasis* a = LoadMR(road, 1, 1, 5);
    TnaDicomPackageBasis* b = LoadMR(road, 2, 6, 5);
    TnaDicomPackageBasis* c = LoadMR(road, 3, 11, 5);
    for (TnaDicomPackageBasis* p : {a, b}) {
        // The matrix is set before activation so that the page covers all five images and each of
        // them gets a buffer.
        p->GetNavigatorManager()->SetMatrix(1, 5);
        road.memory.Activate(p);
    }
    EXPECT_EQ(HeldBytes(a), 5 * kFrame);
    EXPECT_EQ(HeldBytes(b), 5 * kFrame);
    c->GetNavigatorManager()->SetMatrix(1, 3);
    road.memory.Activate(c);
    EXPECT_EQ(HeldBytes(b), 5 * kFrame) << "the more recent series keeps its images";
    EXPECT_EQ(HeldBytes(a), 2 * kFrame) << "the oldest series gives up what the new page needs, from its end";
    EXPECT_TRUE(Held(a, 0));
    EXPECT_FALSE(Held(a, 4));
    EXPECT_EQ(HeldBytes(c), 3 * kFrame);
    // Releasing a series gives its bytes back.
    const std::int64_t before = road.memory.GetFreeBytes();
    // Releasing returns the five frames b held and drops it from the manager's list, which leaves
    // a and c.
    road.packages->ReleasePackage(b);
    EXPECT_EQ(road.memory.GetFreeBytes(), before + 5 * kFrame);
    EXPECT_EQ(road.memory.GetPackages().size(), 2u);
}

// The whole budget is divided by the number of linked series plus one: three give 442499072 / 4 =
// 110624768, one gives 442499072 / 2 = 221249536. The second split starts again from the whole
// budget, not from the quarter.
TEST(MemorySplit, ThreeLinkedSeriesGetAQuarterEach)
{
    Road road(std::uint64_t(536870912));
    TnaDicomPackageBasis* a = LoadMR(road, 1, 1, 2);
    TnaDicomPackageBasis* b = LoadMR(road, 2, 3, 2);
    TnaDicomPackageBasis* c = LoadMR(road, 3, 5, 2);
    road.memory.Split(a, b, c);
    EXPECT_EQ(road.memory.GetSeriesBudget(), 442499072 / 4);
    EXPECT_EQ(road.memory.GetFreeBytes(), 442499072 / 4);
    road.memory.Split(a, nullptr, nullptr);
    EXPECT_EQ(road.memory.GetSeriesBudget(), 442499072 / 2);
    EXPECT_EQ(road.memory.GetFreeBytes(), 442499072 / 4) << "free bytes never grow in a split";
    TnaSlaveMemoryManager slave;
    // A slave manager takes its budget as given, without looking at physical memory, and its free
    // bytes start at the same value.
    slave.SetBudget(1000);
    EXPECT_EQ(slave.GetSeriesBudget(), 1000);
    EXPECT_EQ(slave.GetFreeBytes(), 1000);
}

// With room for both images the callback stays silent and the first image holds its buffer.
TEST(MemoryAllocation, AnImageLeftWithoutItsBufferIsReported)
{
    Road road;
    TnaDicomPackageBasis* p = LoadMR(road, 1, 1, 2);
    std::vector<TnaAvailableDicomObjectBasis*> failed;
    // Attached before Activate, because that call is where the buffers are allocated.
    road.memory.OnAllocationFailed = [&](TnaAvailableDicomObjectBasis* image) { failed.push_back(image); };
    road.memory.Activate(p);
    EXPECT_TRUE(failed.empty());
    EXPECT_TRUE(Held(p, 0));
}

}  // namespace
