// The frame count of native multi-frame images, files written by pydicom: a
// declared Number of Frames is bounded by the whole frames the Pixel Data
// value holds, alike by the whole read (both ways, Fill) and by the head read
// of the file's bytes, whole or up to the value. A count of 2147483647 over
// 16 frames is 16, not one frame per byte; 1-bit frames are counted by their
// bits, as pydicom unpacks them (one after the other, bit by bit). Each frame
// lies one frame's size after the one before, whatever the value holds after
// the last.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "RecordFixtures.h"
#include "records/images/TabDICOMFileWriteRead.h"

namespace {

using namespace recordtest;
using testbytes::Quote;
using testbytes::TempDir;
namespace fs = std::filesystem;

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct Case {
    const char* name;
    int rows, columns, samples, bits;
    const char* photometric;
    const char* frames;  // the Number of Frames text; nullptr: none
    std::size_t length;  // the Pixel Data value's bytes
    std::int32_t count;  // the record's frames
};

// 2 x 2 images of 16 bits take 8 bytes a frame; of three 8-bit samples, 12,
// or 8 for YBR_FULL_422, whose pixels share their chrominance by pairs.
// 1-bit frames of 64 x 64 take 512 bytes, of 4 x 4 two, of 3 x 5 fifteen bits
// (frames that do not start on whole bytes).
const Case kCases[] = {
    {"Bomb", 256, 256, 1, 8, "MONOCHROME2", "2147483647", 16 * 65536, 16},
    {"DeclaredAboveTheWholeFrames", 2, 2, 1, 16, "MONOCHROME2", "10", 32, 4},
    {"AsDeclared", 2, 2, 1, 16, "MONOCHROME2", "4", 32, 4},
    {"TrailingBytes", 2, 2, 1, 16, "MONOCHROME2", "3", 28, 3},
    {"TrailingBytesOfFewerWholeFrames", 2, 2, 1, 16, "MONOCHROME2", "5", 28, 3},
    {"ShorterThanOneFrame", 2, 2, 1, 16, "MONOCHROME2", "4", 6, 1},
    {"DeclaredZero", 2, 2, 1, 16, "MONOCHROME2", "0", 16, 1},
    {"DeclaredNegative", 2, 2, 1, 16, "MONOCHROME2", "-4", 16, 1},
    {"Absent", 2, 2, 1, 16, "MONOCHROME2", nullptr, 16, 1},
    {"Colour", 2, 2, 3, 8, "RGB", "100", 36, 3},
    {"Subsampled", 2, 2, 3, 8, "YBR_FULL_422", "100", 32, 4},
    {"OneBitBomb", 64, 64, 1, 1, "MONOCHROME2", "2147483647", 65536, 128},
    {"OneBitAsDeclared", 4, 4, 1, 1, "MONOCHROME2", "3", 6, 3},
    {"OneBitTrailingBytes", 4, 4, 1, 1, "MONOCHROME2", "2", 6, 2},
    {"OneBitFramesBetweenBytes", 3, 5, 1, 1, "MONOCHROME2", "100", 20, 10},
};

// pydicom's view of a file written: its Number of Frames text ("-" when
// absent), len(PixelData), the file offset of the value and the bits of one
// frame by pydicom's own rule (get_expected_length of one frame: its bytes,
// or its pixels for 1-bit frames, which pydicom unpacks as one run of bits).
struct View {
    std::string frames;
    std::uint64_t length = 0, valueAt = 0, frameBits = 0;
};

const char* const kFrameBitsOracle = R"(
import sys
from pydicom import dcmread
from pydicom.pixel_data_handlers.util import get_expected_length
for path in sys.argv[1:]:
    ds = dcmread(path)
    ds.NumberOfFrames = 1
    print(get_expected_length(ds, "pixels") if ds.BitsAllocated == 1 else 8 * get_expected_length(ds))
)";

