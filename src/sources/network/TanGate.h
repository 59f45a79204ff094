#pragma once
// The workstation's network endpoint: listens on its own port for replies,
// sends every request to its destination through the clients, decodes every
// received message on the main thread and passes it to its owner through
// one event per message type. Every operation and event runs on the main
// thread; the sends return at once.
//
// Set-up: DiscoverOwnIP when no own address is configured, TgbFreePort for
// the port, Initialization, StartListening, then bind the events. Stop is
// final: a stopped gate is not started again.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sources/network/TanNetworkSettings.h"
#include "sources/network/TanPDUClient.h"
#include "sources/network/TanPDUServer.h"
#include "sources/network/TanWindowSocketLibrary.h"
#include "sources/protocol/TanQVNProtocolCoder.h"
#include "sources/protocol/TanQVNProtocolDecoder.h"

class TanGate {
public:
    using Buffer = std::unique_ptr<TanBufferObject>;
    using Filters = std::unique_ptr<TabFiltersContainer>;
    using Names = std::vector<std::string>;
    using FailureEvent = TanPDUClient::FailureEvent;

    explicit TanGate(const TanNetworkSettings& settings = {});
    ~TanGate();
    TanGate(const TanGate&) = delete;
    TanGate& operator=(const TanGate&) = delete;

    // The address of this machine as seen from the server: the local end of
    // a connection to it. "" when no connection can be made.
    std::string DiscoverOwnIP(std::uint16_t port, const std::string& serverHost);
    // "" on success (port and own address kept), else the start-up text.
    std::string Initialization(std::uint16_t port, const std::string& ownIP);
    bool StartListening();
    // The last StartListening failed because another socket holds the own
    // port.
    bool PortTaken() const;
    // Waits, running the main thread's hand-overs, for every sending and
    // receiving thread; hand-overs under way are still delivered.
    void Stop();

    std::uint16_t OwnPort() const { return FOwnPort; }
    const std::string& OwnIP() const { return FOwnIP; }
    bool Stopped() const { return FStopped; }

    // Sends. Each takes ownership of its arguments and returns "" when the
    // message went to its sending thread, or the coder's reason why it was
    // not sent (a file path or series folder name past 255 bytes).
    std::string SendQueryPatients(const std::string& host, std::uint16_t port, Buffer block, Filters filters,
                                  const std::string& user, const std::string& password);
    std::string SendReadFile(const std::string& host, std::uint16_t port, Buffer route, Buffer block,
                             const std::string& path);
    std::string SendReadFileRange(const std::string& host, std::uint16_t port, Buffer route, Buffer block,
                                  const std::string& path, std::uint32_t offset, std::uint32_t count,
                                  std::uint8_t flag1, std::uint8_t flag2);
    std::string SendReadHeaderInfo(const std::string& host, std::uint16_t port, Buffer route, Buffer block,
                                   const std::string& path);
    std::string SendToBurn(const std::string& host, std::uint16_t port, Buffer route, Buffer block, Names names);
    std::string SendEditSeries(const std::string& host, std::uint16_t port, Buffer route, Buffer block, Names names,
                               std::unique_ptr<TabEditContainer> edits, Filters filters);
    std::string SendDeleteSeries(const std::string& host, std::uint16_t port, Buffer route, Buffer block,
                                 Names names, Filters filters);

    // A send that failed (host, port).
    FailureEvent OnFailure;
    // The owner events, one per decodable type; unbound ones release what
    // was decoded.
    TanQVNProtocolDecoder::QueryPatientsEvent OnQueryPatients;    // 211
    TanQVNProtocolDecoder::PatientListEvent OnPatientList;        // 212
    TanQVNProtocolDecoder::ReadFileEvent OnReadFile;              // 213
    TanQVNProtocolDecoder::FileDataEvent OnFileData;              // 214
    TanQVNProtocolDecoder::ReadFileRangeEvent OnReadFileRange;    // 215
    TanQVNProtocolDecoder::FileRangeDataEvent OnFileRangeData;    // 216
    TanQVNProtocolDecoder::ReadFileEvent OnReadHeaderInfo;        // 217
    TanQVNProtocolDecoder::HeaderInfoEvent OnHeaderInfo;          // 218
    TanQVNProtocolDecoder::SendToBurnEvent OnSendToBurn;          // 221
    TanQVNProtocolDecoder::TextResultEvent OnTextResult;          // 222
    TanQVNProtocolDecoder::EditSeriesEvent OnEditSeries;          // 231
    TanQVNProtocolDecoder::DeleteSeriesEvent OnDeleteSeries;      // 233
    TanQVNProtocolDecoder::NameListEvent OnNameList;              // 235

    // The request ids this program sent and still waits for the replies to,
    // each with the archive it went to (main thread). A message that carries
    // such an id is that archive's reply: its connection is kept and it is
    // heard out while it keeps the floor pace, within the archive's share of
    // the room, as long as the id is awaited; when it is given up, a reply
    // carrying it that is still arriving is cut.
    void AwaitReply(std::uint32_t requestId, const std::string& archive = std::string())
    {
        FListener.AwaitReply(requestId, archive);
    }
    void EndAwait(std::uint32_t requestId) { FListener.EndAwait(requestId); }

    // The listener's received-message entry (main thread).
    void OnPduReceived(std::uint8_t type, std::uint32_t length, Buffer lead, Buffer body);

private:
    std::string Send(const std::string& host, std::uint16_t port, std::uint8_t type, TanEncodedBody encoded);
    void BindDecoder();

    std::uint16_t FOwnPort = 0;
    std::string FOwnIP;
    bool FStopped = true;
    TanNetworkSettings FSettings;
    TanWindowSocketLibrary FLibrary;
    TanPDUClients FClients;
    TanPDUServer FListener;
    TanQVNProtocolDecoder FDecoder;
};
