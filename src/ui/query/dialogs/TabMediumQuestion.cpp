#include "ui/query/dialogs/TabMediumQuestion.h"

#include "display/canvas/TabFullScreenForm.h"
#include "platform/MainThread.h"
#include "platform/gui/PlatformDialogs.h"
#include "records/runtime/TabTimeOutTimer.h"
#include "sources/clients/TsgBasisLocalGate.h"

bool TabMediumQuestion::Ask(const std::string& text, const std::string& caption)
{
    bool retry = false;
    platform::RunOnMain([&] {
        // The requests waiting on the sources are not late while the user
        // is asked: no watchdog counts this time.
        const TabTimeOutTimer::HoldAll hold;
        // Centred in the display area, kept inside it where it fits: the
        // program stands there, whatever screen the pointer is on.
        retry = platform::PlatformDialogs::AskRetryCancel(
            caption, text, [](std::int32_t& left, std::int32_t& top, std::int32_t width, std::int32_t height) {
                if (!FullScreenForm) return;
                left = FullScreenForm->GetLeft() + (FullScreenForm->GetWidth() - width) / 2;
                top = FullScreenForm->GetTop() + (FullScreenForm->GetHeight() - height) / 2;
                FullScreenForm->KeepInside(left, top, width, height);
            });
    });
    return retry;
}

void TabMediumQuestion::Install() { TsgBasisLocalGate::SetMediumQuestion(&TabMediumQuestion::Ask); }

void TabMediumQuestion::Remove() { TsgBasisLocalGate::SetMediumQuestion({}); }
