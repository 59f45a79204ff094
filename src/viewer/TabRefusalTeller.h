// Tells the user that files of a series are not shown: once per series and
// cause, whichever read met the refusal (the other files of the series
// refused for the same cause are only logged by the load queue). The
// refusals are told from the main loop, never inside a read or a reply, one
// at a time: the box the program shows runs the main loop, so the next one
// is told after it, by a call that does nothing once the teller is gone.
// While a box is shown the load queue's watchdog counts no time. What was
// told is forgotten when new records come (Forget): a series key may then be
// another series'.
#pragma once

#include <deque>
#include <functional>
#include <set>
#include <string>
#include <utility>

#include "platform/Lifetime.h"

class TabTimeOutTimer;

class TabRefusalTeller {
public:
    using Box = std::function<void(const std::string& path, const std::string& why)>;

    // `box` is read at each telling (its owner may set or empty it at any
    // time; nothing is told while it is empty); both outlive the teller.
    TabRefusalTeller(const Box& box, TabTimeOutTimer& watchdog);
    TabRefusalTeller(const TabRefusalTeller&) = delete;
    TabRefusalTeller& operator=(const TabRefusalTeller&) = delete;

    // Tells `why` of `path` once for `series` (a key only, never followed)
    // and `cause`; false when it was told already.
    bool Tell(const std::string& path, const std::string& why, const void* series, const std::string& cause);
    void Forget() { FToldCauses.clear(); }

private:
    // Tells the first refusal waiting; the next is told after its box.
    void TellNext();

    const Box& FBox;
    TabTimeOutTimer& FWatchdog;
    // Refusals (path, why) to be told; whether a teller is posted or its box
    // shown.
    std::deque<std::pair<std::string, std::string>> FToTell;
    bool FTelling = false;
    std::set<std::pair<const void*, std::string>> FToldCauses;
    // Ends first: a posted telling does nothing once the teller is gone.
    platform::Lifetime FLife;
};
