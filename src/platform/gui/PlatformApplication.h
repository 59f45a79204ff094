// Program-wide actions on the desktop: minimising the program's windows,
// opening a document with the desktop's opener, and ending the process.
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

    static void SetMinimizeOverride(std::function<void()> handler);
    static void SetTerminateOverride(std::function<void(std::int32_t code)> handler);
};

}  // namespace platform
