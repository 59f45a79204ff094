#include "sources/network/TanPDUServer.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <thread>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "platform/MainThread.h"
#include "sources/protocol/NetworkLog.h"
#include "sources/protocol/PduHeader.h"
#include "sources/protocol/TanField.h"

namespace {

constexpr std::uint32_t kChunk = 8192;
// The first bytes of a body, read before anything is allocated for it: its
// leading fields, which tell whether it answers a request of ours (the
// length of the return block and the request id that leads it).
constexpr std::uint32_t kProofBytes = 8;
// The first bytes of a file or range reply read apart: the fields in front
// of its file bytes (a return block of a request id and an address, and the
// byte count) fit well within them.
constexpr std::uint32_t kLeadProbe = 256;
constexpr int kStopWaitMs = 20;
// A body's first block; it doubles as the bytes arrive, up to the length.
constexpr std::uint32_t kFirstBlock = 64 * 1024;

using Clock = std::chrono::steady_clock;
// The deadline of a reply to a request of ours: none, only silence cuts it.
constexpr Clock::time_point kNoDeadline = Clock::time_point::max();

// The room the bodies being received have taken, program-wide, in all
// rooms together, and the most they took at once.
std::atomic<std::uint64_t> gBodyBytes{0};
std::atomic<std::uint64_t> gBodyBytesPeak{0};

// Guards the rooms; told whenever room is given back or a waiting message
// leaves its room's line.
std::mutex gRoomLock;
std::condition_variable gRoomFreed;
// One room: the bytes its messages have taken and the tickets of those
// waiting for some, in the order they came.
struct Room {
    std::uint64_t held = 0;
    std::deque<std::uint64_t> line;
};
// Each archive's room, by the archive the requests went to; there while its
// messages hold or wait for some. The strangers' room.
std::map<std::string, Room> gArchiveRooms;
Room gStrangerRoom;
std::uint64_t gNextTicket = 0;

// The room a message takes: its whole announced length, taken before its
// body is received and given back when the body has been handed on or
// dropped; the body's blocks still grow only as its bytes arrive, so what
// it holds in memory is what has come. Each archive receives into a room of
// its own, which only the messages shown to answer its requests (and those
// carrying the id of such a reply arriving beside them) take; everything
// else, whatever its address, takes the strangers' room. In each room the
// waiting are served in the order they came and no one passes the first:
// an archive's messages wait only behind its own, never behind another
// archive's or a stranger's. An archive's room holds several of the
// largest messages, so that one slow reply, which keeps its room while it
// keeps the pace, leaves the rest for the archive's other replies. A body
// never waits for room while it holds some, so the bodies in progress can
// always finish. Together the rooms hold at most the archives' room times
// the archives whose replies arrive at once (those a request of ours went
// to) plus the strangers' room.
class BodyRoom {
public:
    enum class Outcome { Taken, Never, GaveUp };

    BodyRoom(std::uint64_t archiveRoom, std::uint64_t strangerRoom, const std::atomic<int>& stop,
             const std::atomic<int>& closing)
        : FArchiveRoom(archiveRoom), FStrangerRoom(strangerRoom), FStop(stop), FClosing(closing)
    {
    }
    ~BodyRoom()
    {
        if (FBytes == 0) return;
        {
            std::lock_guard<std::mutex> guard(gRoomLock);
            gBodyBytes.fetch_sub(FBytes);
            if (!FOfArchive) gStrangerRoom.held -= FBytes;
            else {
                const auto it = gArchiveRooms.find(FArchive);
                if (it != gArchiveRooms.end()) {
                    it->second.held -= FBytes;
                    Forget(it);
                }
            }
        }
        gRoomFreed.notify_all();
    }
    BodyRoom(const BodyRoom&) = delete;
    BodyRoom& operator=(const BodyRoom&) = delete;

    // The size of the room a message takes: an archive's (`ofArchive`) or
    // the strangers'.
    std::uint64_t Size(bool ofArchive) const { return ofArchive ? FArchiveRoom : FStrangerRoom; }
    // What that room's messages hold now.
    static std::uint64_t Held(bool ofArchive, const std::string& archive)
    {
        std::lock_guard<std::mutex> guard(gRoomLock);
        if (!ofArchive) return gStrangerRoom.held;
        const auto it = gArchiveRooms.find(archive);
        return it == gArchiveRooms.end() ? 0 : it->second.held;
    }

    // Takes room for n bytes in the room of `archive` (when `ofArchive`)
    // or in the strangers'. Never: n can never fit. GaveUp: the deadline
    // passed, the listener stopped or the connection is being closed while
    // the message waited. `onWait` runs once, when the message starts to
    // wait.
    Outcome Take(std::uint64_t n, bool ofArchive, const std::string& archive, Clock::time_point deadline,
                 const std::function<void()>& onWait)
    {
        const std::uint64_t size = Size(ofArchive);
        if (n > size) return Outcome::Never;
        if (n == 0) return Outcome::Taken;
        std::unique_lock<std::mutex> guard(gRoomLock);
        // A map's element stays where it is while others come and go; this
        // one stays while the message waits in its line.
        const auto at = ofArchive ? gArchiveRooms.try_emplace(archive).first : gArchiveRooms.end();
        Room& room = ofArchive ? at->second : gStrangerRoom;
        const std::uint64_t ticket = ++gNextTicket;
        room.line.push_back(ticket);
        bool told = false;
        for (;;) {
            if (room.line.front() == ticket && room.held + n <= size) {
                room.line.pop_front();
                room.held += n;
                FBytes = n;
                FOfArchive = ofArchive;
                FArchive = archive;
                gBodyBytes.fetch_add(n);
                std::uint64_t peak = gBodyBytesPeak.load();
                while (gBodyBytes.load() > peak && !gBodyBytesPeak.compare_exchange_weak(peak, gBodyBytes.load())) {
                }
                guard.unlock();
                gRoomFreed.notify_all();  // the next in the line may fit too
                return Outcome::Taken;
            }
            if (FStop.load() != 0 || FClosing.load() != 0 || Clock::now() >= deadline) {
                room.line.erase(std::find(room.line.begin(), room.line.end(), ticket));
                if (ofArchive) Forget(at);
                guard.unlock();
                gRoomFreed.notify_all();
                return Outcome::GaveUp;
            }
            if (!told && onWait) {
                told = true;
                guard.unlock();
                onWait();
                guard.lock();
                continue;
            }
            const Clock::time_point poll = Clock::now() + std::chrono::milliseconds(kStopWaitMs);
            gRoomFreed.wait_until(guard, std::min(deadline, poll));
        }
    }

private:
    // Under gRoomLock: an archive's room that nothing holds or waits for
    // goes, so that the rooms kept are those of the archives whose replies
    // arrive.
    static void Forget(std::map<std::string, Room>::iterator it)
    {
        if (it->second.held == 0 && it->second.line.empty()) gArchiveRooms.erase(it);
    }

