// A top-level window of the program: frameless, optionally above every other
// window, shown with or without activation, or run modally until a result is
// set. With key preview on, the form hears every key typed into its controls
// before they do; without it, only the keys its controls leave unhandled.
// The mouse wheel arrives in notches of 120 of the vertical wheel delta.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/gui/PlatformControls.h"
#include "platform/gui/PlatformCursorPosition.h"

namespace platform {

// Modifier keys held with a key, and whether a text entry had the focus.
struct PlatformKeyState {
    bool Shift = false;
    bool Ctrl = false;
    bool Alt = false;
    bool InTextEntry = false;
};

// Virtual key codes the program looks at.
struct PlatformKey {
    static constexpr std::int32_t Enter = 13;
    static constexpr std::int32_t Escape = 27;
    static constexpr std::int32_t Space = 32;
    static constexpr std::int32_t PageUp = 33;
    static constexpr std::int32_t PageDown = 34;
    static constexpr std::int32_t End = 35;
    static constexpr std::int32_t Home = 36;
    static constexpr std::int32_t Left = 37;
    static constexpr std::int32_t Up = 38;
    static constexpr std::int32_t Right = 39;
    static constexpr std::int32_t Down = 40;
    static constexpr std::int32_t Delete = 46;
    static constexpr std::int32_t F10 = 121;
};

// Modal results.
struct PlatformModalResult {
    static constexpr std::int32_t None = 0;
    static constexpr std::int32_t Ok = 1;
    static constexpr std::int32_t Cancel = 2;
    static constexpr std::int32_t Yes = 6;
    static constexpr std::int32_t No = 7;
};

class PlatformForm : public PlatformControl {
public:
    PlatformForm();
    ~PlatformForm() override;

    void SetCaption(const std::string& utf8);
    std::string GetCaption() const;
    void SetStayOnTop(bool on);
    void SetKeyPreview(bool on) { FKeyPreview = on; }
    bool GetKeyPreview() const { return FKeyPreview; }
    // Left-to-right layout of every control, whatever the language.
    void SetLeftToRight();

    // Shows and activates the form (OnShow first when it was hidden).
    void Show();
    // Shows the form without taking the activation from another window.
    void ShowNoActivate();
    // Hides the form: OnClose, then hidden; a modal run ends with the modal
    // result, Cancel when none was set.
    void Close();
    // Runs the form modally until a modal result is set or it is closed.
    // A form already visible, or one asked while another modal run is on,
    // is refused: None is returned at once.
    std::int32_t ShowModal();
    void SetModalResult(std::int32_t result);
    std::int32_t GetModalResult() const { return FModalResult; }
    bool IsModalRunning() const { return FModal; }
    static bool AnyModalRunning();

    // Activates the form's window (tests on a platform without a window
    // manager may call the handlers themselves).
    void Activate();
    bool IsActive() const;

    // Delivers a key to the form's handlers as the key preview would (for
    // keys the program sends itself).
    void DeliverKey(std::int32_t key, PlatformKeyState state);

    std::function<void()> OnShow;
    std::function<void()> OnClose;  // before hiding
    std::function<void()> OnHide;   // after hiding
    std::function<void()> OnActivate;
    std::function<void()> OnDeactivate;
    std::function<void(std::int32_t key, PlatformKeyState state)> OnKeyDown;
    // Characters typed (13 Enter, 27 Escape, 32 Space, others as typed).
    std::function<void(std::int32_t character)> OnKeyPress;
    // One call per notch: +1 away from the user, -1 towards.
    std::function<void(std::int32_t notch)> OnMouseWheel;
    std::function<void()> OnPaint;

    struct FormImpl;

private:
    std::unique_ptr<FormImpl> FForm;
    bool FKeyPreview = false;
    bool FModal = false;
    std::int32_t FModalResult = 0;
    friend struct FormImpl;
};

// A control's object name (tests and the accessibility tree find controls by it).
void SetControlName(PlatformControl& control, const std::string& name);
std::string GetControlName(const PlatformControl& control);
// Enabled state of any control.
void SetControlEnabled(PlatformControl& control, bool enabled);
bool IsControlEnabled(const PlatformControl& control);
// Whether the control and its window are shown on screen.
bool IsControlShowing(const PlatformControl& control);
// Mouse moves reach the control also while no button is held.
void SetMouseTracking(PlatformControl& control, bool on);
// A point of the control's own coordinates on the screen.
PlatformScreenPoint MapToScreen(const PlatformControl& control, std::int32_t x, std::int32_t y);
// Moves the mouse pointer (and a fixed test position, when one is set).
void MoveScreenCursor(PlatformScreenPoint point);
// Loads a picture file (JPEG, PNG, BMP) into an image control at its own
// size, 32 bits; false when the file cannot be read as a picture.
bool LoadPictureFile(PlatformImageView& image, const std::string& path);

}  // namespace platform
