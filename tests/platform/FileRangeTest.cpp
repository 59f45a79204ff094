/*
 * Reads ranges of a ten-byte file to check that they are cut at its end, and that a flag tells an
 * empty range from a missing file.
 */
#include "platform/FileRange.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

TEST(FileRange, ClipsToTheFileAndTellsAMissingFile)
{
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "orvenix_file_range.bin";
    {
        std::ofstream out(path, std::ios::binary);
        out << "0123456789";
    }
    struct Case {
        std::uint64_t offset, length;
        std::string bytes;
    };
    // Offset 6 with length 100 gives the last four bytes. For ~0ull, offset plus length would wrap
    // round to 4.
    const Case cases[] = {{0, 4, "0123"}, {6, 100, "6789"}, {9, 1, "9"}, {10, 5, ""}, {~0ull, 5, ""}, {3, 0, ""}};
    for (const Case& c : cases) {
        // Starts opposite to the expected value, so a flag left unset fails.
        bool opened = false;
        const std::vector<std::uint8_t> got = platform::ReadFileRange(path.string(), c.offset, c.length, &opened);
        EXPECT_TRUE(opened);
        EXPECT_EQ(std::string(got.begin(), got.end()), c.bytes) << c.offset << "+" << c.length;
    }
    std::filesystem::remove(path);
    bool opened = true;
    EXPECT_TRUE(platform::ReadFileRange(path.string(), 0, 4, &opened).empty());
    EXPECT_FALSE(opened);
}

}  // namespace
