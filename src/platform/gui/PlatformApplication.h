// Program-wide actions on the desktop: minimising the program's windows,
// opening a document with the desktop's opener, ending the process, and the
// times of the hints.
// Tests put handlers in place of minimising and ending.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace platform {

class PlatformApplication {
public:
    // Minimises every visible window of the program.
    static void Minimize();
    // Opens the file (relative to the working folder) with the desktop's
    // opener, without waiting and without looking at the result.
    static void OpenDocument(const std::string& path);
    // Ends the process at once with the exit code through ExitProcess
    // (ProcessExit.h); the override is that function's handler.
    static void Terminate(std::int32_t code);

    // Hints (tool tips) of every control: shown `pauseMs` after the pointer
    // comes to rest on the control, whichever of the program's windows is
    // active, and kept `hideMs`. Set once at start, before any window.
    static void SetHintTimes(std::int32_t pauseMs, std::int32_t hideMs);
    static std::int32_t HintPause();
    static std::int32_t HintHidePause();

    static void SetMinimizeOverride(std::function<void()> handler);
    static void SetTerminateOverride(std::function<void(std::int32_t code)> handler);
};

}  // namespace platform
