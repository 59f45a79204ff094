// Dragging a frameless window by its caption bar: a left press starts, each
// move shifts the window by the cursor's displacement, any release ends.
// The bar is teal while dragging and navy otherwise.
#pragma once

#include "platform/gui/PlatformControls.h"
#include "platform/gui/PlatformCursorPosition.h"

class TabCaptionDrag {
public:
    static constexpr std::uint32_t kNavy = 0x800000;
    static constexpr std::uint32_t kTeal = 0x808000;

    TabCaptionDrag(platform::PlatformControl& window, platform::PlatformPanel& bar) : FWindow(window), FBar(bar) {}
    // Binds the bar's mouse to the drag.
    void Bind();
    void Down(platform::PlatformButton button);
    void Move();
    void Up();
    bool IsDragging() const { return FDragging; }

private:
    platform::PlatformControl& FWindow;
    platform::PlatformPanel& FBar;
    platform::PlatformScreenPoint FPoint;
    bool FDragging = false;
};
