// One-line text entries with a key handler that sees every typed character
// first and may drop it: the plain entry, the password entry that shows "*"
// for each character, and the entry that upper-cases what is typed. Setting
// the text from the program fires nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/gui/PlatformControls.h"

namespace platform {

class PlatformTextEntry : public PlatformControl {
public:
    explicit PlatformTextEntry(PlatformControl* parent);
    ~PlatformTextEntry() override;
    void SetText(const std::string& utf8);
    std::string GetText() const;
    // At most this many characters (0: no limit).
    void SetMaxLength(std::int32_t characters);
    void SetFont(const std::string& family, std::int32_t pointSize, bool bold);
    void SetFocus();
    bool HasFocus() const;

    // Fired when the user changes the text.
    std::function<void()> OnChange;
    // Every typed character before the entry takes it (13 Enter, 27 Escape,
    // 8 Backspace); setting it to 0 drops the key.
    std::function<void(std::int32_t& character)> OnKeyPress;

protected:
    struct Tag {};
    PlatformTextEntry(PlatformControl* parent, Tag);
};

class PlatformPasswordEdit : public PlatformTextEntry {
public:
    explicit PlatformPasswordEdit(PlatformControl* parent);
    // The characters as shown on the screen ("*" for each).
    std::string GetShownText() const;
};

class PlatformUpperCaseEdit : public PlatformTextEntry {
public:
    explicit PlatformUpperCaseEdit(PlatformControl* parent);
};

}  // namespace platform
