/*
 * Drives the hover labels and their info panels with a fake clock, pointer and monitor, so that
 * delays, growth and closing can be checked to the millisecond and pixel. A label under the
 * pointer fills the panel of its kind and places it; the panel's closer then waits two seconds,
 * grows the panel in 50 ms steps and watches until the pointer leaves. Labels reach the panels
 * through the InfoPanel globals, which the label fixture creates and the base fixture deletes. The
 * timer factory has to be in place before a panel or label is built.
 */
#include <gtest/gtest.h>

#include <memory>

#include "platform/gui/PlatformCursorPosition.h"
#include "platform/gui/PlatformListControls.h"
#include "platform/gui/PlatformScreens.h"
#include "records/FakeClock.h"
#include "records/patients/TabPatientList.h"
#include "widgets/TabHoverLabels.h"
#include "widgets/TabInfoPanelKinds.h"
#include "widgets/TabWidgetServices.h"

using platform::PlatformCursorPosition;
using platform::PlatformScreenPoint;

namespace {

class HoverPanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TabWidgetServices::SetTimerFactory([this] { return clock.NewTimer(); });
        platform::PlatformScreens::SetFakeMonitors(std::vector<platform::PlatformMonitor>{{0, 0, 1280, 1024}});
        window = std::make_unique<platform::PlatformPanel>(nullptr);
        window->SetBounds(0, 0, 1000, 900);
        // Parked outside both the window and the monitor, so nothing counts as hovered until a
        // test points at it.
        PlatformCursorPosition::SetFake(PlatformScreenPoint{-50, -50});
    }
    void TearDown() override
    {
        // The panels were built on the window, so they go before it. Deleting null does nothing,
        // which covers the tests that never make the globals; setting them to null keeps the next
        // test from seeing dead pointers.
        delete InfoPanelSeries;
        delete InfoPanelStudy;
        delete InfoPanelPatient;
        InfoPanelSeries = nullptr;
        InfoPanelStudy = nullptr;
        InfoPanelPatient = nullptr;
        window.reset();
        PlatformCursorPosition::SetFake(std::nullopt);
        // The factory captures this fixture and must not outlive it.
        TabWidgetServices::SetTimerFactory(nullptr);
    }
    // Moves only the fake pointer, to an offset from the control's top left corner on the screen.
    // No mouse message is sent.
    void PointAt(const platform::PlatformControl& c, std::int32_t dx, std::int32_t dy)
    {
        const PlatformScreenPoint o = platform::PlatformScreenOrigin(c);
        PlatformCursorPosition::SetFake(PlatformScreenPoint{o.X + dx, o.Y + dy});
    }

    FakeClock clock;
    std::unique_ptr<platform::PlatformPanel> window;
};

