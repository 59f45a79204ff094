/*
 * Sends steps, cine commands and speed changes out as events, and shows what the setters push
 * back; a step button does not itself move the number shown. Whether the cine runs is remembered
 * by sbStop's visibility and its direction by that of sbForward and sbBack, so SetForward and
 * SetStopped may come in either order. The cine row's state is also marked on up to three
 * controls, sbCinemator and the bound button and menu item, which Expand and Collapse change
 * together with the row. Holding a single-step button repeats its event through FHoldingTimer.
 */
#include "ui/tools/TfmNavigator.h"

#include <string>

#include "display/canvas/TabFullScreenForm.h"
#include "ui/tools/ToolButtons.h"
#include "ui/viewer/UiTexts.h"
#include "widgets/TiaIndicator.h"

using platform::PlatformToolButton;

namespace {

// Fixes the size at 23 by 22, so buttons placed 24 apart leave a gap of one.
std::unique_ptr<PlatformToolButton> MakeButton(platform::PlatformControl* parent, const char* name, std::int32_t x,
                                               std::int32_t y, const char* caption)
{
    return MakeToolButton(parent, name, x, y, 23, 22, caption);
}

std::unique_ptr<platform::PlatformLabel> MakeLabel(platform::PlatformControl* parent, std::int32_t x, std::int32_t y)
{
    auto l = std::make_unique<platform::PlatformLabel>(parent);
    l->SetFont("Arial", 8, false);
    l->SetLeft(x);
    l->SetTop(y);
    return l;
}

}  // namespace

