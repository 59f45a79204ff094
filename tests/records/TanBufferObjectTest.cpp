/*
 * Checks a byte buffer that either owns its block or borrows one from its caller. FSize, FPosition
 * and FCursor describe the same state twice, so after most changes the tests confirm that the
 * cursor is the block start plus the position. The counters of live objects and blocks and the
 * allocation filter are static and shared by all buffers: the fixture compares the counters around
 * each test, and the filter forces failures to show that a failed call leaves its buffer as it
 * was. The last test repeats creation and release on several threads.
 */
#include "records/patients/TanBufferObject.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

namespace {

std::vector<unsigned char> Bytes(const TanBufferObject& b)
{
    return b.FBuffer ? std::vector<unsigned char>(b.FBuffer, b.FBuffer + b.FSize) : std::vector<unsigned char>();
}

// A buffer that grows may move to another block; a cursor still pointing into the old one shows up
// here. The position may equal the size, which is the end of the data. Without a block the cursor
// must be null.
void ExpectConsistent(const TanBufferObject& b)
{
    EXPECT_LE(b.FPosition, b.FSize);
    if (b.FBuffer)
        EXPECT_EQ(b.FCursor, b.FBuffer + b.FPosition);
    else
        EXPECT_EQ(b.FCursor, nullptr);
}

// Makes every allocation fail while it lives.
struct FailingAllocations {
    // The filter is static, so it refuses allocations of all buffers in the process, not just of
    // those in the test.
    FailingAllocations() { TanBufferObject::SetAllocationFilter([](std::size_t) { return false; }); }
    // Clearing the filter in the destructor restores allocation even when a test returns early
    // from a failed ASSERT.
    ~FailingAllocations() { TanBufferObject::SetAllocationFilter(nullptr); }
};

// Keeps the addresses as well as a copy of the bytes, so that a block replaced by another with the
// same content also counts as a change.
struct Snapshot {
    explicit Snapshot(const TanBufferObject& b)
        : buffer(b.FBuffer), cursor(b.FCursor), size(b.FSize), position(b.FPosition), owns(b.FOwnsBuffer), bytes(Bytes(b))
    {
    }
    void ExpectSame(const TanBufferObject& b) const
    {
        EXPECT_EQ(b.FBuffer, buffer);
        EXPECT_EQ(b.FCursor, cursor);
        EXPECT_EQ(b.FSize, size);
        EXPECT_EQ(b.FPosition, position);
        EXPECT_EQ(b.FOwnsBuffer, owns);
        EXPECT_EQ(Bytes(b), bytes);
    }
    unsigned char* buffer;
    unsigned char* cursor;
    std::uint32_t size;
    std::uint32_t position;
    bool owns;
    std::vector<unsigned char> bytes;
};

class TanBufferObjectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The counts at the start are the base, so a test does not depend on buffers living
        // elsewhere. Buffers local to a test body are destroyed before TearDown runs, and whatever
        // is still counted then has leaked.
        objects = TanBufferObject::LiveObjects();
        blocks = TanBufferObject::LiveBlocks();
    }
    void TearDown() override
    {
        EXPECT_EQ(TanBufferObject::LiveObjects(), objects);
        EXPECT_EQ(TanBufferObject::LiveBlocks(), blocks);
    }
    long objects = 0;
    long blocks = 0;
};

TEST_F(TanBufferObjectTest, NewBufferIsEmpty)
{
    TanBufferObject b;
    EXPECT_EQ(b.FBuffer, nullptr);
    EXPECT_EQ(b.FCursor, nullptr);
    EXPECT_EQ(b.FSize, 0u);
    EXPECT_EQ(b.FPosition, 0u);
    EXPECT_FALSE(b.FOwnsBuffer);
}