TEST_F(HoverPanelTest, CloserOpensAfterTheDelayGrowsInFifthsAndClosesWhenThePointerLeaves)
{
    platform::PlatformPanel anchor(window.get());
    anchor.SetBounds(100, 100, 80, 20);
    TabInfoPanelSeries panel(window.get());
    TabSeriesContainer series;
    series.SetField(0, "7");
    series.SetField(4, "CT");
    panel.FillSeries(&series);
    // The full size is taken before the panel opens, because opening restarts it from 0 by 0.
    const std::int32_t width = panel.GetPanel()->Width();
    const std::int32_t height = panel.GetPanel()->Height();
    // With a width near zero the fifths would be zero too and the growth checks would prove
    // nothing.
    ASSERT_GT(width, 40);
    // Five lines: the last one starts at 5 + 4 * 15 = 65, followed by its own height and a margin
    // of 10.
    EXPECT_EQ(height, 4 * 15 + 5 + panel.GetValues().back()->Height() + 10);

    PointAt(anchor, 80, 20);  // bottom right corner: on the anchor
    panel.MoveTo(130, 100);
    panel.PlaceNear(&anchor);
    // One millisecond short of the delay of 2000.
    clock.Advance(1999);
    EXPECT_FALSE(panel.GetPanel()->IsVisible());
    // No re-arm while the timer runs: the anchor stays the first one.
    platform::PlatformPanel other(window.get());
    panel.PlaceNear(&other);
    EXPECT_EQ(panel.GetCloser().GetAnchor(), &anchor);
    clock.Advance(1);
    ASSERT_TRUE(panel.GetPanel()->IsVisible());
    EXPECT_EQ(panel.GetPanel()->Width(), 0);
    EXPECT_EQ(panel.GetPanel()->Height(), 0);
    // Each step adds a whole-number fifth, so five steps can fall up to 4 pixels short. A width of
    // 203 would grow by 40 to 200, and the sixth step sets the exact 203.
    for (int step = 1; step <= 5; ++step) {
        clock.Advance(50);
        EXPECT_EQ(panel.GetPanel()->Width(), step * (width / 5));
        EXPECT_EQ(panel.GetPanel()->Height(), step * (height / 5));
    }
    clock.Advance(50);  // the step that passes the target ends the growth
    EXPECT_EQ(panel.GetPanel()->Width(), width);
    EXPECT_EQ(panel.GetPanel()->Height(), height);

    // Watching: the panel's own edges count as inside.
    PointAt(*panel.GetPanel(), width, height);
    clock.Advance(500);
    EXPECT_TRUE(panel.GetPanel()->IsVisible());
    // One pixel past the right edge is outside, and the next 50 ms check closes the panel.
    PointAt(*panel.GetPanel(), width + 1, height);
    clock.Advance(50);
    EXPECT_FALSE(panel.GetPanel()->IsVisible());
    EXPECT_FALSE(panel.GetCloser().IsRunning());
}

TEST_F(HoverPanelTest, LeavingTheAnchorBeforeTheDelayOpensNothingAndHideStopsTheWatch)
{
    platform::PlatformPanel anchor(window.get());
    anchor.SetBounds(10, 10, 50, 20);
    TabInfoPanelPatient panel(window.get());
    // The anchor is 50 wide, so the pointer is already 31 pixels past its right edge.
    PointAt(anchor, 81, 5);
    panel.PlaceNear(&anchor);
    // The position counts when the delay ends: the pointer is off the anchor, so the closer stops
    // without opening the panel.
    clock.Advance(2000);
    EXPECT_FALSE(panel.GetPanel()->IsVisible());
    EXPECT_FALSE(panel.GetCloser().IsRunning());

    panel.Show();  // a click: at once, watched
    EXPECT_TRUE(panel.GetPanel()->IsVisible());
    EXPECT_TRUE(panel.GetCloser().IsRunning());
    panel.Hide();
    EXPECT_FALSE(panel.GetCloser().IsRunning());
    EXPECT_FALSE(panel.GetPanel()->IsVisible());
}

