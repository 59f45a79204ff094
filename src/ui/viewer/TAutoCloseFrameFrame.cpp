/*
 * Polls the cursor on a timer and closes the owner window once the cursor is outside its bounds
 * plus a margin. Each tick stops the timer and starts it again only if the window stays open, so
 * closing also ends the polling.
 */
#include "ui/viewer/TAutoCloseFrameFrame.h"

#include "platform/gui/PlatformCursorPosition.h"
#include "platform/gui/PlatformForm.h"

// The owner is a plain pointer that every tick uses, so it must outlive this object or the timer
// must be stopped first.
TAutoCloseFrameFrame::TAutoCloseFrameFrame(platform::PlatformForm* owner, std::unique_ptr<platform::PlatformTimer> timer)
    : FOwner(owner), FTimer(timer ? std::move(timer) : platform::CreatePlatformTimer())
{
    FTimer->SetInterval(kIntervalMs);
    FTimer->SetSingleShot(false);
    FTimer->SetHandler([this] { CloseTimerTimer(); });
}

void TAutoCloseFrameFrame::Start() { FTimer->Start(); }

void TAutoCloseFrameFrame::CloseTimerTimer()
{
    FTimer->Stop();
    const platform::PlatformScreenPoint p = platform::PlatformCursorPosition::Get();
    const std::int32_t left = FOwner->Left(), top = FOwner->Top();
    const std::int32_t right = left + FOwner->Width(), bottom = top + FOwner->Height();
    // The margin itself still counts as inside: with the left edge at 100, x = 97 keeps the window
    // open and x = 96 closes it.
    if (p.X < left - kMargin || p.X > right + kMargin || p.Y < top - kMargin || p.Y > bottom + kMargin) {
        FOwner->Close();
        return;
    }
    FTimer->Start();
}
