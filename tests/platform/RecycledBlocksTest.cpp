/*
 * Checks a store of freed memory blocks that are kept for reuse instead of going back to the
 * system. Blocks come from AllocateZeroedBlock or AllocateBlock and return through
 * FreeRecycledBlock, which keeps those that are large enough while bounds on bytes and number
 * allow. RecycledBlockCount shows how many are waiting, and equal pointers show that a block was
 * reused. The tests fill blocks with a pattern before freeing them, so that missing clearing would
 * be noticed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/RecycledBlocks.h"

namespace {

using platform::AllocateZeroedBlock;
using platform::FreeRecycledBlock;
using platform::kRecycledBlockMinimum;
using platform::RecycledBlockCount;

// Compares in steps of 64 KiB against a static block of zeros; the last step is cut to what
// remains. A size of zero counts as all zero.
bool AllZero(const unsigned char* bytes, std::size_t size)
{
    static const unsigned char zeros[1 << 16] = {};
    for (std::size_t at = 0; at < size; at += sizeof zeros)
        if (std::memcmp(bytes + at, zeros, std::min(sizeof zeros, size - at)) != 0) return false;
    return true;
}

// The store outlives a single test, so it is emptied before and after each one. The exact counts
// below rely on starting from none.
class RecycledBlocks : public ::testing::Test {
protected:
    void SetUp() override { platform::ReleaseRecycledBlocks(); }
    void TearDown() override { platform::ReleaseRecycledBlocks(); }
};

TEST_F(RecycledBlocks, AFreedLargeBlockServesTheNextRequestOfAboutItsSizeZeroed)
{
    const std::size_t size = 5 * kRecycledBlockMinimum + 123;
    unsigned char* first = AllocateZeroedBlock(size);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(AllZero(first, size));
    std::memset(first, 0xAB, size);
    FreeRecycledBlock(first);
    EXPECT_EQ(RecycledBlockCount(), 1u);

    // A slightly smaller request still takes the kept block, and the count falls to 0 because the
    // block now belongs to the caller again.
    unsigned char* second = AllocateZeroedBlock(size - 1000);
    EXPECT_EQ(second, first);
    EXPECT_EQ(RecycledBlockCount(), 0u);
    EXPECT_TRUE(AllZero(second, size - 1000)) << "a reused block comes back zero-filled";
    // Still an ordinary malloc block.
    auto* grown = static_cast<unsigned char*>(std::realloc(second, size * 2));
    // realloc accepts only a pointer that malloc or its relatives gave, so a block must start
    // exactly where malloc placed it. From here on the old pointer must not be used.
    ASSERT_NE(grown, nullptr);
    grown[size * 2 - 1] = 1;
    FreeRecycledBlock(grown);
}

TEST_F(RecycledBlocks, WhatIsKeptAndWhatIsGivenBack)
{
    struct Case {
        const char* label;
        std::size_t freed;
        std::size_t requested;
        bool kept;
        bool reused;
    };
    // The sizes are multiples of the smallest block that is kept, so the cases hold if that
    // constant changes, as long as 100 times it stays above the byte bound.
    const std::size_t mb = kRecycledBlockMinimum;
    // In the second case half of the block is 4 units, so a request of 3 is too small to take it.
    // In the third, 3 units do not fit into 2.
    for (const Case& c : {Case{"small blocks go back at once", mb / 2, mb / 2, false, false},
                          Case{"a request of less than half the block does not take it", 8 * mb, 3 * mb, true, false},
                          Case{"a request larger than the block does not take it", 2 * mb, 3 * mb, true, false},
                          Case{"a block beyond the byte bound goes back", 100 * mb, 100 * mb, false, false},
                          Case{"a block of exactly the size is taken", 2 * mb, 2 * mb, true, true}}) {
        // Each case ends by freeing a block that may be kept, which would otherwise be counted in
        // the next case.
        platform::ReleaseRecycledBlocks();
        unsigned char* block = AllocateZeroedBlock(c.freed);
        ASSERT_NE(block, nullptr) << c.label;
        FreeRecycledBlock(block);
        EXPECT_EQ(RecycledBlockCount(), c.kept ? 1u : 0u) << c.label;
        unsigned char* next = AllocateZeroedBlock(c.requested);
        ASSERT_NE(next, nullptr) << c.label;
        // A kept block that is not taken stays kept; the one taken is the block.
        EXPECT_EQ(RecycledBlockCount(), c.kept && !c.reused ? 1u : 0u) << c.label;
        // Addresses are compared only for a reused block. In the other cases malloc may return the
        // same address by chance, so a difference cannot be demanded.
        if (c.reused) {
            EXPECT_EQ(next, block) << c.label;
        }
        EXPECT_TRUE(AllZero(next, c.requested)) << c.label;
        FreeRecycledBlock(next);
    }
}

TEST_F(RecycledBlocks, UnfilledRequestsTakeKeptBlocksAndGiveOrdinaryOnes)
{
    const std::size_t size = 3 * kRecycledBlockMinimum;
    unsigned char* first = AllocateZeroedBlock(size);
    ASSERT_NE(first, nullptr);
    FreeRecycledBlock(first);
    ASSERT_EQ(RecycledBlockCount(), 1u);
    // A kept block serves an unfilled request of about its size; it is
    // writable to its end and goes back like any other.
    unsigned char* second = platform::AllocateBlock(size - 10);
    EXPECT_EQ(second, first);
    EXPECT_EQ(RecycledBlockCount(), 0u);
    // Leaves the block dirty, so that the check of the third one proves it was cleared.
    std::memset(second, 0x5A, size - 10);
    FreeRecycledBlock(second);
    EXPECT_EQ(RecycledBlockCount(), 1u);
    // A later zero-filled request gets the same block cleared.
    unsigned char* third = AllocateZeroedBlock(size);
    EXPECT_EQ(third, first);
    EXPECT_TRUE(AllZero(third, size));
    FreeRecycledBlock(third);
    // Small and empty unfilled requests come from malloc.
    for (std::size_t n : {std::size_t{0}, std::size_t{100}, kRecycledBlockMinimum / 2}) {
        unsigned char* block = platform::AllocateBlock(n);
        // Even a request for no bytes gives a pointer that is not null.
        ASSERT_NE(block, nullptr) << n;
        if (n > 0) block[n - 1] = 1;
        FreeRecycledBlock(block);
    }
    // Still the third block alone: the ones from the loop are below the minimum and were not kept.
    EXPECT_EQ(RecycledBlockCount(), 1u);
}

TEST_F(RecycledBlocks, OnlyAFewBlocksAreKept)
{
    std::vector<unsigned char*> blocks;
    // All ten are allocated before the first is freed. Freeing in between would let one block
    // serve every request, and the bound would never be reached.
    for (int i = 0; i < 10; ++i) blocks.push_back(AllocateZeroedBlock(2 * kRecycledBlockMinimum));
    for (unsigned char* b : blocks) FreeRecycledBlock(b);
    // Only a range is checked, from one to four, so the exact bound may change within it.
    EXPECT_GE(RecycledBlockCount(), 1u);
    EXPECT_LE(RecycledBlockCount(), 4u);
    platform::ReleaseRecycledBlocks();
    EXPECT_EQ(RecycledBlockCount(), 0u);
}

TEST_F(RecycledBlocks, EmptyRequestsGiveADistinctBlockAndNullIsIgnored)
{
    unsigned char* block = AllocateZeroedBlock(0);
    EXPECT_NE(block, nullptr);
    FreeRecycledBlock(block);
    FreeRecycledBlock(nullptr);
}

}  // namespace