    const std::uint64_t FArchiveRoom;
    const std::uint64_t FStrangerRoom;
    const std::atomic<int>& FStop;
    const std::atomic<int>& FClosing;
    std::uint64_t FBytes = 0;
    bool FOfArchive = false;
    std::string FArchive;
};

// The pace a reply to a request of ours keeps while it is received: at
// least `bytes` in every period of `ms`, counted from `since`.
struct Pace {
    std::uint32_t bytes = 0;
    int ms = 0;  // 0: no floor
    Clock::time_point since{};
    std::uint32_t got = 0;  // in the period begun at `since`
    bool missed = false;    // the last receive failed for want of pace

    void Restart()
    {
        since = Clock::now();
        got = 0;
    }
    Clock::time_point End() const { return ms > 0 ? since + std::chrono::milliseconds(ms) : kNoDeadline; }
    void Add(std::uint32_t n)
    {
        got += n;
        if (got >= bytes) Restart();
    }
};

// Receives exactly n bytes before the deadline, lowering the socket's
// receive time-out (its current value in `timeoutMs`) as the deadline nears:
// a byte now and then does not keep a message alive. With a pace, the end of
// its period bounds the wait as a deadline does and moves on as the bytes
// come; a wait cut short for it is resumed while the period lasts and the
// peer has not been silent for `silenceMs`. Without either the receive
// time-out alone bounds each wait. False when the peer closed, the receive
// failed, the deadline passed or the pace was missed; `got` tells how many
// came.
bool ReceiveBefore(platform::SocketHandle socket, unsigned char* into, std::uint32_t n, Clock::time_point deadline,
                   int& timeoutMs, std::uint32_t& got, Pace* pace = nullptr, int silenceMs = 0)
{
    got = 0;
    Clock::time_point heard = Clock::now();
    while (got < n) {
        const Clock::time_point paced = pace != nullptr ? pace->End() : kNoDeadline;
        const Clock::time_point bound = std::min(deadline, paced);
        if (bound != kNoDeadline) {
            const Clock::time_point now = Clock::now();
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(bound - now).count();
            if (left <= 0) {
                if (pace != nullptr && paced <= deadline) pace->missed = true;
                return false;
            }
            // The wait never passes the bound, nor the silence allowed.
            int wanted = static_cast<int>(left);
            if (pace != nullptr && silenceMs > 0) wanted = std::min(wanted, silenceMs);
            // Lowered at once; raised again (a new period) only by a margin,
            // so that the time-out is not set at every chunk.
            if (timeoutMs <= 0 || wanted < timeoutMs || (pace != nullptr && wanted > timeoutMs + 1000)) {
                timeoutMs = wanted;
                platform::SetReceiveTimeout(socket, timeoutMs);
            }
        }
        int error = 0;
        const long r = platform::ReceiveSome(socket, into + got, std::min(n - got, kChunk), &error);
        if (r < 0 && pace != nullptr && platform::IsTimeoutError(error)) {
            const Clock::time_point now = Clock::now();
            const bool silent = silenceMs > 0 && now - heard >= std::chrono::milliseconds(silenceMs);
            if (now < bound && !silent && (silenceMs <= 0 || timeoutMs < silenceMs)) continue;
            if (now >= paced && !silent) pace->missed = true;
        }
        if (r <= 0) return false;
        heard = Clock::now();
        got += static_cast<std::uint32_t>(r);
        if (pace != nullptr) pace->Add(static_cast<std::uint32_t>(r));
    }
    return true;
}
// The first bytes of the message arriving on a connection that its
// receiving thread has read (its header and the leading fields after it),
// recorded by that thread as it reads them, so that another thread can see
// the message's first bytes whole: those recorded, then those still
// waiting unread on the socket. Each byte is an atomic of its own; `taken`
// tells how many hold the message's bytes, and `serial` moves on with each
// message.
struct Lead {
    static constexpr std::uint32_t kSize = pdu::kHeaderSize + kProofBytes;
    std::atomic<std::uint32_t> serial{0};
    std::atomic<std::uint32_t> taken{0};
    std::atomic<unsigned char> bytes[kSize] = {};