std::map<std::string, View> MakeFiles(const TempDir& dir)
{
    std::ostringstream json;
    json << "[";
    for (const Case& c : kCases) {
        json << (&c == kCases ? "" : ",") << "{\"name\":\"" << c.name << "\",\"rows\":" << c.rows
             << ",\"columns\":" << c.columns << ",\"samples\":" << c.samples << ",\"bits\":" << c.bits
             << ",\"photometric\":\"" << c.photometric << "\",\"frames\":"
             << (c.frames ? "\"" + std::string(c.frames) + "\"" : std::string("null")) << ",\"length\":" << c.length
             << "}";
    }
    json << "]";
    std::ofstream(dir.File("files.json")) << json.str();
    std::string out;
    EXPECT_EQ(testbytes::RunCommand(std::string(Python()) + " " + Quote(RECORDS_TEST_DIR "/native_frames_make.py") +
                                        " " + Quote(dir.Path()) + " < " + Quote(dir.File("files.json")),
                                    &out),
              0)
        << out;
    std::map<std::string, View> views;
    std::istringstream lines(out);
    std::string name;
    View v;
    while (lines >> name >> v.frames >> v.length >> v.valueAt) views[name] = v;

    std::ofstream(dir.File("oracle.py")) << kFrameBitsOracle;
    std::string paths;
    for (const Case& c : kCases) paths += " " + Quote(dir.File(c.name));
    std::string sizes;
    EXPECT_EQ(testbytes::RunCommand(std::string(Python()) + " " + Quote(dir.File("oracle.py")) + paths, &sizes), 0)
        << sizes;
    std::istringstream frameBits(sizes);
    for (const Case& c : kCases) frameBits >> views[c.name].frameBits;
    return views;
}

TEST(NativeFrameCount, DeclaredCountBoundedByTheWholeFramesHeld)
{
    TempDir dir;
    const std::map<std::string, View> views = MakeFiles(dir);
    ASSERT_EQ(views.size(), std::size(kCases)) << "pydicom did not write or read every file";
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const View& v = views.at(c.name);
        // The file is as the case says, by pydicom.
        EXPECT_EQ(v.frames, c.frames ? c.frames : "-");
        ASSERT_EQ(v.length, c.length);
        ASSERT_GT(v.frameBits, 0u);
        const std::uint64_t bits = v.frameBits, valueBits = 8 * v.length;
        // The frames counted are whole frames by pydicom's measure (one,
        // however short, of a value shorter than one), and fewer than
        // declared only when no further whole frame is held.
        if (c.count > 1) EXPECT_LE(std::uint64_t(c.count) * bits, valueBits);
        if (c.count < (c.frames ? std::atoll(c.frames) : 1)) EXPECT_LT(valueBits, std::uint64_t(c.count + 1) * bits);

        const std::string path = dir.File(c.name);
        const auto whole = Fill(path);
        ASSERT_EQ(whole->FValid, 1) << whole->FError;
        EXPECT_EQ(whole->FFrameCount, c.count);
        ASSERT_TRUE(whole->HasFrameTables());
        // Frame i from where pydicom finds the value, i frames into it: the
        // bytes from the one that holds its first bit to the one that holds
        // its last (the value whole when shorter than one frame); what
        // follows the last frame belongs to none.
        for (std::int32_t i = 0; whole->FFrameCount == c.count && i < c.count; ++i) {
            const bool shorter = valueBits < bits;
            const std::uint64_t first = shorter ? 0 : std::uint64_t(i) * bits / 8;
            const std::uint64_t size = shorter ? v.length : (std::uint64_t(i + 1) * bits - 1) / 8 - first + 1;
            EXPECT_EQ(whole->FFrameSizes[i], size) << i;
            EXPECT_EQ(whole->FFrameOffsets[i], v.valueAt + first) << i;
        }

        // The head read, of the whole file and of its bytes up to the value.
        const auto bytes = testbytes::ReadBytes(path);
        ASSERT_TRUE(bytes);
        TanImageDicomFileInfo::Head head;
        head.fileSize = bytes->size();
        for (const std::uint64_t given : {std::uint64_t(bytes->size()), v.valueAt}) {
            SCOPED_TRACE("head of " + std::to_string(given) + " bytes");
            const TanImageDicomFileInfo read(head, bytes->data(), given, c.name);
            ASSERT_EQ(read.FValid, 1) << read.FError;
            EXPECT_EQ(read.FFrameCount, c.count);
        }
    }
}

