// The interfaces' operations on the windows and the windows' actions as
// interface events.
#include <QToolButton>
#include <map>

#include "ShellFixture.h"
#include "display/canvas/TabCanvasManagerProcess.h"
#include "platform/IniFile.h"
#include "ui/viewer/TppmFrame.h"
#include "ui/viewer/UiTexts.h"
#include "ui/viewer/interfaces/TanImageProcessingManager.h"

namespace {

// The fixture itself sets nothing up. Each test calls Create, some after choosing monitors, area
// or depth, which have to be in place before the windows are made.
class InterfacesTest : public ShellFixture {};

// The rows run in order on one tool bar, and the toggle buttons keep their state between them: the
// first click on tbLink reports 1, the second 0.
TEST_F(InterfacesTest, ToolBarActionsFireTheirEvents)
{
    Create();
    TfmUserInterfaceShowForm& bar = *fmUserInterfaceShowForm;
    // Stands in for the save dialog and checks what it was asked. The path it returns has no
    // extension, and the event carries "/tmp/view.jpg", so the extension is added after the
    // dialog.
    platform::PlatformDialogs::SetSaveResponder([](const platform::PlatformSaveRequest& r) -> std::optional<std::string> {
        EXPECT_EQ(r.Filter, "JPEGs(*.jpg)|*.jpg");
        EXPECT_EQ(r.Title, ui::Tr("Save_Image") + " ");
        return std::string("/tmp/view");
    });
    std::vector<std::string> boxes;
    platform::PlatformDialogs::SetMessageResponder(
        [&](const std::string& caption, const std::string& text, platform::PlatformMessageIcon) {
            boxes.push_back(caption + "|" + text);
        });
    struct Case {
        platform::PlatformToolButton* button;
        std::vector<std::string> expected;
    } cases[] = {
        {bar.tbSelectPatient.get(), {"SelectPatient"}},
        {bar.tbLink.get(), {"Link 1"}},
        {bar.tbLink.get(), {"Link 0"}},
        {bar.tbSynchronize.get(), {"Synchronize 1"}},
        {bar.tbInvert.get(), {"Invert 1"}},
        {bar.tbInvert.get(), {"Invert 0"}},
        {bar.tbReset.get(), {"Reset"}},
        {bar.sbLoco.get(), {"Localizer"}},
        {bar.tbLumeda.get(), {"LungCad 1"}},
        {bar.tbSaveToFile.get(), {"SaveToFile /tmp/view.jpg"}},
        {bar.sbClose.get(), {"terminated 0"}},
        {bar.sbMinimize.get(), {"minimised"}},
        {bar.tbSaveToClip.get(), {}},  // never enabled
    };
    for (const Case& c : cases) {
        c.button->Click();
        EXPECT_EQ(TakeLog(), c.expected) << platform::GetControlName(*c.button);
    }
    // The button is disabled, so its click above did nothing. Calling the handler directly still
    // reaches the event and the message box, and the box count of 1 confirms that the disabled
    // click showed none.
    bar.tbSaveToClipClick();
    EXPECT_EQ(TakeLog(), std::vector<std::string>{"SaveToClipboard"});
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], ui::Tr("Copy_to_clipboard") + "|" + ui::Tr("Please_select_an_area_to_copy_to_clipboard") + "\n(" +
                            ui::Tr("copying_will_be_done_automatically") + ")");
    // The literal text can be compared only when GetLanguages gives nothing; with a language set,
    // the words may differ and only the comparison through Tr holds.
    if (!ui::GetLanguages()) {
        EXPECT_EQ(boxes[0], "Copy to clipboard|Please select an area to copy to clipboard\n(copying will be done automatically)");
    }

    // A cancelled dialog fires nothing.
    platform::PlatformDialogs::SetSaveResponder([](const platform::PlatformSaveRequest&) { return std::nullopt; });
    bar.tbSaveToFile->Click();
    EXPECT_TRUE(TakeLog().empty());
}

