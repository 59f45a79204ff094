#pragma once
// Finds a free listening port on an address: the first even port from 1026
// up to 4998 that binds and listens.

#include <cstdint>
#include <string>

#include "sources/network/TanWindowSocketLibrary.h"

class TgbFreePort {
public:
    // 0 when no candidate can be had. The port is free again on return, for
    // the gate's listener to take.
    std::uint16_t FindFreePort(const std::string& address);

private:
    TanWindowSocketLibrary FLibrary;
};
