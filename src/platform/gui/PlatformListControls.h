// Controls of the patient list and its dialogs beside the basic ones: a tick
// box, a picture by resource name, a focus holder that reports its keys, and
// a few operations on any control (enabling, re-parenting, positions, mouse
// tracking). The input helpers at the end deliver real window events, for
// programs and tests that drive the controls the way the user would.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/gui/PlatformControls.h"
#include "platform/gui/PlatformCursorPosition.h"

namespace platform {

// A tick box without a caption.
class PlatformCheckBox : public PlatformControl {
public:
    explicit PlatformCheckBox(PlatformControl* parent);
    // Changes the tick; when the tick changes, OnClick follows as if the user
    // had clicked.
    void SetChecked(bool checked);
    bool IsChecked() const;
    void SetCaption(const std::string& utf8);
    std::string GetCaption() const;
    // The user's click (a disabled box does nothing).
    void Click();
};

// A bitmap resource shown at its own size at the top left; the area around
// it shows the parent.
class PlatformGlyphView : public PlatformControl {
public:
    explicit PlatformGlyphView(PlatformControl* parent);
    // Empty or unknown names show nothing.
    void SetGlyph(const std::string& resource);
    std::string GetGlyph() const { return FGlyph; }

private:
    std::string FGlyph;
};

// A control that only holds the keyboard focus. Key codes are 32 for Space
// and 13 for Enter; other keys are passed as 0.
class PlatformFocusButton : public PlatformControl {
public:
    explicit PlatformFocusButton(PlatformControl* parent);
    ~PlatformFocusButton() override;
    void TakeFocus();
    bool HasFocus() const;
    // Raises OnClick (the button's own click).
    void Click();

    std::function<void()> OnEnter;
    std::function<void()> OnExit;
    std::function<void(std::int32_t key)> OnKeyDown;
    std::function<void(std::int32_t key)> OnKeyUp;
};

// A disabled control takes no input; the mouse over it reaches the control below.
void PlatformSetEnabled(PlatformControl& control, bool enabled);
bool PlatformIsEnabled(const PlatformControl& control);
// Moves the control onto another parent (null: no parent, hidden).
void PlatformSetParent(PlatformControl& control, PlatformControl* parent);
// Mouse moves reach OnMouseMove without a button held.
void PlatformSetMouseTracking(PlatformControl& control, bool on);
// The control's top left on the screen.
PlatformScreenPoint PlatformScreenOrigin(const PlatformControl& control);
// The control's top left inside an ancestor (the screen origin difference
// when the ancestor is not one).
PlatformScreenPoint PlatformOriginIn(const PlatformControl& control, const PlatformControl& ancestor);

// A scroll bar standing upright, and a handler for every change of its
// position by the user (null removes it).
void PlatformSetVertical(PlatformScrollBar& bar);
void PlatformSetScrollHandler(PlatformScrollBar& bar, std::function<void(std::int32_t position)> handler);

// The number of windows inside the control (children, their children, ...).
std::int32_t PlatformDescendantCount(const PlatformControl& control);

// The control as drawn: Width x Height pixels, 0x00RRGGBB, row by row.
struct PlatformGrabbed {
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::vector<std::uint32_t> Pixels;
    std::uint32_t At(std::int32_t x, std::int32_t y) const { return Pixels[std::size_t(y) * std::size_t(Width) + std::size_t(x)]; }
};
PlatformGrabbed PlatformGrab(const PlatformControl& control);

enum class PlatformMouseAction { Press, Release, Move };
void PlatformSendMouse(PlatformControl& control, PlatformMouseAction action, PlatformButton button, std::int32_t x,
                       std::int32_t y);
// Key 32 (Space), 13 (Enter) or any other character code.
void PlatformSendKey(PlatformControl& control, std::int32_t key, bool down);
// Wheel turns over the control (and its children) reach the handler with
// the angle deltas in eighths of a degree; null removes it.
void PlatformSetWheelHandler(PlatformControl& control, std::function<void(std::int32_t dx, std::int32_t dy)> handler);
// A wheel turn over the control, in eighths of a degree (120 = one notch).
void PlatformSendWheel(PlatformControl& control, std::int32_t deltaX, std::int32_t deltaY);

}  // namespace platform
