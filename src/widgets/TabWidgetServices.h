// What the widget kit takes from the program: the timers its panels and
// labels run on (tests put a clock of their own in place) and the language
// table that translates captions.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/PlatformTimer.h"

class TvsLanguages;

class TabWidgetServices {
public:
    using TimerFactory = std::function<std::unique_ptr<platform::PlatformTimer>()>;

    // A new timer: the program's main-thread timer unless a factory is set.
    static std::unique_ptr<platform::PlatformTimer> NewTimer();
    // Null restores the program's timers.
    static void SetTimerFactory(TimerFactory factory);

    // The table the captions are translated with (not owned; null: every key
    // reads as itself with blanks for its underscores).
    static void SetLanguages(const TvsLanguages* languages);
    static const TvsLanguages* GetLanguages();
    // The translation of the key, as UTF-8.
    static std::string Translate(std::string_view key);
};
