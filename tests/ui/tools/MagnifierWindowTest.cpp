// The magnifier window: the factor's arrows and limits, the size choice and
// its echo, automatic contrast, and the row shown at every opening.
#include "ToolWindowHelpers.h"
#include "ui/tools/TfmMagnifier.h"

namespace {

// Checks the traffic between the magnifier interface and its window in both directions. Values
// pushed through the interface must show in the controls, and clicks on the controls must come
// back as events, which SetUp records as text with their argument. The factor is silent when
// pushed, while size and optimization answer a push with an event if it changes the control's
// state.
class MagnifierWindowTest : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        SetArea(0, 1000, 737);
        Create();
        TanIMagnifier& m = *UI->GetMagnifier();
        m.OnFactor = [this](std::int32_t f) { Log.push_back("Factor " + std::to_string(f)); };
        m.OnSize = [this](std::int32_t s) { Log.push_back("Size " + std::to_string(s)); };
        m.OnOptimization = [this](bool b) { Log.push_back(std::string("Optimization ") + (b ? "1" : "0")); };
    }
};

TEST_F(MagnifierWindowTest, FactorArrowsStayWithinOneToThree)
{
    TfmMagnifier& w = *fmMagnifier;
    EXPECT_EQ(w.lbMagnifier->GetText(), "");
    // The rows run in order on one window, so a row with pushed 0 starts from the factor the row
    // before it left.
    const struct {
        std::int32_t pushed;  // 0: none
        bool up;
        std::vector<std::string> fired;
        std::string shown;
    } cases[] = {
        {3, true, {}, "3"},        {1, false, {}, "1"},           {0, true, {"Factor 2"}, "2"},
        {5, false, {"Factor 4"}, "4"}, {0, true, {}, "4"},       {2, false, {"Factor 1"}, "1"},
    };
    for (const auto& c : cases) {
        // A pushed factor is not limited, only the arrows are: 5 is taken and one step down gives
        // 4, but from 4 the up arrow neither moves nor fires.
        if (c.pushed) UI->GetMagnifier()->SetFactor(c.pushed);
        if (c.up) w.dbMagnifier->ClickUp();
        else w.dbMagnifier->ClickDown();
        EXPECT_EQ(TakeLog(), c.fired) << c.pushed << (c.up ? " up" : " down");
        EXPECT_EQ(w.lbMagnifier->GetText(), c.shown);
    }
}

TEST_F(MagnifierWindowTest, SizeChoiceAndItsEcho)
{
    TfmMagnifier& w = *fmMagnifier;
    const struct {
        std::int32_t pixels;
        std::int32_t item;
        std::vector<std::string> fired;
    } cases[] = {{149, 0, {}}, {150, 1, {"Size 150"}}, {199, 1, {}}, {250, 2, {"Size 200"}}, {100, 0, {"Size 100"}}};
    // The pixels pick an item: 149 gives item 0, 150 and 199 give item 1, and 250 gives item 2. An
    // event comes only when the item changes, and it carries the item's own size, so 250 echoes as
    // 200 and 199 after 150 is silent.
    for (const auto& c : cases) {
        UI->GetMagnifier()->SetSize(c.pixels);
        EXPECT_EQ(w.rgSize->GetItemIndex(), c.item) << c.pixels;
        EXPECT_EQ(TakeLog(), c.fired) << c.pixels;
    }
    w.rgSize->ClickItem(2);
    EXPECT_EQ(TakeLog(), std::vector<std::string>{"Size 200"});
    w.chbOptimization->Click();
    // The click has just switched the option off, so the first push changes it and fires, and the
    // second finds it on and stays silent.
    UI->GetMagnifier()->SetOptimization(true);
    UI->GetMagnifier()->SetOptimization(true);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"Optimization 0", "Optimization 1"}));
    EXPECT_EQ(w.rgSize->GetCaption(), " " + ui::Tr("Size") + " ");
    EXPECT_EQ(w.chbOptimization->GetCaption(), ui::Tr("Optimization"));
    EXPECT_EQ(w.chbOptimization->GetHint(), ui::Tr("Auto_leveling"));
}

TEST_F(MagnifierWindowTest, OpeningShowsTheBottomRow)
{
    TfmMagnifier& w = *fmMagnifier;
    fmUserInterfaceShowForm->tbMagnifier->Click();
    EXPECT_TRUE(w.IsVisible());
    EXPECT_TRUE(w.IsExpanded());
    w.sbMinimize->Click();
    EXPECT_FALSE(w.IsExpanded());
    w.Close();
    // The row was collapsed by hand before closing, so this shows that a new opening does not keep
    // the collapsed state.
    w.Show();
    EXPECT_TRUE(w.IsExpanded());
    EXPECT_EQ(w.FActivationMode, 2);
}

}  // namespace
