#pragma once
// The limits and socket options of the network layer. The defaults are what
// the program runs with; tests shorten the time-outs.

#include <cstdint>

#include "sources/protocol/TanQVNProtocolDecoder.h"

struct TanNetworkSettings {
    // A received header announcing a longer body closes the connection
    // before anything is allocated.
    std::uint32_t maxBodyBytes = 64u * 1024u * 1024u;
    // What one received message may decode into.
    TanDecodeLimits decodeLimits;
    // Accepted connections served at once; when all are taken, the one
    // longest without a message is closed for the new one.
    int maxConnections = 64;
    // SO_RCVBUF / SO_SNDBUF of the layer's connections; 0 keeps the kernel's
    // own sizes (much faster on loopback), 12288 gives the classic buffers.
    int socketBufferBytes = 0;
    int connectTimeoutMs = 30000;
    int sendTimeoutMs = 30000;
    int receiveTimeoutMs = 30000;
    // An accepted connection that sends nothing for this many receive
    // time-outs in a row is closed.
    int idleTimeouts = 3;
};
