#include "sources/network/TanPDUServer.h"

#include <algorithm>
#include <chrono>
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

using Clock = std::chrono::steady_clock;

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
    // thread closes its own): when it last began a message (or was
    // accepted), and whether it is being closed to make room.
    struct Connection {
        Clock::time_point active;
        bool evicted = false;
    };
    std::map<platform::SocketHandle, Connection> connections;
    std::uint64_t nextId = 1;
    std::atomic<int> live{0};
    std::atomic<int> stop{0};
    std::atomic<bool> acceptEnded{false};

    void Touch(platform::SocketHandle shadow)
    {
        std::lock_guard<std::mutex> guard(lock);
        const auto it = connections.find(shadow);
        if (it != connections.end()) it->second.active = Clock::now();
    }
    // Under the lock: connections served and not being closed.
    int Serving() const
    {
        return static_cast<int>(std::count_if(connections.begin(), connections.end(),
                                              [](const auto& c) { return !c.second.evicted; }));
    }
    // Under the lock: shuts down the connection longest without a message.
    bool EvictOldest()
    {
        auto oldest = connections.end();
        for (auto it = connections.begin(); it != connections.end(); ++it)
            if (!it->second.evicted && (oldest == connections.end() || it->second.active < oldest->second.active))
                oldest = it;
        if (oldest == connections.end()) return false;
        oldest->second.evicted = true;
        platform::ShutdownSocket(oldest->first);
        return true;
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
    {
        // All places taken (idle connections of a careless or hostile peer
        // among them): the one longest without a message makes room.
        std::lock_guard<std::mutex> guard(state->lock);
        if (state->Serving() >= FSettings.maxConnections) {
            netlog::Report("connection closed: " + std::to_string(FSettings.maxConnections) +
                           " connections are already being served; the one longest without a message "
                           "makes room for a new one");
            if (!state->EvictOldest()) {
                platform::ShutdownSocket(socket);
                platform::CloseSocket(socket);
                return;
            }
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
    state->connections[shadow] = ListenerState::Connection{Clock::now(), false};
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

bool TanPDUServer::ReceiveMessageBody(TanPDUServer& connection, std::uint8_t type, std::uint32_t length,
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
        if (connection.ReceiveBytes(probed, probe) != 0) {
            connection.Shutdown();
            return false;
        }
        leadSize = TanQVNProtocolDecoder::DataOffset(type, probe, probed);
    }
    HandOver([&] {
        body = AllocateBody(length - leadSize);
        if (body && leadSize > 0) lead = AllocateBody(leadSize);
    });
    if (!body || (leadSize > 0 && !lead)) {
        body.reset();
        netlog::Report("connection closed: no memory for a body of " + std::to_string(length) + " bytes");
        return false;
    }
    if (probed == 0) return connection.ReceiveBody(*body) == 0;
    if (leadSize > 0) std::memcpy(lead->FBuffer, probe, leadSize);
    const std::uint32_t early = probed - leadSize;  // bytes after the lead that came with the probe
    if (early > 0) std::memcpy(body->FBuffer, probe + leadSize, early);
    if (length == probed) return true;
    if (connection.ReceiveBytes(length - probed, body->FBuffer + early) == 0) return true;
    connection.Shutdown();
    return false;
}

void TanPDUServer::ReceiveLoop(platform::SocketHandle socket, platform::SocketHandle shadow, std::uint64_t id)
{
    const std::shared_ptr<ListenerState> state = FState;
    TanPDUServer connection(socket, FSettings);
    int silent = 0;  // receive time-outs in a row before a header
    while (state->stop.load() == 0) {
        std::uint8_t type = 0;
        std::uint32_t length = 0;
        const int r = connection.ReceiveHeader(type, length);
        if (r == 1) {
            if (FSettings.idleTimeouts > 0 && ++silent >= FSettings.idleTimeouts) {
                netlog::Report("connection closed: nothing received for " +
                               std::to_string(static_cast<long long>(silent) * FSettings.receiveTimeoutMs) + " ms");
                break;
            }
            continue;
        }
        if (r != 0) break;
        silent = 0;
        state->Touch(shadow);
        if (type == pdu::kPing) {
            const std::string peer = platform::PeerAddress(connection.Socket());
            auto body = TanFieldWriter::Encode([&](TanFieldWriter& w) { w.Short(peer); });
            connection.SetSendTimeout(FSettings.sendTimeoutMs);
            if (!body || connection.SendHeader(pdu::kPingReply, body->FSize) != 0 ||
                connection.SendBody(std::move(body)) != 0)
                break;
            continue;
        }
        if (length > FSettings.maxBodyBytes) {
            netlog::Report("connection closed: a message of type " + std::to_string(type) + " announces " +
                           std::to_string(length) + " bytes, more than the " +
                           std::to_string(FSettings.maxBodyBytes) + " allowed");
            break;
        }
        std::unique_ptr<TanBufferObject> lead, body;
        if (!ReceiveMessageBody(connection, type, length, lead, body)) break;
        // A handler that throws loses its message; the connection serves on.
        HandOver([&] { OnPdu(type, length, std::move(lead), std::move(body)); });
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
