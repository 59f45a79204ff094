// The data-side tool managers on a loaded MR series: apply-to-all copies the
// current image's state at once and after every change (pan stays per
// image), window/level presets, measurement settings on every image.

#include <gtest/gtest.h>

#include "ViewerFixture.h"
#include "display/overlays/TnaMeasurement.h"
#include "display/view/TnaDicomProcessingBasis.h"
#include "display/view/TnaWindowLevel.h"
#include "platform/gui/PlatformImage.h"

#include <cmath>

namespace {

using viewertest::Road;

TnaDicomPackageUsual* LoadFour(Road& road, const std::string& modality = "MR")
{
    std::vector<std::string> names = viewertest::VolumeNames();
    names.resize(4);
    TnaRecordList records;
    auto node = viewertest::MakeSeries(viewertest::DataFolder(), names, modality, records);
    EXPECT_EQ(road.packages->LoadPackage(std::move(node), records, 1, false), "");
    road.Settle();
    return dynamic_cast<TnaDicomPackageUsual*>(road.packages->GetPackage(1));
}

TnaDicomProcessingBasis* View(TnaDicomPackageBasis* p, std::int32_t i)
{
    return p->GetObject(i)->GetShowPort()->GetDicomProcessing();
}

TEST(ToolsApplyToAll, ViewChangesReachEveryImageExceptPan)
{
    Road road;
    TnaDicomPackageUsual* p = LoadFour(road, "OT");  // starts with the flags off
    TnaImageProcessingManager* ip = p->GetImageProcessingManager();
    TnaZoomManager* zoom = p->GetZoomManager();
    ASSERT_FALSE(ip->IsApplyToAll());
    p->GetNavigatorManager()->GoTo(1);

    struct Change {
        const char* label;
        void (*change)(TnaDicomPackageUsual*);
        bool (*applied)(TnaDicomProcessingBasis*);
    };
    const Change changes[] = {
        {"rotate right", [](auto* q) { q->GetImageProcessingManager()->RotateRight(); },
         [](TnaDicomProcessingBasis* v) { return v->IsRotatedRight(); }},
        {"invert", [](auto* q) { q->GetImageProcessingManager()->SetInvert(true); },
         [](TnaDicomProcessingBasis* v) { return v->GetInvert(); }},
        {"flip", [](auto* q) { q->GetImageProcessingManager()->FlipHorizontal(); },
         [](TnaDicomProcessingBasis* v) { return v->IsFlippedHorizontal(); }},
        {"zoom", [](auto* q) { q->GetZoomManager()->SetZoom(2.0f); },
         [](TnaDicomProcessingBasis* v) { return v->GetZoom() == 2.0f; }},
        {"fit", [](auto* q) { q->GetZoomManager()->SetFixedZoom(3); },
         [](TnaDicomProcessingBasis* v) { return v->GetFitMode() == 3; }},
    };
    for (const Change& c : changes) {
        ip->SetApplyToAll(false);
        zoom->SetApplyToAll(false);
        zoom->Reset();
        ip->Reset();
        for (std::int32_t i = 0; i < 4; ++i) View(p, i)->Reset();
        c.change(p);
        EXPECT_TRUE(c.applied(View(p, 1))) << c.label;
        EXPECT_FALSE(c.applied(View(p, 0))) << c.label << ": flag off, the others keep theirs";
        ip->SetApplyToAll(true);
        zoom->SetApplyToAll(true);
        for (std::int32_t i = 0; i < 4; ++i) EXPECT_TRUE(c.applied(View(p, i))) << c.label << " " << i;
    }

    // Pan stays per image, with the flag on.
    for (std::int32_t i = 0; i < 4; ++i) View(p, i)->Reset();
    const std::int32_t x0 = View(p, 0)->GetPanX();
    ip->Pan(40, 0);
    EXPECT_NE(View(p, 1)->GetPanX(), x0);
    EXPECT_EQ(View(p, 0)->GetPanX(), x0);
    EXPECT_EQ(View(p, 3)->GetPanX(), x0);
}

TEST(ToolsApplyToAll, WindowLevelCustomIsCopiedPresetGivesEachItsOwnDefault)
{
    Road road;
    TnaDicomPackageUsual* p = LoadFour(road);
    TnaWindowLevelManager* wl = p->GetWindowLevelManager();
    ASSERT_TRUE(wl->IsApplyToAll()) << "a homogeneous MR series starts synchronized";
    ASSERT_TRUE(wl->HasWindowLevel());
    p->GetNavigatorManager()->GoTo(2);
    wl->SetWindow(300);
    wl->SetLevel(120);
    for (std::int32_t i = 0; i < 4; ++i) {
        TnaWindowLevel* w = p->GetObject(i)->GetShowPort()->GetWindowLevel();
        EXPECT_EQ(w->GetWindow(), 300) << i;
        EXPECT_EQ(w->GetLevel(), 120) << i;
    }
    wl->Reset();
    for (std::int32_t i = 0; i < 4; ++i) {
        TnaWindowLevel* w = p->GetObject(i)->GetShowPort()->GetWindowLevel();
        w->SetDefault();
        const std::int32_t width = w->GetWindow(), centre = w->GetLevel();
        wl->Reset();
        EXPECT_EQ(w->GetWindow(), width) << i;
        EXPECT_EQ(w->GetLevel(), centre) << i;
    }
    EXPECT_GT(wl->GetBitsStored(), 0);
}

TEST(ToolsMeasurement, KindAndStyleOnEveryImage)
{
    Road road;
    TnaDicomPackageUsual* p = LoadFour(road);
    TnaMeasurementManager* m = p->GetMeasurementManager();
    m->SetKind(4);
    m->SetMonochrome(true);
    EXPECT_TRUE(m->IsMonochrome());
    for (std::int32_t i = 0; i < 4; ++i) EXPECT_EQ(p->GetObject(i)->GetShowPort()->GetMeasurement()->GetKind(), 4);
    EXPECT_EQ(m->GetKind(), 4);
    EXPECT_FALSE(m->HasShapes());
    EXPECT_FALSE(m->HasShapesOnAnyImage());
    EXPECT_TRUE(m->IsMonochromeImage());
    m->ClearAll();
    m->ClearActive();
    m->DeleteLast();
    EXPECT_FALSE(m->HasShapesOnAnyImage());
}

TEST(ToolsColour, NoWindowLevelOnAColourImage)
{
    Road road;
    TnaRecordList records;
    auto node = viewertest::MakeSeries(viewertest::DataFolder(), {"pydicom__test_files_SC_rgb_jpeg_dcmd.dcm"}, "OT",
                                       records);
    ASSERT_EQ(road.packages->LoadPackage(std::move(node), records, 1, false), "");
    TnaWindowLevelManager* wl = road.packages->GetPackage(1)->GetWindowLevelManager();
    EXPECT_FALSE(wl->HasWindowLevel());
    wl->SetWindow(10);  // nothing to act on
    EXPECT_EQ(wl->GetWindow(), 0);
    EXPECT_FALSE(road.packages->GetPackage(1)->GetMeasurementManager()->IsMonochromeImage());
}

}  // namespace

