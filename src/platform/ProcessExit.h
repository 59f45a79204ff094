// Ends the process with an exit code. Tests install a handler that records
// the code instead of ending the test program.
#pragma once

#include <functional>

namespace platform {

// Calls the installed handler when there is one (and returns); otherwise
// flushes standard streams and ends the process with `code`.
void ExitProcess(int code);

// Tests: replaces the process's end by `handler`; an empty one restores it.
void SetExitHandler(std::function<void(int code)> handler);

}  // namespace platform
