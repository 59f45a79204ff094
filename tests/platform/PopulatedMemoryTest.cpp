#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/PopulatedMemory.h"

namespace {

std::size_t PageSize() { return std::size_t(::sysconf(_SC_PAGESIZE)); }

// How many of the pages of [block, block + size) are present; -1 when the
// range is not mapped.
long PresentPages(void* block, std::size_t size)
{
    const std::size_t pages = (size + PageSize() - 1) / PageSize();
    std::vector<unsigned char> present(pages);
    if (::mincore(block, size, present.data()) != 0) return errno == ENOMEM ? -1 : -2;
    long n = 0;
    for (unsigned char p : present) n += p & 1;
    return n;
}

// A block of a size that is not a whole number of pages: zero throughout,
// every page present before it is touched, writable to its last byte, and
// unmapped once given back.
TEST(PopulatedMemory, ABlockIsZeroPresentWritableAndGivenBack)
{
    const std::size_t size = 3 * PageSize() * 64 + 123;
    auto* block = static_cast<unsigned char*>(platform::MapPopulated(size));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(PresentPages(block, size), long((size + PageSize() - 1) / PageSize()));
    std::vector<unsigned char> zeros(size, 0);
    EXPECT_EQ(std::memcmp(block, zeros.data(), size), 0);
    std::memset(block, 0x5A, size);
    EXPECT_EQ(block[size - 1], 0x5A);
    platform::UnmapPopulated(block, size);
    EXPECT_EQ(PresentPages(block, size), -1);
}

TEST(PopulatedMemory, NothingIsMappedForNoBytesAndNullIsNotGivenBack)
{
    EXPECT_EQ(platform::MapPopulated(0), nullptr);
    platform::UnmapPopulated(nullptr, 4096);
}

}  // namespace
