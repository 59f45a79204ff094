#include "sources/network/TanPDUServer.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <map>
#include <mutex>
#include <thread>
#include <typeinfo>

#include "platform/MainThread.h"
#include "sources/protocol/NetworkLog.h"
#include "sources/protocol/PduHeader.h"
#include "sources/protocol/TanField.h"

namespace {

constexpr std::uint32_t kChunk = 8192;
// The first bytes of a file or range reply read apart: the fields in front
// of its file bytes (a return block of a request id and an address, and the
// byte count) fit well within them.
constexpr std::uint32_t kLeadProbe = 256;
constexpr int kStopWaitMs = 20;
// A body's first block; it doubles as the bytes arrive, up to the length.
constexpr std::uint32_t kFirstBlock = 64 * 1024;

using Clock = std::chrono::steady_clock;

// The bytes held by the bodies being received, program-wide, and those of
// them received from peers that are not archives.
std::atomic<std::uint64_t> gBodyBytes{0};
std::atomic<std::uint64_t> gStrangerBodyBytes{0};
std::atomic<std::uint64_t> gBodyBytesPeak{0};

// Adds n to `held` unless that passes `limit`.
bool TakeWithin(std::atomic<std::uint64_t>& held, std::uint64_t n, std::uint64_t limit)
{
    std::uint64_t now = held.load();
    do {
        if (n > limit || now > limit - n) return false;
    } while (!held.compare_exchange_weak(now, now + n));
    return true;
}

// Told whenever room is given back.
std::mutex gRoomLock;
std::condition_variable gRoomFreed;

// The room a body being received takes in the budget, given back when the
// body has been handed on or dropped.
class BodyRoom {
public:
    BodyRoom(bool archive, std::uint64_t budget, const std::atomic<int>& stop)
        : FArchive(archive), FBudget(budget), FStop(stop)
    {
    }
    ~BodyRoom()
    {
        if (FBytes == 0) return;
        gBodyBytes.fetch_sub(FBytes);
        if (!FArchive) gStrangerBodyBytes.fetch_sub(FBytes);
        { std::lock_guard<std::mutex> guard(gRoomLock); }
        gRoomFreed.notify_all();
    }
    BodyRoom(const BodyRoom&) = delete;
    BodyRoom& operator=(const BodyRoom&) = delete;

    // Takes n more bytes, waiting while they do not fit for other bodies to
    // be handed on; false, taking nothing, when they can never fit, or at
    // the deadline or the listener's stop.
    bool Take(std::uint64_t n, Clock::time_point deadline)
    {
        const std::uint64_t limit = FArchive ? FBudget : FBudget / 2;
        if (n > limit || FBytes > limit - n) return false;
        if (TryTake(n)) return true;
        std::unique_lock<std::mutex> guard(gRoomLock);
        for (;;) {
            if (TryTake(n)) return true;
            if (FStop.load() != 0 || Clock::now() >= deadline) return false;
            gRoomFreed.wait_until(guard, std::min(deadline, Clock::now() + std::chrono::milliseconds(kStopWaitMs)));
        }
    }

private:
    bool TryTake(std::uint64_t n)
    {
        if (!FArchive && !TakeWithin(gStrangerBodyBytes, n, FBudget / 2)) return false;
        if (!TakeWithin(gBodyBytes, n, FBudget)) {
            if (!FArchive) gStrangerBodyBytes.fetch_sub(n);
            return false;
        }
        FBytes += n;
        const std::uint64_t held = gBodyBytes.load();
        std::uint64_t peak = gBodyBytesPeak.load();
        while (held > peak && !gBodyBytesPeak.compare_exchange_weak(peak, held)) {
        }
        return true;
    }