// Clear empties a member, and firing an empty member does nothing, so the viewer may leave events
// unfilled. The pop-up's link item is clicked too because it reports the same event as the button.
TEST_F(InterfacesTest, NothingFiresWhileAMemberIsEmpty)
{
    Create();
    TanIGeneral& g = *UI->GetGeneral();
    g.OnSelectPatient.Clear();
    g.OnLink.Clear();
    fmUserInterfaceShowForm->tbSelectPatient->Click();
    fmUserInterfaceShowForm->tbLink->Click();
    fmContainerCanvasManager->ppmFrame1->mLink->Click();
    EXPECT_TRUE(TakeLog().empty());
}

// The group releases the other button silently: when sbInfo takes over, tbLink goes up but no
// "Link 0" is sent. A push from outside does the same in the other direction and leaves the header
// window open, so that button's state does not tell whether its window is visible.
TEST_F(InterfacesTest, GroupOneButtonsExcludeEachOtherWithoutEvents)
{
    Create();
    TfmUserInterfaceShowForm& bar = *fmUserInterfaceShowForm;
    bar.tbLink->Click();
    EXPECT_EQ(TakeLog(), std::vector<std::string>{"Link 1"});
    bar.sbInfo->Click();  // opens the header window, releases tbLink
    EXPECT_TRUE(fmInfo->IsVisible());
    EXPECT_FALSE(bar.tbLink->IsDown());
    EXPECT_TRUE(TakeLog().empty());
    UI->GetGeneral()->SetLinkDown(true);  // releases sbInfo, window stays
    EXPECT_FALSE(bar.sbInfo->IsDown());
    EXPECT_TRUE(fmInfo->IsVisible());
    EXPECT_TRUE(fmContainerCanvasManager->ppmFrame1->mLink->IsChecked());
    EXPECT_TRUE(TakeLog().empty());
}

// A call from the viewer changes the tool bar and the pop-up menu together and sends nothing back,
// which rules out a loop between the two sides. The rows share one set of windows, so later ones
// start from what earlier ones left.
TEST_F(InterfacesTest, OperationsSetStatesAndFireNothing)
{
    Create();
    TfmUserInterfaceShowForm& bar = *fmUserInterfaceShowForm;
    TppmFrame& pop = *fmContainerCanvasManager->ppmFrame1;
    struct Case {
        const char* what;
        std::function<void()> op;
        std::function<bool()> state;
    } cases[] = {
        {"link down", [this] { UI->GetGeneral()->SetLinkDown(true); }, [&] { return bar.tbLink->IsDown() && pop.mLink->IsChecked(); }},
        {"link disabled", [this] { UI->GetGeneral()->SetLinkEnabled(false); },
         [&] { return !bar.tbLink->IsEnabled() && !pop.mLink->IsEnabled(); }},
        {"synchronize down", [this] { UI->GetGeneral()->SetSynchronizeDown(true); },
         [&] { return bar.tbSynchronize->IsDown() && pop.mSynchronize->IsChecked(); }},
        {"synchronize disabled", [this] { UI->GetGeneral()->SetSynchronizeEnabled(false); },
         [&] { return !bar.tbSynchronize->IsEnabled() && !pop.mSynchronize->IsEnabled(); }},
        {"localizer enabled", [this] { UI->GetGeneral()->SetLocalizerEnabled(true); },
         [&] { return bar.sbLoco->IsEnabled() && pop.mLocalizer->IsEnabled(); }},
        {"invert down", [this] { UI->GetImageProcessing()->SetInvertDown(true); },
         [&] { return bar.tbInvert->IsDown() && pop.mInvert->IsChecked(); }},
        {"rotation disabled", [this] { UI->GetImageProcessing()->SetRotationEnabled(false); },
         [&] {
             // Disabling rotation takes away only the quarter turns. The half turn and the flip
             // must stay enabled.
             return !pop.mRotateLeft90->IsEnabled() && !pop.mRotateRight90->IsEnabled() && pop.mRotate180->IsEnabled() &&
                    pop.mFlipHorizontal->IsEnabled();
         }},
        {"partner marks down", [this] { UI->GetImageProcessing()->SetLungCadDown(true); },
         [&] { return bar.tbLumeda->IsDown() && pop.mLumeda->IsChecked(); }},
        {"partner marks disabled", [this] { UI->GetImageProcessing()->SetLungCadEnabled(false); },
         [&] { return !bar.tbLumeda->IsEnabled() && !pop.mLumeda->IsEnabled(); }},
        {"about shown", [this] { UI->GetGeneral()->SetAboutVisible(true); }, [] { return fmAbout->IsVisible(); }},
        {"about hidden", [this] { UI->GetGeneral()->SetAboutVisible(false); }, [] { return !fmAbout->IsVisible(); }},
        {"window/level disabled", [this] {
             // Shown first, so that the hiding has something to act on. The next row enables the
             // tool again and expects the window to stay hidden: enabling does not reopen it.
             fmWindowLevel->Show();
             UI->GetWindowLevel()->SetEnabled(false);
         },
         [&] { return !bar.tbWindowLevel->IsEnabled() && !fmWindowLevel->IsVisible(); }},
        {"window/level enabled", [this] { UI->GetWindowLevel()->SetEnabled(true); },
         [&] { return bar.tbWindowLevel->IsEnabled() && !fmWindowLevel->IsVisible(); }},
        {"lens image", [] {}, [this] { return UI->GetMagnifier()->GetLensImage() == fmContainerCanvasManager->imMagnfierImage.get(); }},
        {"header window", [] { fmInfo->Show(); }, [this] { return UI->GetInfo()->IsVisible(); }},
    };
    // State and log are checked after each operation, so a failure names the row that caused it.
    for (const Case& c : cases) {
        c.op();
        EXPECT_TRUE(c.state()) << c.what;
        EXPECT_TRUE(TakeLog().empty()) << c.what;
    }
}

