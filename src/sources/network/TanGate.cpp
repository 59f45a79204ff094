/*
 * Joins the coder, the clients, the listener and the decoder into one two-way path. A request is
 * encoded first and then handed, with its message type, to the client of its host and port. A
 * received message goes from the listener through OnPduReceived to the decoder, whose events are
 * wired once, at construction, to the owner's. StartListening uses the port and address kept by
 * Initialization, so it comes second.
 */
#include "sources/network/TanGate.h"

#include <cerrno>

#include "platform/TcpSocket.h"
#include "sources/protocol/PduHeader.h"

namespace {

// Passes the decoded objects on when the owner event is bound; unbound, the
// objects are released as the arguments go out of scope.
template <typename Event>
Event Forward(Event& ownerEvent)
{
    // The event is held by reference and tested at each call, so the owner may bind or replace it
    // after construction. The reference points into the gate, which therefore must stay where it
    // is; its copying is deleted.
    return [&ownerEvent](auto... args) {
        if (ownerEvent) ownerEvent(std::move(args)...);
    };
}

}  // namespace

TanGate::TanGate(const TanNetworkSettings& settings) : FSettings(settings), FClients(settings)
{
    FListener.FSettings = settings;
    FDecoder.FLimits = settings.decodeLimits;
    FListener.OnPduReceived = [this](std::uint8_t type, std::uint32_t length, Buffer lead, Buffer body) {
        OnPduReceived(type, length, std::move(lead), std::move(body));
    };
    BindDecoder();
}

// Runs without testing FStopped, because sends can have made clients even when listening never
// began. The decoder's events stay bound here, so the owner's handlers must remain usable until
// this returns.
TanGate::~TanGate()
{
    FClients.OnFailure = nullptr;
    FClients.Clear();
    FListener.StopAccepting();
}

void TanGate::BindDecoder()
{
    FDecoder.OnQueryPatients = Forward(OnQueryPatients);
    FDecoder.OnPatientList = Forward(OnPatientList);
    FDecoder.OnReadFile = Forward(OnReadFile);
    FDecoder.OnFileData = Forward(OnFileData);
    FDecoder.OnReadFileRange = Forward(OnReadFileRange);
    FDecoder.OnFileRangeData = Forward(OnFileRangeData);
    FDecoder.OnReadHeaderInfo = Forward(OnReadHeaderInfo);
    FDecoder.OnHeaderInfo = Forward(OnHeaderInfo);
    FDecoder.OnSendToBurn = Forward(OnSendToBurn);
    FDecoder.OnTextResult = Forward(OnTextResult);
    FDecoder.OnEditSeries = Forward(OnEditSeries);
    FDecoder.OnDeleteSeries = Forward(OnDeleteSeries);
    FDecoder.OnNameList = Forward(OnNameList);
}

std::string TanGate::DiscoverOwnIP(std::uint16_t port, const std::string& serverHost)
{
    if (!FLibrary.Startup(2, 2).empty()) return "FWindowSocketLibrary not Initialized !!!";
    TanPDUServer probe(platform::kNoSocket, FSettings);
    std::string address;
    // The local address exists only while the probe is connected, so it is read before the
    // shutdown and close.
    if (probe.Create() && probe.Connect(port, serverHost) == 0) address = platform::LocalAddress(probe.Socket());
    probe.Shutdown();
    probe.Close();
    return address;
}

// A failed start-up leaves the port and address of an earlier call unchanged.
std::string TanGate::Initialization(std::uint16_t port, const std::string& ownIP)
{
    const std::string text = FLibrary.Startup(2, 2);
    if (text.empty()) {
        FOwnPort = port;
        FOwnIP = ownIP;
    }
    return text;
}

bool TanGate::StartListening()
{
    if (!FStopped) return true;
    // Bound before Clear, which waits for sends already under way, so that their failures are
    // still reported.
    FClients.OnFailure = [this](const std::string& host, std::uint16_t port) {
        if (OnFailure) OnFailure(host, port);
    };
    FClients.Clear();
    FListener.SetAddress(FOwnPort, FOwnIP);
    if (!FListener.StartAccepting()) return false;
    // Set only after success: a failed start can be tried again, for example with another port
    // given to Initialization, and PortTaken can tell why it failed.
    FStopped = false;
    return true;
}