TfmNavigator::TfmNavigator(TimerFactory timers)
{
    platform::SetControlName(*this, "fmNavigator");
    PanelTop->SetBounds(0, 0, 290, 40);
    PanelTop->SetColor(kSilver);
    PanelBottom->SetBounds(0, 0, 290, 43);

    Panel1 = std::make_unique<platform::PlatformPanel>(PanelTop.get());
    platform::SetControlName(*Panel1, "Panel1");
    Panel1->SetColor(kSilver);
    Panel1->SetBevels(platform::PlatformBevel::None, platform::PlatformBevel::None, 0);
    Panel1->SetBounds(0, 0, 290, 40);
    tbFirst = MakeButton(Panel1.get(), "tbFirst", 4, 4, "|<");
    tbPreviousPage = MakeButton(Panel1.get(), "tbPreviousPage", 28, 4, "<<");
    tbPrevious = MakeButton(Panel1.get(), "tbPrevious", 52, 4, "<");
    tbNext = MakeButton(Panel1.get(), "tbNext", 76, 4, ">");
    tbNextPage = MakeButton(Panel1.get(), "tbNextPage", 100, 4, ">>");
    tbLast = MakeButton(Panel1.get(), "tbLast", 124, 4, ">|");
    Label1 = MakeLabel(Panel1.get(), 150, 8);
    Label1->SetAutoSize(false);
    Label1->SetBounds(150, 8, 40, 14);
    Label1->SetAlignment(platform::PlatformAlign::Right);
    Label1->SetText("0");
    Label3 = MakeLabel(Panel1.get(), 192, 8);
    sbCinemator = MakeButton(Panel1.get(), "sbCinemator", 262, 4, "C");
    sbCinemator->SetGroup(1);

    // Play forward, play back and stop lie on the same spot, and the two direction buttons share
    // the next one. Visibility picks the one seen, so at most one of each set may be visible; the
    // start is stopped and forward.
    sbResumeForward = MakeButton(PanelBottom.get(), "sbResumeForward", 4, 4, ">");
    sbResumeBack = MakeButton(PanelBottom.get(), "sbResumeBack", 4, 4, "<");
    sbResumeBack->SetVisible(false);
    sbStop = MakeButton(PanelBottom.get(), "sbStop", 4, 4, "[]");
    sbStop->SetVisible(false);
    sbForward = MakeButton(PanelBottom.get(), "sbForward", 28, 4, ">>");
    sbBack = MakeButton(PanelBottom.get(), "sbBack", 28, 4, "<<");
    sbBack->SetVisible(false);
    sbLoop = MakeButton(PanelBottom.get(), "sbLoop", 52, 4, "O");
    // The loop toggle has a group of its own (the cine toggle is in another
    // panel, so group numbers do not meet).
    sbLoop->SetGroup(1);
    TrackBarSpeed = std::make_unique<platform::PlatformTrackBar>(PanelBottom.get());
    platform::SetControlName(*TrackBarSpeed, "TrackBarSpeed");
    TrackBarSpeed->SetBounds(80, 2, 140, 30);
    // The position is the frame interval in milliseconds, not the rate: 40 is 25 frames a second
    // and 1000 is one.
    TrackBarSpeed->SetRange(40, 1000);
    TrackBarSpeed->SetPosition(40);
    TrackBarSpeed->SetPageSize(1);
    TrackBarSpeed->SetTickFrequency(1);
    Label2 = MakeLabel(PanelBottom.get(), 222, 10);
    sbDefraultSpeed = MakeButton(PanelBottom.get(), "sbDefraultSpeed", 262, 4, "D");

    FHoldingTimer = timers ? timers() : platform::CreatePlatformTimer();
    FHoldingTimer->SetInterval(kHoldInterval);
    FHoldingTimer->SetSingleShot(false);
    // The code is read at each tick, so one handler serves both held buttons.
    FHoldingTimer->SetHandler([this] { OnNavigate(FHoldTag); });

    // Set-up: events empty, mode 10, the indicator, the place, the texts.
    OnNavigate.Clear();
    OnGoTo.Clear();
    OnPlay.Clear();
    OnStop.Clear();
    OnScanDirection.Clear();
    OnLoop.Clear();
    OnInterval.Clear();
    OnDefaultSpeed.Clear();
    FActivationMode = 10;
    Indicator = std::make_unique<TiaIndicator>(PanelTop.get());
    Indicator->SetLeft(4);
    // 4 + 22 + 4 puts it at 30, and with a thickness of 5 it ends at 35, inside the panel's 40.
    Indicator->SetTop(tbFirst->Top() + tbFirst->Height() + 4);
    Indicator->SetWidth(Panel1->Width() - 8);
    Indicator->SetThickness(5);
    AttachIndicator();
    Relayout();
    // Comes after Relayout because the window's own size is used. For an area at 0, 0 of 1600 by
    // 1000 and a window of 290 by 60, the top is 1000 - 60 - 43 = 897 and the left 1600 - 290 - 7
    // = 1303. With no display area the window stays where it is.
    if (FullScreenForm) {
        // At the display area's bottom right corner, 43 above its bottom (the
        // cine row's room) and 7 in from its right edge.
        SetTop(FullScreenForm->GetTop() + FullScreenForm->GetHeight() - Height() - 43);
        SetLeft(FullScreenForm->GetLeft() + FullScreenForm->GetWidth() - Width() - 7);
        KeepTitleBarOnScreen();
    }
    FCentreOnFirstShow = false;
    SetTitle(ui::Tr("Navigator"));
    tbFirst->SetHint(ui::Tr("First_Image"));
    tbPreviousPage->SetHint(ui::Tr("Previous_Image_Page"));
    tbPrevious->SetHint(ui::Tr("Previous_Image"));
    tbNext->SetHint(ui::Tr("Next_Image"));
    tbNextPage->SetHint(ui::Tr("Next_Image_Page"));
    tbLast->SetHint(ui::Tr("Last_Image"));
    Label3->SetText(ui::Tr("of") + " 999");
    sbCinemator->SetHint(ui::Tr("Movie_navigation"));
    sbResumeForward->SetHint(ui::Tr("Play"));
    sbResumeBack->SetHint(ui::Tr("Play"));
    sbStop->SetHint(ui::Tr("Stop"));
    sbForward->SetHint(ui::Tr("Scan_forward"));
    sbBack->SetHint(ui::Tr("Scan_back"));
    sbLoop->SetHint(ui::Tr("Loop"));
    TrackBarSpeed->SetHint(ui::Tr("Frames_rate") + ", " + ui::Tr("fps"));
    Label2->SetText(ui::Tr("fs"));
    sbDefraultSpeed->SetHint(ui::Tr("Restore_Defaults"));

    // The controls' actions.
    const std::pair<PlatformToolButton*, std::int32_t> steps[] = {{tbFirst.get(), 1}, {tbPreviousPage.get(), 2},
                                                                  {tbPrevious.get(), 3}, {tbNext.get(), 4},
                                                                  {tbNextPage.get(), 5}, {tbLast.get(), 6}};
    // The code is copied into each handler, since the table is gone when the constructor returns.
    for (const auto& [button, code] : steps) button->OnClick = [this, code = code] { OnNavigate(code); };
    tbPrevious->OnMouseDown = [this](platform::PlatformButton, std::int32_t, std::int32_t) { HoldDown(3); };
    tbNext->OnMouseDown = [this](platform::PlatformButton, std::int32_t, std::int32_t) { HoldDown(4); };
    tbPrevious->OnMouseUp = [this](platform::PlatformButton, std::int32_t, std::int32_t) { HoldUp(); };
    tbNext->OnMouseUp = tbPrevious->OnMouseUp;
    sbCinemator->OnClick = [this] { CineToggle(sbCinemator->IsDown()); };
    sbResumeForward->OnClick = [this] { OnPlay(); };
    sbResumeBack->OnClick = [this] { OnPlay(); };
    sbStop->OnClick = [this] { OnStop(); };
    sbForward->OnClick = [this] { OnScanDirection(1); };
    sbBack->OnClick = [this] { OnScanDirection(0); };
    sbLoop->OnClick = [this] { OnLoop(sbLoop->IsDown()); };
    TrackBarSpeed->OnChange = [this](std::int32_t position) { OnInterval(position); };
    sbDefraultSpeed->OnClick = [this] { OnDefaultSpeed(); };
    sbMaximize->OnClick = [this] { sbMaximizeClick(); };
    sbMinimize->OnClick = [this] { sbMinimizeClick(); };
}