    const bool FArchive;
    const std::uint64_t FBudget;
    const std::atomic<int>& FStop;
    std::uint64_t FBytes = 0;
};

// Receives exactly n bytes before the deadline, lowering the socket's
// receive time-out (its current value in `timeoutMs`) as the deadline nears:
// a byte now and then does not keep a message alive. False when the peer
// closed, the receive failed or the deadline passed.
bool ReceiveBefore(platform::SocketHandle socket, unsigned char* into, std::uint32_t n, Clock::time_point deadline,
                   int& timeoutMs)
{
    std::uint32_t got = 0;
    while (got < n) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return false;
        if (timeoutMs <= 0 || left < timeoutMs) {  // 0: no time-out set
            timeoutMs = static_cast<int>(left);
            platform::SetReceiveTimeout(socket, timeoutMs);
        }
        int error = 0;
        const long r = platform::ReceiveSome(socket, into + got, std::min(n - got, kChunk), &error);
        if (r <= 0) return false;
        got += static_cast<std::uint32_t>(r);
    }
    return true;
}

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
    std::mutex lock;
    std::thread acceptor;
    std::map<std::uint64_t, std::thread> receivers;
    // Each accepted connection still served, by a second descriptor of it
    // through which a stop or an eviction shuts it down (the receiving
    // thread closes its own).
    struct Connection {
        Clock::time_point idleSince;  // when its last message ended, or it was accepted
        std::string peer;
        bool archive = false;
        bool arriving = false;  // a message is arriving: it is not closed for room
        bool evicted = false;   // being closed to make room
    };
    std::map<platform::SocketHandle, Connection> connections;
    std::uint64_t nextId = 1;
    std::atomic<int> live{0};
    std::atomic<int> stop{0};
    std::atomic<bool> acceptEnded{false};

    // A message begins on the connection; false when it is being closed.
    // `archive`: whether its peer is an archive.
    bool BeginMessage(platform::SocketHandle shadow, bool& archive)
    {
        std::lock_guard<std::mutex> guard(lock);
        const auto it = connections.find(shadow);
        if (it == connections.end() || it->second.evicted) return false;
        it->second.arriving = true;
        archive = it->second.archive;
        return true;
    }
    void EndMessage(platform::SocketHandle shadow)
    {
        std::lock_guard<std::mutex> guard(lock);
        const auto it = connections.find(shadow);
        if (it == connections.end()) return;
        it->second.arriving = false;
        it->second.idleSince = Clock::now();
    }
    // Under the lock: whether a new connection from `peer` may be served.
    // A peer that is not an archive holds at most its share of the places,
    // and such peers together three quarters of them: the rest are kept for
    // the archives' replies. When the new connection finds no place, one
    // connection idle between messages is shut down to make room: one of a
    // peer that is not an archive, the one idle longest first; for an
    // archive's connection, an archive's when no other is idle. "" when the
    // new connection may be served, else why not.
    std::string MakeRoom(const std::string& peer, bool archive, int cap, int share)
    {
        int serving = 0;
        int strangers = 0;
        int peers = 0;
        for (const auto& [s, c] : connections) {
            if (c.evicted) continue;
            ++serving;
            if (!c.archive) ++strangers;
            if (c.peer == peer) ++peers;
        }
        if (!archive && share > 0 && share < cap && peers >= share)
            return "its address already holds " + std::to_string(peers) + " connections";
        if (serving < cap && (archive || strangers < cap - cap / 4)) return "";
        auto chosen = connections.end();
        for (auto it = connections.begin(); it != connections.end(); ++it) {
            const Connection& c = it->second;
            if (c.evicted || c.arriving || (c.archive && !archive)) continue;
            if (chosen == connections.end() || (chosen->second.archive && !c.archive) ||
                (chosen->second.archive == c.archive && c.idleSince < chosen->second.idleSince))
                chosen = it;
        }
        if (chosen == connections.end())
            return "no place of the " + std::to_string(cap) + " is free and none of the connections can give way";
        netlog::Report("connection from " + chosen->second.peer + " closed: no place of the " + std::to_string(cap) +
                       " was free; a connection idle between messages makes room for a new one");
        chosen->second.evicted = true;
        platform::ShutdownSocket(chosen->first);
        return "";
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
    if (FState) return false;  // a listener is started at most once
    if (!Create()) return false;
    // With small receive buffers, peers are asked for segments of a quarter
    // of the buffer: a segment larger than half of it (loopback's are 64 KiB)
    // leaves the window shut until the sender's probe timer, some 0.2 s a time.
    if (FSettings.socketBufferBytes > 0)
        platform::SetMaxSegment(FSocket, std::max(536, FSettings.socketBufferBytes / 4));
    if (Listen(FPort, FAddress) != 0) {
        Close();
        return false;
    }
    FState = std::make_shared<ListenerState>();
    FState->acceptor = std::thread([this] { AcceptLoop(); });
    FStopped = false;
    return true;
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
    const bool archive = !peer.empty() && IsArchive && IsArchive(peer);
    {
        std::lock_guard<std::mutex> guard(state->lock);
        const std::string refused =
            state->MakeRoom(peer, archive, FSettings.maxConnections, FSettings.maxConnectionsPerPeer);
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
    state->connections[shadow] = ListenerState::Connection{Clock::now(), peer, archive};
    state->live.fetch_add(1);
    try {
        state->receivers.emplace(id, std::thread([this, socket, shadow, id] { ReceiveLoop(socket, shadow, id); }));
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
// must be whole, and the room its body takes.
struct TanPDUServer::Arrival {
    TanPDUServer& connection;
    Clock::time_point deadline;
    int& timeoutMs;  // the socket's receive time-out now
    BodyRoom room;

    bool Receive(unsigned char* into, std::uint32_t n)
    {
        return ReceiveBefore(connection.Socket(), into, n, deadline, timeoutMs);
    }
};

bool TanPDUServer::ReceiveMessageBody(Arrival& arrival, std::uint8_t type, std::uint32_t length,
                                      std::unique_ptr<TanBufferObject>& lead, std::unique_ptr<TanBufferObject>& body)
{
    // A file or range reply is nearly all file bytes, which its owner takes
    // in a block of their own: its first bytes are read apart, and when they
    // hold the fields in front of the file bytes, those go into a lead block
    // and the file bytes are received straight to the start of the body's
    // block, where they are handed on without being moved.
    unsigned char probe[kLeadProbe];
    std::uint32_t probed = 0;
    std::uint32_t leadSize = 0;
    if (type == pdu::kFileData || type == pdu::kFileRangeData) {
        probed = std::min(length, kLeadProbe);
        if (!arrival.Receive(probe, probed)) return false;
        leadSize = TanQVNProtocolDecoder::DataOffset(type, probe, probed);
    }
    const std::uint32_t total = length - leadSize;
    const auto noRoom = [&] {
        if (Clock::now() < arrival.deadline)
            netlog::Report("connection closed: no room for a body of " + std::to_string(length) + " bytes among the " +
                           std::to_string(FSettings.bodyBudgetBytes) + " that bodies being received may hold");
        return false;
    };
    // The block grows as the bytes arrive: a peer that announces much and
    // sends little holds little. While the budget is taken, the body waits
    // (and its peer with it) for others to be handed on.
    const std::uint32_t first = std::min(total, kFirstBlock);
    if (!arrival.room.Take(first, arrival.deadline)) return noRoom();
    HandOver([&] {
        body = AllocateBody(first);
        if (body && leadSize > 0) lead = AllocateBody(leadSize);
    });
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
            const std::uint32_t more = grown - body->FSize;
            if (!arrival.room.Take(more, arrival.deadline)) return noRoom();
            if (!body->AppendForWriting(more)) {
                netlog::Report("connection closed: no memory for a body of " + std::to_string(length) + " bytes");
                return false;
            }
        }
        const std::uint32_t part = body->FSize - got;
        if (!arrival.Receive(body->FBuffer + got, part)) return false;
        got += part;
    }
    return true;
}

bool TanPDUServer::ServeMessage(Arrival& arrival, std::uint8_t type, std::uint32_t length)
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
    // The whole message has the floor and its length at the minimum rate.
    if (FSettings.messageMinBytesPerSecond > 0)
        arrival.deadline += std::chrono::milliseconds(std::uint64_t{length} * 1000 / FSettings.messageMinBytesPerSecond);
    std::unique_ptr<TanBufferObject> lead, body;
    if (!ReceiveMessageBody(arrival, type, length, lead, body)) return false;
    // A handler that throws loses its message; the connection serves on.
    HandOver([&] { OnPdu(type, length, std::move(lead), std::move(body)); });
    return true;
}

