/*
 * Keeps the version facts and started state of a socket library that needs no real start-up, and
 * turns start-up codes into display text. Startup fills the fields before it compares versions, so
 * a refusal has to clear them again.
 */
#include "sources/network/TanWindowSocketLibrary.h"

void TanWindowSocketLibrary::Reset()
{
    FMajor = 0;
    FMinor = 0;
    FDescription.clear();
    FSystemStatus.clear();
    FStarted = false;
}

std::string TanWindowSocketLibrary::Startup(std::uint8_t major, std::uint8_t minor)
{
    Reset();
    // The version the platform's sockets stand for.
    FMajor = 2;
    FMinor = 2;
    FDescription = "POSIX sockets";
    FSystemStatus = "Running";
    if (FMajor != major || FMinor != minor) {
        // A refusal also ends an earlier successful start: after Startup(2, 2), a call of
        // Startup(1, 1) leaves version 0.0, empty texts and Started() false.
        Reset();
        return "Requested version is not supported";
    }
    FStarted = true;
    return "";
}

std::string TanWindowSocketLibrary::ErrorText(int code)
{
    switch (code) {
    case 10091:
        return "The underlying network subsystem is not ready for network communication.";
    case 10092:
        return "The version of Windows Sockets support requested is not provided by this particular Windows Sockets "
               "implementation.";
    case 10036:
        return "A blocking Windows Sockets 1.1 operation is in progress.";
    case 10067:
        return "Limit on the number of tasks supported by the Windows Sockets implementation has been reached.";
    default:
        return "Unknown error.";
    }
}
