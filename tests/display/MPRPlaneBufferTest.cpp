// The plane buffer of a reconstruction: when it fills, its size as the
// window of slices changes, slices it skips, the sign of its samples, the
// aspect of its renders and which slice buffers it reads.

#include "display/canvas/TnaAvailableDicomObject.h"
#include "display/mpr/TnaAvailableDicomObjectMPR.h"
#include "display/view/TnaDicomProcessingBasis.h"
#include "display/pixels/TnaMonochromBuffer.h"
#include "display/mpr/TnaMonochromBufferMPR.h"
#include "display/view/TnaWindowLevel.h"
#include "display/canvas/iShowPortLink.h"

#include "PixelsBufferFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

namespace {

constexpr std::int32_t kSlices = 6, kRows = 3, kColumns = 4;

// Slices of 16-bit samples v = 100 x slice + 10 x row + column, minus 1000
// (signed), held in memory; the getter counts its calls and may leave
// slices out.
struct Volume {
    std::vector<std::unique_ptr<TabDICOMFileInfo>> owned;
    std::vector<const TabDICOMFileInfo*> records;
    std::vector<std::vector<std::int16_t>> samples;
    std::set<std::int32_t> missing;
    int reads = 0;

    Volume()
    {
        for (std::int32_t k = 0; k < kSlices; ++k) {
            auto r = pixeltest::NativeRecord(kColumns, kRows, 2, 2);
            r->FRowSpacing = 1.0f;
            r->FColumnSpacing = 1.0f;
            r->FSpacingBetweenSlices = 2.0f;
            records.push_back(r.get());
            owned.push_back(std::move(r));
            std::vector<std::int16_t> s;
            for (std::int32_t row = 0; row < kRows; ++row)
                for (std::int32_t c = 0; c < kColumns; ++c) s.push_back(std::int16_t(100 * k + 10 * row + c - 1000));
            samples.push_back(s);
        }
    }

    TnaFillMPRBuffer::TnaSliceSet Set()
    {
        TnaFillMPRBuffer::TnaSliceSet set;
        set.Count = kSlices;
        set.Rows = kRows;
        set.Columns = kColumns;
        set.Signed = true;
        set.MainBuffer = [this](std::int32_t k) -> const std::uint8_t* {
            ++reads;
            if (missing.count(k) != 0) return nullptr;
            return reinterpret_cast<const std::uint8_t*>(samples[std::size_t(k)].data());
        };
        return set;
    }
};

class PlanePort : public iShowPortLink {
public:
    PlanePort(const TabDICOMFileInfo* record, bool axial)
        : FView(record->FColumns, record->FRows, record->FRowSpacing, record->FColumnSpacing, axial)
    {
        FWindowLevel.Attach(record, &FView, nullptr);
        FView.SetWindowLevel(&FWindowLevel);
    }
    const TnaDicomProcessingBasis* GetDicomProcessing() const override { return &FView; }
    const TnaMultiFrame* GetMultiFrame() const override { return nullptr; }
    TnaWindowLevel* GetWindowLevel() const override { return const_cast<TnaWindowLevel*>(&FWindowLevel); }
    const TnaLUTProcessing* GetLookupTable() const override { return nullptr; }
    std::string GetFilePath() const override { return {}; }

    TnaDicomProcessingMPR FView;
    TnaWindowLevel FWindowLevel;
};

// A coronal plane (or another) of the volume with its show port and buffer.
template <class Plane>
struct PlaneRig {
    Volume volume;
    Plane object{&volume.records, 1};
    PlanePort port{object.GetFileInfo(), std::is_same_v<Plane, TnaAvailableDicomObjectMPRTop>};
    TnaMonochromBufferMPR buffer{object.GetFileInfo(), &port, object.GetProcessing(), volume.Set()};
    std::vector<std::uint8_t> image;
    std::int32_t width = 0, height = 0;

    PlaneRig()
    {
        object.SetViewGeometry(&port.FView);
        buffer.SetPixelRepresentation(1);
        buffer.AllocateMainBuffer();
    }

