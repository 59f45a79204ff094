// The MPR settings window: the Top frame applies, restores and resets the
// slab settings, copying them to the Front and Side records.
#include "ToolWindowHelpers.h"
#include "display/mpr/TsgMPRSingleAlgorithmContainer.h"
#include "ui/tools/TfmMPRAlgorithmForm.h"

namespace {

// Drives the form through its own buttons and edits, then checks the records, the texts shown and
// the events fired. SetUp hands the fixture's three records to the processing interface, which
// writes into them in place, so the tests read Top, Front and Side directly. The handlers append
// their names to Log, and TakeLog returns what has gathered and empties it. A change made in the
// Top frame reaches all three records but fires the Top event alone.
class MPRSettingsWindowTest : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        SetArea(0, 1000, 737);
        Create();
        TsgIMPRProcessing& m = *UI->GetMPRProcessing();
        m.OnTopSettingsChanged = [this] { Log.push_back("Top"); };
        m.OnFrontSettingsChanged = [this] { Log.push_back("Front"); };
        m.OnSideSettingsChanged = [this] { Log.push_back("Side"); };
        // The handlers are already set here, yet the tests expect a single "Top" after their own
        // action, so showing settings must not fire an event.
        m.ShowTopSettings(Top);
        m.ShowFrontSettings(Front);
        m.ShowSideSettings(Side);
        fmMPRAlgorithmForm->Show();
    }
    // Puts a whole record into one comparison: "0 0 5 1 1" is FUniform 0, FAverage 0, FDepth 5,
    // FStep 1 and FChanged 1.
    static std::string Fields(const TsgMPRSingleAlgorithmContainer& r)
    {
        return std::to_string(r.FUniform) + " " + std::to_string(r.FAverage) + " " + std::to_string(r.FDepth) + " " +
               std::to_string(r.FStep) + " " + std::to_string(r.FChanged);
    }
    TfrmMPRAlgorithmInitializationFrame& Frame() { return *fmMPRAlgorithmForm->TopMPRAlgorithmInitializationFrame; }
    TsgMPRSingleAlgorithmContainer Top, Front, Side;
};

TEST_F(MPRSettingsWindowTest, FadedMipDepthFiveByReturn)
{
    Frame().TriangleButton->Click();
    Frame().MaximalButton->Click();
    // Emptied first, so that the typed 5 becomes the whole text instead of joining the depth
    // already shown.
    Frame().DepthEdit->SetText("");
    TypeInto(Frame().DepthEdit->Native(), "5");
    PressKey(Frame().DepthEdit->Native(), Qt::Key_Return);
    for (const auto* r : {&Top, &Front, &Side}) EXPECT_EQ(Fields(*r), "0 0 5 1 1");
    EXPECT_EQ(TakeLog(), std::vector<std::string>{"Top"});
}

TEST_F(MPRSettingsWindowTest, EscapeRestoresThePreviousSettings)
{
    Top.FDepth = 3;
    // Showing the record makes depth 3 the state that Escape must bring back over the 9, which was
    // never applied.
    UI->GetMPRProcessing()->ShowTopSettings(Top);
    Frame().DepthEdit->SetText("9");
    PressKey(Frame().DepthEdit->Native(), Qt::Key_Escape);
    EXPECT_EQ(Frame().DepthEdit->GetText(), "3");
    // A restore leaves FChanged at 0 where an apply leaves 1, but both fire the Top event.
    for (const auto* r : {&Top, &Front, &Side}) EXPECT_EQ(r->FChanged, 0);
    EXPECT_EQ(TakeLog(), std::vector<std::string>{"Top"});
}

TEST_F(MPRSettingsWindowTest, DefaultsAndTypedValuesOutsideTheSteps)
{
    Top.FUniform = 0;
    Top.FAverage = 0;
    Top.FDepth = 7;
    UI->GetMPRProcessing()->ShowTopSettings(Top);
    EXPECT_TRUE(Frame().TriangleButton->IsChecked());
    Frame().SetDefaultSpeedButton->Click();
    EXPECT_TRUE(Frame().UniformButton->IsChecked());
    EXPECT_TRUE(Frame().AverageButton->IsChecked());
    EXPECT_EQ(Frame().DepthEdit->GetText(), "1");
    EXPECT_EQ(Frame().StepEdit->GetText(), "1");
    EXPECT_EQ(Fields(Top), "1 1 1 1 1");
    EXPECT_EQ(TakeLog(), std::vector<std::string>{"Top"});

    Frame().DepthEdit->SetText("2000");
    Frame().ApplySpeedButton->Click();
    EXPECT_EQ(Side.FDepth, 2000);
    // The arrows step within 1..1000.
    Frame().UpDown1->ClickUp();
    EXPECT_EQ(Frame().DepthEdit->GetText(), "1000");
    Frame().UpDown2->ClickUp();
    EXPECT_EQ(Frame().StepEdit->GetText(), "2");
    // A depth that is not a number writes nothing and fires nothing.
    Frame().DepthEdit->SetText("5x");
    Frame().TriangleButton->Click();
    Frame().ApplySpeedButton->Click();
    // The refused apply is all or nothing: the Triangle click does not turn FUniform to 0, and the
    // 2 in StepEdit is not stored. The record still holds what the apply of 2000 wrote, and the
    // one "Top" comes from that apply.
    EXPECT_EQ(Fields(Top), "1 1 2000 1 1");
    EXPECT_EQ(TakeLog(), std::vector<std::string>{"Top"});
}

TEST_F(MPRSettingsWindowTest, SetUpTexts)
{
    TfmMPRAlgorithmForm& f = *fmMPRAlgorithmForm;
    EXPECT_EQ(f.lbCaption->GetText(), " " + ui::Tr("MPR_View"));
    EXPECT_EQ(Frame().BackSpeedButton->GetHint(), ui::Tr("Undo_last"));
    EXPECT_EQ(Frame().ApplySpeedButton->GetHint(), ui::Tr("Refresh_view"));
    EXPECT_EQ(f.FrontMPRAlgorithmInitializationFrame->BackSpeedButton->GetHint(), ui::Tr("Restore_previous"));
    EXPECT_EQ(f.FrontMPRAlgorithmInitializationFrame->PanelNameLabel->GetText(), ui::Tr("Front") + " ");
    EXPECT_EQ(Frame().LabelDepth->GetText(), ui::Tr("Depth") + ":");
    EXPECT_FALSE(f.FrontMPRAlgorithmInitializationFrame->IsVisible());
    EXPECT_FALSE(f.IsExpandable());
    EXPECT_EQ(f.PanelTop->Width(), TfmMPRAlgorithmForm::kWidth);
    // The front frame's own apply fires its own event only.
    f.FrontMPRAlgorithmInitializationFrame->ApplySpeedButtonClick();
    EXPECT_EQ(TakeLog(), std::vector<std::string>{"Front"});
}

}  // namespace
