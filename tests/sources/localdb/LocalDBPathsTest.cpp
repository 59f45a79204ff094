// Path rules of the local database: free names that never replace a file, and
// the confinement of series folders to the database root.

#include <gtest/gtest.h>

#include <filesystem>

#include "SourcesTestFolder.h"
#include "sources/localdb/LocalDBPaths.h"

namespace fs = std::filesystem;
using sourcestest::ReadAll;
using sourcestest::TempFolder;
using sourcestest::WriteAll;

// Each test builds a real directory tree in a temporary folder, calls the localdb path functions
// on it and compares the returned paths and the disk contents with what is expected. The first
// test is one running sequence: files made by earlier calls decide which numbered name a later
// call gets, so its steps cannot be reordered. The second builds a root with real folders and
// symbolic links, then runs a table of candidate folders through IsSeriesFolderOf, checking
// verdict, reason and resolved path together.
TEST(LocalDBPaths, FreeNamesNeverReplaceAFile)
{
    TempFolder dir("localdb_paths");
    WriteAll(dir.path / "a.dcm", "first");
    const std::string made = localdb::CreateFreeFile(dir.path.string(), "a.dcm");
    EXPECT_EQ(made, (dir.path / "a_1.dcm").string());
    EXPECT_EQ(ReadAll(dir.path / "a.dcm"), "first");
    // The previous call really created a_1.dcm rather than just proposing the name, so the same
    // request now yields a_2.dcm.
    EXPECT_EQ(localdb::CreateFreeFile(dir.path.string(), "a.dcm"), (dir.path / "a_2.dcm").string());
    EXPECT_EQ(localdb::CreateFreeFolder(dir.path.string(), "261214"), (dir.path / "261214").string());
    EXPECT_EQ(localdb::CreateFreeFolder(dir.path.string(), "261214"), (dir.path / "261214_1").string());

    // Moving a file into a folder that holds its name keeps both.
    fs::create_directories(dir.path / "other");
    WriteAll(dir.path / "other" / "a.dcm", "second");
    // The names a.dcm, a_1.dcm and a_2.dcm are taken by now, so the moved file becomes a_3.dcm.
    const std::string moved = localdb::MoveToFreeName((dir.path / "other" / "a.dcm").string(), dir.path.string());
    EXPECT_EQ(moved, (dir.path / "a_3.dcm").string());
    EXPECT_EQ(ReadAll(moved), "second");
    EXPECT_EQ(ReadAll(dir.path / "a.dcm"), "first");
    EXPECT_FALSE(fs::exists(dir.path / "other" / "a.dcm"));
    // Nothing to move: nothing happens.
    EXPECT_EQ(localdb::MoveToFreeName((dir.path / "none").string(), dir.path.string()), "");
}

TEST(LocalDBPaths, SeriesFolderMustLieInsideTheRootUnderItsId)
{
    TempFolder dir("localdb_confine");
    const fs::path root = dir.path / "db";
    fs::create_directories(root / "S1");
    fs::create_directories(root / "deeper" / "S2");
    fs::create_directories(dir.path / "outside" / "S3");
    fs::create_directory_symlink(dir.path / "outside" / "S3", root / "S3");
    fs::create_directory_symlink(root, dir.path / "rootlink");
    fs::create_directory_symlink(dir.path / "outside", root / "via");
    // "link/../S1" reads as "S1" but reaches outside/S1.
    fs::create_directories(dir.path / "outside" / "a");
    // This folder has to exist: without it the dot-dot case would be refused as missing, which
    // proves nothing about links.
    fs::create_directories(dir.path / "outside" / "S1");
    fs::create_directory_symlink(dir.path / "outside" / "a", root / "link");
    struct Case {
        const char* what;
        std::string folder;
        const char* id;
        bool allowed;
    };
    // The id must equal the folder's own name, yet a matching name is not enough: the root "db" is
    // refused under the id "db". A path through rootlink is refused too, although it ends in the
    // real root/S1.
    const Case cases[] = {
        {"a series folder", (root / "S1").string(), "S1", true},
        {"with a trailing slash", (root / "S1").string() + "/", "S1", true},
        {"deeper inside", (root / "deeper" / "S2").string(), "S2", true},
        {"named otherwise", (root / "S1").string(), "S9", false},
        {"the root itself", root.string(), "db", false},
        {"outside", (dir.path / "outside" / "S3").string(), "S3", false},
        {"a link to outside", (root / "S3").string(), "S3", false},
        {"a link with a trailing slash", (root / "S3").string() + "/", "S3", false},
        {"through a linked folder", (root / "via" / "S3").string(), "S3", false},
        {"through a link to the root", (dir.path / "rootlink" / "S1").string(), "S1", false},
        {"relative", "db/S1", "S1", false},
        {"missing", (root / "S7").string(), "S7", false},
        {"dot-dot out of the root", (root / ".." / "outside" / "S3").string(), "S3", false},
        {"dot-dot after a link", (root / "link" / ".." / "S1").string(), "S1", false},
    };
    for (const Case& c : cases) {
        std::string reason, resolved;
        EXPECT_EQ(localdb::IsSeriesFolderOf(c.folder, root.string(), c.id, &reason, &resolved), c.allowed) << c.what;
        // A refusal has to give a reason, and an accepted folder has to leave the reason empty.
        EXPECT_EQ(reason.empty(), c.allowed) << c.what << ": " << reason;
        // What is acted on is the folder the kernel reaches.
        if (c.allowed) {
            EXPECT_EQ(resolved, fs::canonical(c.folder).string()) << c.what;
        }
    }
}