TEST_F(TanBufferObjectTest, GrowthKeepsBytesAndPosition)
{
    TanBufferObject b;
    // Appending nothing succeeds and allocates nothing, so the buffer stays without a block.
    EXPECT_TRUE(b.Append(0, nullptr));
    EXPECT_EQ(b.FBuffer, nullptr);
    EXPECT_EQ(TanBufferObject::LiveBlocks(), blocks);

    const unsigned char four[] = {1, 2, 3, 4};
    ASSERT_TRUE(b.Append(4, four));
    EXPECT_TRUE(b.FOwnsBuffer);
    EXPECT_EQ(b.FSize, 4u);
    EXPECT_EQ(b.FPosition, 0u);
    EXPECT_EQ(b.FCursor, b.FBuffer);
    EXPECT_EQ(TanBufferObject::LiveBlocks(), blocks + 1);

    b.Seek(3);
    // Without a source the new bytes are zero: 4 and 6 give 10 bytes, the last six of them 0. The
    // position stays at 3, since appending does not move it.
    ASSERT_TRUE(b.Append(6, nullptr));
    EXPECT_EQ(b.FSize, 10u);
    EXPECT_EQ(b.FPosition, 3u);
    EXPECT_EQ(Bytes(b), (std::vector<unsigned char>{1, 2, 3, 4, 0, 0, 0, 0, 0, 0}));
    ExpectConsistent(b);
    // Growing must release the block it replaces; the count stays at one.
    EXPECT_EQ(TanBufferObject::LiveBlocks(), blocks + 1);

    // Bytes of the buffer itself may be appended.
    ASSERT_TRUE(b.Append(4, b.FBuffer));
    // The source lay inside the block that was being grown, so its bytes had to be copied before
    // that block was released. The 10 bytes become 14, ending with the first four again.
    EXPECT_EQ(Bytes(b), (std::vector<unsigned char>{1, 2, 3, 4, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4}));
    ExpectConsistent(b);

    // Room for bytes written next (a body growing as it arrives): what was
    // there stays, and the size limit holds as for Append.
    ASSERT_TRUE(b.AppendForWriting(100000));
    EXPECT_EQ(b.FSize, 100014u);
    EXPECT_EQ(b.FPosition, 3u);
    // Only the 14 old bytes are compared; the contents of the new room are not part of the promise
    // until the caller writes them.
    EXPECT_EQ(std::vector<unsigned char>(b.FBuffer, b.FBuffer + 14),
              (std::vector<unsigned char>{1, 2, 3, 4, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4}));
    ExpectConsistent(b);
    // In 32 bits 100014 + 0xFFFFFFFF would wrap to 100013, a smaller size that looks valid. The
    // call has to refuse it and keep the size.
    EXPECT_FALSE(b.AppendForWriting(0xFFFFFFFFu));
    EXPECT_EQ(b.FSize, 100014u);
    EXPECT_EQ(TanBufferObject::LiveBlocks(), blocks + 1);
}

TEST_F(TanBufferObjectTest, SeekStaysInside)
{
    TanBufferObject b;
    ASSERT_TRUE(b.Append(10));
    struct Case {
        std::uint32_t to;
        std::uint32_t position;
    };
    // A target past the end is cut to the size, so 100 gives 10. 0xFFFFFFFF is treated as a large
    // number, not as -1, and gives 10 too.
    for (Case c : {Case{100, 10}, Case{4, 4}, Case{10, 10}, Case{0, 0}, Case{0xFFFFFFFFu, 10}}) {
        b.Seek(c.to);
        EXPECT_EQ(b.FPosition, c.position) << c.to;
        ExpectConsistent(b);
    }
    TanBufferObject empty;
    empty.Seek(5);
    EXPECT_EQ(empty.FPosition, 0u);
    EXPECT_EQ(empty.FCursor, nullptr);
}

