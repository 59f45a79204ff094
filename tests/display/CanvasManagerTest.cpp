#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <QImage>

#include "MouseEvents.h"
#include "display/mpr/TabCanvasManagerMPR.h"
#include "display/canvas/TabCanvasManagerProcess.h"
#include "platform/gui/PlatformScreens.h"
#include "records/patients/TabPatientList.h"
#include "widgets/TabInfoPanelOrveNixPackage.h"

namespace fs = std::filesystem;

namespace {

class CanvasManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        owner = std::make_unique<platform::PlatformPanel>(nullptr);
        owner->SetBounds(0, 0, 1600, 1200);
        folder = fs::temp_directory_path() / ("manager_" + std::to_string(::getpid()));
        fs::create_directories(folder);
    }
    void TearDown() override
    {
        platform::PlatformScreens::SetFakeDepth(std::nullopt);
        fs::remove_all(folder);
    }
    std::unique_ptr<platform::PlatformPanel> owner;
    fs::path folder;
};

TEST_F(CanvasManagerTest, GridGivesRemainderPixelsToTheFirstGaps)
{
    TabCanvasManagerUsual manager(owner.get(), 30, 1, folder.string());
    manager.SetGrid(1, 4, 4);
    manager.SetHeight(600);
    manager.SetWidth(803);
    std::vector<int> lefts;
    for (int i = 0; i < 4; ++i) lefts.push_back(manager.GetCanvas(i)->GetLeft());
    EXPECT_EQ(lefts, (std::vector<int>{0, 201, 402, 602}));
    EXPECT_EQ(manager.GetCanvas(3)->GetWidth(), 199);

    manager.SetGrid(3, 1, 3);
    manager.SetHeight(600);
    std::vector<int> tops;
    for (int i = 0; i < 3; ++i) tops.push_back(manager.GetCanvas(i)->GetTop());
    EXPECT_EQ(tops, (std::vector<int>{22, 215, 407}));
    EXPECT_EQ(manager.GetCanvas(0)->GetHeight(), 191);

    manager.SetGrid(2, 2, 3);
    for (int i = 0; i < 30; ++i) EXPECT_EQ(manager.GetCanvas(i)->IsVisible(), i < 3) << i;
    // A grid too small for the minimum canvas size keeps the minimums.
    manager.SetGrid(5, 6, 30);
    manager.SetWidth(50);
    manager.SetHeight(50);
    EXPECT_EQ(manager.GetCanvas(29)->GetWidth(), 20);
    EXPECT_EQ(manager.GetCanvas(29)->GetHeight(), 40);
}

TEST_F(CanvasManagerTest, ActivationOrderAndFraming)
{
    TabCanvasManagerUsual manager(owner.get(), 4, 2, folder.string());
    manager.SetGrid(2, 2, 4);
    manager.SetWidth(400);
    manager.SetHeight(400);
    std::vector<std::string> events;
    manager.OnActivated = [&] { events.push_back("activated"); };
    manager.OnCanvasClick = [&](int i) { events.push_back("click " + std::to_string(i)); };
    manager.OnPan = [&](int dx, int dy) { events.push_back("pan " + std::to_string(dx) + "," + std::to_string(dy)); };
    manager.SetToolMode(1);
    TabCanvasBasis* c2 = manager.GetCanvas(2);
    mouse::Press(*c2->GetPanel(), 3, 3);
    mouse::Move(*c2->GetPanel(), 5, 6);
    mouse::Release(*c2->GetPanel(), 5, 6);
    EXPECT_EQ(events, (std::vector<std::string>{"activated", "click 2", "pan 2,3"}));
    events.clear();
    manager.SetActive(true);
    mouse::Press(*c2->GetPanel(), 3, 3);
    mouse::Release(*c2->GetPanel(), 3, 3);
    EXPECT_EQ(events, (std::vector<std::string>{"click 2"}));

    manager.SetActiveCanvas(2);
    EXPECT_TRUE(manager.GetCanvas(2)->IsFramed());
    manager.SetActiveCanvas(1);
    EXPECT_FALSE(manager.GetCanvas(2)->IsFramed());
    EXPECT_TRUE(manager.GetCanvas(1)->IsFramed());
    manager.SetActive(false);
    EXPECT_FALSE(manager.GetCanvas(1)->IsFramed());

    int closed = 0;
    manager.OnClose = [&](int slot) { closed = slot; };
    manager.GetCloseButton()->OnClick();
    EXPECT_EQ(closed, 2);
}