TEST_F(HoverPanelTest, KindsFillTheirLinesInTableOrder)
{
    TabInfoPanelPatient patient(window.get());
    TabInfoPanelStudy study(window.get());
    TabInfoPanelSeries series(window.get());
    const struct {
        TabInfoPanel* panel;
        std::vector<const char*> keys;
    } kinds[] = {
        {&patient, {"Name", "ID", "Gender", "Birthday"}},
        {&study, {"UID", "Date", "Time", "Modality", "Description", "Acc_Number", "Refering_Physician"}},
        {&series, {"Number", "UID", "Date", "Time", "Modality"}},
    };
    // Captions are compared through Translate, so the check holds in any language.
    for (const auto& kind : kinds) {
        ASSERT_EQ(kind.panel->GetCaptions().size(), kind.keys.size());
        for (std::size_t i = 0; i < kind.keys.size(); ++i)
            EXPECT_EQ(kind.panel->GetCaptions()[i]->GetText(), TabWidgetServices::Translate(kind.keys[i]));
    }
    patient.FillPatient(nullptr);  // nothing happens
    EXPECT_EQ(patient.GetValues()[0]->GetText(), "");

    // The container's order isn't the panel's: fields 0 to 3 hold ID, name, birthday and gender,
    // while the panel shows name, ID, gender and birthday.
    TabPatientContainer p;
    p.SetField(0, "ID-1");
    // The caret, the equals sign and the quotes each turn into a space, hence the two spaces
    // before X; the one at the end is dropped.
    p.SetField(1, "DOE^JANE='X'");
    p.SetField(2, "01/02/1960");
    p.SetField(3, "F");
    p.SetField(4, "ISO_IR 138");
    patient.FillPatient(&p);
    const char* patientValues[] = {"DOE JANE  X", "ID-1", "F", "01/02/1960"};
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(patient.GetValues()[i]->GetText(), patientValues[i]);
    // ISO_IR 138 is the DICOM name of the Hebrew character set; the name line gets its charset
    // from that field.
    EXPECT_EQ(patient.GetValueCharsets()[0], 177);

    TabStudyContainer s;
    for (int i = 0; i < 8; ++i) s.SetField(i, "s" + std::to_string(i));
    study.FillStudy(&s);
    // The study panel starts at field 1, so "s0" isn't shown and line i holds field i + 1.
    for (std::size_t i = 0; i < 7; ++i) EXPECT_EQ(study.GetValues()[i]->GetText(), "s" + std::to_string(i + 1));

    TabSeriesContainer r;
    for (int i = 0; i < 7; ++i) r.SetField(i, "r" + std::to_string(i));
    series.FillSeries(&r);
    // Series lines match fields 0 to 4 one for one; fields 5 and 6 have no line.
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(series.GetValues()[i]->GetText(), "r" + std::to_string(i));
    // Values line up right of the widest caption.
    std::int32_t widest = 0;
    for (const auto& c : series.GetCaptions()) widest = std::max(widest, c->Width());
    // A left margin of 10, the widest caption, then a gap of 20.
    EXPECT_EQ(series.GetValues()[0]->Left(), 10 + widest + 20);
}

class HoverLabelTest : public HoverPanelTest {
protected:
    void SetUp() override
    {
        // The base goes first, as the panels need its window and timer factory.
        HoverPanelTest::SetUp();
        InfoPanelPatient = new TabInfoPanelPatient(window.get());
        InfoPanelStudy = new TabInfoPanelStudy(window.get());
        InfoPanelSeries = new TabInfoPanelSeries(window.get());
        row = std::make_unique<platform::PlatformPanel>(window.get());
        // The row's top of 200 is the base of the panel positions expected below.
        row->SetBounds(0, 200, 900, 20);
        setup = std::make_unique<TabLabelIni>(window.get());
        setup->Owner = row.get();
        setup->Left = 64;
    }
    void TearDown() override
    {
        // setup points at row, and row sits on the window, so they go in that order before the
        // base deletes the window.
        setup.reset();
        row.reset();
        HoverPanelTest::TearDown();
    }
    std::unique_ptr<platform::PlatformPanel> row;
    std::unique_ptr<TabLabelIni> setup;
};

