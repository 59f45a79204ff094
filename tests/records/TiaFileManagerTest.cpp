/*
 * Runs TiaFileManager against real files and checks the outcome with the standard library instead
 * of the class itself. A fixture test works in a scratch folder made by SetUp, where Write puts
 * files and Read gets them back, and TearDown removes the tree. Cases a single disk does not offer
 * are reached through replaceable members: FRename can report a cross-device failure and
 * FDeleteSource can do nothing. The On... callbacks are members as well and are set before the
 * call, so that a test can record which events arrive and in what order.
 */
#include "records/runtime/TiaFileManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class FileManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the chosen name over the X's in place, so this has to be a writable
        // array, not a pointer to a literal.
        char pattern[] = "/tmp/orvenix-fm-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root = pattern;
    }
    void TearDown() override
    {
        std::error_code ec;
        // Entries cannot be removed from a folder without write permission, so modes are opened
        // first. The iterator enters a folder only when it is advanced, after the body has changed
        // that folder's mode.
        for (auto& p : fs::recursive_directory_iterator(root, ec)) ::chmod(p.path().c_str(), 0755);
        fs::remove_all(root, ec);
    }
    // Plain joining without normalising: Path("db/../other") keeps its "..", which the refusal
    // cases for DeleteFolder rely on.
    std::string Path(const std::string& relative) const { return root + "/" + relative; }
    void Write(const std::string& relative, const std::string& content)
    {
        fs::create_directories(fs::path(Path(relative)).parent_path());
        // The temporary stream is closed at the end of this statement, so the content can be read
        // as soon as Write returns.
        std::ofstream(Path(relative), std::ios::binary) << content;
    }
    static std::string Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        // A file that cannot be opened also gives "", so a test of an empty file has to check its
        // existence separately.
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::string root;
};

TEST(FileManagerNames, WithBackslashAppendsOneDelimiter)
{
    // Empty stays empty; an appended delimiter would turn "no folder" into "/", the file system's
    // root.
    EXPECT_EQ(TiaFileManager::WithBackslash(""), "");
    EXPECT_EQ(TiaFileManager::WithBackslash("/data"), "/data/");
    EXPECT_EQ(TiaFileManager::WithBackslash("/data/"), "/data/");
}

TEST(FileManagerNames, RelativeAndPrefixedListsRoundTrip)
{
    TiaFileManager::TStringList list{"/a/b/x", "/a/b/sub/y"};
    // The folder comes without a delimiter, yet the one after it is cut off too: "/a/b/sub/y"
    // becomes "sub/y", not "/sub/y".
    TiaFileManager::MakeRelative(list, "/a/b");
    EXPECT_EQ(list, (TiaFileManager::TStringList{"x", "sub/y"}));
    TiaFileManager::PrefixAll(list, "/c/");
    EXPECT_EQ(list, (TiaFileManager::TStringList{"/c/x", "/c/sub/y"}));
    TiaFileManager::TStringList more{"z"};
    // CopyList appends: "z" plus the two entries of the list make 3, where replacing would leave
    // 2.
    TiaFileManager::CopyList(list, more);
    EXPECT_EQ(more.size(), 3u);
}

TEST_F(FileManagerTest, ListsFilesDepthFirstWithTheirTotalSize)
{
    Write("set/one", "12345");
    Write("set/two", "123");
    Write("set/sub/three", "1234567");
    TiaFileManager fm;
    TiaFileManager::TStringList full;
    // The result is the sum of the file sizes, 5 + 3 + 7 = 15; folders add nothing to it.
    EXPECT_EQ(fm.ListFilesRecursive(full, Path("set")), 15u);
    ASSERT_EQ(full.size(), 3u);
    // rfind with position 0 can match only at the start, so this is a prefix test: the recursive
    // listing gives full paths, ListFiles below gives relative ones.
    for (const auto& p : full) EXPECT_EQ(p.rfind(Path("set/"), 0), 0u) << p;

    TiaFileManager::TStringList relative;
    EXPECT_EQ(fm.ListFiles(relative, Path("set") + "/"), 15u);
    // The order of entries in a folder is up to the file system, so the list is sorted before it
    // is compared.
    std::sort(relative.begin(), relative.end());
    EXPECT_EQ(relative, (TiaFileManager::TStringList{"one", "sub/three", "two"}));
}

