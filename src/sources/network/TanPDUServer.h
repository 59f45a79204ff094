#pragma once
// One TCP socket with the operations of the message layer: bind and listen
// or connect, send and receive byte runs in chunks of at most 8192 bytes,
// write and read the 12-byte header and the body. Results: 0 success, -1
// failure, 1 (receiving only) nothing arrived within the receive time-out;
// the address and option operations return the system's error code.
//
// As a listener it runs one accepting thread and one receiving thread per
// accepted connection. A receiving thread answers pings itself and hands
// every other message to the main thread (RunOnMain), where the received-PDU
// event runs; what that event throws is reported as the program's exception
// barrier reports it, and the thread serves on. A connection that sends
// nothing for the settings' idle bound is closed. From its first byte a
// message must arrive by its deadline, and while it arrives its connection
// is never closed to make room: at the connection cap only connections idle
// between messages give way (those of peers that are not archives first),
// and one such peer address holds at most its share of the places. A body
// is received into a block that grows as its bytes arrive, within the body
// budget all connections share. A listener runs at most once: StopAccepting
// is final.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/TcpSocket.h"
#include "records/patients/TanBufferObject.h"
#include "sources/network/TanNetworkSettings.h"

class TanPDUServer {
public:
    // A received message; `lead` is null but for a file or range reply
    // whose leading fields were received apart from its file bytes (see
    // ReceiveLoop): then `lead` holds the fields and `body` all after them.
    using PduEvent = std::function<void(std::uint8_t type, std::uint32_t length, std::unique_ptr<TanBufferObject> lead,
                                        std::unique_ptr<TanBufferObject> body)>;

    TanPDUServer();
    // A holder of an existing socket (an accepted or outgoing connection).
    explicit TanPDUServer(platform::SocketHandle socket, const TanNetworkSettings& settings = {});
    ~TanPDUServer();
    TanPDUServer(const TanPDUServer&) = delete;
    TanPDUServer& operator=(const TanPDUServer&) = delete;

    // Socket operations.
    bool Create();
    void Close();
    void Shutdown();
    int Listen(std::uint16_t port, const std::string& address);
    // Gives up after the settings' connect time-out.
    int Connect(std::uint16_t port, const std::string& host);
    int SetReceiveTimeout(int milliseconds);
    int SetSendTimeout(int milliseconds);
    int SetReceiveBufferSize(int bytes);
    int SetSendBufferSize(int bytes);
    int SendBytes(std::uint32_t count, const void* data);
    int ReceiveBytes(std::uint32_t count, void* buffer);
    // On failure the socket is shut down and closed.
    int SendHeader(std::uint8_t type, std::uint32_t length);
    // 1 is passed on with the socket open; a wrong magic or a partial header
    // shuts down and closes the socket.
    int ReceiveHeader(std::uint8_t& type, std::uint32_t& length);
    // Sends the body and releases it whatever the outcome.
    int SendBody(std::unique_ptr<TanBufferObject> body);
    // Receives exactly body.FSize bytes into the body; otherwise shuts down
    // and closes the socket.
    int ReceiveBody(TanBufferObject& body);

    platform::SocketHandle Socket() const { return FSocket; }
    // Takes the socket out of the holder, which then has none.
    platform::SocketHandle Release();

    // Listener operations, on the main thread.
    std::string SetAddress(std::uint16_t port, const std::string& address);
    bool StartAccepting();
    // Shuts the listening socket and every accepted connection down and
    // waits, running the main thread's hand-overs, until every thread of
    // the listener has ended. Hand-overs already under way are delivered.
    void StopAccepting();
    bool Stopped() const { return FStopped; }
    int LiveReceivingThreads() const;
    // The bytes the bodies being received by every listener of the program
    // hold now, and the most they held at once since the last reset.
    static std::uint64_t BodyBytesHeld();
    static std::uint64_t BodyBytesPeak(bool reset = false);

    // The received-PDU event (main thread); the handler owns the body.
    PduEvent OnPduReceived;
    // Whether a peer address is an archive (main thread): its connections
    // give way last at the cap, and it has no share limit. Unbound: none is.
    std::function<bool(const std::string& address)> IsArchive;
    // Observes the size of every send call (for tests and measurements).
    std::function<void(std::size_t)> OnSendCall;

    TanNetworkSettings FSettings;

private:
    struct ListenerState;

    void AcceptLoop();
    void OnAccepted(platform::SocketHandle socket);
    void ReceiveLoop(platform::SocketHandle socket, platform::SocketHandle shadow, std::uint64_t id);
    struct Arrival;
    std::unique_ptr<TanBufferObject> AllocateBody(std::uint32_t length);
    // Receives the rest of a message whose header has arrived and hands it
    // on; false when the connection is to be closed.
    bool ServeMessage(Arrival& arrival, std::uint8_t type, std::uint32_t length);
    // Receives a body of `length` bytes into blocks from AllocateBody, the
    // body's growing as its bytes arrive; false when it failed.
    bool ReceiveMessageBody(Arrival& arrival, std::uint8_t type, std::uint32_t length,
                            std::unique_ptr<TanBufferObject>& lead, std::unique_ptr<TanBufferObject>& body);
    void OnPdu(std::uint8_t type, std::uint32_t length, std::unique_ptr<TanBufferObject> lead,
               std::unique_ptr<TanBufferObject> body);

    platform::SocketHandle FSocket = platform::kNoSocket;
    std::uint16_t FPort = 0;
    std::string FAddress;
    bool FStopped = true;
    std::shared_ptr<ListenerState> FState;
};