TEST_F(HoverLabelTest, HoverOpensThePatientPanelBelowTheLabelAfterTwoSeconds)
{
    TabPatientContainerNode node;
    node.SetField(0, "P1");
    node.SetField(1, "SMITH^JOHN");
    TabLabelPatient label(*setup);
    label.SetPatient(&node);
    EXPECT_EQ(label.GetCaption(), "SMITH JOHN");
    EXPECT_TRUE(label.IsVisible());
    EXPECT_EQ(label.GetLeft(), 64);

    PointAt(*label.GetLabel(), 2, 2);
    // Both are needed: the message starts the hover, and the fake pointer is what the timers look
    // at afterwards.
    platform::PlatformSendMouse(*label.GetLabel(), platform::PlatformMouseAction::Move, platform::PlatformButton::Left, 2, 2);
    EXPECT_TRUE(setup->HoverTimer->IsActive());
    EXPECT_TRUE(setup->Shadow->IsVisible());
    EXPECT_EQ(setup->Shadow->Left(), label.GetLeft() + 1);
    EXPECT_EQ(setup->Shadow->Top(), label.GetTop() + 1);
    // The panel is filled and placed as soon as the hover starts, while it is still hidden.
    EXPECT_EQ(InfoPanelPatient->GetValues()[0]->GetText(), "SMITH JOHN");
    EXPECT_EQ(InfoPanelPatient->GetPanel()->Top(), 200 + label.GetTop() + label.GetHeight());
    EXPECT_EQ(InfoPanelPatient->GetPanel()->Left(), 64 + 4);

    clock.Advance(2000);
    EXPECT_TRUE(InfoPanelPatient->GetPanel()->IsVisible());
    // Growth takes six steps of 50 ms, so 400 ms is enough to reach the full size.
    clock.Advance(400);
    EXPECT_EQ(InfoPanelPatient->GetPanel()->Height(), InfoPanelPatient->GetValues().back()->Top() +
                                                          InfoPanelPatient->GetValues().back()->Height() + 10);
    // Leaving both: the shadow and the panel go.
    PlatformCursorPosition::SetFake(PlatformScreenPoint{990, 10});
    clock.Advance(50);
    EXPECT_FALSE(setup->Shadow->IsVisible());
    EXPECT_FALSE(InfoPanelPatient->GetPanel()->IsVisible());
}

TEST_F(HoverLabelTest, NearTheScreenBottomThePanelEndsAtTheLabelsBottom)
{
    // The label's bottom lies below 200 on a screen 240 high, so the panel has no room under it
    // and is placed upwards.
    platform::PlatformScreens::SetFakeMonitors(std::vector<platform::PlatformMonitor>{{0, 0, 1280, 240}});
    TabSeriesContainerNode node;
    node.SetField(0, "3");
    TabLabelSeries label(*setup);
    label.SetSeries(&node);
    EXPECT_EQ(label.GetCaption(), "# 3");
    PointAt(*label.GetLabel(), 1, 1);
    label.MouseMoved();
    const std::int32_t bottom = 200 + label.GetTop() + label.GetHeight();
    // The panel is still closed here, so the placement has to use its full height from GetHeight.
    EXPECT_EQ(InfoPanelSeries->GetPanel()->Top(), bottom - InfoPanelSeries->GetHeight());
}

TEST_F(HoverLabelTest, OneLabelAtATimeAndAClickOpensAtOnce)
{
    TabStudyContainerNode a, b;
    TabLabelStudy first(*setup);
    first.SetStudy(&a);
    EXPECT_EQ(first.GetCaption(), TabWidgetServices::Translate("Study") + " ");
    // Both labels are built from the same setup; Left changes in between so that the second sits
    // apart from the first.
    setup->Left = 300;
    TabLabelStudy second(*setup);
    b.SetField(4, "CT,MR");
    second.SetStudy(&b);
    PointAt(*first.GetLabel(), 1, 1);
    first.MouseMoved();
    second.MouseMoved();  // ignored while the first is watched
    // The shared setup holds the one watched label, so the second can't take over the panel or its
    // anchor.
    EXPECT_EQ(setup->Watched, &first);
    EXPECT_EQ(InfoPanelStudy->GetCloser().GetAnchor(), first.GetLabel());

    second.SetStudy(nullptr);
    EXPECT_FALSE(second.IsVisible());
    EXPECT_EQ(second.GetCaption(), "");

    // The clock isn't advanced: a click skips the two-second delay.
    first.OnClick();
    EXPECT_TRUE(InfoPanelStudy->GetPanel()->IsVisible());
}

}  // namespace