TEST_F(TanBufferObjectTest, Truncate)
{
    struct Case {
        std::uint32_t size, position, cut;
        bool result;
        std::uint32_t newSize, newPosition;
    };
    // Cutting 4 of 12 bytes leaves 8: position 10 is pulled back to 8, position 3 stays. Cutting
    // all bytes or more returns false and empties the buffer. When an allocation fails the result
    // is false too, but there the buffer keeps its contents, so a caller cannot tell the two apart
    // by the result alone.
    const Case cases[] = {
        {12, 10, 4, true, 8, 8},  {12, 3, 4, true, 8, 3}, {8, 0, 8, false, 0, 0},
        {8, 5, 9, false, 0, 0},   {8, 5, 0xFFFFFFFFu, false, 0, 0}, {1, 1, 0, true, 1, 1},
    };
    for (const Case& c : cases) {
        TanBufferObject b;
        std::vector<unsigned char> source(c.size);
        // The bytes count up from 1, so kept data cannot be mistaken for zeroed memory.
        for (std::uint32_t i = 0; i < c.size; ++i) source[i] = static_cast<unsigned char>(i + 1);
        ASSERT_TRUE(b.Append(c.size, source.data()));
        b.Seek(c.position);
        EXPECT_EQ(b.Truncate(c.cut), c.result) << c.size << " - " << c.cut;
        EXPECT_EQ(b.FSize, c.newSize);
        EXPECT_EQ(b.FPosition, c.newPosition);
        EXPECT_EQ(Bytes(b), std::vector<unsigned char>(source.begin(), source.begin() + c.newSize));
        if (!c.result) {
            EXPECT_EQ(b.FBuffer, nullptr);
            EXPECT_FALSE(b.FOwnsBuffer);
        }
        ExpectConsistent(b);
    }
    TanBufferObject empty;
    // Cutting nothing from a buffer without a block is false, although cutting nothing from one
    // byte is true.
    EXPECT_FALSE(empty.Truncate(0));
}

TEST_F(TanBufferObjectTest, AdoptedBlockStaysItsOwners)
{
    std::vector<unsigned char> block(100);
    for (int i = 0; i < 100; ++i) block[static_cast<std::size_t>(i)] = static_cast<unsigned char>(i);
    const std::vector<unsigned char> original = block;
    {
        TanBufferObject b;
        // Given a pointer, Assign adopts the block without copying or counting it. The vector
        // releases that memory itself, so neither Clear nor the destructor of the buffer may do
        // so.
        ASSERT_TRUE(b.Assign(100, block.data()));
        EXPECT_EQ(b.FBuffer, block.data());
        EXPECT_FALSE(b.FOwnsBuffer);
        EXPECT_EQ(b.FSize, 100u);
        EXPECT_EQ(TanBufferObject::LiveBlocks(), blocks);
        b.Clear();
        EXPECT_EQ(b.FBuffer, nullptr);
        EXPECT_EQ(TanBufferObject::LiveBlocks(), blocks);
    }
    EXPECT_EQ(block, original);

    TanBufferObject b;
    ASSERT_TRUE(b.Assign(100, block.data()));
    b.Seek(50);
    const unsigned char more[] = {7, 8};
    // An adopted block cannot be grown in place. The 100 bytes move to an owned block together
    // with the 2 new ones, the position stays at 50, and the caller's block must come through
    // unchanged.
    ASSERT_TRUE(b.Append(2, more));
    EXPECT_TRUE(b.FOwnsBuffer);
    EXPECT_NE(b.FBuffer, block.data());
    EXPECT_EQ(b.FSize, 102u);
    EXPECT_EQ(b.FPosition, 50u);
    std::vector<unsigned char> expected = original;
    expected.push_back(7);
    expected.push_back(8);
    EXPECT_EQ(Bytes(b), expected);
    EXPECT_EQ(block, original);
    ExpectConsistent(b);

    // Truncating an adopted block copies what stays into an owned block.
    TanBufferObject c;
    ASSERT_TRUE(c.Assign(100, block.data()));
    ASSERT_TRUE(c.Truncate(60));
    EXPECT_TRUE(c.FOwnsBuffer);
    // Cutting 60 of 100 leaves the first 40 bytes.
    EXPECT_EQ(Bytes(c), std::vector<unsigned char>(original.begin(), original.begin() + 40));
    EXPECT_EQ(block, original);
}

TEST_F(TanBufferObjectTest, AssignOwnsZeroedBlock)
{
    TanBufferObject b;
    ASSERT_TRUE(b.Append(3));
    b.Seek(2);
    // Without a pointer Assign makes a zeroed block of its own. The 3-byte block is released, so
    // one block is counted, and the position goes from 2 back to 0.
    ASSERT_TRUE(b.Assign(16));
    EXPECT_TRUE(b.FOwnsBuffer);
    EXPECT_EQ(b.FSize, 16u);
    EXPECT_EQ(b.FPosition, 0u);
    EXPECT_EQ(Bytes(b), std::vector<unsigned char>(16, 0));
    EXPECT_EQ(TanBufferObject::LiveBlocks(), blocks + 1);
    ExpectConsistent(b);
}

