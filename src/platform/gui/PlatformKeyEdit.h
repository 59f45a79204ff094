// A one-line text entry whose typed characters pass a filter first, with the
// key releases and the loss of focus reported: the entry of a number, of a
// search text turned to upper case, or of a value applied by Enter.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/gui/PlatformControls.h"

namespace platform {

class PlatformKeyEdit : public PlatformControl {
public:
    explicit PlatformKeyEdit(PlatformControl* parent);
    ~PlatformKeyEdit() override;
    // Sets the text; OnChange does not fire.
    void SetText(const std::string& utf8);
    std::string GetText() const;
    void SetFocus();
    bool HasFocus() const;
    void SetFont(const std::string& family, std::int32_t pointSize, bool bold);
    // Letters typed are turned to upper case.
    void SetUpperCase(bool on) { FUpperCase = on; }
    void SetEnabled(bool enabled);
    bool IsEnabled() const;

    // Decides for each typed character (a Unicode code point; 8 Backspace)
    // whether the entry takes it. Empty: every character is taken.
    std::function<bool(char32_t character)> OnKeyFilter;
    // A released key: 13 Enter, 27 Escape, other keys by their code.
    std::function<void(std::int32_t key)> OnKeyUp;
    // Fired when the user changes the text.
    std::function<void()> OnChange;
    // Fired when the entry loses the keyboard focus.
    std::function<void()> OnExit;

    bool FUpperCase = false;
};

// Filters of typed characters: digits and Backspace; digits, Backspace and
// one decimal point (a second point is refused by the entry's current text).
bool DigitsOnly(char32_t character);
bool DigitsAndOnePoint(const std::string& current, char32_t character);

}  // namespace platform
