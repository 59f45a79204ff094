/*
 * Builds the common frame of the tool windows and keeps it in step with the button and menu item
 * that open it. The constructor routes the platform's window events to virtual handlers, so a
 * derived window changes behaviour by overriding them and calling the base where it still needs
 * the base's work. The visibility of PanelBottom is itself the expanded state, and Relayout
 * derives the window's size from the two panels. It must therefore run again after a derived
 * window resizes a panel.
 */
#include "ui/viewer/TfmToolsBasis.h"

#include <algorithm>

#include "display/canvas/TabFullScreenForm.h"
#include "platform/gui/PlatformScreens.h"
#include "ui/viewer/UiTexts.h"

using platform::PlatformBevel;

TfmToolsBasis::TfmToolsBasis()
{
    platform::SetControlName(*this, "ToolsBasis");
    SetCaption("ToolsBasis");
    SetStayOnTop(true);
    SetKeyPreview(true);
    SetLeftToRight();
    SetColor(kSilver);

    pnlClose = std::make_unique<platform::PlatformPanel>(this);
    platform::SetControlName(*pnlClose, "pnlClose");
    pnlClose->SetColor(kSilver);
    pnlClose->SetBevels(PlatformBevel::None, PlatformBevel::None, 1);
    lbCaption = std::make_unique<platform::PlatformLabel>(pnlClose.get());
    lbCaption->SetFont("Arial", 8, false);
    lbCaption->SetFontColor(0xFFFFFF);
    lbCaption->SetLeft(4);
    lbCaption->SetTop(2);
    sbClose = std::make_unique<platform::PlatformToolButton>(pnlClose.get());
    platform::SetControlName(*sbClose, "sbClose");
    sbClose->SetCaption("x");
    sbMinimize = std::make_unique<platform::PlatformToolButton>(pnlClose.get());
    platform::SetControlName(*sbMinimize, "sbMinimize");
    sbMinimize->SetCaption("-");
    sbMinimize->SetVisible(false);
    sbMaximize = std::make_unique<platform::PlatformToolButton>(pnlClose.get());
    platform::SetControlName(*sbMaximize, "sbMaximize");
    sbMaximize->SetCaption("+");
    PanelTop = std::make_unique<platform::PlatformPanel>(this);
    platform::SetControlName(*PanelTop, "PanelTop");
    PanelTop->SetColor(kGrey);
    PanelTop->SetBevels(PlatformBevel::None, PlatformBevel::None, 1);
    PanelTop->SetBounds(0, 0, 160, 40);
    PanelBottom = std::make_unique<platform::PlatformPanel>(this);
    platform::SetControlName(*PanelBottom, "PanelBottom");
    PanelBottom->SetColor(kSilver);
    PanelBottom->SetBevels(PlatformBevel::None, PlatformBevel::None, 1);
    PanelBottom->SetBounds(0, 0, 160, 40);
    PanelBottom->SetVisible(false);

    // The title bar drags the window; the caption label passes its mouse on.
    pnlClose->OnMouseDown = [this](platform::PlatformButton b, std::int32_t, std::int32_t) { TitleMouseDown(b); };
    pnlClose->OnMouseMove = [this](std::int32_t, std::int32_t) { TitleMouseMove(); };
    pnlClose->OnMouseUp = [this](platform::PlatformButton, std::int32_t, std::int32_t) { TitleMouseUp(); };
    // The label covers part of the title bar, so it gets copies of the same handlers; they have to
    // be assigned after those of pnlClose.
    lbCaption->OnMouseDown = pnlClose->OnMouseDown;
    lbCaption->OnMouseMove = pnlClose->OnMouseMove;
    lbCaption->OnMouseUp = pnlClose->OnMouseUp;
    sbClose->OnClick = [this] { Close(); };
    sbMaximize->OnClick = [this] { SetExpanded(true); };
    sbMinimize->OnClick = [this] { SetExpanded(false); };

    // The lambdas call virtual methods, so an event raised once construction is complete reaches
    // the derived window's override.
    OnShow = [this] { FormShow(); };
    OnClose = [this] { FormClose(); };
    OnActivate = [this] { FormActivate(); };
    OnDeactivate = [this] { FormDeactivate(); };
    OnKeyPress = [this](std::int32_t c) { FormKeyPress(c); };
    OnPaint = [this] { FormPaint(); };

    BaseSetUp();
    Relayout();
}

