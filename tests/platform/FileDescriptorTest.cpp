// Opening beneath a folder's descriptor, by openat2 and by the walk that
// stands in where the kernel lacks it; removing and moving entries without
// following links.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "platform/FileDescriptor.h"
#include "platform/FolderEntries.h"

namespace fs = std::filesystem;

namespace {

// Reads until read() gives 0 or fails, so an error yields only the bytes that came before it. The
// descriptor stays open; closing it is left to its owner.
std::string ReadAllFrom(int fd)
{
    std::string text;
    char block[256];
    ssize_t n;
    while ((n = ::read(fd, block, sizeof block)) > 0) text.append(block, static_cast<std::size_t>(n));
    return text;
}

class FileDescriptorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The random suffix keeps test runs at the same time out of each other's folders.
        std::random_device rd;
        base = fs::temp_directory_path() / ("orvenix-beneath-" + std::to_string(rd()));
        root = base / "root";
        fs::create_directories(root / "sub");
        fs::create_directories(base / "outside");
        std::ofstream(root / "sub" / "file") << "inside";
        std::ofstream(base / "outside" / "file") << "outside";
        fs::create_symlink("sub/file", root / "relative_in");
        // This link's target lies inside root, yet opening through it must be refused: an absolute
        // target starts again at the file system's root and not at the folder's descriptor.
        fs::create_symlink(root / "sub" / "file", root / "absolute_in");
        // A relative target counts from the folder holding the link, so this one climbs from root
        // to base and ends in base/outside/file.
        fs::create_symlink("../outside/file", root / "relative_out");
        fs::create_directory_symlink(base / "outside", root / "dir_out");
        fs::create_directory_symlink("sub", root / "dir_in");
    }
    // remove_all deletes symbolic links without following them, so the links in root cannot lead
    // it astray.
    void TearDown() override { fs::remove_all(base); }
    fs::path base, root;
};

}  // namespace

// What each road opens; "" for a refusal. The walk follows no link at all.
TEST_F(FileDescriptorTest, OpensOnlyBeneathTheFolder)
{
    struct Case {
        const char* path;
        const char* inside;  // links followed while they stay beneath
        const char* none;    // no link on the way (and the walk)
    };
    // Doubled slashes are accepted, but "." and ".." components are refused even where the path
    // would end beneath the folder, as "sub/../sub/file" does. An absolute path and an empty one
    // are refused too.
    const Case cases[] = {
        {"sub/file", "inside", "inside"},
        {"sub//file", "inside", "inside"},
        {"relative_in", "inside", ""},
        {"dir_in/file", "inside", ""},
        {"absolute_in", "", ""},
        {"relative_out", "", ""},
        {"dir_out/file", "", ""},
        {"sub/../sub/file", "", ""},
        {"./sub/file", "", ""},
        {"../root/sub/file", "", ""},
        {"/etc/passwd", "", ""},
        {"", "", ""},
        {"missing", "", ""},
    };
    const platform::FileDescriptor folder = platform::OpenFolder(root.string());
    ASSERT_TRUE(folder.IsOpen());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Both files of the fixture hold text, so an empty string here cannot be mistaken for an
        // empty file that was opened.
        const auto text = [](const platform::FileDescriptor& fd) {
            return fd.IsOpen() ? ReadAllFrom(fd.Get()) : std::string();
        };
        EXPECT_EQ(text(platform::OpenBeneath(folder.Get(), c.path, O_RDONLY, platform::LinksBeneath::Inside)),
                  c.inside);
        EXPECT_EQ(text(platform::OpenBeneath(folder.Get(), c.path, O_RDONLY, platform::LinksBeneath::None)), c.none);
        // The walk is called directly, so that it is tested on kernels that have openat2 as well.
        EXPECT_EQ(text(platform::OpenBeneathByWalk(folder.Get(), c.path, O_RDONLY)), c.none);
    }
}