// Images whose frames, counted as above, pass the 1,048,576 frames an image
// may have: their records are refused, naming the bound, and no frame tables
// made (a head read, which makes none, counts them as before); an image of
// the bound itself is read. 1-bit
// frames of 1 x 1 are eight a byte; without Rows a frame's size is not known
// and every byte counts as a frame.
TEST(NativeFrameCount, FramesAboveTheLimitAreRefused)
{
    const struct {
        const char* name;
        int rows;  // 0: no Rows
        int bits;
        const char* frames;
        std::size_t length;
        std::int64_t counted;
    } cases[] = {
        {"OneBitAboveTheLimit", 1, 1, "2147483647", 131074, 1048592},
        {"OneBitAtTheLimit", 1, 1, "2147483647", 131072, 1048576},
        {"BytesAboveTheLimit", 1, 8, "1048577", 1048578, 1048577},
        {"WithoutRowsAboveTheLimit", 0, 8, "2147483647", 1048578, 1048578},
    };
    TempDir dir;
    std::ostringstream json;
    json << "[";
    for (const auto& c : cases)
        json << (&c == cases ? "" : ",") << "{\"name\":\"" << c.name << "\",\"rows\":"
             << (c.rows ? std::to_string(c.rows) : std::string("null")) << ",\"columns\":1,\"samples\":1,\"bits\":"
             << c.bits << ",\"photometric\":\"MONOCHROME2\",\"frames\":\"" << c.frames << "\",\"length\":" << c.length
             << "}";
    json << "]";
    std::ofstream(dir.File("files.json")) << json.str();
    std::string out;
    ASSERT_EQ(testbytes::RunCommand(std::string(Python()) + " " + Quote(RECORDS_TEST_DIR "/native_frames_make.py") +
                                        " " + Quote(dir.Path()) + " < " + Quote(dir.File("files.json")),
                                    &out),
              0)
        << out;
    std::istringstream lines(out);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // pydicom reads the file back as the case says.
        std::string name, frames;
        std::size_t length = 0, valueAt = 0;
        ASSERT_TRUE(lines >> name >> frames >> length >> valueAt) << out;
        ASSERT_EQ(name, c.name);
        ASSERT_EQ(frames, c.frames);
        ASSERT_EQ(length, c.length);

        const std::string path = dir.File(c.name);
        const bool above = c.counted > 1048576;
        const std::string refusal =
            "image of " + std::to_string(c.counted) + " frames above the limit of 1048576 frames";
        const auto whole = Fill(path);
        const auto bytes = testbytes::ReadBytes(path);
        ASSERT_TRUE(bytes);
        TanImageDicomFileInfo::Head head;
        head.fileSize = bytes->size();
        const TanImageDicomFileInfo read(head, bytes->data(), bytes->size(), c.name);
        if (above) {
            EXPECT_EQ(whole->FValid, 0);
            EXPECT_EQ(whole->FError, refusal);
            EXPECT_FALSE(whole->HasFrameTables());
            EXPECT_EQ(whole->FFrameCount, -1);
        } else {
            ASSERT_EQ(whole->FValid, 1) << whole->FError;
            EXPECT_EQ(whole->FFrameCount, c.counted);
            ASSERT_TRUE(whole->HasFrameTables());
            EXPECT_EQ(whole->FFrameOffsets[c.counted - 1], valueAt + (c.counted - 1) * c.bits / 8);
        }
        EXPECT_EQ(read.FValid, 1) << read.FError;
        EXPECT_EQ(read.FFrameCount, c.counted);
        EXPECT_FALSE(read.HasFrameTables());
    }
}