TEST_F(CanvasManagerTest, ActiveTitleColourByScreenDepth)
{
    TabCanvasManagerUsual manager(owner.get(), 1, 1, folder.string());
    const std::pair<int, std::uint32_t> cases[] = {{32, 0x90D2F8}, {24, 0x90D2F8}, {16, 0xC0C0C0}, {8, 0xC0C0C0}};
    for (auto [depth, colour] : cases) {
        platform::PlatformScreens::SetFakeDepth(depth);
        manager.SetActive(true);
        EXPECT_EQ(manager.GetTitleBar()->GetColor(), colour) << depth;
        EXPECT_EQ(manager.GetTitle(3)->GetFontColor(), colour) << depth;
        manager.SetActive(false);
        EXPECT_EQ(manager.GetTitleBar()->GetColor(), 0xC0C0C0u);
        EXPECT_EQ(manager.GetTitle(1)->GetFontColor(), 0xFFFFFFu);
    }
}

TEST_F(CanvasManagerTest, TitleLayout)
{
    TabCanvasManagerUsual manager(owner.get(), 1, 1, folder.string());
    manager.SetWidth(600);
    manager.SetHeight(400);
    manager.SetTitle("Doe^John", "CT Chest", "#3");
    platform::PlatformLabel* t1 = manager.GetTitle(1);
    platform::PlatformLabel* t2 = manager.GetTitle(2);
    platform::PlatformLabel* t3 = manager.GetTitle(3);
    const int sum = t1->Width() + t2->Width() + t3->Width() + 8 + 8;
    EXPECT_EQ(t1->Left(), (600 - sum) / 2);
    EXPECT_EQ(manager.GetSeparator(1)->Left(), t1->Left() + t1->Width() + 2);
    EXPECT_EQ(t2->Left(), t1->Left() + t1->Width() + 4 + 4);
    EXPECT_EQ(t3->Left(), t2->Left() + t2->Width() + 4 + 4);
    EXPECT_EQ(t1->GetHint(), "Doe^John / CT Chest / #3");
    EXPECT_EQ(manager.GetCloseButton()->Left(), 600 - 17 - 1);
    EXPECT_EQ(manager.GetCloseButton()->Top(), 2);
    const std::string longText(200, 'W');
    manager.SetTitle(longText, longText, longText);
    EXPECT_EQ(t1->Left(), 2);
    // Texts come decoded by the series' character set, in either order.
    manager.SetFontCharset("ISO_IR 144");
    manager.SetTitle("\xE1\xD2\xDD", "", "");
    EXPECT_EQ(t1->GetText(), "\xD1\x81\xD0\xB2\xD0\xBD");
    EXPECT_EQ(manager.GetFontCharset(), 204);
    manager.SetFontCharset("");
    EXPECT_EQ(manager.GetFontCharset(), 1);
}

