// The page of slots: which slots a layout shows, where each slot sits on the
// page, which page positions can show localizer lines, and the first shown
// slot, over display controllers holding real packages.

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "ViewerFixture.h"
#include "viewer/show/TgbNotActiveSDPProcessing.h"
#include "viewer/show/TgbShowDPOnCanvasAnalyzer.h"
#include "viewer/show/TnaShowDicomPackage.h"

namespace {

// One action of a scenario. value is a slot from 1 to 4 for Show, Request and Close, and a layout
// type for Layout.
struct Step {
    enum Kind { Show, Layout, Request, Close } kind;
    std::int32_t value;
    // Read by Show alone; the other kinds ignore it.
    const char* modality = "MR";
};

// The expectations hold after the last step. slotText has one character per slot, giving its place
// on the page or '0' when it isn't shown: "0012" puts slot 3 first and slot 4 second.
// localizerSlots goes by page position instead, so that same page reads "1100".
struct Case {
    const char* label;
    std::vector<Step> steps;
    const char* slotText;
    const char* localizerSlots;
    // Counts slots from 1; 0 means that nothing is shown.
    std::int32_t firstShown;
    // True when every position of the layout is taken. Two series fill layout 1, which has two
    // positions, but not layout 7, which has four.
    bool full;
};

TEST(LayoutAnalyzer, SlotTexts)
{
    const Case cases[] = {
        {"layout 1, slots 1-2, slot 2 active, to layout 0",
         {{Step::Layout, 1}, {Step::Show, 1}, {Step::Show, 2}, {Step::Request, 2}, {Step::Layout, 0}},
         "0100", "1000", 2, true},
        {"the same with slot 1 active",
         {{Step::Layout, 1}, {Step::Show, 1}, {Step::Show, 2}, {Step::Request, 1}, {Step::Layout, 0}},
         "1000", "1000", 1, true},
        {"four series under layout 7, slot 3 active, to layout 1",
         {{Step::Layout, 7}, {Step::Show, 1}, {Step::Show, 2}, {Step::Show, 3}, {Step::Show, 4}, {Step::Request, 3},
          {Step::Layout, 1}},
         "0012", "1100", 3, true},
        {"slots 1-2, slot 2 active, layout 1 to 7 pulls the page back",
         {{Step::Layout, 1}, {Step::Show, 1}, {Step::Show, 2}, {Step::Request, 2}, {Step::Layout, 7}},
         "1200", "1100", 1, false},
        {"CT and ultrasound side by side",
         {{Step::Layout, 1}, {Step::Show, 1, "CT"}, {Step::Show, 2, "US"}}, "1200", "1000", 1, true},
        {"two viewports from slot 3: slot 4 sits second",
         {{Step::Layout, 7}, {Step::Show, 1}, {Step::Show, 2}, {Step::Show, 3}, {Step::Show, 4}, {Step::Request, 3},
          {Step::Layout, 2}},
         "0012", "1100", 3, true},
        {"the closed slot leaves the page text; the first shown is the next live one",
         {{Step::Layout, 1}, {Step::Show, 1}, {Step::Show, 2}, {Step::Close, 1}}, "0200", "0100", 2, false},
        {"nothing shown", {{Step::Layout, 7}}, "0000", "0000", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case gets its own packages. road comes before the controllers, so it is destroyed
        // after them.
        viewertest::Road road;
        std::array<std::unique_ptr<TnaShowDicomPackage>, 4> owned;
        std::array<TnaShowDicomPackage*, 4> controllers{};
        for (std::size_t i = 0; i < 4; ++i) {
            // No timer factory is given, as these cases never call AfterLoad and need no refresh
            // tick.
            owned[i] = std::make_unique<TnaShowDicomPackage>(std::int32_t(i + 1), nullptr);
            controllers[i] = owned[i].get();
        }
        TgbShowDPOnCanvasAnalyzer analyzer;
        analyzer.SetControllers(controllers);
        for (const Step& s : c.steps) {
            switch (s.kind) {
            case Step::Layout:
                analyzer.SetLayout(s.value);
                break;
            case Step::Request:
                analyzer.SetRequestedStart(s.value);
                break;
            case Step::Close:
                // Closing leaves the page start alone: with slot 1 gone, slot 2 keeps the second
                // place and the text is "0200".
                controllers[std::size_t(s.value - 1)]->ForgetPackage();
                break;
            case Step::Show: {
                TnaRecordList records;
                auto names = viewertest::VolumeNames();
                names.resize(3);
                auto node = viewertest::MakeSeries(viewertest::DataFolder(), names, s.modality, records);
                ASSERT_EQ(road.packages->LoadPackage(std::move(node), records, s.value, false), "");
                controllers[std::size_t(s.value - 1)]->SetPackage(road.packages->GetPackage(s.value));
                // Showing a series also requests its slot as the page start, and a later Request
                // step overrides that. In the CT and ultrasound case slot 2 is requested last, yet
                // the page starts at slot 1, because both fit.
                analyzer.SetRequestedStart(s.value);
                break;
            }
            }
            // Runs after each step, not once at the end, because the result depends on the page
            // left by the step before.
            analyzer.Update();
        }
        EXPECT_EQ(analyzer.GetSlots(), c.slotText);
        EXPECT_EQ(analyzer.GetLocalizerSlots(), c.localizerSlots);
        EXPECT_EQ(analyzer.GetFirstShown(), c.firstShown);
        EXPECT_EQ(analyzer.IsPageFull(), c.full);

        // The same slot text then drives the helper for the shown but inactive controllers. Of
        // four slots one is active, so at most three can remain.
        TgbNotActiveSDPProcessing others;
        others.SetControllers(controllers);
        others.SetSlotText(analyzer.GetSlots());
        // firstShown counts from 1, so 0 must become null before the subtraction would wrap
        // around.
        others.SetActive(c.firstShown ? controllers[std::size_t(c.firstShown - 1)] : nullptr);
        for (std::int32_t k = 1; k <= 3; ++k) {
            TnaShowDicomPackage* other = others.GetController(k);
            // Null marks an unused entry, for example all three when nothing is shown.
            if (!other) continue;
            EXPECT_NE(other->GetPackage(), nullptr);
            EXPECT_NE(analyzer.GetSlots()[std::size_t(other->GetSlot() - 1)], '0');
            EXPECT_NE(other->GetSlot(), c.firstShown);
        }
        // The controllers let go of their packages while road still holds them.
        for (auto& controller : owned) controller->ForgetPackage();
    }
}

TEST(LayoutAnalyzer, VisibleCounts)
{
    // Indexed by layout type 0 to 8. Layout 1 shows two viewports and layout 7 four, the numbers
    // the slot cases rest on.
    const std::int32_t counts[] = {1, 2, 2, 3, 3, 3, 4, 4, 4};
    for (std::int32_t type = 0; type < 9; ++type)
        EXPECT_EQ(TgbShowDPOnCanvasAnalyzer::VisibleCount(type), counts[type]) << type;
}

}  // namespace
