// A one-line text entry.
#pragma once

#include <functional>
#include <string>

#include "platform/gui/PlatformControls.h"

namespace platform {

class PlatformLineEdit : public PlatformControl {
public:
    explicit PlatformLineEdit(PlatformControl* parent);
    ~PlatformLineEdit() override;
    void SetText(const std::string& utf8);
    std::string GetText() const;
    // Gives the entry the keyboard focus within its window.
    void SetFocus();
    bool HasFocus() const;
    // Fired when the user changes the text.
    std::function<void()> OnChange;
};

}  // namespace platform