    // A draw of the whole plane; returns how many slice reads it took.
    int Draw()
    {
        const int before = volume.reads;
        const TnaRect rect = port.FView.GetVisibleRect(4000, 4000);
        width = buffer.OutputWidthOf(rect);
        height = buffer.OutputHeightOf(rect);
        image.assign(std::size_t(std::max(width, 1)) * std::size_t(std::max(height, 1)), 0);
        TnaRenderSink sink;
        sink.format = TnaPixelFormat::Grey8;
        sink.width = width;
        sink.height = height;
        sink.stride = -std::ptrdiff_t(width);
        sink.firstRow = image.data() + std::size_t(std::max(height - 1, 0)) * std::size_t(width);
        buffer.SetOutput(sink);
        buffer.ShowRect(rect.Left, rect.Top, rect.Right, rect.Bottom);
        return volume.reads - before;
    }

    // The plane's sample at (column x, row y), top-left origin.
    std::int32_t At(std::int32_t x, std::int32_t y) { return buffer.GetPixelValue(x, y).value_or(-99999); }
};

TEST(MPRPlaneBuffer, FillsOnlyWhenThePlaneOrItsSlabChanges)
{
    PlaneRig<TnaAvailableDicomObjectMPRFront> rig;
    TnaMPRProcessing& processing = *rig.object.GetProcessing();
    TsgMPRSingleAlgorithmContainer& slab = *processing.GetAlgorithm();

    EXPECT_GT(rig.Draw(), 0);
    EXPECT_EQ(rig.buffer.GetState(), 2);
    EXPECT_EQ(slab.FChanged, 0);
    EXPECT_EQ(rig.buffer.GetLastIndex(), 0);

    struct Step {
        const char* what;
        std::function<void()> change;
        bool fills;
    };
    const Step steps[] = {
        {"nothing", [] {}, false},
        {"zoom", [&] { rig.port.FView.SetZoom(2.0f); }, false},
        {"flip", [&] { rig.port.FView.FlipHorizontal(); }, false},
        {"window", [&] { rig.port.FWindowLevel.SetWindow(77); }, false},
        {"index", [&] { processing.SetIndex(2); }, true},
        {"same index", [&] { processing.SetIndex(2); }, false},
        {"slab settings", [&] { slab.FDepth = 2; slab.FChanged = 1; }, true},
        {"turn", [&] { rig.port.FView.RotateLeft(); }, true},
        {"smaller window of slices", [&] { rig.object.SetSliceCount(3); }, true},
        {"first slice", [&] { processing.SetFirstSlice(2); }, true},
    };
    for (const Step& s : steps) {
        s.change();
        EXPECT_EQ(rig.Draw() > 0, s.fills) << s.what;
        EXPECT_EQ(slab.FChanged, 0) << s.what;
    }
}

TEST(MPRPlaneBuffer, WindowOfSlicesSetsThePlaneSizeAndStaysInTheList)
{
    PlaneRig<TnaAvailableDicomObjectMPRFront> rig;
    TnaMPRProcessing& processing = *rig.object.GetProcessing();
    processing.SetIndex(1);
    rig.Draw();
    EXPECT_EQ(rig.buffer.GetMainBytes(), kSlices * kColumns * 2);

    const struct {
        std::int32_t window, first, expectedFirst;
    } cases[] = {{3, 1, 1}, {3, 5, 3}, {2, -4, 0}, {6, 3, 0}, {1, 9, 5}};
    for (const auto& c : cases) {
        rig.object.SetSliceCount(c.window);
        processing.SetFirstSlice(c.first);
        EXPECT_EQ(processing.GetFirstSlice(), c.expectedFirst);
        rig.Draw();
        EXPECT_EQ(rig.buffer.GetMainBytes(), c.window * kColumns * 2) << c.window;
        EXPECT_EQ(rig.buffer.GetHeight(), c.window);
        // Plane row j is row 1 of slice first + j.
        for (std::int32_t j = 0; j < c.window; ++j)
            for (std::int32_t x = 0; x < kColumns; ++x)
                EXPECT_EQ(rig.At(x, j), 100 * (c.expectedFirst + j) + 10 + x - 1000) << c.window << ' ' << j;
    }
}

TEST(MPRPlaneBuffer, SlicesWithoutPreparedBuffersLeaveZeroRows)
{
    PlaneRig<TnaAvailableDicomObjectMPRSide> rig;
    rig.volume.missing = {0, 3};
    TsgMPRSingleAlgorithmContainer& slab = *rig.object.GetProcessing()->GetAlgorithm();
    slab.FDepth = 3;
    slab.FUniform = 1;
    slab.FAverage = 0;
    rig.object.GetProcessing()->SetIndex(kColumns - 1);
    rig.Draw();
    for (std::int32_t j = 0; j < kSlices; ++j)
        for (std::int32_t t = 0; t < kRows; ++t) {
            // Column t of the sagittal plane reads slice row kRows - 1 - t;
            // the maximum of columns c0 .. c0 - 2 is column c0.
            const std::int32_t expected =
                j == 0 || j == 3 ? 0 : 100 * j + 10 * (kRows - 1 - t) + (kColumns - 1) - 1000;
            EXPECT_EQ(rig.At(t, j), expected) << j << ' ' << t;
        }
}

TEST(MPRPlaneBuffer, SamplesFollowThePixelRepresentation)
{
    PlaneRig<TnaAvailableDicomObjectMPRTop> rig;
    rig.object.GetProcessing()->SetIndex(1);
    rig.Draw();
    EXPECT_EQ(rig.At(0, 0), 100 - 1000);
    EXPECT_EQ(rig.At(3, 2), 100 + 23 - 1000);

    // The same bytes read unsigned.
    PlaneRig<TnaAvailableDicomObjectMPRTop> unsignedRig;
    unsignedRig.buffer.SetPixelRepresentation(0);
    unsignedRig.object.GetProcessing()->SetIndex(1);
    unsignedRig.Draw();
    EXPECT_EQ(unsignedRig.At(0, 0), 65536 + 100 - 1000);
}

// Spacing 2 between slices against pixels of 1: the coronal plane's rows are
// drawn twice as high, or twice as wide once the view is turned.
TEST(MPRPlaneBuffer, AspectGoesToTheAxisOfThePlaneRows)
{
    const struct {
        float zoom;
        int turn;  // 0 none, 1 left, 2 right
        std::int32_t width, height;
    } cases[] = {
        {1.0f, 0, 4, 12},  {2.0f, 0, 8, 24},  {1.5f, 0, 6, 18},
        {1.0f, 1, 12, 4},  {2.0f, 2, 24, 8},  {1.5f, 1, 18, 6},
    };
    for (const auto& c : cases) {
        PlaneRig<TnaAvailableDicomObjectMPRFront> rig;
        EXPECT_FLOAT_EQ(rig.port.FView.GetAspect(), 2.0f);
        if (c.turn == 1) rig.port.FView.RotateLeft();
        if (c.turn == 2) rig.port.FView.RotateRight();
        rig.port.FView.SetZoom(c.zoom);
        rig.Draw();
        EXPECT_EQ(rig.width, c.width) << c.zoom << ' ' << c.turn;
        EXPECT_EQ(rig.height, c.height) << c.zoom << ' ' << c.turn;
        EXPECT_EQ(rig.buffer.GetState(), 2);
    }
}

// At zoom 1 with aspect 2 each plane row covers two output rows, the second
// of them blended halfway toward the next row (the top row stands alone).
TEST(MPRPlaneBuffer, RowsScaledByTheAspectBlendAlongTheRows)
{
    PlaneRig<TnaAvailableDicomObjectMPRFront> rig;
    rig.port.FWindowLevel.SetLevel(-500);
    rig.port.FWindowLevel.SetWindow(1200);
    rig.Draw();
    ASSERT_EQ(rig.height, 2 * kSlices);
    // Output rows are stored bottom row first; image row 0 (the top) is the
    // last one written. Equal greys down a column pair up row by row.
    auto grey = [&](std::int32_t x, std::int32_t outputRowFromTop) {
        return rig.image[std::size_t(outputRowFromTop) * std::size_t(rig.width) + std::size_t(x)];
    };
    for (std::int32_t x = 0; x < rig.width; ++x) {
        for (std::int32_t j = 0; j < kSlices; ++j) EXPECT_LE(grey(x, 2 * j), grey(x, 2 * j + 1)) << x << ' ' << j;
        for (std::int32_t i = 0; i + 1 < rig.height; ++i) EXPECT_LE(grey(x, i), grey(x, i + 1)) << x << ' ' << i;
    }
}

TEST(MPRPlaneBuffer, WithoutMainBufferThePlaneIsBlank)
{
    Volume volume;
    TnaAvailableDicomObjectMPRFront object(&volume.records, 0);
    PlanePort port(object.GetFileInfo(), false);
    TnaMonochromBufferMPR buffer(object.GetFileInfo(), &port, object.GetProcessing(), volume.Set());
    EXPECT_FALSE(buffer.Load());
    EXPECT_TRUE(buffer.ShowRect(0, 0, kColumns, kSlices));
    EXPECT_EQ(volume.reads, 0);
    EXPECT_EQ(buffer.GetState(), 0);
    EXPECT_FALSE(buffer.GetPixelValue(0, 0).has_value());
}

// Which slice buffers a fill reads: those prepared as source slices (frame
// arrived, preprocessed with the rows left top first) of the plane's size.
TEST(MPRPlaneBuffer, SliceSamplesComeOnlyFromPreparedSlices)
{
    enum class Stage { Allocated, Preprocessed, PreparedForDisplay, WrongSize };
    for (Stage stage : {Stage::Allocated, Stage::Preprocessed, Stage::PreparedForDisplay, Stage::WrongSize}) {
        pixeltest::Harness h(pixeltest::NativeRecord(kColumns, kRows, 2, 2), 1);
        h.file.assign(100 + kRows * kColumns * 2, 7);
        h.buffer->AllocateMainBuffer();
        if (stage != Stage::Allocated) {
            ASSERT_FALSE(h.buffer->ShowRect(0, 0, kColumns, kRows));
            std::vector<std::uint8_t> reply = h.Reply();
            h.buffer->CopyReply(reply.data(), reply.size());
            if (stage == Stage::PreparedForDisplay) {
                h.buffer->OnFrameLoaded();
            } else {
                ASSERT_TRUE(h.buffer->MarkFrameLoaded());
                dynamic_cast<TnaMonochromBuffer&>(*h.buffer).Preprocess(true);
            }
        }
        const std::int32_t rows = stage == Stage::WrongSize ? kRows + 1 : kRows;
        const std::uint8_t* samples = TnaMonochromBufferMPR::SliceSamples(h.buffer.get(), rows, kColumns, 2);
        if (stage == Stage::Preprocessed) {
            ASSERT_EQ(samples, h.buffer->GetBuffer());
            EXPECT_EQ(samples[0], 7);
        } else {
            EXPECT_EQ(samples, nullptr) << int(stage);
        }
    }
}

// A slice's show port prepares its frame for the planes when it arrives: the
// samples in the main buffer, rows top first, nothing painted.
TEST(MPRPlaneBuffer, SliceShowPortLeavesItsFrameReadyForTheFills)
{
    auto record = std::make_unique<TsgDICOMFileInfoWithPixelRepresentation>(
        pixeltest::NativeRecord(kColumns, kRows, 2, 2).get());
    record->FPixelRepresentation = 1;
    TnaAvailableDicomObjectMPRContainer slice(record.get());
    TiaShowPortBasis& port = *slice.GetShowPort();
    port.CreateBuffer();
    ASSERT_NE(port.GetPixelsBuffer(), nullptr);
    port.AllocateBuffer();
    std::vector<std::uint8_t> file(100 + kRows * kColumns * 2, 0);
    for (std::int32_t i = 0; i < kRows * kColumns; ++i) file[std::size_t(100 + 2 * i)] = std::uint8_t(i + 1);
    TnaPixelsBuffer& buffer = *port.GetPixelsBuffer();
    port.OnLoadFrame = [&](const std::string&, std::uint64_t offset, std::uint64_t length, TnaPixelsBuffer* to,
                           TabSeriesContainerNode*) {
        to->CopyReply(file.data() + offset, std::size_t(std::min<std::uint64_t>(length, file.size() - offset)));
    };
    ASSERT_TRUE(buffer.Load());
    port.OnFrameLoaded();
    EXPECT_EQ(buffer.GetState(), 1);
    const std::uint8_t* samples = TnaMonochromBufferMPR::SliceSamples(&buffer, kRows, kColumns, 2);
    ASSERT_NE(samples, nullptr);
    // Top row first, as in the file.
    for (std::int32_t i = 0; i < kRows * kColumns; ++i) EXPECT_EQ(samples[2 * i], i + 1) << i;
}

}  // namespace