TEST_F(FileManagerTest, ListingDoesNotFollowFolderLinks)
{
    Write("outside/secret", "x");
    Write("set/a", "y");
    fs::create_directory_symlink(Path("outside"), Path("set/link"));
    TiaFileManager fm;
    TiaFileManager::TStringList list;
    fm.ListFiles(list, Path("set"));
    std::sort(list.begin(), list.end());
    // The link counts as one entry of its own; had it been followed, "link/secret" would be in the
    // list.
    EXPECT_EQ(list, (TiaFileManager::TStringList{"a", "link"}));
}

TEST_F(FileManagerTest, CopyCreatesFoldersAndLeavesAWritableCopy)
{
    Write("src/ro", "read only");
    ::chmod(Path("src/ro").c_str(), 0444);
    TiaFileManager fm;
    int pumps = 0;
    fm.OnPump = [&] { ++pumps; };
    ASSERT_TRUE(fm.CopyFile(Path("src/ro"), Path("deep/er/copy")));
    EXPECT_EQ(Read(Path("deep/er/copy")), "read only");
    struct stat st;
    ASSERT_EQ(::stat(Path("deep/er/copy").c_str(), &st), 0);
    // The mask drops the file type bits. The source's 0444 must not carry over to the copy, which
    // its owner has to be able to write.
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    EXPECT_EQ(Read(Path("src/ro")), "read only");

    Write("src/empty", "");
    // With no bytes to copy the destination must still be created. Read would return "" for a
    // missing file as well, hence the checks of existence and size.
    ASSERT_TRUE(fm.CopyFile(Path("src/empty"), Path("dst/empty")));
    EXPECT_TRUE(fs::exists(Path("dst/empty")));
    EXPECT_EQ(fs::file_size(Path("dst/empty")), 0u);
    // A failed copy must not leave an empty destination behind.
    EXPECT_FALSE(fm.CopyFile(Path("src/missing"), Path("dst/missing")));
    EXPECT_FALSE(fs::exists(Path("dst/missing")));
}

TEST_F(FileManagerTest, WholeFileReadAndWriteAreExact)
{
    std::string content(20u << 20, '\0');
    // The low byte of i * 131 repeats every 256 bytes, and i >> 13 adds 1 for every 8192.
    // Neighbouring 8 KiB blocks therefore differ in each byte, and a block that is repeated or
    // swapped with its neighbour shows up.
    for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 131 + (i >> 13));
    Write("big", content);
    TiaFileManager fm;
    int pumps = 0;
    fm.OnPump = [&] { ++pumps; };
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(fm.ReadWholeFile(Path("big"), bytes));
    ASSERT_EQ(bytes.size(), content.size());
    // char may be signed: a stored 0x80 would be -128 on one side and 128 on the other, so both
    // are compared as unsigned bytes.
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), content.begin(),
                           [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); }));
    EXPECT_GT(pumps, 0);
    ASSERT_TRUE(fm.WriteWholeFile(std::move(bytes), Path("big.copy")));
    EXPECT_EQ(Read(Path("big.copy")), content);

    std::vector<std::uint8_t> none;
    EXPECT_FALSE(fm.ReadWholeFile(Path("absent"), none));
    EXPECT_FALSE(fm.ReadWholeFile(root, none));  // a folder is no file
    // Unlike CopyFile and MoveFile, WriteWholeFile does not create missing folders.
    EXPECT_FALSE(fm.WriteWholeFile({1, 2, 3}, Path("no/such/folder/file")));
}