TEST_F(TanBufferObjectTest, DeepCloneIsIndependent)
{
    auto source = std::unique_ptr<TanBufferObject>(new TanBufferObject);
    // The new of this class gives null when memory is refused, instead of throwing, so the pointer
    // is checked before use.
    ASSERT_NE(source, nullptr);
    const unsigned char bytes[] = {10, 11, 12, 13, 14};
    ASSERT_TRUE(source->Append(5, bytes));
    source->Seek(3);
    auto copy = source->Clone(true);
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->FOwnsBuffer);
    EXPECT_NE(copy->FBuffer, source->FBuffer);
    EXPECT_EQ(copy->FPosition, 3u);
    EXPECT_EQ(copy->FCursor, copy->FBuffer + 3);
    // Writing to the copy and growing it must not show in the source, and the copy must survive
    // the source being destroyed below.
    copy->FBuffer[0] = 99;
    ASSERT_TRUE(copy->Append(1));
    EXPECT_EQ(Bytes(*source), (std::vector<unsigned char>{10, 11, 12, 13, 14}));
    source.reset();
    EXPECT_EQ(Bytes(*copy), (std::vector<unsigned char>{99, 11, 12, 13, 14, 0}));

    // A shallow clone adopts the block.
    auto shallow = copy->Clone(false);
    // The shallow clone borrows the block of copy and is valid only as long as that block is. It
    // is declared after copy and therefore destroyed before it.
    ASSERT_NE(shallow, nullptr);
    EXPECT_EQ(shallow->FBuffer, copy->FBuffer);
    EXPECT_FALSE(shallow->FOwnsBuffer);
    EXPECT_EQ(shallow->FPosition, 3u);

    TanBufferObject empty;
    auto emptyCopy = empty.Clone(true);
    // An empty buffer still clones to an object; a null result is left to mean a failed
    // allocation.
    ASSERT_NE(emptyCopy, nullptr);
    EXPECT_EQ(emptyCopy->FBuffer, nullptr);
}