    // A new message: nothing of it read yet.
    void Restart()
    {
        taken.store(0);
        serial.fetch_add(1);
    }
    // The message's bytes from `at` on, `n` of them, have been read.
    void Record(std::uint32_t at, const unsigned char* from, std::uint32_t n)
    {
        if (at >= kSize) return;
        n = std::min(n, kSize - at);
        for (std::uint32_t i = 0; i < n; ++i) bytes[at + i].store(from[i], std::memory_order_relaxed);
        taken.store(at + n);
    }
    // The message's first bytes, read or waiting on the socket (a second
    // descriptor of the connection), into `into` (kSize of them); how many.
    // 0 when its thread kept reading while they were looked at.
    std::uint32_t Look(platform::SocketHandle socket, unsigned char* into) const
    {
        for (int attempt = 0; attempt < 3; ++attempt) {
            const std::uint32_t before = serial.load(), got = taken.load();
            for (std::uint32_t i = 0; i < got; ++i) into[i] = bytes[i].load(std::memory_order_relaxed);
            const std::size_t waiting = platform::PeekWaiting(socket, into + got, kSize - got);
            if (serial.load() == before && taken.load() == got) return got + static_cast<std::uint32_t>(waiting);
        }
        return 0;
    }
};

// Runs the work on the main thread. What the work throws comes back here,
// on a network thread where nothing above would catch it: it is reported
// as the program's exception barrier reports what reaches the event loop,
// and the thread goes on. False when the work threw.
bool HandOver(const std::function<void()>& work)
{
    try {
        platform::RunOnMain(work);
        return true;
    } catch (const std::exception& e) {
        netlog::Report(std::string("Stopped an exception ") + typeid(e).name() + ": " + e.what());
    } catch (...) {
        netlog::Report("Stopped an exception unknown: ");
    }
    return false;
}

}  // namespace

// What the listener's threads share with it; kept alive by every thread and
// every queued hand-over, so none of them outlives what it touches.
struct TanPDUServer::ListenerState {
    // Why a connection is being closed by another thread than its own.
    enum Closing { kOpen = 0, kForRoom = 1, kNotAwaited = 2 };
    // What is arriving on a connection.
    enum class Arriving {
        Nothing,   // between messages
        Unproven,  // a message whose leading fields have not been looked at yet
        Reply,     // a reply to a request still awaited
        Beside,    // a message carrying the id of a reply arriving on another connection
        Other,     // a message that is no such reply
        Whole,     // a message received whole, being handed on
    };

    std::mutex lock;
    std::thread acceptor;
    std::map<std::uint64_t, std::thread> receivers;
    // Each accepted connection still served, by a second descriptor of it
    // through which a stop or an eviction shuts it down (the receiving
    // thread closes its own).
    struct Connection {
        Clock::time_point since;  // when its last message ended, or it was accepted
        std::string peer;
        // Set (to a Closing) when another thread closes the connection; its
        // receiving thread watches it while the thread waits for room for a
        // body, and names the cause when a reply is cut by it.
        std::shared_ptr<std::atomic<int>> closing;
        // It has carried a reply to a request of ours: it is an archive's,
        // whatever its address. Until then it is a stranger's.
        bool archive = false;
        // A stranger's that has carried a message shown to be no reply (a
        // ping, a message without an awaited id): it gives way before those
        // that have not yet shown what they carry.
        bool shown = false;
        Arriving arriving = Arriving::Nothing;
        std::uint32_t requestId = 0;  // of the reply arriving
        // The first bytes of the message arriving, as its thread reads them.
        std::shared_ptr<Lead> lead = std::make_shared<Lead>();
        bool evicted = false;         // being closed by another thread
    };
    std::map<platform::SocketHandle, Connection> connections;
    // The request ids whose replies are awaited, each with the archive the
    // request went to.
    std::unordered_map<std::uint32_t, std::string> awaited;
    std::uint64_t nextId = 1;
    std::atomic<int> live{0};
    std::atomic<int> stop{0};
    std::atomic<bool> acceptEnded{false};