TEST_F(FileManagerTest, MoveFileCreatesTheFolderChainAndRemovesTheSource)
{
    Write("a/file", "data");
    TiaFileManager fm;
    ASSERT_TRUE(fm.MoveFile(Path("a/file"), Path("x/y/z/file")));
    EXPECT_EQ(Read(Path("x/y/z/file")), "data");
    EXPECT_FALSE(fs::exists(Path("a/file")));
}

TEST_F(FileManagerTest, MoveFailsWhenTheSourceCannotBeDeleted)
{
    Write("locked/file", "keep");
    TiaFileManager fm;
    // The hook returns nothing, so MoveFile cannot learn of the failure from a result; it has to
    // notice that the source is still there and then take back the copy.
    fm.FDeleteSource = [](const std::string&) {};  // the delete has no effect
    EXPECT_FALSE(fm.MoveFile(Path("locked/file"), Path("out/file")));
    EXPECT_FALSE(fs::exists(Path("out/file")));  // not left in two places
    EXPECT_EQ(Read(Path("locked/file")), "keep");
}

TEST_F(FileManagerTest, DeleteFileRemovesReadOnlyFiles)
{
    Write("ro", "x");
    ::chmod(Path("ro").c_str(), 0444);
    TiaFileManager::DeleteFile(Path("ro"));
    EXPECT_FALSE(fs::exists(Path("ro")));
    TiaFileManager::DeleteFile(Path("never-there"));  // nothing happens
}

TEST_F(FileManagerTest, FolderMoveOnOneFileSystemIsOneRenameWithoutEvents)
{
    Write("series/1", "a");
    Write("series/2", "b");
    TiaFileManager fm;
    int events = 0;
    fm.OnTotal = [&](int) { ++events; };
    fm.OnFileMoved = [&](int, const std::string&) { ++events; };
    fm.OnDone = [&] { ++events; };
    // A rename needs an existing parent folder, so "db/new" has to be made first. The
    // destination's trailing delimiter must not matter.
    ASSERT_TRUE(fm.MoveFolder(Path("series"), Path("db/new/series/")));
    EXPECT_EQ(events, 0);
    EXPECT_EQ(Read(Path("db/new/series/2")), "b");
    EXPECT_FALSE(fs::exists(Path("series")));
}

TEST_F(FileManagerTest, CrossDeviceFolderMoveGoesFileByFileWithItsEvents)
{
    Write("src/f1", "1");
    Write("src/f2", "22");
    Write("src/sub/f3", "333");
    TiaFileManager fm;
    // Fails the way rename does between two file systems, -1 with errno set to EXDEV, which sends
    // MoveFolder down its file-by-file path without a second device.
    fm.FRename = [](const char*, const char*) {
        errno = EXDEV;
        return -1;
    };
    std::vector<std::string> log;
    fm.OnTotal = [&](int n) { log.push_back("total " + std::to_string(n)); };
    fm.OnFileMoved = [&](int i, const std::string& d) { log.push_back(std::to_string(i) + " " + d); };
    fm.OnDone = [&] { log.push_back("done"); };
    ASSERT_TRUE(fm.MoveFolder(Path("src"), Path("dst")));
    // One total, three moved files and one done make 5. The numbering starts at 1, and only the
    // numbers are checked, as the order of the files is not fixed.
    ASSERT_EQ(log.size(), 5u);
    EXPECT_EQ(log[0], "total 3");
    EXPECT_EQ(log[1].substr(0, 2), "1 ");
    EXPECT_EQ(log[3].substr(0, 2), "3 ");
    EXPECT_EQ(log[4], "done");
    EXPECT_EQ(Read(Path("dst/sub/f3")), "333");
    EXPECT_EQ(Read(Path("dst/f2")), "22");
    // The emptied folders have to go as well, "src/sub" included.
    EXPECT_FALSE(fs::exists(Path("src")));
}

