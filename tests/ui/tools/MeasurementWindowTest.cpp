// The measurement window: tool selection from the window and the canvas
// pop-up, deletion, drawing colour and calibration.
#include <charconv>
#include <clocale>

#include "ToolWindowHelpers.h"
#include "ui/tools/TfmMeasurement.h"
#include "ui/viewer/TppmFrame.h"

namespace {

// Checks that the measurement window, the canvas pop-up and the measurement interface agree. Tools
// can be picked in the window or the pop-up, and both must mark the same one whichever side was
// used. User actions are recorded as text in Log, while states pushed through the interface must
// change the controls and leave Log empty. The calibration test also changes the process's numeric
// locale and has to put it back before it ends.
class MeasurementWindowTest : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        SetArea(0, 1000, 737);
        Create();
        TanIMeasurement& m = *UI->GetMeasurement();
        m.OnTool = [this](std::int32_t c) { Log.push_back("Tool " + std::to_string(c)); };
        m.OnMonochrome = [this](bool b) { Log.push_back(std::string("Monochrome ") + (b ? "1" : "0")); };
        m.OnCalibrate = [this](float length, const std::string& unit) {
            char text[32];
            // std::to_chars ignores the locale and gives the shortest text that reads back as the
            // same float, so 12.5 is logged as "12.5" even while a test has a comma locale set.
            const auto end = std::to_chars(text, text + sizeof text, length).ptr;
            Log.push_back("Calibrate " + std::string(text, end) + " " + unit);
        };
    }
};

TEST_F(MeasurementWindowTest, ToolClicksTickTheirItemAndShowTheWindow)
{
    TfmMeasurement& w = *fmMeasurement;
    TppmFrame& pop = *fmContainerCanvasManager->ppmFrame1;
    EXPECT_TRUE(pop.mLine->IsChecked());  // bound ticked
    EXPECT_FALSE(w.IsVisible());
    // Clicks alternate between pop-up and window, and each row names the button and the menu item
    // that must be the only ones marked afterwards.
    const struct {
        std::function<void()> click;
        platform::PlatformToolButton* button;
        platform::PlatformMenuItem* item;
        std::int32_t code;
    } cases[] = {
        {[&] { pop.mAngle->Click(); }, w.tbAngle.get(), pop.mAngle, 4},
        {[&] { w.tbPixelsValue->Click(); }, w.tbPixelsValue.get(), pop.mPixelsValue, 5},
        {[&] { pop.mEllipse->Click(); }, w.tbEllipse.get(), pop.mEllipse, 6},
        {[&] { w.tbLine->Click(); }, w.tbLine.get(), pop.mLine, 3},
        {[&] { w.tbLine->Click(); }, w.tbLine.get(), pop.mLine, 3},  // already down: stays down
    };
    for (const auto& c : cases) {
        c.click();
        EXPECT_TRUE(w.IsVisible());
        // A click fires once, also in the last row, where the tool is already chosen.
        EXPECT_EQ(TakeLog(), std::vector<std::string>{"Tool " + std::to_string(c.code)});
        EXPECT_EQ(w.FActivationMode, c.code);
        for (auto* b : {w.tbLine.get(), w.tbAngle.get(), w.tbPixelsValue.get(), w.tbEllipse.get()})
            EXPECT_EQ(b->IsDown(), b == c.button) << c.code;
        for (auto* i : {pop.mLine, pop.mAngle, pop.mPixelsValue, pop.mEllipse})
            EXPECT_EQ(i->IsChecked(), i == c.item) << c.code;
    }
    // Pushed: selects without firing.
    UI->GetMeasurement()->SetTool(6);
    EXPECT_TRUE(w.tbEllipse->IsDown());
    EXPECT_TRUE(pop.mEllipse->IsChecked());
    // None of the four tools checked here has the code 9, so the pushed value releases the ellipse
    // button without an event.
    UI->GetMeasurement()->SetTool(9);
    EXPECT_FALSE(w.tbEllipse->IsDown());
    EXPECT_TRUE(TakeLog().empty());
}

