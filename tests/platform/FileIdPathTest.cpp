#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "platform/FileIdPath.h"
#include "platform/FolderListings.h"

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

namespace {

// Sets a folder's modification time an hour back, as on a disc written long
// ago.
void AgeFolder(const fs::path& folder)
{
    fs::last_write_time(folder, fs::file_time_type::clock::now() - std::chrono::hours(1));
}

}  // namespace

// Lower-case names on disk, upper-case IDs: every file of a folder found
// through one listing of it, and looking again for a name that is not there
// lists nothing while the folder is unchanged.
TEST_F(FileIdPathTest, FolderOfOtherCaseNamesIsListedOnce)
{
    fs::create_directories(root / "ser");
    constexpr int kFiles = 300;
    for (int i = 1; i <= kFiles; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "im%06d", i);
        std::ofstream(root / "ser" / name) << i;
    }
    AgeFolder(root / "ser");
    AgeFolder(root);
    const std::uint64_t before = platform::FolderListings::Shared().ListingsMade();
    for (int round = 0; round < 2; ++round)
        for (int i = 1; i <= kFiles; ++i) {
            char id[24], name[16];
            std::snprintf(id, sizeof id, "SER\\IM%06d", i);
            std::snprintf(name, sizeof name, "im%06d", i);
            const auto path = platform::FileIdToPath(root.string(), id);
            ASSERT_TRUE(path.has_value()) << id;
            EXPECT_EQ(fs::path(*path), root / "ser" / name);
        }
    for (int i = 0; i < 20; ++i) EXPECT_FALSE(platform::FileIdToPath(root.string(), "SER\\LUMEDA.DAT").has_value());
    // The file set's folder and the series folder, once each.
    EXPECT_EQ(platform::FolderListings::Shared().ListingsMade() - before, 2u);
}

// Changes to a folder after it was listed, each looked up at once and again
// once the folder has aged (then its listing is kept and trusted): a
// renamed, an added and a deleted file, a second match that sorts first, the
// exact name added, and a file added without the folder's time changing.
TEST_F(FileIdPathTest, ChangesAfterTheListingAreSeen)
{
    const fs::path dir = root / "chg";
    fs::create_directories(dir);
    std::ofstream(dir / "one") << "1";
    std::ofstream(dir / "two") << "2";
    std::ofstream(dir / "bcd") << "b";
    struct Step {
        const char* what;
        std::function<void()> change;
        std::vector<std::pair<const char*, const char*>> lookups;  // ID, expected name (null: none)
    };
    const Step steps[] = {
        {"listed", [] {}, {{"ONE", "one"}, {"TWO", "two"}, {"THREE", nullptr}, {"BCD", "bcd"}}},
        {"renamed", [&] { fs::rename(dir / "one", dir / "uno"); }, {{"ONE", nullptr}, {"UNO", "uno"}}},
        {"added", [&] { std::ofstream(dir / "three") << "3"; }, {{"THREE", "three"}, {"TWO", "two"}}},
        {"deleted", [&] { fs::remove(dir / "two"); }, {{"TWO", nullptr}, {"THREE", "three"}}},
        {"added before in sorted order", [&] { std::ofstream(dir / "Bcd") << "B"; }, {{"BCD", "Bcd"}, {"bcd", "bcd"}}},
        {"exact name added", [&] { std::ofstream(dir / "BCD") << "B"; }, {{"BCD", "BCD"}, {"BcD", "BCD"}}},
        // A coarse clock: the folder keeps its modification time.
        {"added within the clock's tick",
         [&] {
             const auto kept = fs::last_write_time(dir);
             std::ofstream(dir / "four") << "4";
             fs::last_write_time(dir, kept);
         },
         {{"FOUR", "four"}}},
    };
    for (const bool aged : {false, true}) {
        for (const Step& step : steps) {
            // A folder left alone for long changes at a later time than its
            // listing's.
            if (aged && std::string_view(step.what) == "added within the clock's tick") continue;
            SCOPED_TRACE(std::string(step.what) + (aged ? ", folder aged" : ", at once"));
            step.change();
            if (aged) AgeFolder(dir);
            for (int again = 0; again < 2; ++again)
                for (const auto& [id, expected] : step.lookups) {
                    SCOPED_TRACE(id);
                    const auto path = platform::FileIdToPath(root.string(), std::string("CHG\\") + id);
                    if (!expected) {
                        EXPECT_FALSE(path.has_value()) << *path;
                        continue;
                    }
                    ASSERT_TRUE(path.has_value());
                    EXPECT_EQ(fs::path(*path), dir / expected);
                }
        }
        // Back to the first state for the aged round.
        fs::remove_all(dir);
        fs::create_directories(dir);
        std::ofstream(dir / "one") << "1";
        std::ofstream(dir / "two") << "2";
        std::ofstream(dir / "bcd") << "b";
        AgeFolder(dir);
    }
}

// Threads looking up files of more folders than are kept, each folder's
// listing made, used and dropped again while others read theirs (run under
// ThreadSanitizer by scripts/test).
TEST_F(FileIdPathTest, ListingsSharedByThreads)
{
    constexpr int kFolders = static_cast<int>(platform::FolderListings::kKeptFolders) + 4, kFiles = 20;
    for (int f = 0; f < kFolders; ++f) {
        const fs::path dir = root / ("many" + std::to_string(f));
        fs::create_directories(dir);
        for (int i = 0; i < kFiles; ++i) std::ofstream(dir / ("f" + std::to_string(i))) << i;
        AgeFolder(dir);
    }
    AgeFolder(root);
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 3; ++round)
                for (int f = 0; f < kFolders; ++f)
                    for (int i = 0; i < kFiles; ++i) {
                        const std::string folder = "many" + std::to_string((f + t) % kFolders);
                        const std::string name = "f" + std::to_string(i);
                        const auto path = platform::FileIdToPath(root.string(), "MANY" + folder.substr(4) + "\\F" +
                                                                                    std::to_string(i));
                        if (!path || fs::path(*path) != root / folder / name) ++wrong;
                    }
        });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST_F(FileIdPathTest, SplitKeepsComponents)
{
    const auto parts = platform::SplitFileId("A\\B C\\d.dcm");
    ASSERT_TRUE(parts.has_value());
    EXPECT_EQ(*parts, (std::vector<std::string>{"A", "B C", "d.dcm"}));
    EXPECT_FALSE(platform::SplitFileId("..").has_value());
}