namespace {

TnaMeasurement* Measurement(TnaDicomPackageBasis* p, std::int32_t i)
{
    return p->GetObject(i)->GetShowPort()->GetMeasurement();
}

struct Scales {
    float vertical, horizontal;
    std::string unit;
};

Scales ScalesOf(TnaDicomPackageBasis* p, std::int32_t i)
{
    const TnaMeasurement* m = Measurement(p, i);
    return {m->GetVerticalScale(), m->GetHorizontalScale(), m->GetUnitName()};
}

// The current image (index 2) gets a shape of `kind` through the manager; a
// line is then set to run `dx` x `dy` stored pixels.
void DrawOnCurrent(TnaDicomPackageUsual* p, platform::PlatformImage& canvas, std::int32_t kind, std::int32_t dx,
                   std::int32_t dy)
{
    p->GetNavigatorManager()->GoTo(2);
    TnaMeasurementManager* m = p->GetMeasurementManager();
    Measurement(p, 2)->SetCanvas(&canvas);
    m->SetKind(kind);
    m->MouseDown(20, 20);
    m->MouseUp();
    ASSERT_TRUE(m->HasShapes());
    if (kind != 1) return;
    ASSERT_TRUE(m->IsLineSelected());
    auto* line = const_cast<TnaShapeMeasurement*>(Measurement(p, 2)->GetSelected());
    line->SetPoint(0, {10, 10});
    line->SetPoint(1, {10 + dx, 10 + dy});
}

}  // namespace