// A tree with links to the outside goes with its links; what they point at
// stays.
TEST_F(FileDescriptorTest, RemoveTreeRemovesLinksNotTheirTargets)
{
    fs::create_directories(root / "tree" / "deep");
    std::ofstream(root / "tree" / "deep" / "a") << "a";
    fs::create_directory_symlink(base / "outside", root / "tree" / "deep" / "out");
    fs::create_symlink(base / "outside" / "file", root / "tree" / "file_out");
    const platform::FileDescriptor folder = platform::OpenFolder(root.string());
    EXPECT_TRUE(platform::RemoveTreeAt(folder.Get(), "tree"));
    // symlink_status looks at the entry itself; a plain exists() would follow a link and report a
    // dangling one as gone.
    EXPECT_FALSE(fs::exists(fs::symlink_status(root / "tree")));
    EXPECT_TRUE(fs::exists(base / "outside" / "file"));
    // Here the name given is itself a link to a folder: the link goes and the folder's content
    // stays.
    EXPECT_TRUE(platform::RemoveTreeAt(folder.Get(), "dir_out"));
    EXPECT_TRUE(fs::exists(base / "outside" / "file"));
    // A name that is not there counts as removed, so the call succeeds.
    EXPECT_TRUE(platform::RemoveTreeAt(folder.Get(), "missing"));
}

// A link moves as a link, on one file system and across two (a memory file
// system where the machine has one); a taken name is never replaced.
TEST_F(FileDescriptorTest, MoveEntryMovesTheLinkItselfAndReplacesNothing)
{
    char shm[] = "/dev/shm/orvenix-move-XXXXXX";
    // mkdtemp fills in the X's of the array in place and returns a pointer to it, or null on
    // failure; then only the target beside root is tested.
    const char* other = ::mkdtemp(shm);
    std::vector<fs::path> targets = {base / "moved"};
    if (other) targets.push_back(fs::path(other) / "moved");
    for (const fs::path& target : targets) {
        SCOPED_TRACE(target.string());
        fs::create_directories(target);
        std::ofstream(target / "taken") << "taken";
        ASSERT_TRUE(platform::MoveEntry((root / "relative_out").string(), (target / "link").string()));
        EXPECT_FALSE(fs::exists(fs::symlink_status(root / "relative_out")));
        ASSERT_TRUE(fs::is_symlink(target / "link"));
        // The link's text must arrive unchanged, although in the second target folder it points at
        // nothing.
        EXPECT_EQ(fs::read_symlink(target / "link"), "../outside/file");
        // Puts the link back, since the next target moves it again and the check after the loop
        // reads it.
        fs::create_symlink("../outside/file", root / "relative_out");
        EXPECT_FALSE(platform::MoveEntry((root / "sub" / "file").string(), (target / "taken").string()));
        // EEXIST tells a taken name from any other reason to fail.
        EXPECT_EQ(errno, EEXIST);
        std::stringstream kept;
        kept << std::ifstream(target / "taken").rdbuf();
        EXPECT_EQ(kept.str(), "taken");
        ASSERT_TRUE(platform::MoveEntry((root / "sub" / "file").string(), (target / "file").string()));
        std::stringstream moved;
        moved << std::ifstream(target / "file").rdbuf();
        EXPECT_EQ(moved.str(), "inside");
        // The file returns to its place for the next target, which also tests the move in the
        // opposite direction.
        ASSERT_TRUE(platform::MoveEntry((target / "file").string(), (root / "sub" / "file").string()));
    }
    EXPECT_EQ(fs::read_symlink(root / "relative_out"), "../outside/file");
    if (other) fs::remove_all(other);
}

// A whole read gives the file's bytes; what is no regular file gives none.
TEST_F(FileDescriptorTest, ReadWholeRegularTakesOnlyARegularFileWhole)
{
    // Opening a pipe for reading waits for a writer, which never comes here; its case therefore
    // passes O_NONBLOCK.
    ASSERT_EQ(::mkfifo((root / "pipe").c_str(), 0600), 0);
    struct Case {
        fs::path path;
        int flags;
        bool read;
        const char* bytes;
    };
    const Case cases[] = {
        {root / "sub" / "file", O_RDONLY, true, "inside"},
        {root / "sub", O_RDONLY | O_DIRECTORY, false, ""},
        {root / "pipe", O_RDONLY | O_NONBLOCK, false, ""},
    };
    for (const Case& c : cases) {
        const platform::FileDescriptor fd(::open(c.path.c_str(), c.flags | O_CLOEXEC));
        ASSERT_TRUE(fd.IsOpen()) << c.path;
        // The vector starts with a byte in it, so a refused read passes only if it empties the
        // vector.
        std::vector<unsigned char> bytes{'x'};
        EXPECT_EQ(platform::ReadWholeRegular(fd.Get(), bytes), c.read) << c.path;
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.bytes) << c.path;
    }
}