    // A message begins on the connection; false when it is being closed.
    bool BeginMessage(platform::SocketHandle shadow)
    {
        std::lock_guard<std::mutex> guard(lock);
        const auto it = connections.find(shadow);
        if (it == connections.end() || it->second.evicted) return false;
        it->second.arriving = Arriving::Unproven;
        return true;
    }
    // The leading fields of the message arriving: whether they carry the id
    // of a request still awaited (then the connection is an archive's from
    // now on, and the reply is cut when the id is given up). One request has
    // one reply: while a reply carrying the id arrives on one connection,
    // another carrying it is no such reply, but its room still counts in
    // the room of the archive the request went to. 1: they do, with that
    // archive. 2: they carry the id of a reply arriving beside them, with
    // the same archive. 0: they carry no awaited id, -1: the connection is
    // being closed.
    int Prove(platform::SocketHandle shadow, std::uint8_t type, const unsigned char* head, std::uint32_t size,
              std::string& archive)
    {
        std::uint32_t id = 0;
        const bool carries = TanQVNProtocolDecoder::ReplyRequestId(type, head, size, id);
        std::lock_guard<std::mutex> guard(lock);
        const auto it = connections.find(shadow);
        if (it == connections.end() || it->second.evicted) return -1;
        const auto request = carries ? awaited.find(id) : awaited.end();
        if (request == awaited.end()) {
            it->second.arriving = Arriving::Other;
            it->second.requestId = id;
            it->second.shown = true;
            return 0;
        }
        bool beside = false;
        for (const auto& [s, c] : connections)
            if (s != shadow && !c.evicted && c.arriving == Arriving::Reply && c.requestId == id) beside = true;
        it->second.arriving = beside ? Arriving::Beside : Arriving::Reply;
        it->second.requestId = id;
        if (!beside) it->second.archive = true;
        else it->second.shown = true;
        archive = request->second;
        return beside ? 2 : 1;
    }
    void AwaitReply(std::uint32_t id, const std::string& archive)
    {
        std::lock_guard<std::mutex> guard(lock);
        awaited[id] = archive;
    }
    // The message is whole: it is handed on, whatever becomes of its request.
    void Received(platform::SocketHandle shadow)
    {
        std::lock_guard<std::mutex> guard(lock);
        const auto it = connections.find(shadow);
        if (it != connections.end()) it->second.arriving = Arriving::Whole;
    }
    void EndMessage(platform::SocketHandle shadow)
    {
        std::lock_guard<std::mutex> guard(lock);
        const auto it = connections.find(shadow);
        if (it == connections.end()) return;
        it->second.arriving = Arriving::Nothing;
        if (!it->second.archive) it->second.shown = true;
        it->second.since = Clock::now();
    }
    // The request id is no longer awaited: a reply carrying it that is still
    // arriving, or waiting for room, is cut, and so is every message that
    // carried it beside that reply. Their receiving threads log the cuts.
    void EndAwait(std::uint32_t id)
    {
        std::lock_guard<std::mutex> guard(lock);
        const auto request = awaited.find(id);
        if (request == awaited.end()) return;
        awaited.erase(request);
        for (auto& [s, c] : connections) {
            if (c.evicted || (c.arriving != Arriving::Reply && c.arriving != Arriving::Beside) || c.requestId != id)
                continue;
            c.evicted = true;
            if (c.closing != nullptr) c.closing->store(kNotAwaited);
            platform::ShutdownSocket(s);
        }
    }
    // Under the lock: makes a place for a new connection from `peer`, which
    // is a stranger's until a reply to a request of ours arrives on it.
    // Strangers' connections hold at most three quarters of the `cap`
    // places, the rest being kept for the archives', and one address at
    // most `share` of them; past either bound, or when no place is free,
    // a stranger's connection gives way, the one idle longest first (the
    // address's own past its share), whether or not a message is arriving
    // on it; those that have carried a message shown to be no reply before
    // those that have shown nothing yet, so that a new connection has its
    // chance to show its first message while others chatter. An
    // archive's connection gives way only when no stranger's is left, and
    // not while a reply to a request still awaited arrives on it, nor while
    // a message on it has not yet shown what it is or is being handed on.
    // Nor does any connection give way while the bytes waiting unread on it
    // already show a reply to a request still awaited.
    // "" when the new connection may be served, else why not.
    std::string MakeRoom(const std::string& peer, int cap, int share)
    {
        int serving = 0;
        int strangers = 0;
        int peers = 0;
        for (const auto& [s, c] : connections) {
            if (c.evicted) continue;
            ++serving;
            if (c.archive) continue;
            ++strangers;
            if (c.peer == peer) ++peers;
        }
        const bool overShare = share > 0 && share < cap && peers >= share;
        if (!overShare && serving < cap && strangers < cap - cap / 4) return "";
        // The oldest stranger's connection (of the address past its share),
        // else the archive's idle longest.
        auto chosen = connections.end();
        const auto before = [&](const Connection& c) {
            if (chosen == connections.end()) return true;
            const Connection& o = chosen->second;
            if (o.archive != c.archive) return o.archive;
            if (o.shown != c.shown) return c.shown;
            return c.since < o.since;
        };
        // One whose thread has not yet read what shows it to be a reply
        // (its threads wait their turn on a busy machine) is spared when
        // the bytes waiting on it show that already.
        std::vector<platform::SocketHandle> spared;
        for (;;) {
            chosen = connections.end();
            for (auto it = connections.begin(); it != connections.end(); ++it) {
                const Connection& c = it->second;
                if (c.evicted || c.arriving == Arriving::Reply ||
                    (c.archive && (c.arriving == Arriving::Unproven || c.arriving == Arriving::Whole)) ||
                    (overShare && (c.archive || c.peer != peer)) ||
                    std::find(spared.begin(), spared.end(), it->first) != spared.end())
                    continue;
                if (before(c)) chosen = it;
            }
            if (chosen == connections.end() || !WaitingReply(chosen->first, chosen->second)) break;
            spared.push_back(chosen->first);
        }
        if (chosen == connections.end())
            return "no place of the " + std::to_string(cap) + " is free and none of the connections can give way";
        netlog::Report("connection from " + chosen->second.peer + " closed: " +
                       (chosen->second.archive
                            ? "no place of the " + std::to_string(cap) +
                                  " was free; an archive's connection idle between messages makes room for a new one"
                            : std::string("a connection that has shown no reply to a request of ours makes room for "
                                          "a new one")));
        chosen->second.evicted = true;
        if (chosen->second.closing != nullptr) chosen->second.closing->store(kForRoom);
        platform::ShutdownSocket(chosen->first);
        return "";
    }
    // Under the lock: whether the first bytes of the message arriving on
    // the connection, those its thread has read and those still waiting
    // unread, show a reply to a request still awaited before its thread has
    // looked at them: its header and the leading fields after it.
    bool WaitingReply(platform::SocketHandle s, const Connection& c) const
    {
        if (c.arriving != Arriving::Nothing && c.arriving != Arriving::Unproven) return false;
        unsigned char bytes[Lead::kSize];
        const std::uint32_t n = c.lead->Look(s, bytes);
        std::uint8_t type = 0;
        std::uint32_t length = 0, id = 0;
        return n >= pdu::kHeaderSize && pdu::DecodeHeader(bytes, type, length) &&
               TanQVNProtocolDecoder::ReplyRequestId(type, bytes + pdu::kHeaderSize,
                                                     std::min<std::uint32_t>(n - pdu::kHeaderSize, length), id) &&
               awaited.count(id) != 0;
    }
    void Reap(std::uint64_t id)
    {
        std::thread t;
        {
            std::lock_guard<std::mutex> guard(lock);
            auto it = receivers.find(id);
            if (it == receivers.end()) return;
            t = std::move(it->second);
            receivers.erase(it);
        }
        if (t.get_id() == std::this_thread::get_id()) t.detach();  // ran without an event loop
        else if (t.joinable()) t.join();
    }
};

TanPDUServer::TanPDUServer() = default;

TanPDUServer::TanPDUServer(platform::SocketHandle socket, const TanNetworkSettings& settings)
    : FSettings(settings), FSocket(socket)
{
}

TanPDUServer::~TanPDUServer()
{
    StopAccepting();
    Close();
}

bool TanPDUServer::Create()
{
    Close();
    FSocket = platform::CreateTcpSocket();
    return FSocket != platform::kNoSocket;
}