TfmNavigator::~TfmNavigator()
{
    // The bound button and menu item belong to others and may outlive the window. Their handlers
    // and the timer's all hold this, so they are cut off before the members go.
    FCineButtonLife.End();
    FCineMenuItemLife.End();
    FHoldingTimer->Stop();
    FHoldingTimer->SetHandler(nullptr);
    Indicator.reset();
}

void TfmNavigator::AttachIndicator()
{
    // Put back after every push, as SetPosition and SetCount take the handler off. The indicator
    // counts from 0, so OnGoTo carries an index and not the number shown.
    Indicator->OnChange = [this](std::int32_t position) { OnGoTo(position); };
}

void TfmNavigator::SetPosition(std::int32_t index)
{
    // Without the handler a pushed position cannot return as OnGoTo, as if the user had chosen it.
    Indicator->OnChange = nullptr;
    Indicator->SetPosition(float(index));
    // Index 0 is shown as 1. The sum is made in 64 bits, so that the largest 32-bit index does not
    // overflow.
    Label1->SetText(std::to_string(std::int64_t(index) + 1));
    AttachIndicator();
}

void TfmNavigator::SetCount(std::int32_t n)
{
    Indicator->OnChange = nullptr;
    // The maximum is the last index: 10 images give 9, while the label shows the full 10.
    Indicator->SetMaximum(float(std::int64_t(n) - 1));
    AttachIndicator();
    Label3->SetText(" " + ui::Tr("of") + " " + std::to_string(n));
}

void TfmNavigator::SetForward(bool forward)
{
    sbForward->SetVisible(forward);
    sbBack->SetVisible(!forward);
    // While the cine plays, the stop button has the play buttons' place, so only the direction
    // changes here; SetStopped later picks the play button that fits.
    if (!sbStop->IsVisible()) {
        sbResumeForward->SetVisible(forward);
        sbResumeBack->SetVisible(!forward);
    }
}

