// The fileset harness's record and statinfo commands.
#include <gtest/gtest.h>

#include "RecordFixtures.h"

namespace {

using namespace recordtest;
using testbytes::Quote;
using testbytes::RunCommand;
using testbytes::TempDir;

std::string Fileset(const std::string& arguments, int& status)
{
    std::string out;
    status = RunCommand(std::string(FILESET_EXE) + " " + arguments + " 2>/dev/null", &out);
    return out;
}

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
    a.FRescaleSlope = 0.1f;
    a.FWindowCenter[0] = 40.5;
    TabDICOMFileInfo b;
    b.FFileName.Set("IM2");
    ASSERT_NE(TabDICOMFileWriteRead::AppendRecord(file, a), 0);
    ASSERT_NE(TabDICOMFileWriteRead::AppendRecord(file, b), 0);
    int status = -1;
    const std::string out = Fileset("statinfo " + Quote(file), status);
    EXPECT_EQ(status, 0);
    const std::string expectedStart = file + "#0\nFFileName\tIM1\nFFrameCount\t2\n";
    EXPECT_EQ(out.substr(0, expectedStart.size()), expectedStart) << out;
    EXPECT_NE(out.find("\nFRescaleSlope\t0.1\n"), std::string::npos) << out;
    EXPECT_NE(out.find("\nFWindowCenter\t40.5 0 0 0 0\n"), std::string::npos) << out;
    EXPECT_NE(out.find("\nFFrameSizes\t10 11\nFFrameOffsets\t100 110\n" + file + "#1\nFFileName\tIM2\n"),
              std::string::npos)
        << out;
    EXPECT_TRUE(out.ends_with("FFrameSizes\t-\nFFrameOffsets\t-\n")) << out;
}

TEST(FilesetTool, StatinfoFailsOnACutFileOrNoFile)
{
    TempDir dir;
    const std::string file = dir.File("cut.dat");
    Bytes bytes = TabDICOMFileWriteRead::Encode(TabDICOMFileInfo());
    bytes.resize(bytes.size() + 100, 0);
    ASSERT_TRUE(testbytes::WriteBytes(file, bytes));
    int status = -1;
    const std::string out = Fileset("statinfo " + Quote(file), status);
    EXPECT_NE(status, 0);
    EXPECT_NE(out.find(file + "#0\n"), std::string::npos);
    Fileset("statinfo " + Quote(dir.File("none.dat")), status);
    EXPECT_NE(status, 0);
}

TEST(FilesetTool, RecordPrintsNameValidityAndFields)
{
    TempDir dir;
    const std::string good = Dump2Dcm(dir, "good", "(0028,0030) DS [0.5\\0.25]\n");
    int status = -1;
    const std::string out = Fileset("record " + Quote(good), status);
    EXPECT_EQ(status, 0);
    const std::string start = good + "\nFValid\t1\nFFileName\t" + good + "\nFFrameCount\t1\nFRows\t2\n";
    EXPECT_EQ(out.substr(0, start.size()), start) << out;
    EXPECT_NE(out.find("\nFRowSpacing\t0.5\nFColumnSpacing\t0.25\nFSpacingUnit\tmm\n"), std::string::npos) << out;

    const std::string bad = Dump2Dcm(dir, "bad", "", 0);  // no Pixel Data
    const std::string both = Fileset("record " + Quote(good) + " " + Quote(bad), status);
    EXPECT_NE(status, 0);
    EXPECT_NE(both.find(bad + "\nFValid\t0\n"), std::string::npos) << both;
}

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

}  // namespace
