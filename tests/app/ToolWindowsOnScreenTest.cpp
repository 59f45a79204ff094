// The tool windows on a real X server, with the program entry and the viewer
// core over the CT series of the file set: the navigator, the wheel and the
// keys step the image; a preset, a typed zoom, a turn and the inversion each
// leave the canvas as the render harness draws it; a line is drawn and
// calibrated, the header window searched by typing and resized by its
// corner, the lens's size chosen; an MPR viewport closed while its settings
// window shows. Input by xdotool, a screenshot kept per window.
#include <QRadioButton>
#include <fstream>
#include <QWidget>

#include "AppOnScreen.h"
#include "display/overlays/TnaMeasurement.h"
#include "display/overlays/TnaShapeMeasurement.h"
#include "platform/gui/PlatformComboBox.h"
#include "platform/gui/PlatformKeyEdit.h"
#include "platform/gui/PlatformRadio.h"
#include "platform/gui/PlatformStringGrid.h"
#include "ui/tools/TDicomFileInfoFrame.h"
#include "ui/tools/TfmInfo.h"
#include "ui/tools/TfmMPRAlgorithmForm.h"
#include "ui/tools/TfmMagnifier.h"
#include "ui/tools/TfmMeasurement.h"
#include "ui/tools/TfmRotation.h"
#include "ui/tools/TfmWindowLevel.h"
#include "ui/tools/TfmZoom.h"
#include "viewer/lens/TnaMagnifierManager.h"
#include "widgets/TiaIndicator.h"

