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
// nothing for the settings' idle bound is closed.
//
// A connection is a stranger's, whatever its address, until a message on it
// shows in its leading fields that it answers a request this program sent
// and still waits for (one of the awaited request ids, AwaitReply); from then
// on it is an archive's. Such a reply is cut only by silence (the receive
// time-out), when it keeps less than the settings' floor pace or when it is
// not whole within the time its length gives it, and while it arrives its
// connection is never closed to make room, but only as long as its request
// id is awaited: when the id is given up (EndAwait) the reply is cut at
// once, whatever it has taken or waits for, and the log names the cause.
// One request id has one reply arriving at a time; another message carrying
// it meanwhile is a stranger's, but its room is taken in the reply's
// archive's room, and it is cut with the reply's id. A stranger's message
// must be whole by its deadline, from its first byte; strangers' connections
// hold at most three quarters of the places, one address at most its share,
// and they give way to new connections, the oldest first, even while a
// message arrives on them. Before its body is received a message takes room
// for all of it, waiting, holding nothing, in the order of arrival while
// there is none; the body's block still grows only as its bytes arrive.
// Each archive's replies take room in a room of that archive's own (the
// settings' archiveRoomBytes, several of the largest messages), strangers'
// messages in the strangers' room, and a message waits only behind those of
// its own room: one archive's replies never keep another's waiting, and one
// slow reply of an archive leaves room for that archive's others. The
// bodies being received hold at most the archives' room for each archive
// whose replies arrive at once, plus the strangers' room. A listener runs
// at most once: StopAccepting is final.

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
    // The error of the listen of the last StartAccepting, 0 when it listened
    // (EADDRINUSE: another socket holds the port).
    int ListenError() const { return FListenError; }
    // Shuts the listening socket and every accepted connection down and
    // waits, running the main thread's hand-overs, until every thread of
    // the listener has ended. Hand-overs already under way are delivered.
    void StopAccepting();
    bool Stopped() const { return FStopped; }
    int LiveReceivingThreads() const;
    // The room the bodies being received by every listener of the program
    // have taken now in all rooms together (what they may grow to), and the
    // most they took at once since the last reset.
    static std::uint64_t BodyBytesHeld();
    static std::uint64_t BodyBytesPeak(bool reset = false);

    // The request ids whose replies this program waits for, each with the
    // archive the request went to: a reply whose leading fields carry one is
    // that archive's (main thread; the receiving threads read them under the
    // listener's lock). EndAwait cuts a reply carrying the id that is still
    // arriving or waiting for room; a reply already whole is handed on.
    void AwaitReply(std::uint32_t requestId, const std::string& archive = std::string());
    void EndAwait(std::uint32_t requestId);

    // The received-PDU event (main thread); the handler owns the body.
    PduEvent OnPduReceived;
    // Observes the size of every send call (for tests and measurements).
    std::function<void(std::size_t)> OnSendCall;

    TanNetworkSettings FSettings;

private:
    struct ListenerState;

    void AcceptLoop();
    void OnAccepted(platform::SocketHandle socket);
    void ReceiveLoop(platform::SocketHandle socket, platform::SocketHandle shadow, std::uint64_t id,
                     const std::atomic<int>& closing);
    struct Arrival;
    std::unique_ptr<TanBufferObject> AllocateBody(std::uint32_t length);
    // Receives the rest of a message whose header has arrived and hands it
    // on; false when the connection is to be closed.
    bool ServeMessage(Arrival& arrival, ListenerState& state, std::uint8_t type, std::uint32_t length);
    // Takes room for a body of `length` bytes whose first `probed` bytes are
    // in `probe` (which holds 256), then receives it into blocks from
    // AllocateBody, the body's growing as its bytes arrive; false when it
    // failed.
    bool ReceiveMessageBody(Arrival& arrival, std::uint8_t type, std::uint32_t length, unsigned char* probe,
                            std::uint32_t probed, std::unique_ptr<TanBufferObject>& lead,
                            std::unique_ptr<TanBufferObject>& body);
    void OnPdu(std::uint8_t type, std::uint32_t length, std::unique_ptr<TanBufferObject> lead,
               std::unique_ptr<TanBufferObject> body);

    // The listener's state, made by the first AwaitReply or StartAccepting.
    ListenerState& State();

    platform::SocketHandle FSocket = platform::kNoSocket;
    std::uint16_t FPort = 0;
    std::string FAddress;
    bool FStopped = true;
    bool FStarted = false;
    int FListenError = 0;
    std::shared_ptr<ListenerState> FState;
};
