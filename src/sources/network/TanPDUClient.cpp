#include "sources/network/TanPDUClient.h"

#include <array>

#include "platform/MainThread.h"
#include "platform/ThreadCache.h"
#include "sources/network/TanPDUServer.h"

namespace {

constexpr int kSendWaitMs = 50;

// A new connection to the destination, ready for a message; kNoSocket when
// it can't be had.
platform::SocketHandle OpenConnection(const TanNetworkSettings& settings, std::uint16_t port, const std::string& host)
{
    TanPDUServer holder(platform::kNoSocket, settings);
    if (!holder.Create()) return platform::kNoSocket;
    if (holder.SetSendTimeout(settings.sendTimeoutMs) != 0 ||
        (settings.socketBufferBytes > 0 && holder.SetSendBufferSize(settings.socketBufferBytes) != 0) ||
        holder.Connect(port, host) != 0)
        return platform::kNoSocket;  // the holder closes the socket
    return holder.Release();
}

}  // namespace

TanPDUClient::TanPDUClient(const TanNetworkSettings& settings) : FSettings(settings) {}

TanPDUClient::~TanPDUClient()
{
    WaitForSends();
    platform::CloseSocket(FConnection);
}

std::string TanPDUClient::Initialization(std::uint16_t port, const std::string& host)
{
    if (FInitialized) return "Client[ " + FHost + "][" + std::to_string(FPort) + "] has already initialized.";
    WaitForSends();
    FPort = port;
    FHost = host;
    FBusy = 0;
    FPending = 0;
    FInitialized = true;
    return "";
}

void TanPDUClient::Send(std::uint8_t type, std::unique_ptr<TanBufferObject> body)
{
    const bool main = FBusy.load() == 0;
    if (main) FBusy.fetch_add(1);
    FPending.fetch_add(1);
    // The thread goes back to the cache afterwards: its last touch of this
    // client is OnSendDone's (run on it directly when there is no event
    // loop), which the destructor waits for.
    const bool started = platform::ThreadCache::Shared().Run([this, main, type, body = std::move(body)]() mutable {
        const int result = main ? MainSend(type, std::move(body)) : ExtraSend(type, std::move(body));
        platform::PostToMain([this, result, main] { OnSendDone(result, main); });
    });
    // Refused while the program ends: the body went with the task; the send
    // failed.
    if (!started) OnSendDone(-1, main);
}

void TanPDUClient::OnSendDone(int result, bool main)
{
    if (result != 0 && OnFailure) OnFailure(FHost, FPort);
    if (main) FBusy.fetch_sub(1);
    FPending.fetch_sub(1);
}

void TanPDUClient::WaitForSends()
{
    platform::WaitProcessingMainEvents([this] { return FPending.load() <= 0; }, kSendWaitMs);
}

int TanPDUClient::MainSend(std::uint8_t type, std::unique_ptr<TanBufferObject> body)
{
    const std::uint32_t length = body ? body->FSize : 0;
    platform::SocketHandle s = FConnection;
    FConnection = platform::kNoSocket;
    // Nothing is ever expected on the persistent connection: anything
    // readable means the peer closed or reset it, and a header sent there
    // would seem to go out while the body is lost.
    if (s != platform::kNoSocket && platform::IsConnectionStale(s)) {
        platform::CloseSocket(s);
        s = platform::kNoSocket;
    }
    bool headerSent = false;
    if (s != platform::kNoSocket) {
        TanPDUServer persistent(s, FSettings);
        headerSent = persistent.SendHeader(type, length) == 0;  // a failure closes it
        s = persistent.Release();
    }
    if (!headerSent) {
        TanPDUServer fresh(OpenConnection(FSettings, FPort, FHost), FSettings);
        if (fresh.Socket() == platform::kNoSocket || fresh.SendHeader(type, length) != 0) return -1;
        s = fresh.Release();
    }
    TanPDUServer connection(s, FSettings);
    const int result = connection.SendBody(std::move(body));
    FConnection = connection.Release();  // none after a failed body: the next send connects anew
    return result;
}

int TanPDUClient::ExtraSend(std::uint8_t type, std::unique_ptr<TanBufferObject> body)
{
    const std::uint32_t length = body ? body->FSize : 0;
    TanPDUServer holder(OpenConnection(FSettings, FPort, FHost), FSettings);
    if (holder.Socket() == platform::kNoSocket || holder.SendHeader(type, length) != 0) return -1;
    const int result = holder.SendBody(std::move(body));
    holder.Shutdown();
    holder.Close();
    return result;
}

namespace {

// The 32-bit value of a dotted address (0 for any other text).
std::uint32_t AddressValue(const std::string& host)
{
    std::array<std::uint8_t, 4> bytes{};
    platform::ParseIPv4(host, bytes);
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[2]} << 8) |
           std::uint32_t{bytes[3]};
}

}  // namespace

TanPDUClient& TanPDUClients::GetClient(const std::string& host, std::uint16_t port)
{
    const std::uint32_t address = AddressValue(host);
    for (;;) {
        if (const std::unique_ptr<TanPDUClient>& found = FClients[address][port]) return *found;
        // Set up before it can be found: Initialization waits on the main
        // thread, running the work queued for it, and that work may send to
        // this very destination. It then finds no client rather than one
        // without its host, port and failure event, and makes one of its
        // own. The one put in the map first serves on; the other has sent
        // nothing and goes.
        auto client = std::make_unique<TanPDUClient>(FSettings);
        client->OnFailure = [this](const std::string& h, std::uint16_t p) {
            if (OnFailure) OnFailure(h, p);
        };
        client->Initialization(port, host);
        std::unique_ptr<TanPDUClient>& place = FClients[address][port];
        if (!place) {
            place = std::move(client);
            return *place;
        }
        // A client's destructor waits on the main thread too, and what runs
        // meanwhile may clear the map: the spare goes before the client to
        // return is looked up again, and nothing runs between that look-up
        // and the return.
        client.reset();
    }
}

void TanPDUClients::Clear() { FClients.clear(); }
