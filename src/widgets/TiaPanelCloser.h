// Opens a panel after a delay next to a control with a short growing
// animation, then closes it once the pointer has left both the panel and
// that control.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/PlatformTimer.h"
#include "platform/gui/PlatformControls.h"

class TiaPanelCloser {
public:
    // Hides the panel; the timer starts stopped and without a handler.
    TiaPanelCloser(platform::PlatformControl* panel, std::int32_t openDelay);
    ~TiaPanelCloser();
    TiaPanelCloser(const TiaPanelCloser&) = delete;
    TiaPanelCloser& operator=(const TiaPanelCloser&) = delete;

    // Waits the open delay, then grows the panel open when the pointer still
    // rests on the anchor. Ignored while the timer runs.
    void Arm(platform::PlatformControl* anchor);
    // Checks every 50 ms whether the pointer has left the panel and the anchor.
    void StartWatch();
    void Stop();

    bool IsRunning() const { return FTimer->IsActive(); }
    platform::PlatformControl* GetAnchor() const { return FAnchor; }
    std::int32_t GetStepWidth() const { return FStepWidth; }
    std::int32_t GetStepHeight() const { return FStepHeight; }

    // Whether the screen point lies on the control (edges included).
    static bool PointerOn(const platform::PlatformControl* control);

    std::function<void()> OnOpened;
    std::function<void()> OnClosed;

private:
    void OpenCheck();
    void Grow();
    void CloseCheck();

    std::unique_ptr<platform::PlatformTimer> FTimer;
    platform::PlatformControl* FPanel;
    std::int32_t FOpenDelay;
    std::int32_t FTargetWidth = 0;
    std::int32_t FTargetHeight = 0;
    std::int32_t FStepWidth = 0;
    std::int32_t FStepHeight = 0;
    platform::PlatformControl* FAnchor = nullptr;
};
