#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "platform/FileIdPath.h"

namespace fs = std::filesystem;

namespace {

class FileIdPathTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::random_device rd;
        root = fs::temp_directory_path() / ("orvenix-fileid-" + std::to_string(rd()));
        fs::create_directories(root / "PT0" / "St1");
        fs::create_directories(root / "Both");
        std::ofstream(root / "PT0" / "St1" / "Im1") << "x";
        std::ofstream(root / "Both" / "ABC") << "upper";
        std::ofstream(root / "Both" / "abc") << "lower";
        std::ofstream(root / "TOP") << "x";
    }
    void TearDown() override { fs::remove_all(root); }
    fs::path root;
};

}  // namespace

TEST_F(FileIdPathTest, ExactThenCaseInsensitivePerComponent)
{
    const std::string r = root.string();
    struct Case {
        const char* id;
        const char* expected;  // relative to the folder; null: refused or missing
    };
    const Case cases[] = {
        {"PT0\\St1\\Im1", "PT0/St1/Im1"},
        {"pt0\\ST1\\IM1", "PT0/St1/Im1"},
        {"PT0/St1/Im1", "PT0/St1/Im1"},
        {"TOP", "TOP"},
        {"top", "TOP"},
        {"Both\\abc", "Both/abc"},  // an exact name wins over other matches
        {"Both\\ABC", "Both/ABC"},
        {"Both\\Abc", "Both/ABC"},  // several matches: the first in sorted order
        {"PT0\\St1\\Im2", nullptr},
        {"", nullptr},
        {"PT0\\\\Im1", nullptr},
        {"PT0\\.\\St1\\Im1", nullptr},
        {"PT0\\St1\\..\\St1\\Im1", nullptr},
        {"\\PT0\\St1\\Im1", nullptr},
        {"/TOP", nullptr},
        {"C:\\TOP", nullptr},
        {"TOP\\", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const auto path = platform::FileIdToPath(r, c.id);
        if (!c.expected) {
            EXPECT_FALSE(path.has_value()) << *path;
            continue;
        }
        ASSERT_TRUE(path.has_value());
        EXPECT_EQ(fs::path(*path), root / c.expected);
    }
}

TEST_F(FileIdPathTest, SplitKeepsComponents)
{
    const auto parts = platform::SplitFileId("A\\B C\\d.dcm");
    ASSERT_TRUE(parts.has_value());
    EXPECT_EQ(*parts, (std::vector<std::string>{"A", "B C", "d.dcm"}));
    EXPECT_FALSE(platform::SplitFileId("..").has_value());
}
