/*
 * Builds a frameless tool window's title bar and routes its mouse and button events to the handler
 * methods below. The bar and its caption share one set of drag handlers, which move the window
 * while FDragging is set and keep the last cursor point in FDragPoint. Closing, sending up and
 * activating are reported through callbacks that may be empty. Activation also switches the bar's
 * colour.
 */
#include "viewer/localizer/TfmToolsBasisLocalizer.h"

TfmToolsBasisLocalizer::TfmToolsBasisLocalizer()
{
    SetStayOnTop(true);
    SetKeyPreview(true);
    SetBounds(0, 0, 200, 120);
    pnlClose = std::make_unique<platform::PlatformPanel>(this);
    pnlClose->SetBevels(platform::PlatformBevel::None, platform::PlatformBevel::None, 0);
    pnlClose->SetBounds(0, 0, Width(), kTitleHeight);
    pnlClose->SetColor(kTitleActive);
    lbCaption = std::make_unique<platform::PlatformLabel>(pnlClose.get());
    lbCaption->SetFont("Arial", 8, true);
    lbCaption->SetFontColor(0xFFFFFF);
    lbCaption->SetTransparent();
    lbCaption->SetLeft(4);
    lbCaption->SetTop(3);
    sbClose = std::make_unique<platform::PlatformToolButton>(pnlClose.get());
    sbClose->SetGlyph("GLYPH_CLOSE_LIT");
    sbUp = std::make_unique<platform::PlatformToolButton>(pnlClose.get());
    sbUp->SetVisible(false);
    sbMinimize = std::make_unique<platform::PlatformToolButton>(pnlClose.get());
    sbMinimize->SetCaption("-");
    sbMinimize->SetVisible(false);
    sbMaximize = std::make_unique<platform::PlatformToolButton>(pnlClose.get());
    sbMaximize->SetCaption("+");
    // Only the top and size are settled here: all four buttons start at left 0, on top of one
    // another, until a layout moves them.
    for (platform::PlatformToolButton* b : {sbClose.get(), sbUp.get(), sbMinimize.get(), sbMaximize.get()})
        b->SetBounds(0, 2, 16, 16);
    Panel1 = std::make_unique<platform::PlatformPanel>(this);
    Panel1->SetColor(0x000000);
    Panel1->SetBevels(platform::PlatformBevel::None, platform::PlatformBevel::None, 0);

    pnlClose->OnMouseDown = [this](platform::PlatformButton b, std::int32_t, std::int32_t) { pnlCloseMouseDown(b); };
    pnlClose->OnMouseMove = [this](std::int32_t, std::int32_t) { pnlCloseMouseMove(); };
    pnlClose->OnMouseUp = [this](platform::PlatformButton, std::int32_t, std::int32_t) { pnlCloseMouseUp(); };
    // These are copies, so they must follow the three assignments above. With them a drag can also
    // start on the caption text.
    lbCaption->OnMouseDown = pnlClose->OnMouseDown;
    lbCaption->OnMouseMove = pnlClose->OnMouseMove;
    lbCaption->OnMouseUp = pnlClose->OnMouseUp;
    sbClose->OnClick = [this] { sbCloseClick(); };
    sbUp->OnClick = [this] { sbUpClick(); };
    // The call is virtual, so a derived window's override runs when the button is clicked.
    sbMaximize->OnClick = [this] { sbMaximizeClick(); };
    sbMinimize->OnClick = [this] { sbMinimizeClick(); };
    OnActivate = [this] { FormActivate(); };
    OnDeactivate = [this] { FormDeactivate(); };
}

TfmToolsBasisLocalizer::~TfmToolsBasisLocalizer() = default;

void TfmToolsBasisLocalizer::SetTitle(const std::string& utf8)
{
    SetCaption(utf8);
    lbCaption->SetText(utf8);
}

void TfmToolsBasisLocalizer::pnlCloseMouseDown(platform::PlatformButton button)
{
    if (button != platform::PlatformButton::Left) return;
    FDragging = true;
    FDragPoint = platform::PlatformCursorPosition::Get();
}

void TfmToolsBasisLocalizer::pnlCloseMouseMove()
{
    if (!FDragging) return;
    const platform::PlatformScreenPoint p = platform::PlatformCursorPosition::Get();
    // Works in screen points because the window itself moves under the cursor. With Left 100 and
    // the cursor going from 300 to 310, Left becomes 110, and 310 is the base of the next move.
    SetLeft(Left() + p.X - FDragPoint.X);
    SetTop(Top() + p.Y - FDragPoint.Y);
    FDragPoint = p;
}

void TfmToolsBasisLocalizer::pnlCloseMouseUp() { FDragging = false; }

void TfmToolsBasisLocalizer::sbCloseClick()
{
    // The listener is told before the window closes, and the window closes whether or not one is
    // set.
    if (OnClosePressed) OnClosePressed(this);
    Close();
}

void TfmToolsBasisLocalizer::sbUpClick()
{
    if (OnUp) OnUp(this);
    // Only hides the window; Close is not called on this path.
    SetVisible(false);
}

void TfmToolsBasisLocalizer::FormActivate()
{
    pnlClose->SetColor(kTitleActive);
    if (OnActivated) OnActivated(FIdentifier);
}

void TfmToolsBasisLocalizer::FormDeactivate() { pnlClose->SetColor(kGrey); }

void TfmToolsBasisLocalizer::sbMaximizeClick()
{
    sbMaximize->SetVisible(false);
    sbMinimize->SetVisible(true);
}

void TfmToolsBasisLocalizer::sbMinimizeClick()
{
    sbMinimize->SetVisible(false);
    sbMaximize->SetVisible(true);
}
