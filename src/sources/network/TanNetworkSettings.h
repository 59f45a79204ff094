#pragma once
// The limits and socket options of the network layer. The defaults are what
// the program runs with; tests shorten the time-outs.

#include <cstdint>

struct TanNetworkSettings {
    // A received header announcing a longer body closes the connection
    // before anything is allocated.
    std::uint32_t maxBodyBytes = 64u * 1024u * 1024u;
    // Accepted connections served at once; further ones are closed.
    int maxConnections = 64;
    // SO_RCVBUF / SO_SNDBUF of the layer's connections; 0 keeps the kernel's
    // own sizes (much faster on loopback), 12288 gives the classic buffers.
    int socketBufferBytes = 0;
    int connectTimeoutMs = 30000;
    int sendTimeoutMs = 30000;
    int receiveTimeoutMs = 30000;
};
