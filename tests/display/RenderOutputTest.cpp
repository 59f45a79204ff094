// What the render harness and the view export write: every column of the
// image, bitmap rows padded as the format needs, the format the name asks for.

#include <gtest/gtest.h>

#include <QImage>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "RenderOracle.h"

namespace {

// Runs the render tool as a child process on files below this folder and checks its exit status,
// messages and written pictures. Pictures go into a ScratchDir of the test and are loaded by
// PictureOf, which marks a failed command and returns a null image. WorstDifference then compares
// them with dcmj2pnm's picture or with a second render in another format. Where the file layout
// itself matters, Bytes and Le32 read the raw file instead.
const std::string kData = ORVENIX_TESTDATA;

// A file that cannot be opened gives an empty vector, so callers check the size before they index.
std::vector<std::uint8_t> Bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Builds the value byte by byte, whatever the host's byte order: 46 05 00 00 (hex) gives 0x546 =
// 1350. The caller must make sure that at + 3 lies inside the vector.
std::uint32_t Le32(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
           std::uint32_t(b[at + 3]) << 24;
}

}  // namespace

// Images whose width is no multiple of 4 keep every column, at the size and
// greys dcmj2pnm gives them.
TEST(RenderOutput, EveryColumnRenderedLikeDcmtk)
{
    struct Case {
        const char* file;
        const char* window;  // render --wl W,C and dcmj2pnm +Ww C W; empty for colour
        int width, height;
    };
    const Case cases[] = {
        {"derived/derived__DWI__rle.dcm", "1000,500", 1350, 1368},
        {"files/pydicom__test_files_SC_rgb_small_odd.dcm", "", 3, 3},
    };
    oracle::ScratchDir dir;
    for (const Case& c : cases) {
        const std::string path = kData + "/" + c.file;
        // The file name decides, so a new colour case needs "rgb" in its name.
        const bool colour = std::string(c.file).find("rgb") != std::string::npos;
        const std::string ext = colour ? ".ppm" : ".pgm";
        const std::string ours = dir.File("ours" + ext), theirs = dir.File("dcmtk" + ext);
        std::string render = oracle::RenderTool() + " " + oracle::Quote(path);
        std::string dcmtk = "dcmj2pnm -q ";
        if (*c.window) {
            // The tools take the two numbers in opposite order: "1000,500" is width 1000 and
            // centre 500, which dcmj2pnm gets as "+Ww 500 1000".
            const std::string w(c.window);
            const auto comma = w.find(',');
            render += " --wl " + w;
            dcmtk += "+Ww " + w.substr(comma + 1) + " " + w.substr(0, comma) + " ";
        }
        const QImage a = oracle::PictureOf(render + " -o " + ours, ours);
        const QImage b = oracle::PictureOf(dcmtk + oracle::Quote(path) + " " + theirs, theirs);
        EXPECT_EQ(a.width(), c.width) << c.file;
        EXPECT_EQ(a.height(), c.height) << c.file;
        EXPECT_EQ(a.size(), b.size()) << c.file;
        const int worst = oracle::WorstDifference(a, b);
        // Needed beside the upper limit, because -1 for missing or unequal pictures would pass
        // that one.
        EXPECT_GE(worst, 0) << c.file;
        EXPECT_LE(worst, 2) << c.file;
    }
}

// The view export's bitmap pads each row to 4 bytes and says so in its
// header; its pixels are the render's.
TEST(RenderOutput, BitmapRowsPaddedToFourBytes)
{
    // bytesPerPixel is that of the bitmap file: 3 for the bgrx render, not 4.
    struct Case {
        const char* file;
        const char* format;
        int bytesPerPixel, width, height;
    };
    const Case cases[] = {
        {"files/pydicom__test_files_SC_rgb_small_odd.dcm", "bgrx", 3, 3, 3},
        {"derived/derived__DWI__rle.dcm", "grey", 1, 1350, 1368},
    };
    oracle::ScratchDir dir;
    for (const Case& c : cases) {
        const std::string path = kData + "/" + c.file;
        const std::string bmp = dir.File("view.bmp"), ppm = dir.File("view.ppm");
        const std::string common =
            oracle::RenderTool() + " " + oracle::Quote(path) + " --wl 1000,500 --format " + c.format;
        const QImage viaBitmap = oracle::PictureOf(common + " -o " + bmp, bmp);
        const QImage viaPpm = oracle::PictureOf(common + " -o " + ppm, ppm);
        const std::vector<std::uint8_t> file = Bytes(bmp);
        // 54 bytes are the 14-byte file header and the 40-byte info header, which hold the fields
        // read below.
        ASSERT_GE(file.size(), 54u) << c.file;
        // Rounded up to a multiple of 4: 3 pixels of 3 bytes give 9, padded to 12; 1350 grey bytes
        // become 1352.
        const std::size_t rowBytes = (std::size_t(c.width) * c.bytesPerPixel + 3) / 4 * 4;
        // Read from the file and not taken as 54, since an 8-bit bitmap has its palette between
        // headers and pixels.
        const std::uint32_t offset = Le32(file, 10);
        EXPECT_EQ(Le32(file, 18), std::uint32_t(c.width)) << c.file;
        // A positive height means rows stored bottom up; a top-down bitmap would carry a negative
        // one.
        EXPECT_EQ(Le32(file, 22), std::uint32_t(c.height)) << c.file;
        EXPECT_EQ(Le32(file, 34), rowBytes * c.height) << c.file;  // image size
        EXPECT_EQ(Le32(file, 2), file.size()) << c.file;
        EXPECT_EQ(file.size(), offset + rowBytes * c.height) << c.file;
        EXPECT_EQ(oracle::WorstDifference(viaBitmap, viaPpm), 0) << c.file << " " << c.format;
    }
}