TEST_F(CanvasManagerTest, InfoButtonOnlyWithCaptionFile)
{
    {
        TabCanvasManagerUsual manager(owner.get(), 1, 1, folder.string());
        EXPECT_EQ(manager.GetInfoButton(), nullptr);
        EXPECT_FALSE(manager.GetInfoPanel()->IsConfigured());
        TabSeriesContainerNode series;
        manager.FillInfoPanel(&series);
        EXPECT_FALSE(manager.GetInfoPanel()->IsVisible());
    }
    std::ofstream(folder / "InfoCaption.ini") << "[InfoCaption]\nFontSize=10\nSeriesNumber=Series *\n";
    TabCanvasManagerUsual manager(owner.get(), 1, 1, folder.string());
    ASSERT_NE(manager.GetInfoButton(), nullptr);
    manager.SetWidth(600);
    manager.SetHeight(400);
    EXPECT_EQ(manager.GetInfoButton()->Left(), manager.GetCloseButton()->Left() - 17 - 1);
    TabSeriesContainerNode series;
    series.SetField(0, "7");
    manager.FillInfoPanel(&series);
    TabInfoPanelOrveNixPackage* panel = manager.GetInfoPanel();
    EXPECT_TRUE(panel->IsVisible());
    EXPECT_EQ(panel->GetValues()[0]->GetText(), "7");
    EXPECT_EQ(panel->GetPanel()->Top(), 24);
    EXPECT_EQ(panel->GetPanel()->Left(), 600 - panel->GetPanel()->Width() - 6);
    manager.ToggleInfoPanel();
    EXPECT_FALSE(panel->IsVisible());
    manager.FillInfoPanel(&series);  // closed by the user: stays closed
    EXPECT_FALSE(panel->IsVisible());
    manager.ToggleInfoPanel();
    EXPECT_TRUE(panel->IsVisible());
}

TEST_F(CanvasManagerTest, MPRManagerRangesScrollingAndCaptions)
{
    TabCanvasManagerMPR manager(owner.get(), 99, 1, folder.string());
    ASSERT_EQ(manager.GetCanvasCount(), 4);
    EXPECT_EQ(manager.GetCanvas(0)->GetCaption()->GetText(), "Primary");
    EXPECT_EQ(manager.GetCanvas(1)->GetCaption()->GetText(), "Coronal");
    EXPECT_EQ(manager.GetCanvas(2)->GetCaption()->GetText(), "Sagital");
    EXPECT_EQ(manager.GetCanvas(3)->GetCaption()->GetText(), "3");
    manager.SetGrid(2, 2, 4);
    manager.SetWidth(800);
    manager.SetHeight(600);
    platform::PlatformScrollBar* bar = manager.GetScrollBar();
    EXPECT_EQ(bar->Width(), 798);
    EXPECT_EQ(bar->Left(), 1);
    EXPECT_EQ(bar->Top(), 600 - bar->Height() - 1);

    manager.SetRanges(50, 50, 10, 20, 30);
    EXPECT_EQ(bar->GetMaximum(), 49);
    EXPECT_EQ(bar->GetPageSize(), 49);
    manager.SetRanges(50, 5, 10, 20, 30);
    EXPECT_EQ(bar->GetPageSize(), 5);
    EXPECT_EQ(bar->GetSmallChange(), 5);
    EXPECT_EQ(bar->GetLargeChange(), 5);
    EXPECT_FLOAT_EQ(manager.GetCanvasMPR(1)->GetSliceIndicator()->GetMaximum(), 20.0f);
    EXPECT_FLOAT_EQ(manager.GetCanvasMPR(2)->GetSliceIndicator()->GetPosition(), 15.0f);

    std::vector<int> ends;
    manager.OnScrollEnd = [&](int p) { ends.push_back(p); };
    manager.SetScrollPosition(7);
    EXPECT_TRUE(ends.empty());
    EXPECT_EQ(bar->GetPosition(), 7);
    // A drag on the bar: press, several moves, release: one end.
    manager.SetVisible(true);
    owner->ShowAsWindow("mpr");
    mouse::Press(*bar, bar->Width() / 2, bar->Height() / 2);
    mouse::Move(*bar, bar->Width() / 2 + 30, bar->Height() / 2);
    mouse::Move(*bar, bar->Width() / 2 + 60, bar->Height() / 2);
    mouse::Release(*bar, bar->Width() / 2 + 60, bar->Height() / 2);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0], bar->GetPosition());

    std::vector<int> slices;
    manager.OnSliceChanged = [&](int v) { slices.push_back(v); };
    int after = 0;
    manager.OnAfterCanvasClick = [&] { ++after; };
    mouse::Press(*manager.GetCanvas(1)->GetPanel(), 3, 3);
    mouse::Release(*manager.GetCanvas(1)->GetPanel(), 3, 3);
    EXPECT_EQ(after, 1);
    TiaIndicator* indicator = manager.GetCanvasMPR(0)->GetSliceIndicator();
    mouse::Press(*indicator->GetThumb(), 1, 1);
    mouse::Move(*indicator->GetThumb(), 1, indicator->Height());
    mouse::Release(*indicator->GetThumb(), 1, indicator->Height());
    ASSERT_FALSE(slices.empty());
    EXPECT_EQ(slices.back(), 10);  // dragged past the end: the maximum
    EXPECT_EQ(manager.GetCanvasMPR(0)->GetSliceLabel()->GetText(), "10");
}