// Entering swaps the navigator for the MPR window and disables the cine button; leaving turns all
// of that back. Neither direction sends an event.
TEST_F(InterfacesTest, MPRModeBothWays)
{
    Create();
    TfmUserInterfaceShowForm& bar = *fmUserInterfaceShowForm;
    std::vector<std::int32_t> modes;
    // A place of its own for the navigator, so that the MPR window's position can be recognised as
    // taken over from it and not as a default.
    fmNavigator->SetLeft(600);
    fmNavigator->SetTop(500);
    // Neither the navigator's mode 10 nor the MPR window's mode 2, so if showing one of them
    // activated it, the last check of the mode would fail.
    UI->GetCanvas()->GetViewport1()->SetToolMode(7);

    UI->GetGeneral()->SetMPRMode(true);
    EXPECT_TRUE(bar.tbMPR->IsEnabled());
    EXPECT_TRUE(bar.tbMPR->IsDown());
    EXPECT_FALSE(bar.tbCinemator->IsEnabled());
    EXPECT_FALSE(bar.tbStackNavigator->IsDown());
    EXPECT_FALSE(fmNavigator->IsVisible());
    EXPECT_TRUE(fmMPRAlgorithmForm->IsVisible());
    EXPECT_EQ(fmMPRAlgorithmForm->Left(), 600);
    // The two windows share the left edge and the bottom edge, not the top: with different heights
    // the MPR window starts higher or lower than 500.
    EXPECT_EQ(fmMPRAlgorithmForm->Top() + fmMPRAlgorithmForm->Height(), 500 + fmNavigator->Height());

    fmNavigator->Close();
    UI->GetGeneral()->SetMPRMode(false);
    EXPECT_FALSE(bar.tbMPR->IsEnabled());
    EXPECT_FALSE(bar.tbMPR->IsDown());
    EXPECT_TRUE(bar.tbCinemator->IsEnabled());
    EXPECT_TRUE(bar.tbStackNavigator->IsDown());
    EXPECT_TRUE(fmNavigator->IsVisible());  // also after the user closed it
    EXPECT_TRUE(fmNavigator->IsExpanded());
    EXPECT_FALSE(fmMPRAlgorithmForm->IsVisible());
    EXPECT_EQ(UI->GetCanvas()->GetViewport1()->GetToolMode(), 7);  // the mode stays
    EXPECT_TRUE(TakeLog().empty());
}