namespace {

using namespace apptest;

// A press at `from`, moves in `steps` even steps to `to`, a release.
void Drag(platform::PlatformScreenPoint from, platform::PlatformScreenPoint to, int steps = 4)
{
    MoveTo(from);
    Xdo("mousedown 1");
    for (int k = 1; k <= steps; ++k)
        MoveTo({from.X + (to.X - from.X) * k / steps, from.Y + (to.Y - from.Y) * k / steps});
    Xdo("mouseup 1");
}

// Replaces an edit's text by typing, as the user does.
void TypeInto(const platform::PlatformControl& edit, const std::string& text)
{
    ClickOn(edit);
    Xdo("key ctrl+a");
    Xdo("type '" + text + "'");
}

// Opens a tool window by its button and drags it by its title bar to
// `place`, away from the canvas's picture in the middle of the screen (the
// series' images are 16 x 16).
void Open(platform::PlatformControl& button, const TfmToolsBasis& window, platform::PlatformScreenPoint place)
{
    if (!window.IsVisible()) ClickOn(button);
    ASSERT_TRUE(PumpUntil([&] { return window.IsVisible(); }, 3000));
    Drag(platform::MapToScreen(*window.pnlClose, 10, 8), place);
}

TEST_F(AppOnScreen, ToolWindowsOnTheCtSeries)
{
    // The window/level presets the user's settings folder holds.
    fs::create_directories(FConfig / "OrveNix");
    std::ofstream(FConfig / "OrveNix" / "PresetWL.ini")
        << "[0]\ns_id=\ns_modality=\ns_caption=\ns_window=\ns_level=\n"
           "[1]\ns_id=1\ns_modality=CT\ns_caption=Brain\ns_window=80\ns_level=40\n"
           "[2]\ns_id=2\ns_modality=CT\ns_caption=Lung\ns_window=1500\ns_level=-600\n";
    bool reached = false;
    const int code = RunProgram([&] {
        reached = true;
        ASSERT_TRUE(sources->View(kCT, 1));
        ASSERT_TRUE(PumpUntil([&] { return Show(1) && Show(1)->GetPackage(); }, 10000));
        ASSERT_TRUE(PumpUntil([] { return fmUserInterfaceShowForm->IsVisible(); }, 5000));
        CloseAbout();
        TnaShowDicomPackage* show = Show(1);
        ASSERT_EQ(show->GetPackage()->GetCount(), 5);
        TnaNavigatorManagerBasis* navigator = show->GetNavigator();
        const TabCanvasBasis& canvas = *show->GetCanvasManager()->GetCanvas(0);
        auto indexIs = [&](std::int32_t i) { return PumpUntil([&] { return navigator->GetIndex() == i; }, 3000); };
        EXPECT_EQ(ShownAsRendered(1, "tools_first"), 0);

        // Stepping: the navigator's Next button, Page Down on the canvas, the
        // wheel forward, then the indicator's thumb dragged to its start.
        Open(*fmUserInterfaceShowForm->tbStackNavigator, *fmNavigator, {900, 820});
        ClickOn(*fmNavigator->tbNext);
        EXPECT_TRUE(indexIs(1)) << "Next button";
        ClickOn(*canvas.GetImage());
        Xdo("key Next");
        EXPECT_TRUE(indexIs(2)) << "Page Down";
        MoveTo(platform::MapToScreen(*canvas.GetImage(), canvas.GetImageWidth() / 2, canvas.GetImageHeight() / 2));
        Xdo("click 5");
        EXPECT_TRUE(indexIs(3)) << "wheel";
        EXPECT_EQ(ShownAsRendered(1, "tools_navigator_wheel"), 0);
        const platform::PlatformPanel& thumb = *fmNavigator->Indicator->GetThumb();
        const platform::PlatformScreenPoint grip = platform::MapToScreen(thumb, thumb.Width() / 2, thumb.Height() / 2);
        Drag(grip, platform::MapToScreen(*fmNavigator->Indicator, 0, fmNavigator->Indicator->Height() / 2));
        EXPECT_TRUE(indexIs(0)) << "indicator drag";
        EXPECT_EQ(ShownAsRendered(1, "tools_navigator"), 0);

        // The Lung preset of the first-run "PresetWL.ini", from the modality's
        // submenu, the last item of the preset menu.
        TnaWindowLevelManager* wl = show->GetPackage()->GetWindowLevelManager();
        Open(*fmUserInterfaceShowForm->tbWindowLevel, *fmWindowLevel, {40, 100});
        ClickOn(*fmWindowLevel->sbPreset);
        for (const char* key : {"Up", "Right", "Down", "Return"}) Xdo(std::string("key ") + key);
        EXPECT_TRUE(PumpUntil([&] { return wl->GetWindow() == 1500 && wl->GetLevel() == -600; }, 3000))
            << wl->GetWindow() << "," << wl->GetLevel();
        const std::string lung = "1500,-600";
        EXPECT_EQ(ShownAsRendered(1, "tools_window_level", lung), 0);

        // 200 % typed into the zoom window.
        Open(*fmUserInterfaceShowForm->tbZoom, *fmZoom, {40, 200});
        TypeInto(*fmZoom->edZoom, "200");
        Xdo("key Return");
        const TnaDicomProcessingBasis* view = show->GetPackage()->GetObject(0)->GetShowPort()->GetDicomProcessing();
        EXPECT_TRUE(PumpUntil([&] { return view->GetZoom() == 2.0f; }, 3000)) << view->GetZoom();
        EXPECT_EQ(ShownAsRendered(1, "tools_zoom", lung), 0);

        // The rotation window's +90, then the tool bar's Invert.
        Open(*fmUserInterfaceShowForm->tbRotation, *fmRotation, {40, 300});
        ClickOn(*fmRotation->tbRotateRight90);
        EXPECT_TRUE(PumpUntil([&] { return view->IsRotatedRight(); }, 3000));
        EXPECT_EQ(ShownAsRendered(1, "tools_rotation", lung, "--rotate right"), 0);
        ClickOn(*fmUserInterfaceShowForm->tbInvert);
        EXPECT_TRUE(PumpUntil([&] { return view->GetInvert(); }, 3000));
        EXPECT_EQ(ShownAsRendered(1, "tools_invert", lung, "--rotate right --invert"), 0);

        // A line drawn by a drag, then calibrated to 10 mm.
        Open(*fmUserInterfaceShowForm->tbMeasurement, *fmMeasurement, {40, 420});
        ClickOn(*fmMeasurement->tbLine);
        const TnaMeasurement* measurement = show->GetPackage()->GetObject(0)->GetShowPort()->GetMeasurement();
        ASSERT_NE(measurement, nullptr);
        ASSERT_EQ(measurement->GetCount(), 0);
        // Across the picture (16 x 16 at zoom 2).
        ASSERT_EQ(canvas.GetImageWidth(), 32);
        Drag(platform::MapToScreen(*canvas.GetImage(), 4, 6), platform::MapToScreen(*canvas.GetImage(), 28, 26));
        ASSERT_EQ(measurement->GetCount(), 1);
        ASSERT_TRUE(measurement->IsLineSelected());
        EXPECT_NE(measurement->GetSelected()->GetValueText(), "10.00");
        // The calibration row: the window expanded by its button, the row
        // shown while a line is selected.
        if (!fmMeasurement->sbCalibration->IsDown()) ClickOn(*fmMeasurement->sbCalibration);
        ASSERT_TRUE(PumpUntil(
            [] { return fmMeasurement->sbCalibration->IsDown() && fmMeasurement->edCalibr->IsVisible(); }, 3000));
        TypeInto(*fmMeasurement->edCalibr, "10");
        TypeInto(*fmMeasurement->cbCalibr, "mm");
        ClickOn(*fmMeasurement->btApply);
        ASSERT_EQ(measurement->GetCount(), 1);
        EXPECT_TRUE(PumpUntil([&] { return measurement->GetItem(0)->GetValueText() == "10.00"; }, 3000))
            << measurement->GetItem(0)->GetValueText();
        EXPECT_EQ(measurement->GetUnitName(), "mm");
        GrabScreen("tools_measurement");

        // The header window from sbInfo: the current file's rows, "0010"
        // typed into the search edit selects its first row holding it, and
        // its corner drags it larger.
        ClickOn(*fmUserInterfaceShowForm->sbInfo);
        ASSERT_TRUE(PumpUntil([] { return fmInfo->IsVisible(); }, 3000));
        const platform::PlatformStringGrid& grid = *fmInfo->DicomFileInfoFrame1->StrGr;
        EXPECT_TRUE(PumpUntil([&] { return grid.GetRowCount() > 20; }, 5000)) << grid.GetRowCount();
        TypeInto(*fmInfo->EditSearch, "0010");
        EXPECT_TRUE(PumpUntil([&] { return grid.GetRow() >= 0; }, 3000));
        if (grid.GetRow() >= 0) {
            std::string row;
            for (std::int32_t c = 0; c < grid.GetColCount(); ++c) row += grid.GetCell(c, grid.GetRow()) + "|";
            EXPECT_NE(row.find("0010"), std::string::npos) << row;
            for (std::int32_t r = 0; r < grid.GetRow(); ++r) {
                std::string earlier;
                for (std::int32_t c = 0; c < grid.GetColCount(); ++c) earlier += grid.GetCell(c, r);
                EXPECT_EQ(earlier.find("0010"), std::string::npos) << "row " << r << " holds it first: " << earlier;
            }
        }
        const std::int32_t width = fmInfo->Width(), height = fmInfo->Height();
        const platform::PlatformPanel& corner = *fmInfo->PanelSizeWH;
        const platform::PlatformScreenPoint c0 = platform::MapToScreen(corner, corner.Width() / 2, corner.Height() / 2);
        Drag(c0, {c0.X + 80, c0.Y + 60});
        EXPECT_EQ(fmInfo->Width(), width + 80);
        EXPECT_EQ(fmInfo->Height(), height + 60);
        GrabScreen("tools_header");

        // The magnifier's largest lens chosen by its radio button.
        TnaMagnifierManagerBasis* lens = show->GetPackage()->GetMagnifierManager();
        ASSERT_NE(lens, nullptr);
        Open(*fmUserInterfaceShowForm->tbMagnifier, *fmMagnifier, {900, 100});
        const QList<QRadioButton*> sizes = fmMagnifier->rgSize->Native()->findChildren<QRadioButton*>();
        ASSERT_EQ(sizes.size(), 3);
        const QPoint at = sizes[2]->mapToGlobal(QPoint(8, sizes[2]->height() / 2));
        MoveTo({at.x(), at.y()});
        Xdo("click 1");
        EXPECT_TRUE(PumpUntil([&] { return lens->GetSize() == 200; }, 3000)) << lens->GetSize();
        EXPECT_EQ(fmMagnifier->rgSize->GetItemIndex(), 2);
        GrabScreen("tools_magnifier");
    });
    EXPECT_TRUE(reached);
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(exits.empty());
}

TEST_F(AppOnScreen, ClosingAnMPRViewportWhileItsSettingsShow)
{
    bool reached = false;
    const int code = RunProgram([&] {
        reached = true;
        ASSERT_TRUE(sources->View(kMR, 1, true));
        ASSERT_TRUE(PumpUntil([&] { return Show(1) && Show(1)->GetPackage(); }, 10000));
        ASSERT_TRUE(PumpUntil([] { return fmUserInterfaceShowForm->IsVisible(); }, 5000));
        CloseAbout();
        ASSERT_TRUE(Show(1)->GetPackage()->IsMPR());
        // The settings window comes up with the MPR series.
        ASSERT_TRUE(PumpUntil([] { return fmMPRAlgorithmForm->IsVisible(); }, 5000));
        GrabScreen("tools_mpr_settings");
        ClickOn(*Show(1)->GetCanvasManager()->GetCloseButton());
        EXPECT_TRUE(PumpUntil([] { return ShowDicomPackageManager->IsEmpty(); }, 3000));
        EXPECT_TRUE(PumpUntil([] { return UserInterface->IsVisible() && !fmUserInterfaceShowForm->IsVisible(); }, 3000));
        // The settings window outlives the series it was bound to: its Apply
        // reaches nothing that was freed.
        Pump(300);
    });
    EXPECT_TRUE(reached);
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(exits.empty());
}

}  // namespace
