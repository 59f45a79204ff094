// Painted push buttons: the whole face is a bitmap resource (not focused,
// focused, pressed) with a white caption over it. A hidden focus holder
// takes the keyboard; a left press on the face clicks at once.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/gui/PlatformControls.h"
#include "platform/gui/PlatformListControls.h"

// Supplies the parts and events of a button but no look of its own, as Redraw does nothing here.
// It owns the parts; the getters lend pointers that end with the button. Copying is barred because
// the handlers of the parts capture this object.
class TiaProxyButtonBasis {
public:
    explicit TiaProxyButtonBasis(platform::PlatformControl* owner);
    virtual ~TiaProxyButtonBasis();
    TiaProxyButtonBasis(const TiaProxyButtonBasis&) = delete;
    TiaProxyButtonBasis& operator=(const TiaProxyButtonBasis&) = delete;

    virtual void Redraw() {}

    platform::PlatformPanel* GetButtonPanel() const { return FButtonPanel.get(); }
    platform::PlatformLabel* GetCaptionLabel() const { return FCaptionLabel.get(); }
    platform::PlatformGlyphView* GetGlyphImage() const { return FGlyphImage.get(); }
    platform::PlatformFocusButton* GetFocusButton() const { return FFocusButton.get(); }

    std::function<void(TiaProxyButtonBasis*)> OnButtonEnter;
    std::function<void(TiaProxyButtonBasis*)> OnButtonExit;
    std::function<void(TiaProxyButtonBasis*)> OnButtonClick;
    // Key 32 (Space) or 13 (Enter); a press of the mouse reports Space.
    std::function<void(TiaProxyButtonBasis*, std::int32_t key)> OnButtonKeyDown;
    std::function<void(TiaProxyButtonBasis*, std::int32_t key)> OnButtonKeyUp;

protected:
    // Must follow every change of the panel's size.
    void FitGlyph();

    std::unique_ptr<platform::PlatformPanel> FButtonPanel;
    std::unique_ptr<platform::PlatformGlyphView> FGlyphImage;
    std::unique_ptr<platform::PlatformLabel> FCaptionLabel;
    std::unique_ptr<platform::PlatformFocusButton> FFocusButton;

private:
    void PressDown(platform::PlatformButton button);
    void PressUp(platform::PlatformButton button);
};

// Takes all five inherited callbacks for its own state. Assigning one of them from outside would
// stop the matching redraw, or the forwarding to OnClick, so users of the button should set
// OnClick.
class TdpProxyButtonPress : public TiaProxyButtonBasis {
public:
    explicit TdpProxyButtonPress(platform::PlatformControl* owner);

    void Redraw() override;
    // The caption label shows only a text that is not empty.
    void SetCaption(const std::string& utf8);
    std::string GetCaption() const { return FCaptionLabel->GetText(); }
    // The button only stores the tag and never acts on it.
    void SetTag(std::int32_t tag) { FTag = tag; }
    std::int32_t GetTag() const { return FTag; }
    // The new pictures are drawn at once, for whatever state the button is in.
    void SetGlyphs(const std::string& focusOn, const std::string& focusOff, const std::string& pressed);

    std::int32_t GetTop() const { return FButtonPanel->Top(); }
    void SetTop(std::int32_t v) { FButtonPanel->SetTop(v); }
    std::int32_t GetLeft() const { return FButtonPanel->Left(); }
    void SetLeft(std::int32_t v) { FButtonPanel->SetLeft(v); }
    std::int32_t GetWidth() const { return FButtonPanel->Width(); }
    // Unlike a move, a change of size has to refit the picture and centre the caption again.
    void SetWidth(std::int32_t v);
    std::int32_t GetHeight() const { return FButtonPanel->Height(); }
    void SetHeight(std::int32_t v);
    void SetEnabled(bool v) { platform::PlatformSetEnabled(*FButtonPanel, v); }
    void SetVisible(bool v) { FButtonPanel->SetVisible(v); }
    bool IsVisible() const { return FButtonPanel->IsVisible(); }
    bool IsFocused() const { return FFocused; }
    bool IsPressed() const { return FPressed; }

    // Receives the button itself, so one handler can serve several buttons and tell them apart by
    // GetTag.
    std::function<void(TdpProxyButtonPress*)> OnClick;

private:
    // FPressed is never set without FFocused: a key down sets both and a loss of focus clears
    // both.
    bool FFocused = false;
    bool FPressed = false;
    std::int32_t FTag = 0;
    // These names apply until SetGlyphs replaces all three.
    std::string FGlyphFocusOn = "GLYPH_PRESS_FOCUS_ON_20X50";
    std::string FGlyphFocusOff = "GLYPH_PRESS_FOCUS_OFF_20X50";
    std::string FGlyphPressed = "GLYPH_PRESS_PRESS_20X50";
};