// Three controls show the one expanded state: the window's own button, the tool bar button and the
// menu item. Leaving MPR expands the navigator without a click, so all three have to be put down
// with it. A button left up would only go down on the next click, and the window would need a
// second click to collapse.
TEST_F(InterfacesTest, LeavingMPRPutsTheCineButtonsDownSoTheNextClickCollapses)
{
    Create();
    TfmNavigator& w = *fmNavigator;
    platform::PlatformToolButton& bar = *fmUserInterfaceShowForm->tbCinemator;
    platform::PlatformMenuItem& item = *fmContainerCanvasManager->ppmFrame1->mCinemNavigator;
    UI->GetGeneral()->SetMPRMode(true);
    UI->GetGeneral()->SetMPRMode(false);
    ASSERT_TRUE(w.IsExpanded());
    EXPECT_TRUE(w.sbCinemator->IsDown());
    EXPECT_TRUE(bar.IsDown());
    EXPECT_TRUE(item.IsChecked());
    w.sbCinemator->Click();
    EXPECT_FALSE(w.IsExpanded());
    EXPECT_FALSE(bar.IsDown());
    EXPECT_FALSE(item.IsChecked());
    EXPECT_TRUE(TakeLog().empty());
}

// A menu item does not tick itself. It reports the opposite of its present tick, and the tick
// changes only when the viewer sets it. That is why two clicks on mLink both report 1, while the
// tool bar's link button alternates between 1 and 0.
TEST_F(InterfacesTest, PopupClicksCarryTheNegatedTick)
{
    Create();
    TppmFrame& pop = *fmContainerCanvasManager->ppmFrame1;
    // This path already ends in ".bmp", and the event below carries it unchanged, so the extension
    // is not added twice.
    platform::PlatformDialogs::SetSaveResponder([](const platform::PlatformSaveRequest& r) -> std::optional<std::string> {
        EXPECT_EQ(r.Filter, "Bitmaps (*.bmp)|*.bmp");
        return std::string("/tmp/view.bmp");
    });
    struct Case {
        platform::PlatformMenuItem* item;
        std::vector<std::string> expected;
    } cases[] = {
        {pop.mLink, {"Link 1"}},
        {pop.mLink, {"Link 1"}},  // the tick is the viewer core's
        {pop.mInvert, {"Invert 1"}},
        {pop.mLumeda, {"LungCad 1"}},
        {pop.mSynchronize, {"Synchronize 1"}},
        {pop.mReset, {"Reset"}},
        {pop.mDelete, {"DeleteLast"}},
        {pop.mClearActive, {"ClearActive"}},
        {pop.mClearAll, {"ClearAll"}},
        {pop.mRotate180, {"Rotate180"}},
        {pop.mRotateLeft90, {"RotateMinus90"}},
        {pop.mRotateRight90, {"RotatePlus90"}},
        {pop.mFlipHorizontal, {"FlipHorizontal"}},
        {pop.mFlipVertical, {"FlipVertical"}},
        {pop.mLocalizer, {}},  // disabled
        {pop.mSavetoClipboard, {}},
        {pop.mSaveToFile, {"SaveToFile /tmp/view.bmp"}},
    };
    for (const Case& c : cases) {
        c.item->Click();
        EXPECT_EQ(TakeLog(), c.expected) << c.item->GetName();
    }
    // Still unticked after two clicks, since nobody set it. Once SetLinkDown ticks it, the next
    // click reports 0, and the tick again stays as it is.
    EXPECT_FALSE(pop.mLink->IsChecked());
    UI->GetGeneral()->SetLinkDown(true);
    UI->GetImageProcessing()->SetInvertDown(true);
    pop.mLink->Click();
    pop.mInvert->Click();
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"Link 0", "Invert 0"}));
    EXPECT_TRUE(pop.mLink->IsChecked());
    // Shortcuts are texts only.
    EXPECT_EQ(pop.mDelete->GetShortcutText(), "Del");
    EXPECT_EQ(pop.mClearActive->GetShortcutText(), "Ctrl+Del");
    EXPECT_EQ(pop.mClearAll->GetShortcutText(), "Shift+Del");
    // Bound items open their windows.
    pop.mZoom->Click();
    EXPECT_TRUE(fmZoom->IsVisible());
    pop.mStackNavigator->Click();
    EXPECT_TRUE(fmNavigator->IsVisible());
}