TEST_F(CanvasManagerTest, MPRCrossLinesAreStretchedAndRedrawnOffTheActiveCanvas)
{
    TabCanvasManagerMPR manager(owner.get(), 4, 1, folder.string());
    manager.SetGrid(1, 3, 3);
    manager.SetWidth(900);
    manager.SetHeight(400);
    for (int i = 0; i < 3; ++i) {
        TabCanvasProcessMPR* c = manager.GetCanvasMPR(i);
        c->SetImageWidth(100);
        c->SetImageHeight(80);
        c->GetBitmap()->Fill(0x000000);
        c->SetVerticalCrossLine(20 + i);
        c->SetHorizontalCrossLine(30 + i);
    }
    manager.SetActiveCanvas(1);
    // The pictures grow (a new paint), the lines follow on the next update.
    for (int i = 0; i < 3; ++i) {
        TabCanvasProcessMPR* c = manager.GetCanvasMPR(i);
        c->SetImageWidth(160);
        c->SetImageHeight(120);
        c->GetBitmap()->Fill(0x000000);
        c->ForgetShapeBackgrounds();
    }
    manager.UpdateCrossLines();
    for (int i = 0; i < 3; ++i) {
        TabCanvasProcessMPR* c = manager.GetCanvasMPR(i);
        const TnaShapeLine* v = c->GetVerticalCrossLine();
        const TnaShapeLine* h = c->GetHorizontalCrossLine();
        EXPECT_EQ(v->GetPoint(0).X, 20 + i);
        EXPECT_EQ(v->GetPoint(0).Y, 0);
        EXPECT_EQ(v->GetPoint(1).X, 20 + i);
        EXPECT_EQ(v->GetPoint(1).Y, 119);
        EXPECT_EQ(h->GetPoint(0).X, 0);
        EXPECT_EQ(h->GetPoint(1).X, 159);
        EXPECT_EQ(h->GetPoint(1).Y, 30 + i);
        const QImage picture = c->GetBitmap()->Bitmap().convertToFormat(QImage::Format_RGB32);
        // The active canvas is left to its own tool.
        const QRgb expected = i == 1 ? qRgb(0, 0, 0) : qRgb(255, 0, 0);
        EXPECT_EQ(picture.pixel(20 + i, 110), expected) << i;
        EXPECT_EQ(picture.pixel(150, 30 + i), expected) << i;
        EXPECT_EQ(picture.pixel(150, 110), qRgb(0, 0, 0)) << i;
    }
    // Moving the lines puts back what they covered.
    manager.GetCanvasMPR(0)->SetVerticalCrossLine(70);
    manager.UpdateCrossLines();
    const QImage moved = manager.GetCanvasMPR(0)->GetBitmap()->Bitmap().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(moved.pixel(20, 110), qRgb(0, 0, 0));
    EXPECT_EQ(moved.pixel(70, 110), qRgb(255, 0, 0));
    EXPECT_EQ(moved.pixel(150, 30), qRgb(255, 0, 0));
}

}  // namespace