void TanPDUServer::Close()
{
    platform::CloseSocket(FSocket);
    FSocket = platform::kNoSocket;
}

void TanPDUServer::Shutdown() { platform::ShutdownSocket(FSocket); }

platform::SocketHandle TanPDUServer::Release()
{
    const platform::SocketHandle s = FSocket;
    FSocket = platform::kNoSocket;
    return s;
}

int TanPDUServer::Listen(std::uint16_t port, const std::string& address)
{
    return platform::BindAndListen(FSocket, port, address);
}

int TanPDUServer::Connect(std::uint16_t port, const std::string& host)
{
    return platform::ConnectTo(FSocket, port, host, FSettings.connectTimeoutMs);
}

int TanPDUServer::SetReceiveTimeout(int ms) { return platform::SetReceiveTimeout(FSocket, ms); }
int TanPDUServer::SetSendTimeout(int ms) { return platform::SetSendTimeout(FSocket, ms); }
int TanPDUServer::SetReceiveBufferSize(int bytes) { return platform::SetReceiveBufferSize(FSocket, bytes); }
int TanPDUServer::SetSendBufferSize(int bytes) { return platform::SetSendBufferSize(FSocket, bytes); }

int TanPDUServer::SendBytes(std::uint32_t count, const void* data)
{
    platform::SetNoDelay(FSocket);
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::uint32_t sent = 0;
    while (sent < count) {
        const std::uint32_t part = std::min(count - sent, kChunk);
        if (OnSendCall) OnSendCall(part);
        int error = 0;
        // The runs of one message leave as full packets; the last one pushes
        // them out.
        const long n = platform::SendSome(FSocket, bytes + sent, part, &error, sent + part < count);
        if (n < 0) return -1;
        if (n == 0) break;
        sent += static_cast<std::uint32_t>(n);
    }
    return sent == count ? 0 : -1;
}

int TanPDUServer::ReceiveBytes(std::uint32_t count, void* buffer)
{
    auto* bytes = static_cast<unsigned char*>(buffer);
    std::uint32_t got = 0;
    while (got < count) {
        int error = 0;
        const long n = platform::ReceiveSome(FSocket, bytes + got, std::min(count - got, kChunk), &error);
        if (n < 0) return got == 0 && platform::IsTimeoutError(error) ? 1 : -1;
        if (n == 0) break;
        got += static_cast<std::uint32_t>(n);
    }
    return got == count ? 0 : -1;
}

int TanPDUServer::SendHeader(std::uint8_t type, std::uint32_t length)
{
    const auto header = pdu::EncodeHeader(type, length);
    if (SendBytes(pdu::kHeaderSize, header.data()) == 0) return 0;
    Shutdown();
    Close();
    return -1;
}

int TanPDUServer::ReceiveHeader(std::uint8_t& type, std::uint32_t& length)
{
    unsigned char header[pdu::kHeaderSize];
    const int r = ReceiveBytes(pdu::kHeaderSize, header);
    if (r == 1) return 1;
    if (r == 0 && pdu::DecodeHeader(header, type, length)) return 0;
    if (r == 0) netlog::Report("connection closed: a header without the magic");
    Shutdown();
    Close();
    return -1;
}

int TanPDUServer::SendBody(std::unique_ptr<TanBufferObject> body)
{
    const int r = body && body->FSize > 0 ? SendBytes(body->FSize, body->FBuffer) : 0;
    body.reset();
    if (r == 0) return 0;
    Shutdown();
    Close();
    return -1;
}

int TanPDUServer::ReceiveBody(TanBufferObject& body)
{
    if (body.FSize == 0) return 0;
    if (ReceiveBytes(body.FSize, body.FBuffer) == 0) return 0;
    Shutdown();
    Close();
    return -1;
}

std::string TanPDUServer::SetAddress(std::uint16_t port, const std::string& address)
{
    FPort = port;
    FAddress = address;
    return "";
}

int TanPDUServer::LiveReceivingThreads() const { return FState ? FState->live.load() : 0; }

bool TanPDUServer::StartAccepting()
{
    if (!FStopped) return true;
    if (FStarted) return false;  // a listener is started at most once
    FListenError = 0;
    if (!Create()) return false;
    // With small receive buffers, peers are asked for segments of a quarter
    // of the buffer: a segment larger than half of it (loopback's are 64 KiB)
    // leaves the window shut until the sender's probe timer, some 0.2 s a time.
    if (FSettings.socketBufferBytes > 0)
        platform::SetMaxSegment(FSocket, std::max(536, FSettings.socketBufferBytes / 4));
    FListenError = Listen(FPort, FAddress);
    if (FListenError != 0) {
        Close();
        return false;
    }
    State();
    FStarted = true;
    FState->acceptor = std::thread([this] { AcceptLoop(); });
    FStopped = false;
    return true;
}

TanPDUServer::ListenerState& TanPDUServer::State()
{
    if (!FState) FState = std::make_shared<ListenerState>();
    return *FState;
}

void TanPDUServer::AwaitReply(std::uint32_t requestId, const std::string& archive)
{
    State().AwaitReply(requestId, archive);
}

void TanPDUServer::EndAwait(std::uint32_t requestId)
{
    if (FState) FState->EndAwait(requestId);
}

void TanPDUServer::AcceptLoop()
{
    const std::shared_ptr<ListenerState> state = FState;
    for (;;) {
        const platform::SocketHandle s = platform::AcceptConnection(FSocket);
        if (s == platform::kNoSocket) break;
        HandOver([this, s] { OnAccepted(s); });
    }
    state->acceptEnded = true;
    state->stop.fetch_add(1);
}

