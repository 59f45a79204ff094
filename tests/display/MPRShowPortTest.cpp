// The show ports of reconstructed planes: their view geometry, plane position,
// pixel representation and slice indicator.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "display/TabCanvasProcessMPR.h"
#include "display/TiaShowPortMPR.h"
#include "display/TnaAvailableDicomObjectMPR.h"
#include "display/TnaDicomProcessingBasis.h"

namespace {

// Records of a stack of slices, each `rows` x `columns`.
struct Records {
    std::vector<std::unique_ptr<TabDICOMFileInfo>> owned;
    std::vector<const TabDICOMFileInfo*> list;

    Records(std::int32_t count, std::int32_t rows, std::int32_t columns, float sliceSpacing, float rowSpacing,
            float columnSpacing)
    {
        for (std::int32_t k = 0; k < count; ++k) {
            auto r = std::make_unique<TabDICOMFileInfo>();
            r->FFrameCount = 1;
            r->FRows = rows;
            r->FColumns = columns;
            r->FRowSpacing = rowSpacing;
            r->FColumnSpacing = columnSpacing;
            r->FSpacingBetweenSlices = sliceSpacing;
            r->FPhotometric = 2;
            r->FSamplesPerPixel = 1;
            r->FBytesPerSample = 2;
            r->FBitsStored = 12;
            r->FImagePosition[2] = float(k) * sliceSpacing;
            list.push_back(r.get());
            owned.push_back(std::move(r));
        }
    }
};

struct Planes {
    std::unique_ptr<TnaAvailableDicomObjectMPR> plane[3];
    Planes(const Records& s, std::int32_t pixelRepresentation)
    {
        plane[0] = std::make_unique<TnaAvailableDicomObjectMPRTop>(&s.list, pixelRepresentation);
        plane[1] = std::make_unique<TnaAvailableDicomObjectMPRFront>(&s.list, pixelRepresentation);
        plane[2] = std::make_unique<TnaAvailableDicomObjectMPRSide>(&s.list, pixelRepresentation);
    }
};

TEST(MPRShowPortTest, GeometryPositionAndSettingsPerPlane)
{
    // Slices of 512 rows x 384 columns, slice spacing 5.0, pixel spacing 0.8 x 0.5.
    Records s(30, 512, 384, 5.0f, 0.8f, 0.5f);
    Planes p(s, 0);
    struct Case {
        std::int32_t plane;
        float aspect;
        std::int32_t width, height, lastIndex;
    };
    const Case cases[] = {
        {0, 1.0f, 384, 512, 29},         // axial: aspect 1 whatever the spacings
        {1, 10.0f, 384, 30, 511},        // coronal: 5.0 / 0.5
        {2, 6.25f, 512, 30, 383},        // sagittal: 5.0 / 0.8
    };
    for (const Case& c : cases) {
        TiaShowPortMPR* port = p.plane[c.plane]->GetShowPortMPR();
        ASSERT_NE(port, nullptr);
        EXPECT_EQ(p.plane[c.plane]->GetShowPort(), port);
        EXPECT_EQ(port->GetPlaneNumber(), c.plane);
        EXPECT_EQ(port->GetAvailableObjectMPR(), p.plane[c.plane].get());
        EXPECT_EQ(port->GetDicomProcessing(), port->GetDicomProcessingMPR());
        EXPECT_FLOAT_EQ(port->GetDicomProcessingMPR()->GetAspect(), c.aspect) << c.plane;
        EXPECT_EQ(port->GetDicomProcessing()->GetSourceWidth(), c.width) << c.plane;
        EXPECT_EQ(port->GetDicomProcessing()->GetSourceHeight(), c.height) << c.plane;
        // Never fits: zoom 1 until the user zooms.
        EXPECT_EQ(port->GetDicomProcessing()->GetFitMode(), 0);
        EXPECT_FLOAT_EQ(port->GetDicomProcessing()->GetZoom(), 1.0f);
        // The show port owns the plane position; its index starts at 0.
        TnaMPRProcessing* processing = port->GetMPRProcessing();
        EXPECT_EQ(p.plane[c.plane]->GetProcessing(), processing);
        EXPECT_EQ(processing->GetPlane(), c.plane);
        EXPECT_EQ(processing->GetLastIndex(), c.lastIndex);
        EXPECT_EQ(processing->GetIndex(), 0);
        const TsgMPRSingleAlgorithmContainer* a = processing->GetAlgorithm();
        EXPECT_EQ(a->FUniform, 1);
        EXPECT_EQ(a->FAverage, 1);
        EXPECT_EQ(a->FDepth, 1);
        EXPECT_EQ(a->FChanged, 1);
        // Monochrome planes are windowed without a lookup table.
        ASSERT_NE(port->GetWindowLevel(), nullptr);
        EXPECT_EQ(port->GetLookupTable(), nullptr);
    }
    // An index change moves the plane record's position.
    p.plane[0]->GetProcessing()->SetIndex(7);
    EXPECT_FLOAT_EQ(p.plane[0]->GetFileInfo()->FImagePosition[2], 35.0f);
}

TEST(MPRShowPortTest, EveryPlaneTakesTheSlicesPixelRepresentation)
{
    for (std::int32_t representation : {0, 1}) {
        Records s(4, 16, 8, 2.0f, 1.0f, 1.0f);
        Planes p(s, representation);
        for (const auto& plane : p.plane) {
            EXPECT_EQ(plane->GetFileInfo()->FPixelRepresentation, representation);
            EXPECT_EQ(plane->GetShowPort()->GetPixelRepresentation(), representation);
            EXPECT_EQ(plane->GetPixelRepresentation(), representation);
            if (TnaPixelsBuffer* buffer = plane->GetShowPort()->GetPixelsBuffer()) {
                EXPECT_EQ(buffer->GetPixelRepresentation(), representation);
            }
        }
    }
}

TEST(MPRShowPortTest, AttachingToAnMPRCanvasShowsRangeAndIndex)
{
    Records s(40, 512, 512, 2.5f, 0.7f, 0.7f);
    Planes p(s, 0);
    platform::PlatformPanel owner(nullptr);
    owner.SetBounds(0, 0, 800, 700);
    TabCanvasProcessMPR canvas(&owner, 1);
    canvas.SetWidth(400);
    canvas.SetHeight(600);
    std::vector<int> changed;
    canvas.OnSliceChanged = [&](int v) { changed.push_back(v); };

    p.plane[1]->GetProcessing()->SetIndex(300);
    p.plane[1]->GetShowPort()->AttachCanvas(&canvas);
    EXPECT_EQ(p.plane[1]->GetShowPort()->GetCanvas(), &canvas);
    TiaIndicator* indicator = canvas.GetSliceIndicator();
    EXPECT_FLOAT_EQ(indicator->GetMinimum(), 0.0f);
    EXPECT_FLOAT_EQ(indicator->GetMaximum(), 511.0f);
    EXPECT_FLOAT_EQ(indicator->GetPosition(), 300.0f);
    EXPECT_EQ(canvas.GetSliceLabel()->GetText(), "300");

    p.plane[0]->GetShowPort()->AttachCanvas(&canvas);
    EXPECT_FLOAT_EQ(indicator->GetMaximum(), 39.0f);
    EXPECT_FLOAT_EQ(indicator->GetPosition(), 0.0f);
    EXPECT_TRUE(changed.empty());

    // An ordinary canvas has no indicator: the attachment alone.
    TabCanvasProcess plain(&owner, 2);
    p.plane[2]->GetShowPort()->AttachCanvas(&plain);
    EXPECT_EQ(p.plane[2]->GetShowPort()->GetCanvas(), &plain);
}

TEST(MPRShowPortTest, SliceCountReachesTheShowPortsView)
{
    Records s(40, 64, 48, 2.5f, 0.7f, 0.7f);
    Planes p(s, 0);
    for (const auto& plane : p.plane) plane->SetSliceCount(20);
    EXPECT_EQ(p.plane[0]->GetFileInfo()->FRows, 64);
    EXPECT_EQ(p.plane[0]->GetShowPort()->GetDicomProcessing()->GetSourceHeight(), 64);
    for (int i : {1, 2}) {
        EXPECT_EQ(p.plane[i]->GetFileInfo()->FRows, 20);
        EXPECT_EQ(p.plane[i]->GetShowPort()->GetDicomProcessing()->GetSourceHeight(), 20);
    }
}

}  // namespace