TEST_F(MeasurementWindowTest, DeletionColourAndStates)
{
    TfmMeasurement& w = *fmMeasurement;
    w.tbDelete->Click();
    w.tbClearActive->Click();
    w.tbClearAll->Click();
    w.sbMonohrom->Click();
    w.sbColor->Click();
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"DeleteLast", "ClearActive", "ClearAll", "Monochrome 1",
                                                   "Monochrome 0"}));
    // From here on states are pushed, not clicked, and the empty log further down covers all three
    // pushes.
    UI->GetMeasurement()->SetMonochrome(true);
    EXPECT_TRUE(w.sbMonohrom->IsDown());
    EXPECT_FALSE(w.sbColor->IsDown());
    UI->GetMeasurement()->SetDeleteLastEnabled(false);
    UI->GetMeasurement()->SetPixelsValueEnabled(false);
    EXPECT_FALSE(w.tbDelete->IsEnabled());
    EXPECT_FALSE(w.tbPixelsValue->IsEnabled());
    EXPECT_TRUE(TakeLog().empty());
    EXPECT_EQ(w.tbClearActive->GetHint(), ui::Tr("Clear_Measurements_On_Active_Frame") + " (Ctrl + Delete)");
    EXPECT_EQ(w.tbPixelsValue->GetHint(), ui::Tr("Pixels_Value"));
}

TEST_F(MeasurementWindowTest, CalibrationRowAndEntry)
{
    TfmMeasurement& w = *fmMeasurement;
    w.Show();
    // Opening the row shows just the prompt to draw or activate a line; the length entry appears
    // once SetCalibrationVisible(true) is pushed.
    w.sbCalibration->Click();
    EXPECT_TRUE(w.IsExpanded());
    EXPECT_EQ(w.Label1->GetText(), ui::Tr("Make_activate_a_line_with_a_known_distance"));
    UI->GetMeasurement()->SetCalibrationVisible(true);
    EXPECT_EQ(w.Label1->GetText(), ui::Tr("Length_of_line"));
    EXPECT_TRUE(w.edCalibr->IsVisible());

    QWidget* edit = w.edCalibr->Native();
    w.edCalibr->SetText("");
    // The second point is dropped as it is typed, while the digit after it is kept.
    TypeInto(edit, "1.2.3");
    EXPECT_EQ(w.edCalibr->GetText(), "1.23");
    EXPECT_TRUE(w.btApply->IsEnabled());
    // Four backspaces clear the four characters of "1.23". With no length left, Apply is disabled
    // and Return must not calibrate either.
    TypeInto(edit, "\b\b\b\b");
    EXPECT_EQ(w.edCalibr->GetText(), "");
    EXPECT_FALSE(w.btApply->IsEnabled());
    PressKey(edit, Qt::Key_Return);
    EXPECT_TRUE(TakeLog().empty());

    // "." whatever the locale.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    // Null means the German locale is not installed. The test then goes on under the old locale,
    // and the failure message tells which case ran.
    const bool german = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    TypeInto(edit, "12.5");
    // The blanks around the unit are trimmed, so the event carries "mm".
    UI->GetMeasurement()->SetCalibrationUnit("  mm ");
    EXPECT_EQ(w.cbCalibr->GetText(), "mm");
    w.btApply->Click();
    // A unit outside the list is accepted and passed on, but it is not added to the items, as the
    // last check on cbCalibr shows.
    w.cbCalibr->SetText("inch");
    PressKey(edit, Qt::Key_Return);
    UI->GetMeasurement()->SetCalibrationLength(0.1f);
    // The float 0.1 is not exactly 0.1, and the text shows it to 15 significant digits. 12.5 has
    // an exact binary form and stays short.
    EXPECT_EQ(w.edCalibr->GetText(), "0.100000001490116");
    UI->GetMeasurement()->SetCalibrationLength(12.5f);
    EXPECT_EQ(w.edCalibr->GetText(), "12.5");
    // The locale belongs to the whole process, so it is restored before later tests run. The
    // checks above are EXPECTs, which do not leave the function early.
    std::setlocale(LC_NUMERIC, previous.c_str());
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"Calibrate 12.5 mm", "Calibrate 12.5 inch"})) << "German: " << german;
    EXPECT_EQ(w.cbCalibr->GetItems(), (std::vector<std::string>{"cm", "mm", "pix"}));

    // The row stays open with only the prompt.
    UI->GetMeasurement()->SetCalibrationVisible(false);
    EXPECT_TRUE(w.IsExpanded());
    EXPECT_FALSE(w.edCalibr->IsVisible());
    w.sbMinimize->Click();
    EXPECT_FALSE(w.IsExpanded());
    // The calibration button follows the row: collapsing releases it and expanding presses it
    // again.
    EXPECT_FALSE(w.sbCalibration->IsDown());
    w.sbMaximize->Click();
    EXPECT_TRUE(w.sbCalibration->IsDown());
}

}  // namespace
