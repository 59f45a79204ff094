#include "ui/query/dialogs/TabMediumQuestion.h"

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
        retry = platform::PlatformDialogs::AskRetryCancel(caption, text);
    });
    return retry;
}

void TabMediumQuestion::Install() { TsgBasisLocalGate::SetMediumQuestion(&TabMediumQuestion::Ask); }

void TabMediumQuestion::Remove() { TsgBasisLocalGate::SetMediumQuestion({}); }