TEST_F(FileManagerTest, CrossDeviceMoveStopsAtTheFirstFailure)
{
    Write("src/f1", "1");
    Write("src/f2", "2");
    Write("src/f3", "3");
    // The second destination is taken by a folder, so that file cannot be written.
    TiaFileManager fm;
    // Folder order varies between file systems, so the listing tells which file comes second. This
    // relies on MoveFolder visiting the files in the order ListFilesRecursive gives.
    TiaFileManager::TStringList order;
    fm.ListFilesRecursive(order, Path("src"));
    ASSERT_EQ(order.size(), 3u);
    std::string second = fs::path(order[1]).filename();
    // The inner "blocker" keeps the folder from being empty, so a plain remove cannot clear it out
    // of the way either.
    fs::create_directories(Path("dst/" + second + "/blocker"));
    fm.FRename = [](const char*, const char*) {
        errno = EXDEV;
        return -1;
    };
    std::vector<std::string> log;
    fm.OnTotal = [&](int n) { log.push_back("total " + std::to_string(n)); };
    fm.OnFileMoved = [&](int i, const std::string&) { log.push_back(std::to_string(i)); };
    fm.OnDone = [&] { log.push_back("done"); };
    EXPECT_FALSE(fm.MoveFolder(Path("src"), Path("dst")));
    // OnDone comes after a failure too, so a listener must not take it for success. The file
    // already moved is not brought back, and the third is not tried.
    EXPECT_EQ(log, (std::vector<std::string>{"total 3", "1", "done"}));
    EXPECT_TRUE(fs::exists(order[1]));
    EXPECT_TRUE(fs::exists(order[2]));
    EXPECT_FALSE(fs::exists(order[0]));
}

TEST_F(FileManagerTest, DeleteFolderRefusesOutsideItsRoots)
{
    Write("db/series/1", "a");
    Write("other/keep", "b");
    fs::create_directory_symlink(Path("other"), Path("db/link"));
    TiaFileManager fm;
    // An empty FDeleteRoots refuses everything; it does not mean "no limit".
    EXPECT_FALSE(fm.DeleteFolder(Path("db/series")));  // no roots configured
    EXPECT_TRUE(fs::exists(Path("db/series/1")));

    fm.FDeleteRoots = {Path("db")};
    struct Case {
        std::string path;
        const char* why;
    };
    // "db/../other" starts with the root's text, so a bare prefix comparison would let it through.
    // "db/link/" is listed besides "db/link" because a trailing delimiter makes even lstat follow
    // the link and report a folder.
    const Case refused[] = {
        {"", "empty"},
        {"/", "root"},
        {"db/series", "relative"},
        {Path("other"), "outside the roots"},
        {Path("db"), "the root itself"},
        {Path("db/../other"), "outside after normalising"},
        {Path("db/link"), "a link"},
        {Path("db/link/"), "a link with a delimiter"},
    };
    for (const Case& c : refused) EXPECT_FALSE(fm.DeleteFolder(c.path)) << c.why;
    EXPECT_TRUE(fs::exists(Path("other/keep")));

    EXPECT_TRUE(fm.DeleteFolder(Path("db/series/")));
    EXPECT_FALSE(fs::exists(Path("db/series")));
    EXPECT_TRUE(fs::exists(Path("other/keep")));
}

TEST_F(FileManagerTest, DeleteFolderRemovesLinksNotTheirTargets)
{
    Write("db/series/1", "a");
    Write("other/keep", "b");
    // The link lies inside the folder to be deleted: it must be unlinked, not entered, or
    // "other/keep" would go with it.
    fs::create_directory_symlink(Path("other"), Path("db/series/link"));
    TiaFileManager fm;
    fm.FDeleteRoots = {Path("db")};
    EXPECT_TRUE(fm.DeleteFolder(Path("db/series")));
    EXPECT_FALSE(fs::exists(Path("db/series")));
    EXPECT_EQ(Read(Path("other/keep")), "b");
}

