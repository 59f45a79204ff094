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
    // Accepted connections served at once. Connections that have carried no
    // reply to a request of ours (strangers') hold at most three quarters;
    // when a new one finds no place, the oldest stranger's is closed for it,
    // else an archive's idle between messages. A connection on which such a
    // reply is arriving is never closed for room.
    int maxConnections = 64;
    // What one address may hold of the strangers' places; past it the
    // address's own oldest gives way.
    int maxConnectionsPerPeer = 16;
    // Each message takes room for its whole length before its body is
    // received; one that finds no room waits in line, holding nothing, but
    // only behind the messages of its own room. Each archive (the address a
    // request of ours went to) has a room of this many bytes of its own,
    // which only the replies to its requests take, and a message carrying
    // the request id of such a reply arriving beside it: another archive's
    // replies, however many and however slow, never wait for it. By default
    // it holds eight of the largest messages allowed (8 x maxBodyBytes,
    // 512 MiB): a reply that trickles in for an hour takes one eighth of it
    // at most, so the archive's other replies, the largest included, still
    // find room at once, and eight of the largest arriving side by side
    // (an archive that sends them together and gives up on one left unread)
    // are all received at once.
    std::uint64_t archiveRoomBytes = 8ull * 64u * 1024u * 1024u;
    // Every other message, whatever its address, takes room in the
    // strangers' room of this many bytes. The bodies being received hold at
    // most archiveRoomBytes times the archives whose replies arrive at once,
    // plus this: by default 640 MiB while one archive's replies arrive,
    // 1152 MiB while two archives' do. What they hold in memory is only
    // what has arrived: an archive fills its room only by sending that many
    // bytes of replies to our requests at once.
    std::uint64_t strangerRoomBytes = 128u * 1024u * 1024u;
    // A stranger's whole message, from its first byte, arrives within this
    // floor plus its length at the minimum rate, or its connection is
    // closed. A reply to a request of ours has the bounds below instead.
    int messageFloorMs = 30000;
    std::uint32_t messageMinBytesPerSecond = 256u * 1024u;
    // A reply to a request of ours is heard out while it brings at least
    // this many bytes (or its rest) in every this many ms of its receiving;
    // one slower than that is cut, so that a protected reply cannot hold its
    // room for ever by a byte now and then. 0 ms: silence alone cuts it.
    std::uint32_t replyFloorBytes = 1024;
    int replyFloorMs = 10000;
    // And it is whole within this floor plus its length at this rate, from
    // when its room is taken (64 MiB: some 70 minutes), or it is cut: a
    // slow real link passes, a trickle just above the pace does not hold
    // its room for days. 0 bytes a second: no such bound.
    int replyWholeFloorMs = 30000;
    std::uint32_t replyMinBytesPerSecond = 16u * 1024u;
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
