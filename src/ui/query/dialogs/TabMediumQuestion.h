#pragma once
// The question a local source asks while its folder cannot be read (a CD
// taken out): a warning box "Check disk!" titled "Disk is absent" with Retry
// and Cancel, modal to the whole program and brought to the front, centred
// in the display area (kept inside it where it fits). It is
// always shown on the main thread; a source that asks from another thread
// waits for the answer. No watchdog counts time while it is open.

#include <string>

class TabMediumQuestion {
public:
    // True for Retry.
    static bool Ask(const std::string& text, const std::string& caption);
    // Makes Ask the local sources' medium question; Remove puts the default
    // back (an absent medium answered at once with Cancel).
    static void Install();
    static void Remove();
};