void TfmNavigator::SetInterval(std::int32_t ms)
{
    TrackBarSpeed->SetPosition(ms);
    // Whole division drops the fraction: 40 shows 25, 300 shows 3 and anything above 1000 shows 0.
    // Zero is caught first, as it cannot be divided by.
    Label2->SetText((ms != 0 ? std::to_string(1000 / ms) : std::string("0")) + " fs");
}

void TfmNavigator::SetCineEnabled(bool enabled)
{
    if (FCineButton) FCineButton->SetEnabled(enabled);
    if (FCineMenuItem) FCineMenuItem->SetEnabled(enabled);
    sbCinemator->SetEnabled(enabled);
    // Disabling also clears the marks but does not close the row; enabling leaves the marks as
    // they are.
    if (!enabled) {
        if (FCineButton) FCineButton->SetDown(false);
        sbCinemator->SetDown(false);
        if (FCineMenuItem) FCineMenuItem->SetChecked(false);
    }
}

void TfmNavigator::SetStopped(bool stopped)
{
    sbStop->SetVisible(!stopped);
    // Playing hides both play buttons, whichever was shown. Stopping brings back one, chosen by
    // the direction button that is visible.
    if (!stopped) {
        sbResumeForward->SetVisible(false);
        sbResumeBack->SetVisible(false);
    } else if (sbForward->IsVisible()) {
        sbResumeForward->SetVisible(true);
    } else if (sbBack->IsVisible()) {
        sbResumeBack->SetVisible(true);
    }
}

void TfmNavigator::BindCineButton(platform::PlatformToolButton* button)
{
    FCineButton = button;
    // Drops the handler on the former button before the new one is bound. Null leaves no button
    // bound, which is why each use of FCineButton is tested.
    FCineButtonLife.Renew();
    if (button) FCineButtonLife.Bind(button->OnClick, [this, button] { CineToggle(button->IsDown()); });
    sbCinemator->OnClick = [this] { CineToggle(sbCinemator->IsDown()); };
}

void TfmNavigator::BindCineMenuItem(platform::PlatformMenuItem* item)
{
    FCineMenuItem = item;
    FCineMenuItemLife.Renew();
    // The tick still shows the state before the click, so its reverse is asked for, whereas a
    // button's IsDown is taken as the new state. Expand or Collapse then sets the tick.
    if (item) FCineMenuItemLife.Bind(item->OnClick, [this, item] { CineToggle(!item->IsChecked()); });
}

void TfmNavigator::CineToggle(bool expand)
{
    if (expand) {
        Show();
        Expand();
    } else {
        // Only the row goes; the window stays open.
        Collapse();
    }
}

void TfmNavigator::Expand()
{
    // All the marks are set whichever control began this, so the others follow the one clicked.
    if (FCineButton) FCineButton->SetDown(true);
    sbCinemator->SetDown(true);
    if (FCineMenuItem) FCineMenuItem->SetChecked(true);
    SetExpanded(true);
}

void TfmNavigator::Collapse()
{
    if (FCineButton) FCineButton->SetDown(false);
    sbCinemator->SetDown(false);
    if (FCineMenuItem) FCineMenuItem->SetChecked(false);
    SetExpanded(false);
}

void TfmNavigator::sbMaximizeClick() { Expand(); }
void TfmNavigator::sbMinimizeClick() { Collapse(); }

void TfmNavigator::FormClose()
{
    // The window may close while a step button is held, and without its mouse-up the timer would
    // go on stepping.
    HoldUp();
    SetExpanded(false);
    if (FCineButton) FCineButton->SetDown(false);
    sbCinemator->SetDown(false);
    if (FCineMenuItem) FCineMenuItem->SetChecked(false);
    TfmToolsBasis::FormClose();
}

void TfmNavigator::HoldDown(std::int32_t code)
{
    // Set before the timer starts, so the first tick, 300 ms later, already has the right code.
    FHoldTag = code;
    FHoldingTimer->Start();
}

void TfmNavigator::HoldUp() { FHoldingTimer->Stop(); }