TfmToolsBasis::~TfmToolsBasis()
{
    // By now the derived part is gone, so no window event may arrive while the members are
    // destroyed.
    OnShow = nullptr;
    OnClose = nullptr;
    OnActivate = nullptr;
    OnDeactivate = nullptr;
    OnKeyPress = nullptr;
    OnPaint = nullptr;
    OnKeyDown = nullptr;
    OnMouseWheel = nullptr;
    // The bound button and menu item belong to others and can outlive the window, while their
    // click handlers hold a pointer to it.
    FButtonLife.End();
    FMenuItemLife.End();
}

// Runs inside the base constructor, so a derived constructor can still change these defaults
// afterwards.
void TfmToolsBasis::BaseSetUp()
{
    OnMouseMode = nullptr;
    FDragging = false;
    FActivationMode = -1;
    FBoundButton = nullptr;
    FBoundMenuItem = nullptr;
    FExpandable = true;
    SetTop(107);
    FActivationSuppressed = false;
    sbClose->SetHint(ui::Tr("Close"));
    sbMinimize->SetHint(ui::Tr("Minimize"));
    sbMaximize->SetHint(ui::Tr("Maximize"));
}

void TfmToolsBasis::SetTitle(const std::string& utf8)
{
    lbCaption->SetText(utf8);
    SetCaption(utf8);
}

void TfmToolsBasis::MoveByDisplayArea()
{
    if (!FullScreenForm) return;
    SetLeft(Left() + FullScreenForm->GetLeft());
    SetTop(Top() + FullScreenForm->GetTop());
}

void TfmToolsBasis::KeepTitleBarOnScreen()
{
    // The sum is made in 64 bits so that extreme coordinates cannot overflow.
    const std::int64_t middle = std::int64_t(Left()) + Width() / 2;
    bool found = false;
    std::int32_t top = 0;
    for (const platform::PlatformMonitor& m : platform::PlatformScreens::Monitors()) {
        if (middle < m.Left || middle >= std::int64_t(m.Left) + m.Width) continue;
        // Where screens are stacked, the highest top wins. With tops of 0 and -1080 over the same
        // column, a window at -500 stays where it is. When no screen holds the middle column,
        // nothing moves.
        top = found ? std::min(top, m.Top) : m.Top;
        found = true;
    }
    if (found && Top() < top) SetTop(top);
}

namespace {
constexpr std::int32_t kBorder = 1;
}

std::int32_t TfmToolsBasis::InnerWidth(bool expanded) const
{
    return std::max(PanelTop->Width(), expanded ? PanelBottom->Width() : 0);
}

std::int32_t TfmToolsBasis::LaidOutWidth() const { return InnerWidth(LaidOutExpanded()) + 2 * kBorder; }

// Adds up the same parts as Relayout, without changing anything. The default panels of 160 x 40
// give 162 x 61, or 101 high with the bottom panel. Keep the two in step.
std::int32_t TfmToolsBasis::LaidOutHeight() const
{
    return kBorder + kTitleHeight + PanelTop->Height() + (LaidOutExpanded() ? PanelBottom->Height() : 0) + kBorder;
}

// Stacks the title bar, the top panel and, when visible, the bottom panel, all stretched to the
// wider panel's width. The heights are taken from the panels as they are.
void TfmToolsBasis::Relayout()
{
    const std::int32_t border = kBorder;
    const std::int32_t inner = InnerWidth(PanelBottom->IsVisible());
    std::int32_t y = border;
    pnlClose->SetBounds(border, y, inner, kTitleHeight);
    sbClose->SetBounds(inner - 18, 1, 17, 17);
    // Minimize and Maximize share one spot, since SetExpanded shows one of them and hides the
    // other.
    sbMinimize->SetBounds(inner - 36, 1, 17, 17);
    sbMaximize->SetBounds(inner - 36, 1, 17, 17);
    y += kTitleHeight;
    PanelTop->SetBounds(border, y, inner, PanelTop->Height());
    y += PanelTop->Height();
    if (PanelBottom->IsVisible()) {
        PanelBottom->SetBounds(border, y, inner, PanelBottom->Height());
        y += PanelBottom->Height();
    }
    SetWidth(inner + 2 * border);
    SetHeight(y + border);
}

// Renewing first drops the handler on the previous button, so it can no longer open this window.
// Null only unbinds. The button must stay alive while bound, as its plain pointer is used at each
// show and close.
void TfmToolsBasis::BindButton(platform::PlatformToolButton* button)
{
    FBoundButton = button;
    FButtonLife.Renew();
    if (button) FButtonLife.Bind(button->OnClick, [this, button] { OpenOrClose(button); });
}

void TfmToolsBasis::BindMenuItem(platform::PlatformMenuItem* item)
{
    FBoundMenuItem = item;
    FMenuItemLife.Renew();
    if (item) FMenuItemLife.Bind(item->OnClick, [this, item] { OpenOrClose(item); });
}

