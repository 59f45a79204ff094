#pragma once
// Start and end of the use of the socket library. POSIX sockets need no
// start-up: version 2.2 is always the one in use, so asking for it gives ""
// and asking for any other version gives "Requested version is not
// supported". The error texts of the start-up codes are kept for callers
// that show them.

#include <cstdint>
#include <string>

class TanWindowSocketLibrary {
public:
    TanWindowSocketLibrary() { Reset(); }
    ~TanWindowSocketLibrary() = default;

    void Reset();
    std::string Startup(std::uint8_t major, std::uint8_t minor);
    static std::string ErrorText(int code);

    bool Started() const { return FStarted; }
    std::uint8_t MajorVersion() const { return FMajor; }
    std::uint8_t MinorVersion() const { return FMinor; }
    const std::string& Description() const { return FDescription; }
    const std::string& SystemStatus() const { return FSystemStatus; }

private:
    std::uint8_t FMajor = 0;
    std::uint8_t FMinor = 0;
    std::string FDescription;
    std::string FSystemStatus;
    bool FStarted = false;
};