bool TanGate::PortTaken() const { return FStopped && FListener.ListenError() == EADDRINUSE; }

void TanGate::Stop()
{
    if (FStopped) return;
    // Clear runs queued main-thread work while it waits; with the event unbound first, sends that
    // fail during that wait are no longer reported.
    FClients.OnFailure = nullptr;
    FClients.Clear();
    FListener.StopAccepting();
    FStopped = true;
}

void TanGate::OnPduReceived(std::uint8_t type, std::uint32_t, Buffer lead, Buffer body)
{
    // The presence of a lead, not the type, chooses the decoder's entry.
    if (lead) FDecoder.DispatchData(type, std::move(lead), std::move(body));
    else FDecoder.Dispatch(type, std::move(body));
}

// An encoding without a body is refused before any client is looked up or made. An empty result
// means handed over, not delivered: a later failure arrives through OnFailure. The first send to a
// destination makes its client, which can run queued main-thread work before this returns.
std::string TanGate::Send(const std::string& host, std::uint16_t port, std::uint8_t type, TanEncodedBody encoded)
{
    if (!encoded.body) return encoded.error;
    FClients.GetClient(host, port).Send(type, std::move(encoded.body));
    return "";
}

std::string TanGate::SendQueryPatients(const std::string& host, std::uint16_t port, Buffer block, Filters filters,
                                       const std::string& user, const std::string& password)
{
    return Send(host, port, pdu::kQueryPatients,
                TanQVNProtocolCoder::EncodeQueryPatients(std::move(block), std::move(filters), user, password));
}

std::string TanGate::SendReadFile(const std::string& host, std::uint16_t port, Buffer route, Buffer block,
                                  const std::string& path)
{
    return Send(host, port, pdu::kReadFile, TanQVNProtocolCoder::EncodeReadFile(std::move(route), std::move(block), path));
}

// Offset and count are 32-bit, so the last byte a range can start at is 4294967295.
std::string TanGate::SendReadFileRange(const std::string& host, std::uint16_t port, Buffer route, Buffer block,
                                       const std::string& path, std::uint32_t offset, std::uint32_t count,
                                       std::uint8_t flag1, std::uint8_t flag2)
{
    return Send(host, port, pdu::kReadFileRange,
                TanQVNProtocolCoder::EncodeReadFileRange(std::move(route), std::move(block), path, offset, count,
                                                         flag1, flag2));
}

std::string TanGate::SendReadHeaderInfo(const std::string& host, std::uint16_t port, Buffer route, Buffer block,
                                        const std::string& path)
{
    return Send(host, port, pdu::kReadHeaderInfo,
                TanQVNProtocolCoder::EncodeReadHeaderInfo(std::move(route), std::move(block), path));
}

std::string TanGate::SendToBurn(const std::string& host, std::uint16_t port, Buffer route, Buffer block, Names names)
{
    return Send(host, port, pdu::kSendToBurn,
                TanQVNProtocolCoder::EncodeSendToBurn(std::move(route), std::move(block), std::move(names)));
}

// The names, edits and filters are used up even when encoding is refused, so a caller that may
// retry needs its own copies.
std::string TanGate::SendEditSeries(const std::string& host, std::uint16_t port, Buffer route, Buffer block,
                                    Names names, std::unique_ptr<TabEditContainer> edits, Filters filters)
{
    return Send(host, port, pdu::kEditSeries,
                TanQVNProtocolCoder::EncodeEditSeries(std::move(route), std::move(block), std::move(names),
                                                      std::move(edits), std::move(filters)));
}

std::string TanGate::SendDeleteSeries(const std::string& host, std::uint16_t port, Buffer route, Buffer block,
                                      Names names, Filters filters)
{
    // One overlong name stops the whole request: with three names, the second of 256 bytes, no
    // body is made and none of the three is sent.
    return Send(host, port, pdu::kDeleteSeries,
                TanQVNProtocolCoder::EncodeDeleteSeries(std::move(route), std::move(block), std::move(names),
                                                        std::move(filters)));
}