void TanPDUServer::OnAccepted(platform::SocketHandle socket)
{
    const std::shared_ptr<ListenerState> state = FState;
    if (FStopped || state->stop.load() != 0) {
        platform::CloseSocket(socket);
        return;
    }
    const std::string peer = platform::PeerAddress(socket);
    {
        std::lock_guard<std::mutex> guard(state->lock);
        const std::string refused = state->MakeRoom(peer, FSettings.maxConnections, FSettings.maxConnectionsPerPeer);
        if (!refused.empty()) {
            netlog::Report("connection from " + peer + " refused: " + refused);
            platform::ShutdownSocket(socket);
            platform::CloseSocket(socket);
            return;
        }
    }
    if (platform::SetReceiveTimeout(socket, FSettings.receiveTimeoutMs) != 0 ||
        (FSettings.socketBufferBytes > 0 &&
         platform::SetReceiveBufferSize(socket, FSettings.socketBufferBytes) != 0)) {
        platform::ShutdownSocket(socket);
        platform::CloseSocket(socket);
        return;
    }
    const platform::SocketHandle shadow = platform::DuplicateSocket(socket);
    if (shadow == platform::kNoSocket) {
        platform::ShutdownSocket(socket);
        platform::CloseSocket(socket);
        return;
    }
    std::lock_guard<std::mutex> guard(state->lock);
    const std::uint64_t id = state->nextId++;
    auto closing = std::make_shared<std::atomic<int>>(ListenerState::kOpen);
    state->connections[shadow] = ListenerState::Connection{Clock::now(), peer, closing};
    state->live.fetch_add(1);
    try {
        state->receivers.emplace(
            id, std::thread([this, socket, shadow, id, closing] { ReceiveLoop(socket, shadow, id, *closing); }));
    } catch (...) {
        state->connections.erase(shadow);
        state->live.fetch_sub(1);
        platform::CloseSocket(shadow);
        platform::ShutdownSocket(socket);
        platform::CloseSocket(socket);
        throw;
    }
}

std::uint64_t TanPDUServer::BodyBytesHeld() { return gBodyBytes.load(); }

std::uint64_t TanPDUServer::BodyBytesPeak(bool reset)
{
    return reset ? gBodyBytesPeak.exchange(gBodyBytes.load()) : gBodyBytesPeak.load();
}

std::unique_ptr<TanBufferObject> TanPDUServer::AllocateBody(std::uint32_t length)
{
    auto body = std::make_unique<TanBufferObject>();
    // The receive fills every byte or the body is dropped: no zero-fill.
    if (length > 0 && !body->AssignForWriting(length)) return nullptr;
    return body;
}

void TanPDUServer::OnPdu(std::uint8_t type, std::uint32_t length, std::unique_ptr<TanBufferObject> lead,
                         std::unique_ptr<TanBufferObject> body)
{
    if (OnPduReceived) OnPduReceived(type, length, std::move(lead), std::move(body));
}

// The message arriving on a connection: where it is received, by when it
// must be whole, whether it answers a request of ours, and the room its body
// takes.
struct TanPDUServer::Arrival {
    TanPDUServer& connection;
    platform::SocketHandle shadow;
    Clock::time_point deadline;
    int& timeoutMs;  // the socket's receive time-out now
    const std::atomic<int>& stop;
    const std::atomic<int>& closing;
    BodyRoom room;
    bool answer = false;
    // A stranger's message that carries the id of a reply arriving on
    // another connection: it takes its room in that reply's archive's room.
    bool beside = false;
    // Of a reply to a request of ours (or a message beside one): the
    // archive the request went to, whose room it takes; of a reply, the
    // pace it keeps and the time it has to be whole once its room is taken.
    std::string archive{};
    Pace pace{};
    int silenceMs = 0;
    long long wholeMs = 0;
    std::uint32_t partial = 0;  // the bytes the last Receive took, whole or not
    Lead* lead = nullptr;       // the message's first bytes, as they are read

    bool Receive(unsigned char* into, std::uint32_t n)
    {
        if (!answer) return ReceiveBefore(connection.Socket(), into, n, deadline, timeoutMs, partial);
        return ReceiveBefore(connection.Socket(), into, n, deadline, timeoutMs, partial, &pace, silenceMs);
    }
    // Logs why a reply to a request of ours ended before it was whole, after
    // `got` of its `length` bytes: the listener stopped, its request was
    // given up, or else (when `broke`) its peer closed the connection or
    // fell silent.
    void ReportCut(std::uint32_t length, std::uint32_t got, bool broke, int receiveTimeoutMs) const
    {
        if (beside && stop.load() == 0 && closing.load() == ListenerState::kNotAwaited)
            netlog::Report("connection closed: a message of " + std::to_string(length) +
                           " bytes carrying the request id of a reply beside it was cut after " +
                           std::to_string(got) + ": its request is no longer awaited");
        if (!answer) return;
        const std::string reply = "connection closed: a reply of " + std::to_string(length) + " bytes ";
        if (stop.load() != 0)
            netlog::Report(reply + "was cut after " + std::to_string(got) + ": the listener stopped");
        else if (closing.load() == ListenerState::kNotAwaited)
            netlog::Report(reply + "was cut after " + std::to_string(got) + ": its request is no longer awaited");
        else if (broke && pace.missed)
            netlog::Report(reply + "was cut after " + std::to_string(got) + ": it brought less than " +
                           std::to_string(pace.bytes) + " bytes in " + std::to_string(pace.ms) + " ms");
        else if (broke && Clock::now() >= deadline)
            netlog::Report(reply + "was cut after " + std::to_string(got) + ": it was not whole within " +
                           std::to_string(wholeMs) + " ms of its room being taken");
        else if (broke)
            netlog::Report(reply + "broke off after " + std::to_string(got) +
                           ": its peer closed the connection or sent nothing for " + std::to_string(receiveTimeoutMs) +
                           " ms");
    }
};

