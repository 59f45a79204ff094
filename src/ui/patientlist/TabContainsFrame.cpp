/*
 * Keeps a tree of rows and its scroll bar in step and passes changes of the selection on to the
 * owner. The bar's position is the index of the first row shown, so dragging the bar and turning
 * the wheel both end in FScrollBarChange. Ticks reported by the container reach OnChangeSelected
 * only while BindSelection has the handler in place; refilling and clearing take it out for a
 * while, so the owner hears nothing of them.
 */
#include "ui/patientlist/TabContainsFrame.h"

#include <algorithm>

#include "platform/gui/PlatformListControls.h"
#include "ui/patientlist/TabListColours.h"

TabContainsFrame::TabContainsFrame(platform::PlatformControl* owner)
{
    FFrame = std::make_unique<platform::PlatformPanel>(owner);
    FFrame->SetBevels(platform::PlatformBevel::None, platform::PlatformBevel::None, 0);
    FFrame->SetColor(list_colours::kSilver);
    FPanel = std::make_unique<platform::PlatformPanel>(FFrame.get());
    FPanel->SetBevels(platform::PlatformBevel::None, platform::PlatformBevel::None, 0);
    FPanel->SetColor(list_colours::kSilver);
    FScrollBar = std::make_unique<platform::PlatformScrollBar>(FFrame.get());
    platform::PlatformSetVertical(*FScrollBar);
    FScrollBar->SetPageSize(0);
    FScrollBar->SetRange(0, 300);
    // The handler is connected after the range is set, because FScrollBarChange uses FContainer,
    // which is created only further down.
    platform::PlatformSetScrollHandler(*FScrollBar, [this](std::int32_t position) { FScrollBarChange(position); });
    platform::PlatformSetWheelHandler(*FFrame, [this](std::int32_t, std::int32_t dy) { WheelTurned(dy); });
    FContainer = std::make_unique<TabProxyContainerContains>(FPanel.get(), false, 40);
    BindSelection(true);
    FContainer->OnLayoutChanged = [this] { FOnChangeVisiblePotential(); };
}

TabContainsFrame::~TabContainsFrame()
{
    // The handlers that capture this object are dropped before the rows go, so nothing reported
    // during the teardown reaches the owner.
    if (FFrame) platform::PlatformSetWheelHandler(*FFrame, nullptr);
    OnChangeSelected = nullptr;
    FContainer.reset();
}

void TabContainsFrame::SetBounds(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height)
{
    FFrame->SetBounds(left, top, width, height);
    FPanel->SetBounds(0, 0, std::max(width - 15, 0), height);
    FScrollBar->SetBounds(std::max(width - 15, 0), 0, 15, height);
}

// This is a switch, not a counter: if off and on pairs were nested, the inner one would turn
// reporting on again too early.
void TabContainsFrame::BindSelection(bool bound)
{
    if (bound)
        FContainer->OnSeriesTicked = [this](TabSeriesContainerNode* node, bool flag) {
            FOnChangeStatusSelectedSeries(node, flag);
        };
    else
        FContainer->OnSeriesTicked = nullptr;
}

void TabContainsFrame::FillContainer(TabPatientList* list)
{
    FContainer->Fill(list);
    UnSelectedContainerContains();
    FSetPositionFScrollBar_0();
}

void TabContainsFrame::FSetPositionFScrollBar_0()
{
    BindSelection(false);
    FContainer->SetFirstShown(0);
    FScrollBar->SetPosition(0);
    // The last row may become the first one shown: 12 rows give the range 0 to 11. An empty list
    // gives 0 to 0 instead of a negative maximum.
    FScrollBar->SetRange(0, std::max(FContainer->CountInView() - 1, 0));
    BindSelection(true);
}

void TabContainsFrame::FOnChangeVisiblePotential()
{
    FScrollBar->SetRange(0, std::max(FContainer->CountInView() - 1, 0));
}

void TabContainsFrame::FScrollBarChange(std::int32_t position) { FContainer->SetFirstShown(position); }

void TabContainsFrame::WheelTurned(std::int32_t dy)
{
    // A notification is a whole notch of 120 in one direction; turns without
    // a vertical part are none.
    if (dy == 0) return;
    // A change of direction drops the unfinished part of a notch. Otherwise parts add up: three
    // turns of 50 make 150, which is one notch with 30 left over.
    if ((FWheelRest > 0) != (dy > 0)) FWheelRest = 0;
    FWheelRest += dy;
    while (FWheelRest >= 120 || FWheelRest <= -120) {
        const std::int32_t notch = FWheelRest > 0 ? 1 : -1;
        FWheelRest -= notch * 120;
        FrameMouseWheel(notch);
    }
}

void TabContainsFrame::FrameMouseWheel(std::int32_t delta)
{
    if (delta > 0) {
        ++FWheelUp;
        FWheelDown = 0;
    } else {
        ++FWheelDown;
        FWheelUp = 0;
    }
    std::int32_t step = 0;
    // Ten notches only count up and the eleventh moves one row. Both counters then start again,
    // and a notch the other way also clears the opposite count.
    if (FWheelUp > 10) step = -1;
    if (FWheelDown > 10) step = 1;
    if (step == 0) return;
    FWheelUp = 0;
    FWheelDown = 0;
    const std::int32_t position =
        std::clamp(FScrollBar->GetPosition() + step, FScrollBar->GetMinimum(), FScrollBar->GetMaximum());
    // At either end of the range the clamped position does not change, so the rows are left alone.
    if (position == FScrollBar->GetPosition()) return;
    FScrollBar->SetPosition(position);
    FScrollBarChange(position);
}

bool TabContainsFrame::GetSelectedSeries(std::vector<TabSeriesContainerNode*>& series) const
{
    return FContainer->GetTickedSeries(series);
}

void TabContainsFrame::SelectedAll() { FContainer->TickAll(); }

void TabContainsFrame::SelectedSeries(TabSeriesContainerNode* node, bool flag) { FContainer->TickSeries(node, flag); }

void TabContainsFrame::UnSelectedContainerContains()
{
    BindSelection(false);
    FContainer->UntickAll();
    BindSelection(true);
}

void TabContainsFrame::Collapse() { FContainer->CollapseAll(); }

void TabContainsFrame::SetEnabled(bool enabled) { platform::PlatformSetEnabled(*FFrame, enabled); }

void TabContainsFrame::FOnChangeStatusSelectedSeries(TabSeriesContainerNode* node, bool)
{
    if (OnChangeSelected) OnChangeSelected(node);
}
