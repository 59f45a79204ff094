#pragma once
// One destination of outgoing messages (host and port) with its persistent
// connection, and the map that finds or creates the client of a destination.
//
// Send runs on the main thread and returns at once; one sending thread per
// message (from the process-wide thread cache) delivers it: on the
// persistent connection when no other message is using it, else on a
// one-shot connection. A send's end is handed to the main thread, where a
// failure raises the failure event. Messages to one destination may
// therefore arrive out of order.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/TcpSocket.h"
#include "records/patients/TanBufferObject.h"
#include "sources/network/TanNetworkSettings.h"

class TanPDUClient {
public:
    using FailureEvent = std::function<void(const std::string& host, std::uint16_t port)>;

    explicit TanPDUClient(const TanNetworkSettings& settings = {});
    // Waits for the pending sends, then closes the persistent connection.
    ~TanPDUClient();
    TanPDUClient(const TanPDUClient&) = delete;
    TanPDUClient& operator=(const TanPDUClient&) = delete;

    // "" on the first call; afterwards the "has already initialized" text,
    // with nothing changed.
    std::string Initialization(std::uint16_t port, const std::string& host);
    // The body belongs to the send path from here on.
    void Send(std::uint8_t type, std::unique_ptr<TanBufferObject> body);
    // On the main thread: waits, running the main thread's hand-overs, until
    // every send of this client has ended.
    void WaitForSends();

    int Busy() const { return FBusy.load(); }
    int Pending() const { return FPending.load(); }
    std::uint16_t Port() const { return FPort; }
    const std::string& Host() const { return FHost; }

    FailureEvent OnFailure;
    TanNetworkSettings FSettings;

private:
    int MainSend(std::uint8_t type, std::unique_ptr<TanBufferObject> body);
    int ExtraSend(std::uint8_t type, std::unique_ptr<TanBufferObject> body);
    void OnSendDone(int result, bool main);

    platform::SocketHandle FConnection = platform::kNoSocket;  // used by one main sending thread at a time
    std::uint16_t FPort = 0;
    std::string FHost;
    std::atomic<int> FBusy{0};
    std::atomic<int> FPending{0};
    bool FInitialized = false;
};

class TanPDUClients {
public:
    explicit TanPDUClients(const TanNetworkSettings& settings = {}) : FSettings(settings) {}
    ~TanPDUClients() { Clear(); }

    // The client of that destination, created and initialised when new; a
    // client is in the map only once its destination and failure event are
    // set.
    TanPDUClient& GetClient(const std::string& host, std::uint16_t port);
    // Destroys every client (each first waiting for its sends).
    void Clear();

    TanPDUClient::FailureEvent OnFailure;
    TanNetworkSettings FSettings;

private:
    std::map<std::uint32_t, std::map<std::uint16_t, std::unique_ptr<TanPDUClient>>> FClients;
};