// "-o name.jpg" writes a JPEG of the view; names of other kinds are refused
// and nothing is written.
TEST(RenderOutput, JpegWrittenAndUnknownEndingsRefused)
{
    oracle::ScratchDir dir;
    const std::string path = kData + "/files/pydicom__test_files_CT_small.dcm";
    const std::string jpg = dir.File("view.jpg"), pgm = dir.File("view.pgm");
    const QImage jpeg = oracle::PictureOf(oracle::RenderTool() + " " + oracle::Quote(path) + " -o " + jpg, jpg);
    const QImage grey = oracle::PictureOf(oracle::RenderTool() + " " + oracle::Quote(path) + " -o " + pgm, pgm);
    const std::vector<std::uint8_t> bytes = Bytes(jpg);
    ASSERT_GE(bytes.size(), 3u);
    // FF D8 is the marker that starts a JPEG stream.
    EXPECT_EQ(bytes[0], 0xFF);
    EXPECT_EQ(bytes[1], 0xD8);
    EXPECT_EQ(jpeg.size(), grey.size());
    // The -1 for a null picture would pass here, but PictureOf has marked that failure already,
    // and the line above catches unequal sizes.
    EXPECT_LE(oracle::WorstDifference(jpeg, grey), 24);  // quality 90
    for (const char* name : {"view.png", "view.jpeg"}) {
        const testsupport::CommandResult r =
            testsupport::RunCommand(oracle::RenderTool() + " " + oracle::Quote(path) + " -o " + dir.File(name));
        EXPECT_NE(r.status, 0) << name;
        // The message shows that the ending was the reason, and not some other failure.
        EXPECT_NE(r.output.find("unknown output format"), std::string::npos) << name << ": " << r.output;
        EXPECT_FALSE(std::filesystem::exists(dir.File(name))) << name;
    }
}

// `render --help` prints every option of both roads on standard output and
// ends with 0; `render` alone prints the same on standard error and ends
// with 2, as a refused command line does.
TEST(RenderOutput, UsageListsTheOptions)
{
    const struct {
        const char* arguments;
        int status;
        bool onStandardOutput;
    } cases[] = {{"--help", 0, true}, {"", 2, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        const testsupport::SplitResult r = testsupport::RunCommandSplit(oracle::RenderTool() + " " + c.arguments);
        EXPECT_EQ(r.status, c.status);
        const std::string& usage = c.onStandardOutput ? r.out : r.err;
        // The other stream must stay empty, so the usage is not printed twice.
        EXPECT_EQ((c.onStandardOutput ? r.err : r.out), "");
        for (const char* option : {"--frame", "--canvas", "--zoom", "--fit", "--pan", "--wl", "--rotate", "--flip",
                                   "--invert", "--format", "--dump-buffer", "-o", "--series", "--plane", "--index",
                                   "--first", "--window", "--depth", "--mode", "--weighted"})
            EXPECT_NE(usage.find(option), std::string::npos) << option << " missing from:\n" << usage;
    }
}

// A record declaring 65535 x 65535 pixels over 32 bytes of pixel data is
// refused before any output is sized for it.
TEST(RenderOutput, RefusedFrameCheckedBeforeTheOutput)
{
    oracle::ScratchDir dir;
    const std::string dcm = dir.File("huge.dcm");
    // The script uses single quotes inside because the shell argument is in double quotes. The
    // declared frame needs 65535 x 65535 = 4294836225 bytes, more than a signed 32-bit integer
    // holds.
    const std::string make = "/usr/bin/python3 -c \"import sys\n"
                             "from pydicom.dataset import Dataset, FileMetaDataset\n"
                             "from pydicom.uid import ExplicitVRLittleEndian, generate_uid\n"
                             "m = FileMetaDataset(); m.MediaStorageSOPClassUID = '1.2.840.10008.5.1.4.1.1.7'\n"
                             "m.MediaStorageSOPInstanceUID = generate_uid(); m.TransferSyntaxUID = ExplicitVRLittleEndian\n"
                             "d = Dataset(); d.file_meta = m; d.SOPClassUID = m.MediaStorageSOPClassUID\n"
                             "d.SOPInstanceUID = m.MediaStorageSOPInstanceUID; d.StudyInstanceUID = generate_uid()\n"
                             "d.SeriesInstanceUID = generate_uid(); d.Modality = 'OT'\n"
                             "d.Rows = 65535; d.Columns = 65535; d.SamplesPerPixel = 1\n"
                             "d.PhotometricInterpretation = 'MONOCHROME2'; d.BitsAllocated = 8; d.BitsStored = 8\n"
                             "d.HighBit = 7; d.PixelRepresentation = 0; d.PixelData = bytes(32)\n"
                             "d.save_as(sys.argv[1], enforce_file_format=True)\" " +
                             oracle::Quote(dcm);
    testsupport::CommandResult made = testsupport::RunCommand(make);
    if (made.status != 0) {
        // Older pydicom: write_like_original instead of enforce_file_format.
        std::string older = make;
        // The searched text must match the script above exactly: if find fails, replace throws.
        older.replace(older.find("enforce_file_format=True"), std::strlen("enforce_file_format=True"),
                      "write_like_original=False");
        made = testsupport::RunCommand(older);
    }
    ASSERT_EQ(made.status, 0) << made.output;
    const std::string out = dir.File("huge.pgm");
    const testsupport::CommandResult r =
        testsupport::RunCommand(oracle::RenderTool() + " " + oracle::Quote(dcm) + " -o " + out);
    // Status 1 is a frame that could not be shown, apart from 2 for a refused command line.
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("frame not shown"), std::string::npos) << r.output;
    EXPECT_FALSE(std::filesystem::exists(out));
}
