// Samples whose bits outside Bits Stored are set (overlay planes kept in the
// unused high bits, signed values not sign-extended, stored bits that do not
// start at bit 0): every road that reads samples takes their values from the
// stored bits alone, as DCMTK's dcmj2pnm shows them. The files are made by
// stored_bits_maker.py and carry no window, so that the frame's smallest to
// largest value is the window shown.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "RenderOracle.h"
#include "ShowPortFixture.h"
#include "display/view/TnaWindowLevel.h"
#include "render/RenderFile.h"

namespace {

const std::string kMaker = "/usr/bin/python3 " + oracle::Quote(std::string(ORVENIX_DISPLAY_TESTS_DIR) + "/stored_bits_maker.py");

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

// Through the show port (the viewer's display engine, with its lookup table
// and its default window from the prepared frame) and through the render
// harness, each file against dcmj2pnm +Wm; copies made by DCMTK carry the
// same bits RLE-compressed (decoded samples) and big endian (bytes swapped
// on arrival).
TEST(StoredBits, BitsOutsideBitsStoredAreNotPartOfTheValue)
{
    const char* const files[] = {"overlay12.dcm",  "signed12.dcm",   "signed12lut.dcm", "bits8of16.dcm",
                                 "high13.dcm",     "bits6of8.dcm",   "signed12rle.dcm", "bits6of8rle.dcm",
                                 "overlay12be.dcm"};
    oracle::ScratchDir dir;
    const std::string copies = "dcmcrle {signed12,signed12rle}.dcm && dcmcrle {bits6of8,bits6of8rle}.dcm && "
                               "dcmconv +tb {overlay12,overlay12be}.dcm";
    const testsupport::CommandResult made = testsupport::RunCommand(
        kMaker + " " + oracle::Quote(dir.Path()) + " && cd " + oracle::Quote(dir.Path()) + " && bash -c " +
        oracle::Quote(copies));
    ASSERT_EQ(made.status, 0) << made.output;
    for (const char* file : files) {
        const std::string path = dir.File(file), theirs = dir.File("dcmtk.pgm");
        const QImage expected = oracle::PictureOf("dcmj2pnm -q +Wm " + oracle::Quote(path) + " " + theirs, theirs);

        TabSeriesContainerNode series;
        series.FFolder = dir.Path() + "/";
        auto record = fixture::ReadRecord(series.FFolder, file, &series);
        ASSERT_TRUE(record) << file;
        TnaAvailableDicomObjectUsual object(record.get());
        fixture::ConnectLoader(object);
        object.RequestLUTData();
        TiaShowPortBasis& port = *object.GetShowPort();
        port.AllocateBuffer();
        const std::string ours = dir.File("ours.bmp");
        port.SaveToFile(ours);  // asks for the frame
        ASSERT_EQ(port.SaveToFile(ours), "") << file;
        EXPECT_TRUE(port.GetWindowLevel()->IsFrameRangeShown()) << file;
        const QImage shown(QString::fromStdString(ours));
        const int worst = oracle::WorstDifference(shown, expected);
        EXPECT_GE(worst, 0) << file << ": show port";
        EXPECT_LE(worst, 1) << file << ": show port";

        const std::string rendered = dir.File("render.pgm");
        std::string error;
        ASSERT_EQ(render::RenderFile({path, "-o", rendered}, error), 0) << file << ": " << error;
        const int worstRendered = oracle::WorstDifference(QImage(QString::fromStdString(rendered)), expected);
        EXPECT_GE(worstRendered, 0) << file << ": render";
        EXPECT_LE(worstRendered, 1) << file << ": render";
    }
}

// A reconstruction from slices of signed 12-bit samples whose negatives are
// not sign-extended: the axial plane shows its slice as dcmj2pnm does at the
// same window, and the coronal and sagittal planes hold the samples of the
// same volume stored sign-extended.
TEST(StoredBits, ReconstructedPlanesTakeTheSlicesValues)
{
    oracle::ScratchDir dir;
    const testsupport::CommandResult made = testsupport::RunCommand(
        kMaker + " --volume " + oracle::Quote(dir.File("raw")) + " " + oracle::Quote(dir.File("extended")));
    ASSERT_EQ(made.status, 0) << made.output;
    const std::string render = oracle::RenderTool() + " --series ";
    const std::string theirs = dir.File("dcmtk.pgm"), ours = dir.File("plane.pgm");
    const testsupport::CommandResult drawn = testsupport::RunCommand(
        render + oracle::Quote(dir.File("raw")) + " --plane axial --index 2 --wl 3000,0 -o " + oracle::Quote(ours));
    ASSERT_EQ(drawn.status, 0) << drawn.output;
    const QImage expected = oracle::PictureOf(
        "dcmj2pnm -q +Ww 0 3000 " + oracle::Quote(dir.File("raw/s2.dcm")) + " " + oracle::Quote(theirs), theirs);
    const int worst = oracle::WorstDifference(QImage(QString::fromStdString(ours)), expected);
    EXPECT_GE(worst, 0);
    EXPECT_LE(worst, 1);

    for (const char* plane : {"coronal", "sagittal"}) {
        std::string samples[2];
        const char* const folders[] = {"raw", "extended"};
        for (int k = 0; k < 2; ++k) {
            const std::string out = dir.File(std::string(plane) + folders[k] + ".raw");
            const testsupport::CommandResult r =
                testsupport::RunCommand(render + oracle::Quote(dir.File(folders[k])) + " --plane " + plane +
                                        " --index 20 --depth 3 --mode mean -o " + oracle::Quote(out));
            ASSERT_EQ(r.status, 0) << r.output;
            samples[k] = ReadAll(out);
        }
        ASSERT_FALSE(samples[0].empty()) << plane;
        ASSERT_EQ(samples[0].size(), samples[1].size()) << plane;
        const auto diff = std::mismatch(samples[0].begin(), samples[0].end(), samples[1].begin());
        EXPECT_TRUE(diff.first == samples[0].end())
            << plane << ": first difference at byte " << (diff.first - samples[0].begin());
    }
}