void TanPDUServer::ReceiveLoop(platform::SocketHandle socket, platform::SocketHandle shadow, std::uint64_t id)
{
    const std::shared_ptr<ListenerState> state = FState;
    TanPDUServer connection(socket, FSettings);
    int silent = 0;  // receive time-outs in a row before a header
    int timeoutMs = FSettings.receiveTimeoutMs;
    while (state->stop.load() == 0) {
        if (timeoutMs != FSettings.receiveTimeoutMs) {
            timeoutMs = FSettings.receiveTimeoutMs;
            connection.SetReceiveTimeout(timeoutMs);
        }
        unsigned char header[pdu::kHeaderSize];
        int error = 0;
        const long first = platform::ReceiveSome(connection.Socket(), header, pdu::kHeaderSize, &error);
        if (first < 0 && platform::IsTimeoutError(error)) {
            if (FSettings.idleTimeouts > 0 && ++silent >= FSettings.idleTimeouts) {
                netlog::Report("connection closed: nothing received for " +
                               std::to_string(static_cast<long long>(silent) * FSettings.receiveTimeoutMs) + " ms");
                break;
            }
            continue;
        }
        if (first <= 0) break;
        // A message is arriving: from its first byte it has its deadline,
        // and its connection is not closed to make room until it is served.
        bool archive = false;
        if (!state->BeginMessage(shadow, archive)) break;
        silent = 0;
        const Clock::time_point start = Clock::now();
        Arrival arrival{connection, start + std::chrono::milliseconds(FSettings.messageFloorMs), timeoutMs,
                        BodyRoom(archive, FSettings.bodyBudgetBytes, state->stop)};
        std::uint8_t type = 0;
        std::uint32_t length = 0;
        const bool headed = arrival.Receive(header + first, pdu::kHeaderSize - static_cast<std::uint32_t>(first));
        if (headed && !pdu::DecodeHeader(header, type, length)) {
            netlog::Report("connection closed: a header without the magic");
            break;
        }
        if (headed && ServeMessage(arrival, type, length)) {
            state->EndMessage(shadow);
            continue;
        }
        if (Clock::now() >= arrival.deadline) {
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