// The frames of a whole file set are bounded (8,388,608: eight images of the
// most frames one may have). Nine 1-bit images of 1,048,576 frames of 1 x 1
// (128 KiB each) come before a small one of 3 frames in the folder: the
// small one is recorded, and seven of the nine, the fewest frames first; the
// two that would pass the bound get no record, each named once (its norecord
// line, no added line), and the build says what it saved, once. Read back,
// "StatInfo.dat" holds the ten places and the frames of the eight recorded.
TEST(NativeFrameCount, TheFramesOfAFileSetAreBoundedAndTheFewestRecordedFirst)
{
    TempDir dir, logs;
    std::ostringstream json;
    json << "[";
    for (int i = 1; i <= 9; ++i)
        json << "{\"name\":\"IM00000" << i << "\",\"rows\":1,\"columns\":1,\"samples\":1,\"bits\":1,"
             << "\"photometric\":\"MONOCHROME2\",\"frames\":\"1048576\",\"length\":131072,\"series\":\"one\"},";
    json << "{\"name\":\"IM000010\",\"rows\":2,\"columns\":2,\"samples\":1,\"bits\":8,"
         << "\"photometric\":\"MONOCHROME2\",\"frames\":\"3\",\"length\":12}]";
    std::ofstream(dir.File("files.json")) << json.str();
    std::string made;
    ASSERT_EQ(testbytes::RunCommand(std::string(Python()) + " " + Quote(RECORDS_TEST_DIR "/native_frames_make.py") +
                                        " " + Quote(dir.Path()) + " < " + Quote(dir.File("files.json")),
                                    &made),
              0)
        << made;
    fs::remove(dir.File("files.json"));

    std::string out;
    EXPECT_EQ(testbytes::RunCommand(std::string(FILESET_EXE) + " build " + Quote(dir.Path()) + " 2>" +
                                        Quote(logs.File("err")),
                                    &out),
              1);
    EXPECT_EQ(ReadText(logs.File("err")), "\"StatInfo.dat\" is saved without the records of 2 images.\n");
    const std::string past =
        "\timage of 1048576 frames past the limit of 8388608 frames of one file set (its other images hold " +
        std::to_string(7 * 1048576 + 3) + ")\n";
    int refused = 0;
    for (int i = 1; i <= 10; ++i) {
        const std::string name = i < 10 ? "IM00000" + std::to_string(i) : "IM000010";
        SCOPED_TRACE(name);
        const bool added = out.find("added\t" + name + "\n") != std::string::npos;
        const bool norecord = out.find("norecord\t" + name + past) != std::string::npos;
        EXPECT_NE(added, norecord) << out;
        EXPECT_EQ(out.find("norecord\t" + name), norecord ? out.find("norecord\t" + name + past) : std::string::npos)
            << out;
        refused += norecord;
        if (i == 10) EXPECT_TRUE(added) << out;
    }
    EXPECT_EQ(refused, 2) << out;

    const auto bytes = testbytes::ReadBytes(dir.File("StatInfo.dat"));
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->size(), 10 * TabDICOMFileWriteRead::kRecordSize + 8 * std::size_t(7 * 1048576 + 3));
    TabDICOMFileWriteRead reader;
    const auto records = reader.ReadAll(bytes->data(), bytes->size());
    ASSERT_EQ(records.size(), 10u);
    EXPECT_EQ(reader.ReadAllError(), "");
    std::int64_t frames = 0;
    int placeholders = 0;
    for (const auto& record : records) {
        if (record->FFrameCount > 0) frames += record->FFrameCount;
        placeholders += record->FFrameCount == -1;
    }
    EXPECT_EQ(frames, 7 * 1048576 + 3);
    EXPECT_EQ(placeholders, 2);
}

}  // namespace