TEST_F(FileManagerTest, FreeSpaceInUnits)
{
    // In units of one byte the count may well exceed 2147483647 and is then held there, so only
    // -1, the failure value, is ruled out.
    std::int32_t bytes = TiaFileManager::DiskFreeInUnits(root, 1);
    std::int32_t gib = TiaFileManager::DiskFreeInUnits(root, 1073741824ull);
    EXPECT_GE(gib, 0);
    EXPECT_NE(bytes, -1);
    EXPECT_EQ(TiaFileManager::DiskFreeInUnits(Path("no/such"), 1), -1);
    EXPECT_EQ(TiaFileManager::DiskFreeInUnits(root, 0), -1);
    EXPECT_EQ(TiaFileManager::FreeBytes(Path("no/such")), std::nullopt);
    EXPECT_TRUE(TiaFileManager::FreeBytes(root).has_value());

    // Whole units of a byte count: a GiB exactly is one, a byte less none;
    // counts past the integer's range stay at its largest value.
    const struct {
        std::optional<std::uint64_t> bytes;
        std::uint64_t unit;
        std::int32_t units;
    } cases[] = {
        {1073741824ull, 1073741824ull, 1},     {1073741823ull, 1073741824ull, 0},
        {std::nullopt, 1073741824ull, -1},    {5, 0, -1},
        {1ull << 62, 1, 0x7FFFFFFF},          {(1ull << 31) * 1073741824ull, 1073741824ull, 0x7FFFFFFF},
    };
    // In the last case 2^61 bytes divided by 2^30 give 2^31, one more than 0x7FFFFFFF holds. A
    // unit of 0 has to give -1 before any division.
    for (const auto& c : cases) EXPECT_EQ(TiaFileManager::UnitsOf(c.bytes, c.unit), c.units);
}

}  // namespace

// A copy or move onto the source itself (by another path, a hard link or a
// link to it) would truncate or delete the only copy: it does nothing and
// fails with a text.
TEST_F(FileManagerTest, CopyOrMoveOntoItselfKeepsTheFile)
{
    Write("dir/a", "only copy");
    // A hard link has another path but the same inode, so comparing normalised paths would not
    // reveal it.
    ASSERT_EQ(::link(Path("dir/a").c_str(), Path("dir/hard").c_str()), 0);
    ASSERT_EQ(::symlink(Path("dir/a").c_str(), Path("dir/soft").c_str()), 0);
    for (const std::string target : {"dir/a", "dir/./a", "dir/../dir/a", "dir/hard", "dir/soft"}) {
        for (const bool move : {false, true}) {
            SCOPED_TRACE(target + (move ? " move" : " copy"));
            // A new manager for each case, so that the text checked below comes from this call and
            // not from the one before.
            TiaFileManager fm;
            EXPECT_FALSE(move ? fm.MoveFile(Path("dir/a"), Path(target)) : fm.CopyFile(Path("dir/a"), Path(target)));
            // The text quotes both paths as they were passed in, "dir/./a" included, not in
            // normalised form.
            EXPECT_EQ(fm.LastError(), "\"" + Path("dir/a") + "\" and \"" + Path(target) + "\" are the same file.");
            EXPECT_EQ(Read(Path("dir/a")), "only copy");
        }
    }
    // A different file is copied and moved as before, and the text goes.
    TiaFileManager fm;
    // This failure is provoked to set a text, so that the empty LastError after the next call
    // shows that a success clears it.
    EXPECT_FALSE(fm.MoveFile(Path("dir/a"), Path("dir/a")));
    EXPECT_TRUE(fm.CopyFile(Path("dir/a"), Path("dir/b")));
    EXPECT_EQ(fm.LastError(), "");
    EXPECT_TRUE(fm.MoveFile(Path("dir/b"), Path("dir/c")));
    EXPECT_EQ(Read(Path("dir/c")), "only copy");
}