bool TanPDUServer::ReceiveMessageBody(Arrival& arrival, std::uint8_t type, std::uint32_t length,
                                      unsigned char* probe, std::uint32_t probed,
                                      std::unique_ptr<TanBufferObject>& lead, std::unique_ptr<TanBufferObject>& body)
{
    // A file or range reply is nearly all file bytes, which its owner takes
    // in a block of their own: its first bytes are read apart, and when they
    // hold the fields in front of the file bytes, those go into a lead block
    // and the file bytes are received straight to the start of the body's
    // block, where they are handed on without being moved.
    std::uint32_t leadSize = 0;
    if (type == pdu::kFileData || type == pdu::kFileRangeData) {
        const std::uint32_t more = std::min(length, kLeadProbe) - probed;
        if (more > 0 && !arrival.Receive(probe + probed, more)) {
            arrival.ReportCut(length, probed + arrival.partial, true, FSettings.receiveTimeoutMs);
            return false;
        }
        probed += more;
        leadSize = TanQVNProtocolDecoder::DataOffset(type, probe, probed);
    }
    const std::uint32_t total = length - leadSize;
    // A reply to a request of ours, and a message beside one, take their
    // room in the room of the archive the request went to; anything else
    // in the strangers'.
    const bool ofArchive = arrival.answer || arrival.beside;
    const std::string roomName = ofArchive ? "the room of the replies to " + arrival.archive
                                           : std::string("the strangers' room");
    const auto held = [&] {
        return std::to_string(BodyRoom::Held(ofArchive, arrival.archive)) + " of the " +
               std::to_string(arrival.room.Size(ofArchive)) + " bytes of " + roomName;
    };
    // The message takes room for all of its body before any of it is
    // allocated; the blocks still grow only as the bytes arrive.
    const BodyRoom::Outcome room = arrival.room.Take(length, ofArchive, arrival.archive, arrival.deadline, [&] {
        netlog::Report("a message of " + std::to_string(length) + " bytes waits for room: " +
                       (arrival.answer   ? "a reply to a request sent to " + arrival.archive + ", "
                        : arrival.beside ? std::string("beside a reply carrying its request id, ")
                                         : std::string("from a stranger, ")) +
                       held() + " are taken");
    });
    if (room == BodyRoom::Outcome::Never) {
        netlog::Report("connection closed: a message of " + std::to_string(length) + " bytes can never fit the " +
                       std::to_string(arrival.room.Size(ofArchive)) + " bytes of " + roomName);
        return false;
    }
    if (room == BodyRoom::Outcome::GaveUp) {
        arrival.ReportCut(length, probed, false, FSettings.receiveTimeoutMs);
        if (Clock::now() >= arrival.deadline)
            netlog::Report("connection closed: a message of " + std::to_string(length) +
                           " bytes found no room before its deadline; " + held() + " are taken");
        return false;
    }
    const std::uint32_t first = std::min(total, kFirstBlock);
    HandOver([&] {
        body = AllocateBody(first);
        if (body && leadSize > 0) lead = AllocateBody(leadSize);
    });
    // The time spent waiting for room and for the main thread is not the
    // peer's: its pace counts from here, and so does the time a reply has
    // to be whole, which grows with its length: a real link, however slow,
    // brings it well within that, while a trickle that keeps just above the
    // pace cannot hold its room for longer.
    arrival.pace.Restart();
    if (arrival.answer && FSettings.replyMinBytesPerSecond > 0) {
        arrival.wholeMs = std::max(0, FSettings.replyWholeFloorMs) +
                          static_cast<long long>(std::uint64_t{length} * 1000 / FSettings.replyMinBytesPerSecond);
        arrival.deadline = arrival.pace.since + std::chrono::milliseconds(arrival.wholeMs);
    }
    std::uint32_t got = probed - leadSize;  // bytes after the lead that came with the probe
    if (!body || (leadSize > 0 && !lead)) {
        body.reset();
        netlog::Report("connection closed: no memory for a body of " + std::to_string(length) + " bytes");
        return false;
    }
    if (leadSize > 0) std::memcpy(lead->FBuffer, probe, leadSize);
    if (got > 0) std::memcpy(body->FBuffer, probe + leadSize, got);
    while (got < total) {
        if (got == body->FSize) {
            const std::uint32_t grown =
                static_cast<std::uint32_t>(std::min<std::uint64_t>(total, std::uint64_t{body->FSize} * 2));
            if (!body->AppendForWriting(grown - body->FSize)) {
                netlog::Report("connection closed: no memory for a body of " + std::to_string(length) + " bytes");
                return false;
            }
        }
        const std::uint32_t part = body->FSize - got;
        if (!arrival.Receive(body->FBuffer + got, part)) {
            arrival.ReportCut(length, leadSize + got + arrival.partial, true, FSettings.receiveTimeoutMs);
            return false;
        }
        got += part;
    }
    return true;
}

