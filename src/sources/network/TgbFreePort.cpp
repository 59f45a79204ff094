#include "sources/network/TgbFreePort.h"

#include "sources/network/TanPDUServer.h"

std::uint16_t TgbFreePort::FindFreePort(const std::string& address)
{
    if (!FLibrary.Startup(2, 2).empty()) return 0;
    for (std::uint16_t port = 1026; port < 5000; port += 2) {
        // A socket that failed to bind may not be bound again: one per try.
        TanPDUServer probe;
        if (!probe.Create()) return 0;
        if (probe.Listen(port, address) == 0) return port;  // the probe closes, freeing the port
    }
    return 0;
}
