#include "viewer/TabRefusalTeller.h"

#include "platform/MainThread.h"
#include "records/runtime/TabTimeOutTimer.h"

TabRefusalTeller::TabRefusalTeller(const Box& box, TabTimeOutTimer& watchdog) : FBox(box), FWatchdog(watchdog) {}

bool TabRefusalTeller::Tell(const std::string& path, const std::string& why, const void* series,
                            const std::string& cause)
{
    if (!FToldCauses.emplace(series, cause).second) return false;
    // Told from the main loop: the read that met the refusal goes on now,
    // and the box runs the program. One teller at a time: it tells what
    // comes meanwhile after its box.
    FToTell.emplace_back(path, why);
    if (FTelling) return true;
    FTelling = true;
    platform::PostToMain(FLife.Guard([this] { TellNext(); }));
    return true;
}

void TabRefusalTeller::TellNext()
{
    if (FToTell.empty() || !FBox) {
        FToTell.clear();
        FTelling = false;
        return;
    }
    const auto [path, why] = std::move(FToTell.front());
    FToTell.pop_front();
    // The box runs the program, which may end the teller with its queue: it
    // is shown by a copy of the box, the watchdog held by a hold that
    // outlives it, and the next refusal is told by a guarded call from the
    // main loop. Nothing of the teller is touched after the box.
    const Box box = FBox;
    const auto next = FLife.Guard([this] { TellNext(); });
    {
        const TabTimeOutTimer::Hold hold(FWatchdog);
        box(path, why);
    }
    platform::PostToMain(next);
}