bool TanPDUServer::ServeMessage(Arrival& arrival, ListenerState& state, std::uint8_t type, std::uint32_t length)
{
    TanPDUServer& connection = arrival.connection;
    if (type == pdu::kPing) {
        const std::string peer = platform::PeerAddress(connection.Socket());
        auto body = TanFieldWriter::Encode([&](TanFieldWriter& w) { w.Short(peer); });
        connection.SetSendTimeout(FSettings.sendTimeoutMs);
        return body && connection.SendHeader(pdu::kPingReply, body->FSize) == 0 &&
               connection.SendBody(std::move(body)) == 0;
    }
    if (length > FSettings.maxBodyBytes) {
        netlog::Report("connection closed: a message of type " + std::to_string(type) + " announces " +
                       std::to_string(length) + " bytes, more than the " + std::to_string(FSettings.maxBodyBytes) +
                       " allowed");
        return false;
    }
    // Until its fields show otherwise the message is a stranger's: the whole
    // of it has the floor and its length at the minimum rate.
    if (FSettings.messageMinBytesPerSecond > 0)
        arrival.deadline += std::chrono::milliseconds(std::uint64_t{length} * 1000 / FSettings.messageMinBytesPerSecond);
    // Its leading fields: a reply that carries the id of a request this
    // program sent and still waits for is an archive's. While the id is
    // awaited it has no stranger's deadline: it is cut only by silence (the
    // receive time-out), for keeping too slow a pace or for not being whole
    // within the time its length gives it once it has room, and its
    // connection is never closed for room.
    unsigned char probe[kLeadProbe];
    const std::uint32_t probed = std::min(length, kProofBytes);
    if (probed > 0 && !arrival.Receive(probe, probed)) return false;
    if (arrival.lead != nullptr) arrival.lead->Record(pdu::kHeaderSize, probe, probed);
    const int proved =
        state.Prove(arrival.shadow, type, probe, probed, arrival.archive);
    if (proved < 0) return false;
    arrival.answer = proved == 1;
    arrival.beside = proved == 2;
    if (arrival.answer) {
        arrival.deadline = kNoDeadline;
        arrival.pace.bytes = std::max<std::uint32_t>(1, FSettings.replyFloorBytes);
        arrival.pace.ms = std::max(0, FSettings.replyFloorMs);
        arrival.pace.Restart();
        arrival.silenceMs = FSettings.receiveTimeoutMs;
        if (arrival.timeoutMs != FSettings.receiveTimeoutMs) {
            arrival.timeoutMs = FSettings.receiveTimeoutMs;
            connection.SetReceiveTimeout(arrival.timeoutMs);
        }
    }
    std::unique_ptr<TanBufferObject> lead, body;
    if (!ReceiveMessageBody(arrival, type, length, probe, probed, lead, body)) return false;
    state.Received(arrival.shadow);
    // A handler that throws loses its message; the connection serves on.
    HandOver([&] { OnPdu(type, length, std::move(lead), std::move(body)); });
    return true;
}

void TanPDUServer::ReceiveLoop(platform::SocketHandle socket, platform::SocketHandle shadow, std::uint64_t id,
                               const std::atomic<int>& closing)
{
    const std::shared_ptr<ListenerState> state = FState;
    std::shared_ptr<Lead> lead;
    {
        std::lock_guard<std::mutex> guard(state->lock);
        const auto it = state->connections.find(shadow);
        lead = it != state->connections.end() ? it->second.lead : std::make_shared<Lead>();
    }
    TanPDUServer connection(socket, FSettings);
    int silent = 0;  // receive time-outs in a row before a header
    int timeoutMs = FSettings.receiveTimeoutMs;
    while (state->stop.load() == 0) {
        if (timeoutMs != FSettings.receiveTimeoutMs) {
            timeoutMs = FSettings.receiveTimeoutMs;
            connection.SetReceiveTimeout(timeoutMs);
        }
        lead->Restart();
        unsigned char header[pdu::kHeaderSize];
        int error = 0;
        const long first = platform::ReceiveSome(connection.Socket(), header, pdu::kHeaderSize, &error);
        if (first > 0) lead->Record(0, header, static_cast<std::uint32_t>(first));
        if (first < 0 && platform::IsTimeoutError(error)) {
            if (FSettings.idleTimeouts > 0 && ++silent >= FSettings.idleTimeouts) {
                netlog::Report("connection closed: nothing received for " +
                               std::to_string(static_cast<long long>(silent) * FSettings.receiveTimeoutMs) + " ms");
                break;
            }
            continue;
        }
        if (first <= 0) break;
        // A message is arriving: from its first byte it has its deadline.
        if (!state->BeginMessage(shadow)) break;
        silent = 0;
        const Clock::time_point start = Clock::now();
        Arrival arrival{connection,
                        shadow,
                        start + std::chrono::milliseconds(FSettings.messageFloorMs),
                        timeoutMs,
                        state->stop,
                        closing,
                        BodyRoom(FSettings.archiveRoomBytes, FSettings.strangerRoomBytes, state->stop, closing)};
        std::uint8_t type = 0;
        std::uint32_t length = 0;
        arrival.lead = lead.get();
        const bool headed = arrival.Receive(header + first, pdu::kHeaderSize - static_cast<std::uint32_t>(first));
        if (headed) lead->Record(0, header, pdu::kHeaderSize);
        if (headed && !pdu::DecodeHeader(header, type, length)) {
            netlog::Report("connection closed: a header without the magic");
            break;
        }
        if (headed && ServeMessage(arrival, *state, type, length)) {
            state->EndMessage(shadow);
            continue;
        }
        if (!arrival.answer && Clock::now() >= arrival.deadline) {
            const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(arrival.deadline - start).count();
            netlog::Report("connection closed: " +
                           (headed ? "a message of " + std::to_string(length) + " bytes" : std::string("a header")) +
                           " was not whole within " + std::to_string(ms) + " ms");
        }
        break;
    }
    {
        std::lock_guard<std::mutex> guard(state->lock);
        state->connections.erase(shadow);
        platform::CloseSocket(shadow);
        connection.Close();
    }
    platform::PostToMain([state, id] { state->Reap(id); });
    state->live.fetch_sub(1);
}

void TanPDUServer::StopAccepting()
{
    if (FStopped) return;
    FStopped = true;
    const std::shared_ptr<ListenerState> state = FState;
    state->stop.fetch_add(1);
    // Closing a listening socket does not wake a thread blocked in accept;
    // shutting it down does. Accepted connections are shut down so that
    // their receiving threads return from their waits at once.
    Shutdown();
    {
        std::lock_guard<std::mutex> guard(state->lock);
        for (const auto& [s, connection] : state->connections) platform::ShutdownSocket(s);
    }
    platform::WaitProcessingMainEvents([&] { return state->acceptEnded.load() && state->live.load() == 0; },
                                       kStopWaitMs);
    if (state->acceptor.joinable()) state->acceptor.join();
    std::map<std::uint64_t, std::thread> receivers;
    {
        std::lock_guard<std::mutex> guard(state->lock);
        receivers.swap(state->receivers);
    }
    for (auto& [id, t] : receivers)
        if (t.joinable()) t.join();
    Close();
}