TEST_F(TanBufferObjectTest, AppendPastSizeLimitFailsUnchanged)
{
    TanBufferObject b;
    const unsigned char bytes[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    ASSERT_TRUE(b.Append(10, bytes));
    b.Seek(7);
    const Snapshot before(b);
    // With 10 bytes present, 0xFFFFFFFF - 9 is the smallest count that goes over the limit: the
    // sum is exactly 2^32 and would wrap to 0. One less would still fit.
    for (std::uint32_t n : {0xFFFFFFFFu, 0xFFFFFFFFu - 9u}) {
        EXPECT_FALSE(b.Append(n, nullptr)) << n;
        before.ExpectSame(b);
    }
    EXPECT_EQ(TanBufferObject::LiveBlocks(), blocks + 1);

    // Up to the limit exactly is a size, not an error (adopted, nothing allocated).
    TanBufferObject adopted;
    // Only 10 bytes are really behind this pointer. The size is merely stated, so nothing here may
    // read the contents, and the Append below must fail before it copies anything.
    ASSERT_TRUE(adopted.Assign(0xFFFFFFFFu, b.FBuffer));
    EXPECT_EQ(adopted.FSize, 0xFFFFFFFFu);
    EXPECT_FALSE(adopted.Append(1, nullptr));
    EXPECT_EQ(adopted.FSize, 0xFFFFFFFFu);
    adopted.Reset();
}

TEST_F(TanBufferObjectTest, FailedAllocationLeavesBufferUnchanged)
{
    TanBufferObject owned;
    const unsigned char bytes[] = {1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_TRUE(owned.Append(8, bytes));
    owned.Seek(6);
    std::vector<unsigned char> block(8, 5);
    TanBufferObject adopted;
    ASSERT_TRUE(adopted.Assign(8, block.data()));
    TanBufferObject empty;
    // The snapshots are taken before the filter is set, while all three kinds of buffer (owned,
    // adopted and empty) are still intact.
    const Snapshot ownedBefore(owned), adoptedBefore(adopted), emptyBefore(empty);
    {
        FailingAllocations failing;
        EXPECT_FALSE(owned.Append(4, bytes));
        // Shortening an owned buffer asks for a new block as well, so even this can fail and must
        // then keep all 8 bytes.
        EXPECT_FALSE(owned.Truncate(2));
        // The new block has to be obtained before the old one is given up, otherwise a failure
        // here would lose the data.
        EXPECT_FALSE(owned.Assign(4));
        EXPECT_EQ(owned.Clone(true), nullptr);
        ownedBefore.ExpectSame(owned);

        EXPECT_FALSE(adopted.Append(4, nullptr));
        EXPECT_FALSE(adopted.Truncate(2));
        adoptedBefore.ExpectSame(adopted);

        EXPECT_FALSE(empty.Append(1, bytes));
        EXPECT_FALSE(empty.Assign(1));
        emptyBefore.ExpectSame(empty);

        // An object that cannot be allocated is null and not counted.
        const long live = TanBufferObject::LiveObjects();
        // When an operator new that does not throw returns null, the constructor is not run, so
        // the live count cannot have gone up.
        TanBufferObject* none = new TanBufferObject;
        EXPECT_EQ(none, nullptr);
        EXPECT_EQ(TanBufferObject::LiveObjects(), live);
    }
    EXPECT_EQ(TanBufferObject::LiveBlocks(), blocks + 1);
    // The buffer that went through the failures is still usable once allocation works again.
    EXPECT_TRUE(owned.Append(4, bytes));
}

TEST_F(TanBufferObjectTest, ObjectsAndBlocksAreCounted)
{
    {
        std::unique_ptr<TanBufferObject> a(new TanBufferObject);
        std::unique_ptr<TanBufferObject> b(new TanBufferObject);
        EXPECT_EQ(TanBufferObject::LiveObjects(), objects + 2);
        ASSERT_TRUE(a->Append(5));
        ASSERT_TRUE(b->Assign(7));
        EXPECT_EQ(TanBufferObject::LiveBlocks(), blocks + 2);
        // Clear gives back the block but the object lives on, so only the block count drops.
        a->Clear();
        EXPECT_EQ(TanBufferObject::LiveBlocks(), blocks + 1);
    }
    EXPECT_EQ(TanBufferObject::LiveObjects(), objects);
    EXPECT_EQ(TanBufferObject::LiveBlocks(), blocks);
    // After the last buffer is gone new ones still work.
    std::unique_ptr<TanBufferObject> c(new TanBufferObject);
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->Append(3));
}

TEST(TanBufferObjectThreads, CreatedAndFreedOnSeveralThreadsEndAtZero)
{
    // Without the fixture there is no base to compare with: the counters must be exactly zero, and
    // any buffer alive elsewhere in the process fails the test at once.
    ASSERT_EQ(TanBufferObject::LiveObjects(), 0);
    ASSERT_EQ(TanBufferObject::LiveBlocks(), 0);
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < 8; ++t) {
        // t is captured by value because the loop changes it while the threads run. Failures are
        // only counted here and are checked on the main thread after the join.
        threads.emplace_back([t, &failures] {
            std::vector<std::unique_ptr<TanBufferObject>> held;
            for (int i = 0; i < 3000; ++i) {
                std::unique_ptr<TanBufferObject> b(new TanBufferObject);
                // Sizes run from 4 to 67 and are shifted by the thread number, so the threads ask
                // for different sizes at the same time.
                if (!b || !b->Append(static_cast<std::uint32_t>(4 + (i + t) % 64))) {
                    ++failures;
                    continue;
                }
                // A route: push and pop 4-byte addresses.
                const unsigned char address[4] = {10, 0, 0, static_cast<unsigned char>(t)};
                // The buffer already holds at least 4 bytes, so cutting the address off again
                // never empties it and Truncate returns true.
                if (!b->Append(4, address) || !b->Truncate(4)) ++failures;
                if (i % 3 == 0) {
                    auto copy = b->Clone(true);
                    if (!copy) ++failures;
                    held.push_back(std::move(copy));
                }
                held.push_back(std::move(b));
                // Dropping the 25 oldest buffers beyond 50 mixes releases with the allocations of
                // the other threads. The rest go when the lambda ends, before its thread can be
                // joined.
                if (held.size() > 50) held.erase(held.begin(), held.begin() + 25);
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(TanBufferObject::LiveObjects(), 0);
    EXPECT_EQ(TanBufferObject::LiveBlocks(), 0);
}

}  // namespace
