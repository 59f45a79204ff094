// A record whose Pixel Representation is not known (-1: the header rows of
// its series' first image did not hold it) learns it from its file's head
// when its frame is first read: the load queue hands the value to the show
// port (TakePixelRepresentation) before the frame's bytes. A loader stands in
// for the queue here. The image is then read back, drawn and mapped through
// its lookup table as one of that representation: its values as numpy gives
// them, its picture as dcmj2pnm draws it. A record that knows its
// representation keeps it, and a value other than 0 or 1 teaches nothing.
// The planes of a reconstruction built over such slices take it from them.

#include <gtest/gtest.h>

#include <QImage>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "MPRVolumeFixture.h"
#include "RenderOracle.h"
#include "ShowPortFixture.h"
#include "display/mpr/TabCanvasProcessMPR.h"
#include "display/view/TnaLUTProcessing.h"

namespace {

// Files of signed_files_maker.py in a scratch folder, with an RLE copy of
// the signed image made by dcmcrle.
class SignedFiles {
public:
    SignedFiles()
    {
        const testsupport::CommandResult made = testsupport::RunCommand(
            "/usr/bin/python3 " + std::string(ORVENIX_DISPLAY_TESTS_DIR) + "/signed_files_maker.py " +
            oracle::Quote(FDir.Path()) + " && dcmcrle " + oracle::Quote(FDir.File("signed.dcm")) + " " +
            oracle::Quote(FDir.File("signed_rle.dcm")));
        FError = made.status == 0 ? "" : made.output;
    }
    const std::string& Error() const { return FError; }
    std::string Folder() const { return FDir.Path() + "/"; }
    std::string File(const std::string& name) const { return FDir.File(name); }
    // A file of little-endian int32 values.
    std::vector<std::int32_t> Values(const std::string& name) const
    {
        std::ifstream in(FDir.File(name), std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<std::int32_t> values(bytes.size() / 4);
        for (std::size_t i = 0; i < values.size(); ++i) {
            const auto* b = reinterpret_cast<const unsigned char*>(bytes.data() + 4 * i);
            values[i] = std::int32_t(std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 |
                                     std::uint32_t(b[3]) << 24);
        }
        return values;
    }

private:
    oracle::ScratchDir FDir;
    std::string FError;
};

// Answers the object's requests from the file at once, as the load queue
// does after it read the file's head: the representation the head holds is
// handed to the show port before the frame's bytes.
void ConnectLearningLoader(TnaAvailableDicomObjectBasis& object, std::int32_t headHolds)
{
    fixture::ConnectLoader(object);
    TiaShowPortBasis* port = object.GetShowPort();
    port->OnLoadFrame = [port, headHolds](const std::string& path, std::uint64_t offset, std::uint64_t length,
                                          TnaPixelsBuffer* destination, TabSeriesContainerNode*) {
        port->TakePixelRepresentation(headHolds);
        const std::vector<std::uint8_t> bytes = platform::ReadFileRange(path, offset, length);
        destination->CopyReply(bytes.data(), bytes.size());
        port->OnFrameLoaded();
    };
}

// The port's values of every pixel, rows top first.
std::vector<std::int32_t> ReadBack(const TiaShowPortBasis& port, std::int32_t columns, std::int32_t rows)
{
    std::vector<std::int32_t> values;
    for (std::int32_t y = 0; y < rows; ++y)
        for (std::int32_t x = 0; x < columns; ++x) values.push_back(port.GetPixelValue(x, y).value_or(INT32_MIN));
    return values;
}

TEST(LearntPixelRepresentation, ARecordNotKnowingItTakesTheHeadsAndAKnownOneKeepsItsOwn)
{
    SignedFiles files;
    ASSERT_EQ(files.Error(), "");
    const std::vector<std::int32_t> asSigned = files.Values("signed.i32"), asUnsigned = files.Values("unsigned.i32");
    ASSERT_EQ(asSigned.size(), 64u * 48u);
    ASSERT_NE(asSigned, asUnsigned);
    struct Case {
        std::int32_t known;      // the record's before the read
        std::int32_t headHolds;  // what the file's head says
        std::int32_t learnt;     // the record's after it
    };
    const Case cases[] = {{-1, 1, 1}, {-1, 0, 0}, {0, 1, 0}, {1, 0, 1}, {-1, 2, -1}};
    // Native samples take their values as they arrive, RLE ones when the
    // frame is decoded.
    for (const char* name : {"signed.dcm", "signed_rle.dcm"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(name) + ", record " + std::to_string(c.known) + ", head " +
                         std::to_string(c.headHolds));
            TabSeriesContainerNode series;
            series.FFolder = files.Folder();
            auto record = fixture::ReadRecord(series.FFolder, name, &series);
            ASSERT_TRUE(record);
            record->FPixelRepresentation = c.known;
            TnaAvailableDicomObjectUsual object(record.get());
            ConnectLearningLoader(object, c.headHolds);
            object.RequestLUTData();
            TiaShowPortBasis& port = *object.GetShowPort();
            port.AllocateBuffer();
            const std::string ours = files.File("ours.bmp");
            port.SaveToFile(ours);  // asks for the frame
            ASSERT_EQ(port.SaveToFile(ours), "");
            EXPECT_EQ(record->FPixelRepresentation, c.learnt);
            const bool drawnSigned = c.learnt == 1;
            EXPECT_EQ(port.GetPixelRepresentation(), drawnSigned ? 1 : 0);
            EXPECT_EQ(ReadBack(port, 64, 48), drawnSigned ? asSigned : asUnsigned);
            if (!drawnSigned) continue;
            // Windowed on the frame's range, as dcmj2pnm's smallest to
            // largest value.
            const std::string theirs = files.File("dcmtk.pgm");
            const QImage expected =
                oracle::PictureOf("dcmj2pnm -q +Wm " + oracle::Quote(files.File(name)) + " " + theirs, theirs);
            const int worst = oracle::WorstDifference(QImage(QString::fromStdString(ours)), expected);
            EXPECT_GE(worst, 0);
            EXPECT_LE(worst, 1);
        }
    }
}

// The table's first mapped value is read by the representation learnt:
// signed samples from -2000 on map into a table that starts at -2048.
TEST(LearntPixelRepresentation, TheLookupTableMapsByTheLearntRepresentation)
{
    SignedFiles files;
    ASSERT_EQ(files.Error(), "");
    TabSeriesContainerNode series;
    series.FFolder = files.Folder();
    auto record = fixture::ReadRecord(series.FFolder, "lut.dcm", &series);
    ASSERT_TRUE(record);
    record->FPixelRepresentation = -1;
    TnaAvailableDicomObjectUsual object(record.get());
    ConnectLearningLoader(object, 1);
    ASSERT_NE(object.GetLUTProcessing(), nullptr);
    object.RequestLUTData();
    ASSERT_TRUE(object.IsLUTReady());
    TiaShowPortBasis& port = *object.GetShowPort();
    port.AllocateBuffer();
    port.GetWindowLevel()->SetLevel(16384);
    port.GetWindowLevel()->SetWindow(32768);
    const std::string ours = files.File("ours.bmp"), theirs = files.File("dcmtk.pgm");
    port.SaveToFile(ours);  // asks for the frame
    ASSERT_EQ(port.SaveToFile(ours), "");
    EXPECT_EQ(record->FPixelRepresentation, 1);
    EXPECT_EQ(object.GetLUTProcessing()->GetFirstMappedValue(), -2048);
    const QImage expected = oracle::PictureOf(
        "dcmj2pnm -q +Ww 16384 32768 " + oracle::Quote(files.File("lut.dcm")) + " " + theirs, theirs);
    const int worst = oracle::WorstDifference(QImage(QString::fromStdString(ours)), expected);
    EXPECT_GE(worst, 0);
    EXPECT_LE(worst, 2);
}

// Planes built while their slices' representation was not known (the
// viewer builds them before any slice is read) take it once the slices
// learnt it: every plane reads the slices' samples back signed.
TEST(LearntPixelRepresentation, PlanesTakeTheRepresentationTheirSlicesLearnt)
{
    SignedFiles files;
    ASSERT_EQ(files.Error(), "");
    const std::vector<std::int32_t> volume = files.Values("volume.i32");
    ASSERT_EQ(volume.size(), 8u * 24u * 20u);
    const auto at = [&](int slice, int row, int column) { return volume[std::size_t((slice * 24 + row) * 20 + column)]; };
    TabSeriesContainerNode series;
    series.FFolder = files.Folder();
    std::vector<std::unique_ptr<TsgDICOMFileInfoWithPixelRepresentation>> records;
    std::vector<const TabDICOMFileInfo*> list;
    for (int k = 0; k < 8; ++k) {
        records.push_back(fixture::ReadRecord(series.FFolder, "slice_0" + std::to_string(k) + ".dcm", &series));
        ASSERT_TRUE(records.back());
        records.back()->FPixelRepresentation = -1;
        list.push_back(records.back().get());
    }
    std::vector<std::unique_ptr<TnaAvailableDicomObjectMPRContainer>> slices;
    TnaMPRSliceObjects sliceObjects;
    for (const auto& record : records) {
        slices.push_back(std::make_unique<TnaAvailableDicomObjectMPRContainer>(record.get()));
        sliceObjects.push_back(slices.back().get());
    }
    std::unique_ptr<TnaAvailableDicomObjectMPR> planes[3] = {
        std::make_unique<TnaAvailableDicomObjectMPRTop>(&list, -1, &sliceObjects),
        std::make_unique<TnaAvailableDicomObjectMPRFront>(&list, -1, &sliceObjects),
        std::make_unique<TnaAvailableDicomObjectMPRSide>(&list, -1, &sliceObjects)};
    for (const auto& slice : slices) {
        ConnectLearningLoader(*slice, 1);
        slice->RequestLUTData();
        slice->GetShowPort()->AllocateBuffer();
        slice->GetShowPort()->GetPixelsBuffer()->Load();
    }
    platform::PlatformPanel owner(nullptr);
    owner.SetBounds(0, 0, 300, 300);
    TabCanvasProcessMPR canvas(&owner, 0);
    canvas.SetWidth(300);
    canvas.SetHeight(300);
    for (int plane = 0; plane < 3; ++plane) {
        SCOPED_TRACE("plane " + std::to_string(plane));
        TiaShowPortMPR* port = planes[plane]->GetShowPortMPR();
        port->AllocateBuffer();
        const std::int32_t index = 3;
        port->GetMPRProcessing()->SetIndex(index);
        port->AttachCanvas(&canvas);
        port->Draw();
        EXPECT_EQ(planes[plane]->GetFileInfo()->FPixelRepresentation, 1);
        EXPECT_EQ(port->GetPixelRepresentation(), 1);
        const TabDICOMFileInfo* record = port->GetFileInfo();
        int wrong = 0;
        for (std::int32_t y = 0; y < record->FRows; ++y)
            for (std::int32_t x = 0; x < record->FColumns; ++x) {
                // Axial: slice `index`; coronal: row `index` of every slice;
                // sagittal: column `index` of every slice, bottom row first.
                const std::int32_t expected = plane == 0   ? at(index, y, x)
                                              : plane == 1 ? at(y, index, x)
                                                           : at(y, record->FColumns - 1 - x, index);
                if (port->GetPixelValue(x, y) != expected) ++wrong;
            }
        EXPECT_EQ(wrong, 0);
        port->AttachCanvas(nullptr);
    }
    for (auto& plane : planes) plane.reset();
}

}  // namespace
