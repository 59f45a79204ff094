// The fileset harness's record and statinfo commands.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "RecordFixtures.h"

namespace {

using namespace recordtest;
using testbytes::Quote;
using testbytes::RunCommand;
using testbytes::TempDir;
namespace fs = std::filesystem;

// Runs the harness through the shell, so callers quote every path in the arguments. Standard error
// is dropped to keep the returned text to standard output alone, which the tests compare
// literally. The exit status comes back through the reference.
std::string Fileset(const std::string& arguments, int& status)
{
    std::string out;
    status = RunCommand(std::string(FILESET_EXE) + " " + arguments + " 2>/dev/null", &out);
    return out;
}

// The output is one block per record, headed by the path, "#" and an index from 0, then one line
// per field with a tab between name and value.
TEST(FilesetTool, StatinfoPrintsEveryRecord)
{
    TempDir dir;
    const std::string file = dir.File("StatInfo.dat");
    TabDICOMFileInfo a;
    a.FFileName.Set("IM1");
    a.FFrameCount = 2;
    a.AllocateFrameTables(2);
    a.FFrameSizes[0] = 10;
    a.FFrameSizes[1] = 11;
    a.FFrameOffsets[0] = 100;
    a.FFrameOffsets[1] = 110;
    // The float nearest 0.1 must print as "0.1", not with the extra digits it shows once widened
    // to double.
    a.FRescaleSlope = 0.1f;
    a.FWindowCenter[0] = 40.5;
    TabDICOMFileInfo b;
    b.FFileName.Set("IM2");
    ASSERT_NE(TabDICOMFileWriteRead::AppendRecord(file, a), 0);
    // Appending leaves the two records end to end in one file, in call order, which is what gives
    // them the indexes 0 and 1.
    ASSERT_NE(TabDICOMFileWriteRead::AppendRecord(file, b), 0);
    int status = -1;
    const std::string out = Fileset("statinfo " + Quote(file), status);
    EXPECT_EQ(status, 0);
    const std::string expectedStart = file + "#0\nFFileName\tIM1\nFFrameCount\t2\n";
    EXPECT_EQ(out.substr(0, expectedStart.size()), expectedStart) << out;
    EXPECT_NE(out.find("\nFRescaleSlope\t0.1\n"), std::string::npos) << out;
    EXPECT_NE(out.find("\nFWindowCenter\t40.5 0 0 0 0\n"), std::string::npos) << out;
    // The searched text runs from the last fields of record 0 into the head of record 1, so it
    // also proves that nothing is printed between two records.
    EXPECT_NE(out.find("\nFFrameSizes\t10 11\nFFrameOffsets\t100 110\n" + file + "#1\nFFileName\tIM2\n"),
              std::string::npos)
        << out;
    // The second record never got frame tables: each absent table prints as "-", and these two
    // lines end the whole output.
    EXPECT_TRUE(out.ends_with("FFrameSizes\t-\nFFrameOffsets\t-\n")) << out;
}

TEST(FilesetTool, StatinfoFailsOnACutFileOrNoFile)
{
    TempDir dir;
    const std::string file = dir.File("cut.dat");
    Bytes bytes = TabDICOMFileWriteRead::Encode(TabDICOMFileInfo());
    // One whole record followed by 100 zero bytes, too few for a second one: a record without
    // frame tables takes 696 bytes.
    bytes.resize(bytes.size() + 100, 0);
    ASSERT_TRUE(testbytes::WriteBytes(file, bytes));
    int status = -1;
    const std::string out = Fileset("statinfo " + Quote(file), status);
    EXPECT_NE(status, 0);
    // The failure does not suppress what was read before it: the whole record ahead of the tail is
    // still printed.
    EXPECT_NE(out.find(file + "#0\n"), std::string::npos);
    Fileset("statinfo " + Quote(dir.File("none.dat")), status);
    EXPECT_NE(status, 0);
}

TEST(FilesetTool, RecordPrintsNameValidityAndFields)
{
    TempDir dir;
    // Row spacing comes first in the value, so 0.5 belongs to the rows and 0.25 to the columns.
    const std::string good = Dump2Dcm(dir, "good", "(0028,0030) DS [0.5\\0.25]\n");
    int status = -1;
    const std::string out = Fileset("record " + Quote(good), status);
    EXPECT_EQ(status, 0);
    const std::string start = good + "\nFValid\t1\nFFileName\t" + good + "\nFFrameCount\t1\nFRows\t2\n";
    EXPECT_EQ(out.substr(0, start.size()), start) << out;
    EXPECT_NE(out.find("\nFRowSpacing\t0.5\nFColumnSpacing\t0.25\nFSpacingUnit\tmm\n"), std::string::npos) << out;

    const std::string bad = Dump2Dcm(dir, "bad", "", 0);  // no Pixel Data
    const std::string both = Fileset("record " + Quote(good) + " " + Quote(bad), status);
    // One invalid file among several makes the whole run fail, yet its block is still printed,
    // with FValid 0.
    EXPECT_NE(status, 0);
    EXPECT_NE(both.find(bad + "\nFValid\t0\n"), std::string::npos) << both;
}

// The byte order flags live in memory only. A record with both set must encode to the same bytes
// as its copy with both cleared, and a record read back cannot claim to know the order.
TEST(FilesetTool, RecordsFromFilesAreNotMarkedInTheFile)
{
    TempDir dir;
    auto r = Fill(Dump2Dcm(dir, "be", "", 8, "+tb"));
    ASSERT_TRUE(r->FBigEndianPixels);
    TabDICOMFileInfo plain;
    plain.CopyFrom(*r);
    plain.FBigEndianPixels = false;
    plain.FByteOrderKnown = false;
    const Bytes bytes = TabDICOMFileWriteRead::Encode(*r);
    EXPECT_EQ(bytes, TabDICOMFileWriteRead::Encode(plain));
    TabDICOMFileWriteRead reader;
    auto back = reader.ReadAll(bytes.data(), bytes.size());
    ASSERT_EQ(back.size(), 1u);
    EXPECT_FALSE(back[0]->FByteOrderKnown);
}

// A "StatInfo.dat" of an older version: a record of 134,217,728 frames (an
// image of 16 MiB of 1-bit frames) whose 1 GiB of tables lie in the file (a
// sparse one here) between two ordinary records. The statinfo command reads
// it record by record within a small bound of memory: the record is printed
// without its frames and said once, naming the bound, and the record after
// it is read in its place; the file is whole. Cut inside those tables, the
// file ends in bytes that make no whole record, said with how many.
TEST(FilesetTool, StatinfoReadsARecordAboveTheBoundWithoutItsTables)
{
    constexpr std::uint64_t kFrames = std::uint64_t(1) << 27;
    const struct {
        const char* what;
        bool cut;
    } cases[] = {{"whole", false}, {"cut inside the tables", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string file = dir.File("StatInfo.dat");
        TabDICOMFileInfo a;
        a.FFileName.Set("IM1");
        a.FFrameCount = 2;
        a.AllocateFrameTables(2);
        TabDICOMFileInfo b;
        b.FFileName.Set("IM2");
        b.FRows = 1;
        TabDICOMFileInfo d;
        d.FFileName.Set("IM3");
        Bytes bytes = TabDICOMFileWriteRead::Encode(a);
        // Record 2 starts where the encoding of the first ends; the patch below and the expected
        // messages both count from here.
        const std::size_t second = bytes.size();
        const Bytes many = TabDICOMFileWriteRead::Encode(b);
        bytes.insert(bytes.end(), many.begin(), many.end());
        // The frame count is a little-endian 32-bit number at byte 256 of the record, so 2^27 goes
        // in as 00 00 00 08. Patching the bytes spares the test from allocating 1 GiB of tables
        // itself.
        for (int i = 0; i < 4; ++i) bytes[second + 256 + i] = static_cast<unsigned char>(kFrames >> (8 * i));
        ASSERT_TRUE(testbytes::WriteBytes(file, bytes));
        // Each frame takes 8 bytes of tables, so the next record starts 8 * 2^27 = 2^30 bytes
        // after the end of record 2's fixed part.
        const std::uint64_t third = bytes.size() + 8 * kFrames;
        if (c.cut) {
            // Only 1000 bytes of the tables remain. With the 696 bytes of the record's fixed part
            // they make the 1696 bytes the message names.
            fs::resize_file(file, bytes.size() + 1000);
        } else {
            fs::resize_file(file, third);
            const Bytes last = TabDICOMFileWriteRead::Encode(d);
            // Opening for input as well as output keeps the existing content; output alone would
            // truncate the file.
            std::fstream out(file, std::ios::binary | std::ios::in | std::ios::out);
            out.seekp(static_cast<std::streamoff>(third));
            out.write(reinterpret_cast<const char*>(last.data()), static_cast<std::streamsize>(last.size()));
        }
        std::string out;
        // The time tool passes on the exit status of the command it runs, and writes its peak
        // memory figure to a file of its own, so the harness's error text can be compared exactly.
        const int status = RunCommand("/usr/bin/time -o " + Quote(dir.File("peak")) + " -f %M " +
                                          std::string(FILESET_EXE) + " statinfo " + Quote(file) + " 2>" +
                                          Quote(dir.File("err")),
                                      &out);
        std::ifstream errIn(dir.File("err"));
        const std::string err((std::istreambuf_iterator<char>(errIn)), {});
        EXPECT_EQ(status, c.cut ? 1 : 0) << err;
        // The message counts records from 1 while the printed heads count from 0: "Record 2" here
        // is "#1" in the output.
        const std::string without = file + ": Record 2 at byte " + std::to_string(second) +
                                    " is taken without its frames: image of 134217728 frames above the limit of "
                                    "1048576 frames.\n";
        if (c.cut) {
            EXPECT_NE(out.find(file + "#0\n"), std::string::npos) << out;
            EXPECT_EQ(out.find(file + "#1\n"), std::string::npos) << out;
            EXPECT_EQ(err, file + ": 1696 bytes after the last whole record, from byte " + std::to_string(second) +
                               "\n");
        } else {
            // The count prints as -1, not as the 134217728 stored in the file, while fields such
            // as FRows keep their stored values.
            EXPECT_NE(out.find(file + "#1\nFFileName\tIM2\nFFrameCount\t-1\nFRows\t1\n"), std::string::npos) << out;
            EXPECT_NE(out.find(file + "#2\nFFileName\tIM3\n"), std::string::npos) << out;
            EXPECT_EQ(err, without);
        }
        std::ifstream peakIn(dir.File("peak"));
        std::string line, last;
        // When the command fails, as in the cut case, the time tool writes a line about the exit
        // status before the figure, so only the last non-empty line is the number.
        while (std::getline(peakIn, line))
            if (!line.empty()) last = line;
        ASSERT_FALSE(last.empty());
        // 200 MiB lies far below the 1 GiB of tables, so a reader that loaded them would fail
        // here.
        EXPECT_LT(std::stol(last), 200L * 1024) << "peak resident set in KiB";
    }
}

}  // namespace
