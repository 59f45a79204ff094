// A flat tool-bar button: a push button, or a toggle of a group. Buttons of
// the same parent and group number exclude one another; all of a group may
// be up. Setting a button down from the program releases the others of its
// group and fires nothing; a click changes the state first (a toggle goes
// down, or up again when it was down) and then fires OnClick.
#pragma once

#include <cstdint>
#include <string>

#include "platform/gui/PlatformControls.h"

namespace platform {

class PlatformToolButton : public PlatformControl {
public:
    explicit PlatformToolButton(PlatformControl* parent);
    ~PlatformToolButton() override;

    // Group 0 makes a push button; any other number a toggle of that group.
    void SetGroup(std::int32_t group);
    std::int32_t GetGroup() const { return FGroup; }
    void SetDown(bool down);
    bool IsDown() const { return FDown; }
    void SetEnabled(bool enabled);
    bool IsEnabled() const;
    void SetCaption(const std::string& utf8);
    std::string GetCaption() const;
    void SetGlyph(const std::string& resource);
    void SetFont(const std::string& family, std::int32_t pointSize, bool bold);
    void SetTag(std::int32_t tag) { FTag = tag; }
    std::int32_t GetTag() const { return FTag; }
    // The click of the user (a disabled button does nothing).
    void Click();

private:
    void Show();
    std::int32_t FGroup = 0;
    bool FDown = false;
    std::int32_t FTag = 0;
    PlatformControl* FParent;
};

}  // namespace platform