// Codes 1 to 6 each fire one event, while 0 and 7, just outside the range, fire nothing. Mind the
// flips: 4 is vertical and 5 horizontal.
TEST_F(InterfacesTest, RotationCodes)
{
    Create();
    // Rotate is called on the manager class, so the interface pointer is cast down. A null result
    // ends the test here instead of crashing in the loop.
    auto* ip = dynamic_cast<TanImageProcessingManager*>(UI->GetImageProcessing());
    ASSERT_NE(ip, nullptr);
    const std::pair<std::int32_t, std::vector<std::string>> cases[] = {
        {0, {}}, {1, {"Rotate180"}}, {2, {"RotateMinus90"}}, {3, {"RotatePlus90"}}, {4, {"FlipVertical"}},
        {5, {"FlipHorizontal"}}, {6, {"ResetOrientation"}}, {7, {}}};
    for (const auto& [code, expected] : cases) {
        ip->Rotate(code);
        EXPECT_EQ(TakeLog(), expected) << code;
    }
}

TEST_F(InterfacesTest, ChoosersOpenUnderTheirButtonsAndReport)
{
    // The area on a second monitor, right of the first.
    platform::PlatformScreens::SetFakeMonitors(
        std::vector<platform::PlatformMonitor>{{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}}, 0);
    SetArea(1920, 1280, 1024);
    Create();
    UI->Show();
    TfmUserInterfaceShowForm& bar = *fmUserInterfaceShowForm;
    const platform::PlatformScreenPoint at = platform::MapToScreen(*bar.tbLocationPackages, 0, 0);
    // The pointer is placed 5 pixels inside the button. Opening the chooser moves it down by the
    // same 32 pixels as the window, so it ends at the same spot relative to the chooser: 5 + 32
    // below the button's top.
    platform::PlatformCursorPosition::SetFake(platform::PlatformScreenPoint{at.X + 5, at.Y + 5});
    bar.tbLocationPackages->Click();
    ASSERT_TRUE(fmCanvasViewStatusForm->IsVisible());
    EXPECT_GE(at.X, 1920);  // the button's screen place, not its client place
    EXPECT_EQ(fmCanvasViewStatusForm->Left(), at.X);
    EXPECT_EQ(fmCanvasViewStatusForm->Top(), at.Y + 32);
    EXPECT_EQ(platform::PlatformCursorPosition::Get().Y, at.Y + 5 + 32);
    bool closedFirst = false;
    // Visibility is read inside the handler, because the chooser has to be closed before the
    // layout change is reported and not merely afterwards.
    UI->GetGeneral()->OnLayout = [&](std::int32_t type) {
        closedFirst = !fmCanvasViewStatusForm->IsVisible();
        Log.push_back("Layout " + std::to_string(type));
    };
    fmCanvasViewStatusForm->tbViewFour->Click();
    // Layout 7 is the two by two arrangement in the container's numbering.
    EXPECT_EQ(TakeLog(), std::vector<std::string>{"Layout 7"});
    EXPECT_TRUE(closedFirst);
    EXPECT_EQ(fmCanvasViewStatusForm->tbViewFour->GetHint(), "Fourplex");

    bar.tbMatrix->Click();
    ASSERT_TRUE(fmMatrixForm->IsVisible());
    const platform::PlatformScreenPoint m = platform::MapToScreen(*bar.tbMatrix, 0, 0);
    // Unlike the layout chooser, this one opens right on top of its button, with no offset of 32.
    EXPECT_EQ(fmMatrixForm->Left(), m.X);
    EXPECT_EQ(fmMatrixForm->Top(), m.Y);
}

