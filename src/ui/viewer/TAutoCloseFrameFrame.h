#pragma once
// Closes a transient window once the mouse has left it by more than three
// pixels, checked every 200 ms from Start.

#include <cstdint>
#include <memory>

#include "platform/PlatformTimer.h"

namespace platform {
class PlatformForm;
}

class TAutoCloseFrameFrame {
public:
    static constexpr int kIntervalMs = 200;
    static constexpr std::int32_t kMargin = 3;

    // A timer may be given (tests drive it themselves); otherwise one of the
    // program's event loop is made.
    explicit TAutoCloseFrameFrame(platform::PlatformForm* owner, std::unique_ptr<platform::PlatformTimer> timer = nullptr);
    void Start();
    bool IsRunning() const { return FTimer->IsActive(); }
    // The timer's tick.
    void CloseTimerTimer();
    platform::PlatformTimer& Timer() { return *FTimer; }

private:
    platform::PlatformForm* FOwner;
    std::unique_ptr<platform::PlatformTimer> FTimer;
};
