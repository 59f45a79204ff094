// Modality lookup tables read through the show port: a table of 65536
// entries (descriptor count 0), a LUT Data value shorter than its descriptor
// says and a table of 8-bit entries packed two to a word, each shown as
// DCMTK's dcmj2pnm shows it at the same window.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RenderOracle.h"
#include "ShowPortFixture.h"
#include "display/view/TnaLUTProcessing.h"

TEST(LookupTableShowPort, TablesReadWholeBoundedAndUnpackedLikeDcmtk)
{
    struct Case {
        const char* file;
        std::int32_t entries, dataSize;
        bool packed;
        int centre, width;
    };
    const Case cases[] = {
        {"full16.dcm", 65536, 131072, false, 8192, 16384},
        {"short16.dcm", 300, 600, false, 30000, 60000},
        {"packed8.dcm", 256, 256, true, 128, 256},
    };
    oracle::ScratchDir dir;
    const testsupport::CommandResult made = testsupport::RunCommand(
        "/usr/bin/python3 " + std::string(ORVENIX_DISPLAY_TESTS_DIR) + "/lut_files_maker.py " + oracle::Quote(dir.Path()));
    ASSERT_EQ(made.status, 0) << made.output;
    for (const Case& c : cases) {
        TabSeriesContainerNode series;
        series.FFolder = dir.Path() + "/";
        auto record = fixture::ReadRecord(series.FFolder, c.file, &series);
        ASSERT_TRUE(record) << c.file;
        const TnaLUTProcessing::Layout layout = TnaLUTProcessing::LayoutOf(*record);
        EXPECT_EQ(layout.entries, c.entries) << c.file;
        EXPECT_EQ(layout.dataSize, c.dataSize) << c.file;
        EXPECT_EQ(layout.packed, c.packed) << c.file;

        TnaAvailableDicomObjectUsual object(record.get());
        std::vector<std::string> log;
        fixture::ConnectLoader(object, &log);
        ASSERT_NE(object.GetLUTProcessing(), nullptr) << c.file;
        object.RequestLUTData();
        ASSERT_TRUE(object.IsLUTReady()) << c.file;
        ASSERT_FALSE(log.empty()) << c.file;
        // The read asks for the table's own bytes, never past its value.
        EXPECT_EQ(log.front(), "lut " + series.FFolder + c.file + " " + std::to_string(record->FLUTDataOffset) + " " +
                                   std::to_string(c.dataSize))
            << c.file;
        TiaShowPortBasis& port = *object.GetShowPort();
        port.AllocateBuffer();
        port.GetWindowLevel()->SetLevel(c.centre);
        port.GetWindowLevel()->SetWindow(c.width);
        const std::string ours = dir.File("ours.bmp"), theirs = dir.File("dcmtk.pgm");
        port.SaveToFile(ours);  // asks for the frame
        ASSERT_EQ(port.SaveToFile(ours), "") << c.file;
        const QImage shown(QString::fromStdString(ours));
        const QImage expected = oracle::PictureOf("dcmj2pnm -q +Ww " + std::to_string(c.centre) + " " +
                                                      std::to_string(c.width) + " " +
                                                      oracle::Quote(series.FFolder + c.file) + " " + theirs,
                                                  theirs);
        EXPECT_EQ(shown.size(), expected.size()) << c.file;
        const int worst = oracle::WorstDifference(shown, expected);
        EXPECT_GE(worst, 0) << c.file;
        EXPECT_LE(worst, 2) << c.file;
    }
}

// Records without the value's length ("StatInfo.dat" keeps none) read a word
// per declared entry, 65536 for a count of 0.
TEST(LookupTableShowPort, LayoutWithoutTheValueLength)
{
    TabDICOMFileInfo record;
    record.FLUTDataOffset = 1000;
    for (const auto& [count, entries] : std::vector<std::pair<int, int>>{{0, 65536}, {4096, 4096}, {1, 1}}) {
        record.FLUTEntries = count;
        const TnaLUTProcessing::Layout layout = TnaLUTProcessing::LayoutOf(record);
        EXPECT_EQ(layout.entries, entries);
        EXPECT_EQ(layout.dataSize, 2 * entries);
        EXPECT_FALSE(layout.packed);
    }
    record.FLUTDataOffset = 0;
    record.FLUTEntries = 0;
    EXPECT_EQ(TnaLUTProcessing::LayoutOf(record).entries, 0);
}