// Moves name a cell counted from 0, and the selection reaches from the first cell to it, so (1, 4)
// means 2 x 5. A selection is taken while its cell count is at most the limit plus one: with limit
// 4, 1 x 5 = 5 still passes and 2 x 3 = 6 does not.
TEST_F(InterfacesTest, MatrixChooserSelection)
{
    Create();
    TabCanvasMatrix& grid = fmMatrixForm->abCanvasMatrix1;
    EXPECT_EQ(grid.StatusBar->GetCaption(), "1 x 1 = 1  " + ui::Tr("of") + "  10  " + ui::Tr("max") + " 10");
    struct Case {
        std::int32_t limit, row, column;
        std::int32_t rows, columns;
    } cases[] = {
        {10, 2, 2, 3, 3}, {10, 1, 4, 2, 5}, {10, 2, 3, 1, 1},  // 3 x 4 = 12 > 11: kept
        {4, 0, 4, 1, 5},  {4, 1, 2, 1, 1},                     // 2 x 3 = 6 > 5: kept
    };
    for (const Case& c : cases) {
        // Back to 1 x 1 before each move, so a refused move shows up as 1 x 1 and not as the
        // result of the row before.
        UI->GetMatrix()->SetMatrix(30, c.limit, 1, 1);
        grid.FMatrixMove(c.row, c.column);
        EXPECT_EQ(grid.GetRows(), c.rows) << c.limit << " " << c.row << "," << c.column;
        EXPECT_EQ(grid.GetColumns(), c.columns);
        EXPECT_EQ(grid.Cell(c.rows - 1, c.columns - 1)->GetColor(), TabCanvasMatrix::kGrey);
    }
    UI->GetMatrix()->SetMatrix(120, 30, 2, 3);
    EXPECT_EQ(grid.StatusBar->GetCaption(), "2 x 3 = 6  " + ui::Tr("of") + "  120  " + ui::Tr("max") + " 30");
    // The selected cells are grey and those outside are teal. For 2 x 3 the last grey cell is (1,
    // 2), and (2, 2) lies one row below it.
    EXPECT_EQ(grid.Cell(1, 2)->GetColor(), TabCanvasMatrix::kGrey);
    EXPECT_EQ(grid.Cell(2, 2)->GetColor(), TabCanvasMatrix::kTeal);
    // Along one row only a new column count redraws.
    const std::int32_t before = grid.GetRedrawCount();
    grid.FMatrixMove(1, 2);
    grid.FMatrixMove(1, 2);
    EXPECT_EQ(grid.GetRedrawCount(), before);
    grid.FMatrixMove(1, 3);
    EXPECT_EQ(grid.GetRedrawCount(), before + 1);

    // Shown: the first move puts the pointer on the selection's corner cell;
    // a click reports and closes.
    UI->GetMatrix()->SetMatrix(120, 30, 2, 3);
    fmMatrixForm->Show();
    grid.FMatrixMove(0, 0);
    // The pointer goes to cell (1, 2), the corner of the 2 x 3 selection that was set, and not to
    // the cell (0, 0) named by the move.
    const platform::PlatformScreenPoint corner = platform::MapToScreen(*grid.Cell(1, 2), 21, 21);
    EXPECT_EQ(platform::PlatformCursorPosition::Get(), corner);
    grid.FMatrixMove(1, 2);
    // The click takes no cell: it reports the current selection, rows before columns, so the move
    // before it decides the result.
    grid.FMatrixClick();
    EXPECT_EQ(TakeLog(), std::vector<std::string>{"Matrix 2 3"});
    EXPECT_FALSE(fmMatrixForm->IsVisible());
}

