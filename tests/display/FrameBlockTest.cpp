// The frame block keeps its memory and its size together.

#include <gtest/gtest.h>

#include <utility>

#include "display/pixels/TnaFrameBlock.h"

TEST(FrameBlock, SizeFollowsTheMemoryThroughMovesAndRelease)
{
    TnaFrameBlock empty;
    EXPECT_TRUE(empty.Empty());
    EXPECT_EQ(empty.Size(), 0);
    for (std::int64_t bad : {std::int64_t(0), std::int64_t(-5)}) {
        const TnaFrameBlock none = TnaFrameBlock::Zeroed(bad);
        EXPECT_TRUE(none.Empty()) << bad;
        EXPECT_EQ(none.Size(), 0) << bad;
    }
    TnaFrameBlock a = TnaFrameBlock::Zeroed(12);
    ASSERT_FALSE(a.Empty());
    EXPECT_EQ(a.Size(), 12);
    for (std::int64_t i = 0; i < 12; ++i) EXPECT_EQ(a.Data()[i], 0) << i;
    a.Data()[11] = 7;
    TnaFrameBlock b = std::move(a);
    EXPECT_TRUE(a.Empty());  // NOLINT(bugprone-use-after-move): the moved-from block is empty by contract
    EXPECT_EQ(a.Size(), 0);
    EXPECT_EQ(b.Size(), 12);
    EXPECT_EQ(b.Data()[11], 7);
    TnaFrameBlock c = TnaFrameBlock::Zeroed(3);
    c = std::move(b);
    EXPECT_EQ(c.Size(), 12);
    EXPECT_EQ(c.Data()[11], 7);
    c.Release();
    EXPECT_TRUE(c.Empty());
    EXPECT_EQ(c.Size(), 0);
}

// Blocks of a frame's size are zero and keep their memory through moves, and
// moving one block over another gives the other's memory back.
TEST(FrameBlock, LargeBlocksAreZeroAndMoveLikeSmallOnes)
{
    const std::int64_t size = TnaFrameBlock::kMappedMinimum * 4 + 7;
    TnaFrameBlock a = TnaFrameBlock::Zeroed(size);
    ASSERT_FALSE(a.Empty());
    EXPECT_EQ(a.Size(), size);
    for (std::int64_t i = 0; i < size; ++i) ASSERT_EQ(a.Data()[i], 0) << i;
    a.Data()[size - 1] = 9;
    TnaFrameBlock b = TnaFrameBlock::Zeroed(size);
    b = std::move(a);
    EXPECT_EQ(b.Size(), size);
    EXPECT_EQ(b.Data()[size - 1], 9);
    TnaFrameBlock small = TnaFrameBlock::Zeroed(16);
    small = std::move(b);
    EXPECT_EQ(small.Size(), size);
    small.Release();
    EXPECT_TRUE(small.Empty());
}
