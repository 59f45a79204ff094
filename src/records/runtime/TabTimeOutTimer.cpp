/*
 * Puts off a watchdog's expiry for as long as something holds it. Holds raise a counter, either in
 * the state block shared with their watchdog or in one global count. An expiry under a hold only
 * sets keptBack, and the end of the last hold calls Resume, which goes through Restart. The static
 * list of live watchdogs lets the end of a global hold reach them.
 */
#include "records/runtime/TabTimeOutTimer.h"

#include <algorithm>
#include <vector>

// What a hold needs of its watchdog; outlives the watchdog while a hold does.
struct TabTimeOutTimerState {
    TabTimeOutTimer* owner = nullptr;
    int holds = 0;
    bool keptBack = false;
};

namespace {

int gHoldsOfAll = 0;

std::vector<TabTimeOutTimer*>& LiveWatchdogs()
{
    static std::vector<TabTimeOutTimer*> live;
    return live;
}

}  // namespace

TabTimeOutTimer::Hold::Hold(TabTimeOutTimer& watchdog) : FState(watchdog.FState) { ++FState->holds; }

TabTimeOutTimer::Hold::~Hold()
{
    // The owner is null once the watchdog is destroyed; a hold ending later then only lowers the
    // count.
    if (--FState->holds == 0 && FState->owner != nullptr) FState->owner->Resume();
}

TabTimeOutTimer::HoldAll::HoldAll() { ++gHoldsOfAll; }

TabTimeOutTimer::HoldAll::~HoldAll()
{
    if (--gHoldsOfAll != 0) return;
    // A resumed watchdog only restarts its timer: the list stays as it is.
    for (TabTimeOutTimer* watchdog : LiveWatchdogs()) watchdog->Resume();
}

TabTimeOutTimer::TabTimeOutTimer(std::unique_ptr<platform::PlatformTimer> timer)
    : FTimer(std::move(timer)), FState(std::make_shared<TabTimeOutTimerState>())
{
    FState->owner = this;
    LiveWatchdogs().push_back(this);
    FTimer->Stop();
    FTimer->SetInterval(kIntervalMs);
    FTimer->SetSingleShot(true);
    FTimer->SetHandler([this] { OnTimer(); });
}

TabTimeOutTimer::~TabTimeOutTimer()
{
    // Holds still open share this state, and a pointer left here would make the last one call
    // Resume on a destroyed object.
    FState->owner = nullptr;
    auto& live = LiveWatchdogs();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
    FTimer->Stop();
    FTimer->SetHandler(nullptr);
}

void TabTimeOutTimer::Restart()
{
    FState->keptBack = false;
    FTimer->Stop();
    FTimer->Start();
}

void TabTimeOutTimer::Stop()
{
    FState->keptBack = false;
    FTimer->Stop();
}

bool TabTimeOutTimer::IsArmed() const { return FTimer->IsActive(); }

bool TabTimeOutTimer::IsKeptBack() const { return FState->keptBack; }

// Zero and negative values become 1 ms.
void TabTimeOutTimer::SetInterval(int milliseconds) { FTimer->SetInterval(milliseconds > 0 ? milliseconds : 1); }

int TabTimeOutTimer::GetInterval() const { return FTimer->Interval(); }

bool TabTimeOutTimer::IsHeld() const { return FState->holds > 0 || gHoldsOfAll > 0; }

void TabTimeOutTimer::Resume()
{
    // Both counts must be zero: if a Hold is still open when the last HoldAll ends, this returns
    // and the Hold's destructor calls again. A watchdog stopped during the hold is neither armed
    // nor kept back, so it stays stopped.
    if (IsHeld() || !(FState->keptBack || IsArmed())) return;
    Restart();
}

void TabTimeOutTimer::OnTimer()
{
    FTimer->Stop();
    if (IsHeld()) {
        FState->keptBack = true;
        return;
    }
    // The timer is already stopped here, so a Restart made by the handler stays in force.
    if (OnTimeOut) OnTimeOut();
}