TEST(ToolsMeasurement, CalibrateTheCurrentImageOrEveryImageFromItsSelectedLine)
{
    const double length = std::hypot(120.0, 50.0);  // 130 stored pixels
    struct Case {
        const char* label;
        std::int32_t kind;  // of the current image's shape: 1 line, 2 angle
        std::int32_t dx, dy;
        bool allImages;
        float length;
        const char* unit;
        Scales current;       // expected on the current image
        bool othersFollow;    // the other images take the current one's scales and unit
    };
    const float lineScale = float(65.0 / length);
    const Case cases[] = {
        {"a line, this image only", 1, 120, 50, false, 65.0f, "mm", {lineScale, lineScale, "mm"}, false},
        {"a line, every image", 1, 120, 50, true, 65.0f, "cm", {lineScale, lineScale, "cm"}, true},
        {"an empty unit", 1, 120, 50, true, 65.0f, "", {lineScale, lineScale, ""}, true},
        {"no line selected: both scales 1", 2, 0, 0, true, 65.0f, "cm", {1.0f, 1.0f, "cm"}, true},
        {"no line selected, this image only", 2, 0, 0, false, 65.0f, "cm", {1.0f, 1.0f, "cm"}, false},
    };
    for (const Case& c : cases) {
        Road road;
        TnaDicomPackageUsual* p = LoadFour(road);
        platform::PlatformImage canvas(300, 300, 32);
        std::vector<Scales> before;
        for (std::int32_t i = 0; i < 4; ++i) before.push_back(ScalesOf(p, i));
        DrawOnCurrent(p, canvas, c.kind, c.dx, c.dy);
        p->GetMeasurementManager()->Calibrate(c.allImages, c.length, c.unit);
        for (std::int32_t i = 0; i < 4; ++i) {
            const Scales got = ScalesOf(p, i);
            const Scales want = (i == 2 || c.othersFollow) ? c.current : before[std::size_t(i)];
            EXPECT_FLOAT_EQ(got.vertical, want.vertical) << c.label << ", image " << i;
            EXPECT_FLOAT_EQ(got.horizontal, want.horizontal) << c.label << ", image " << i;
            EXPECT_EQ(got.unit, want.unit) << c.label << ", image " << i;
        }
        EXPECT_EQ(p->GetMeasurementManager()->GetUnitName(), c.current.unit) << c.label;
    }
}

TEST(ToolsMeasurement, CalibrateWithALineShorterThanAPixelSpreadsTheUnchangedScales)
{
    Road road;
    TnaDicomPackageUsual* p = LoadFour(road);
    platform::PlatformImage canvas(300, 300, 32);
    // The other images get scales of their own first, to see them replaced.
    for (std::int32_t i : {0, 1, 3}) Measurement(p, i)->SetScale(3.0f, 4.0f, "pix");
    const Scales current = ScalesOf(p, 2);
    DrawOnCurrent(p, canvas, 1, 0, 0);
    p->GetMeasurementManager()->Calibrate(true, 10.0f, "cm");
    for (std::int32_t i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(ScalesOf(p, i).vertical, current.vertical) << i;
        EXPECT_FLOAT_EQ(ScalesOf(p, i).horizontal, current.horizontal) << i;
        EXPECT_EQ(ScalesOf(p, i).unit, "cm") << i;
    }
}

TEST(ToolsMeasurement, CalibrateWithoutImagesDoesNothing)
{
    TnaMeasurementManager none(nullptr);
    none.Calibrate(true, 10.0f, "mm");
    EXPECT_EQ(none.GetUnitName(), "");
}