// The sender is used only as an address to compare. The checks for null keep an unbound button or
// item from matching a null sender.
void TfmToolsBasis::OpenOrClose(const void* sender)
{
    // The menu item always opens; the button opens when its click put it down.
    if (sender == FBoundMenuItem && FBoundMenuItem) {
        Show();
        return;
    }
    if (sender == FBoundButton && FBoundButton && FBoundButton->IsDown()) {
        Show();
        return;
    }
    // Reached when the button's click released it; FormClose then also sets the button up.
    Close();
}

void TfmToolsBasis::SetExpanded(bool expanded)
{
    if (!FExpandable) return;
    PanelBottom->SetVisible(expanded);
    sbMinimize->SetVisible(expanded);
    sbMaximize->SetVisible(!expanded);
    Relayout();
}

void TfmToolsBasis::SetExpandable(bool expandable)
{
    // Collapsing has to come before the flag is cleared, because SetExpanded does nothing on a
    // window that is not expandable.
    if (!expandable) SetExpanded(false);
    sbMinimize->SetVisible(false);
    sbMaximize->SetVisible(expandable);
    FExpandable = expandable;
}

// Centres the window at its first showing only, so a place the user dragged it to is kept later.
// In a display area 1920 wide starting at 0, a window 555 wide goes to (1920 - 555) / 2 = 682.
// Without that area or the option for it, the primary monitor is used.
void TfmToolsBasis::FormShow()
{
    if (FCentreOnFirstShow && !FShownOnce && FCentreInDisplayArea && FullScreenForm) {
        std::int32_t left = FullScreenForm->GetLeft() + (FullScreenForm->GetWidth() - Width()) / 2;
        std::int32_t top = FullScreenForm->GetTop() + (FullScreenForm->GetHeight() - Height()) / 2;
        FullScreenForm->KeepInside(left, top, Width(), Height());
        SetLeft(left);
        SetTop(top);
    } else if (FCentreOnFirstShow && !FShownOnce) {
        const auto monitors = platform::PlatformScreens::Monitors();
        const std::int32_t primary = platform::PlatformScreens::PrimaryIndex();
        // The index is checked against the list, so with no usable primary monitor the window
        // stays where it is.
        if (primary >= 0 && std::size_t(primary) < monitors.size()) {
            const platform::PlatformMonitor& m = monitors[std::size_t(primary)];
            SetLeft(m.Left + (m.Width - Width()) / 2);
            SetTop(m.Top + (m.Height - Height()) / 2);
        }
    }
    FShownOnce = true;
    // The window may have been opened from the menu item, so the button is pressed here to match.
    if (FBoundButton) FBoundButton->SetDown(true);
}

void TfmToolsBasis::FormClose()
{
    if (FBoundButton) FBoundButton->SetDown(false);
}

void TfmToolsBasis::FormActivate()
{
    // Suppression skips the title colour as well as the mouse mode.
    if (FActivationSuppressed) return;
    if (OnMouseMode) {
        // A copy is called, so the handler may replace or clear OnMouseMode while it runs.
        auto handler = OnMouseMode;
        handler(FActivationMode);
    }
    pnlClose->SetColor(kTitleActive);
    lbCaption->SetFontColor(0xFFFFFF);
}

void TfmToolsBasis::FormDeactivate()
{
    pnlClose->SetColor(kGrey);
    lbCaption->SetFontColor(0xFFFFFF);
}

void TfmToolsBasis::FormKeyPress(std::int32_t) {}

void TfmToolsBasis::TitleMouseDown(platform::PlatformButton button)
{
    if (button != platform::PlatformButton::Left) return;
    FDragging = true;
    pnlClose->SetColor(kTitleActive);
    FDragPoint = platform::PlatformCursorPosition::Get();
}

// Moves the window by the cursor's travel since the last event: from (100, 50) to (110, 45) is 10
// right and 5 up. Screen coordinates are used because positions within the title bar shift as the
// window moves.
void TfmToolsBasis::TitleMouseMove()
{
    if (!FDragging) return;
    const platform::PlatformScreenPoint p = platform::PlatformCursorPosition::Get();
    SetLeft(p.X + Left() - FDragPoint.X);
    SetTop(p.Y + Top() - FDragPoint.Y);
    // Each step is measured from the previous one, so the point has to be renewed or the travel
    // would be added again.
    FDragPoint = p;
}

// Releasing any button ends the drag, though only the left one starts it.
void TfmToolsBasis::TitleMouseUp()
{
    FDragging = false;
    pnlClose->SetColor(kTitleActive);
}