// Hiding closes the main windows and the open tool window and releases that window's button, so
// the tool bar is right when shown again. The matrix chooser is not part of this and stays open.
TEST_F(InterfacesTest, HideClosesTheViewerButLeavesTheChoosers)
{
    Create();
    UI->Show();
    EXPECT_TRUE(fmUserInterfaceShowForm->IsVisible());
    EXPECT_TRUE(fmContainerCanvasManager->IsVisible());
    fmZoom->Show();
    fmMatrixForm->Show();
    UI->Hide();
    EXPECT_FALSE(fmUserInterfaceShowForm->IsVisible());
    EXPECT_FALSE(fmContainerCanvasManager->IsVisible());
    EXPECT_FALSE(fmZoom->IsVisible());
    EXPECT_FALSE(fmUserInterfaceShowForm->tbZoom->IsDown());
    EXPECT_TRUE(fmMatrixForm->IsVisible());
}

// Every tool-bar button carries a picture of its own, shown at full size.
TEST_F(InterfacesTest, ToolBarButtonsHaveTheirOwnPictures)
{
    Create();
    // Maps the hash of each picture to the button that drew it first, so a repeated picture can be
    // reported with both names.
    std::map<std::size_t, std::string> seen;
    for (QToolButton* b : fmUserInterfaceShowForm->Panel1->Native()->findChildren<QToolButton*>()) {
        const std::string name = b->objectName().toStdString();
        ASSERT_FALSE(b->icon().isNull()) << name;
        EXPECT_EQ(b->iconSize(), QSize(24, 24)) << name;
        // Brought to one pixel format before reading, so that the alpha values and the bytes
        // compared below do not depend on how an icon was stored.
        const QImage picture = b->icon().pixmap(24, 24).toImage().convertToFormat(QImage::Format_ARGB32);
        // Counts pixels more than half opaque. A picture needs more than 24 of its 576, which
        // catches icons that exist but are practically blank.
        int inked = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) inked += qAlpha(picture.pixel(x, y)) > 128;
        EXPECT_GT(inked, 24) << name;
        // sbLoco and the hidden tbLocalizer are the same tool.
        const std::string key = name == "tbLocalizer" ? std::string("sbLoco") : name;
        const QByteArray bytes(reinterpret_cast<const char*>(picture.constBits()), picture.sizeInBytes());
        // emplace does not overwrite: for a known hash it returns the earlier entry and false. The
        // check then passes only if both names map to the same key, which is the case for the
        // localizer pair.
        const auto [it, fresh] = seen.emplace(qHash(bytes), key);
        EXPECT_TRUE(fresh || it->second == key) << name << " draws as " << it->second;
    }
    // Counts different pictures, not buttons: two buttons sharing a picture add one entry. A
    // button added to or taken off the panel changes this number.
    EXPECT_EQ(seen.size(), 22u);
}

// The title picture and colour by display depth: colour at 24 and 32 bits,
// the monochrome picture on grey 128 below.
TEST_F(InterfacesTest, TitleByDisplayDepth)
{
    const struct {
        std::int32_t depth;
        bool colour;
        std::uint32_t panel;
    } cases[] = {{8, false, 8421504u}, {16, false, 8421504u}, {24, true, 7555115u}, {32, true, 7555115u}};
    // The windows are built anew for each depth, set before Create. A depth of 16 already counts
    // as too low for the colour picture, and exactly one of the two pictures is visible in each
    // row.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.depth);
        platform::PlatformScreens::SetFakeDepth(c.depth);
        Create();
        EXPECT_EQ(fmUserInterfaceShowForm->ImageColor->IsVisible(), c.colour);
        EXPECT_EQ(fmUserInterfaceShowForm->ImageMonochrome->IsVisible(), !c.colour);
        EXPECT_EQ(fmUserInterfaceShowForm->PanelTitle->GetColor(), c.panel);
        // Takes the windows down so that the next pass can call Create again and start from fresh
        // ones.
        Holder.reset();
    }
}

}  // namespace
