/*
 * Builds a button from a panel holding a picture, a caption and a focus button outside the visible
 * area, and brings mouse and keyboard together in one set of callbacks. Mouse presses on the
 * picture or caption pass through PressDown and PressUp, while keys arrive from the focus button.
 * TdpProxyButtonPress fills these callbacks in its constructor, turns them into the focused and
 * pressed flags, and Redraw picks the picture from the two.
 */
#include "ui/patientlist/TdpProxyButtonPress.h"

using platform::PlatformButton;

TiaProxyButtonBasis::TiaProxyButtonBasis(platform::PlatformControl* owner)
{
    FButtonPanel = std::make_unique<platform::PlatformPanel>(owner);
    FButtonPanel->SetBounds(0, 0, 25, 25);
    FButtonPanel->SetBevels(platform::PlatformBevel::None, platform::PlatformBevel::None, 0);
    FFocusButton = std::make_unique<platform::PlatformFocusButton>(FButtonPanel.get());
    // At -100 and 20 wide it ends left of the panel's edge, so it can hold the focus without being
    // seen.
    FFocusButton->SetBounds(-100, 0, 20, 20);
    FGlyphImage = std::make_unique<platform::PlatformGlyphView>(FButtonPanel.get());
    FitGlyph();
    FCaptionLabel = std::make_unique<platform::PlatformLabel>(FButtonPanel.get());
    FCaptionLabel->SetFont("Arial", 8, true);
    FCaptionLabel->SetFontColor(0xFFFFFF);
    FCaptionLabel->SetTransparent();
    FCaptionLabel->SetAutoSize(true);
    FCaptionLabel->SetText("");
    FCaptionLabel->SetVisible(false);

    // The caption lies over the picture, so both need the handlers; otherwise a press on the text
    // would be lost.
    for (platform::PlatformControl* face : {static_cast<platform::PlatformControl*>(FGlyphImage.get()),
                                            static_cast<platform::PlatformControl*>(FCaptionLabel.get())}) {
        face->OnMouseDown = [this](PlatformButton b, std::int32_t, std::int32_t) { PressDown(b); };
        face->OnMouseUp = [this](PlatformButton b, std::int32_t, std::int32_t) { PressUp(b); };
    }
    // Each callback is tested when the event fires, so it can be set after this constructor, as
    // the derived class does.
    FFocusButton->OnEnter = [this] {
        if (OnButtonEnter) OnButtonEnter(this);
    };
    FFocusButton->OnExit = [this] {
        if (OnButtonExit) OnButtonExit(this);
    };
    FFocusButton->OnClick = [this] {
        if (OnButtonClick) OnButtonClick(this);
    };
    FFocusButton->OnKeyDown = [this](std::int32_t key) {
        if (OnButtonKeyDown) OnButtonKeyDown(this, key);
    };
    FFocusButton->OnKeyUp = [this](std::int32_t key) {
        if (OnButtonKeyUp) OnButtonKeyUp(this, key);
    };
}

// The panel goes last because the other three were created with it as their owner.
TiaProxyButtonBasis::~TiaProxyButtonBasis()
{
    FCaptionLabel.reset();
    FFocusButton.reset();
    FGlyphImage.reset();
    FButtonPanel.reset();
}

void TiaProxyButtonBasis::FitGlyph() { FGlyphImage->SetBounds(0, 0, FButtonPanel->Width(), FButtonPanel->Height()); }

// Focus comes first, then the key-down report so that the pressed face is drawn, and the click
// last. The click does not wait for the release.
void TiaProxyButtonBasis::PressDown(PlatformButton button)
{
    if (button != PlatformButton::Left) return;
    FFocusButton->TakeFocus();
    if (OnButtonKeyDown) OnButtonKeyDown(this, 32);
    FFocusButton->Click();
}

void TiaProxyButtonBasis::PressUp(PlatformButton button)
{
    if (button != PlatformButton::Left) return;
    if (OnButtonKeyUp) OnButtonKeyUp(this, 32);
}

TdpProxyButtonPress::TdpProxyButtonPress(platform::PlatformControl* owner) : TiaProxyButtonBasis(owner)
{
    OnButtonEnter = [this](TiaProxyButtonBasis*) {
        FFocused = true;
        Redraw();
    };
    // Pressed is cleared too, or a button that loses the focus while held down could come back
    // looking pressed.
    OnButtonExit = [this](TiaProxyButtonBasis*) {
        FFocused = false;
        FPressed = false;
        Redraw();
    };
    OnButtonKeyDown = [this](TiaProxyButtonBasis*, std::int32_t) {
        FFocused = true;
        FPressed = true;
        Redraw();
    };
    OnButtonKeyUp = [this](TiaProxyButtonBasis*, std::int32_t) {
        FFocused = true;
        FPressed = false;
        Redraw();
    };
    OnButtonClick = [this](TiaProxyButtonBasis*) {
        if (OnClick) OnClick(this);
    };
    Redraw();
}

// The caption is measured first so that it is centred by its current text. In a 50 by 20 panel a
// 30 by 14 caption lands at left 10 and top 3, or top 4 while pressed.
void TdpProxyButtonPress::Redraw()
{
    FCaptionLabel->AdjustSize();
    std::int32_t top = (FButtonPanel->Height() - FCaptionLabel->Height()) / 2;
    const std::int32_t left = (FButtonPanel->Width() - FCaptionLabel->Width()) / 2;
    std::string glyph = FGlyphFocusOff;
    if (FFocused && !FPressed) glyph = FGlyphFocusOn;
    if (FFocused && FPressed) {
        top += 1;
        glyph = FGlyphPressed;
    }
    FCaptionLabel->SetTop(top);
    FCaptionLabel->SetLeft(left);
    FGlyphImage->SetGlyph(glyph);
}

void TdpProxyButtonPress::SetCaption(const std::string& utf8)
{
    FCaptionLabel->SetText(utf8);
    FCaptionLabel->SetVisible(!utf8.empty());
    Redraw();
}

void TdpProxyButtonPress::SetGlyphs(const std::string& focusOn, const std::string& focusOff, const std::string& pressed)
{
    FGlyphFocusOn = focusOn;
    FGlyphFocusOff = focusOff;
    FGlyphPressed = pressed;
    Redraw();
}

// The picture does not follow the panel by itself, so it is fitted before the caption is centred
// again.
void TdpProxyButtonPress::SetWidth(std::int32_t v)
{
    FButtonPanel->SetWidth(v);
    FitGlyph();
    Redraw();
}

void TdpProxyButtonPress::SetHeight(std::int32_t v)
{
    FButtonPanel->SetHeight(v);
    FitGlyph();
    Redraw();
}
