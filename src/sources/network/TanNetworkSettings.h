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
    // Accepted connections served at once; when all are taken, one idle
    // between messages (a peer's that is not an archive the gate sends to
    // first, then the one idle longest) is closed for the new one. A
    // connection on which a message is arriving is never closed for room.
    int maxConnections = 64;
    // What one peer address that is not such an archive may hold of them;
    // all such peers together hold at most three quarters.
    int maxConnectionsPerPeer = 16;
    // The bodies being received by all connections hold at most this many
    // bytes together; those of peers that are not archives at most half.
    // A body that finds no room waits for it within its deadline.
    std::uint64_t bodyBudgetBytes = 256u * 1024u * 1024u;
    // A whole message, from its first byte, arrives within this floor plus
    // its length at the minimum rate, or its connection is closed.
    int messageFloorMs = 30000;
    std::uint32_t messageMinBytesPerSecond = 256u * 1024u;
    // SO_RCVBUF / SO_SNDBUF of the layer's connections; 0 keeps the kernel's
    // own sizes (much faster on loopback), 12288 gives the classic buffers.
    int socketBufferBytes = 0;
    int connectTimeoutMs = 30000;
    int sendTimeoutMs = 30000;
    int receiveTimeoutMs = 30000;
    // An accepted connection that sends nothing for this many receive
    // time-outs in a row between messages is closed.
    int idleTimeouts = 3;
};
