/*
 * Sends the caller's requests to remote archives and hands each decoded reply back under the
 * caller's own request id. Initialization must succeed before any send, since it settles the
 * address and port that ReturnBlock writes into each message and binds the gate's handlers. A send
 * finds its hop, draws a nonce, and gives the gate a return block that carries it. FNonces joins
 * the two directions: sends fill it, and TakeNonce or TakeListNonce look a reply up there before
 * an event fires. FQueryOrder holds query nonces by age beside it. A failed send ends in
 * RefuseLater, except in Query, which just closes the nonce.
 */
#include "sources/clients/TsgQVNClient.h"

#include <algorithm>

#include "platform/MainThread.h"
#include "sources/network/TgbFreePort.h"
#include "sources/protocol/NetworkLog.h"
#include "sources/protocol/TsgIPAddressList.h"

TsgQVNClient::TsgQVNClient(const TanNetworkSettings& settings)
    : FGate(std::make_unique<TanGate>(settings))
{
}

TsgQVNClient::~TsgQVNClient()
{
    // Closures posted by RefuseLater capture this and are guarded by FLife, so the lifetime ends
    // first. The gate stops next, while the nonce map and the other members its handlers use still
    // exist.
    FLife.End();
    FGate->Stop();
}

namespace {

// Reads back the nonce that ReturnBlock wrote, low byte first: 78 56 34 12 gives 0x12345678. A
// missing or short block gives 0, which NewNonce never hands out, so a lookup with it finds
// nothing.
std::uint32_t NonceOf(const TanBufferObject* block)
{
    if (block == nullptr || block->FSize < 4 || block->FBuffer == nullptr) return 0;
    const unsigned char* p = block->FBuffer;
    // Each byte is widened to 32 unsigned bits before its shift. Left as a promoted int, a top
    // byte of 0x80 or more would be shifted into the sign bit.
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// An archive's address as a route names it ("" for a text that is none).
std::string Dotted(const std::string& text)
{
    std::uint8_t bytes[4];
    return TsgIPAddressList::ParseAddress(text, bytes) ? TsgIPAddressList::FormatAddress(bytes) : std::string();
}

}  // namespace

std::string TsgQVNClient::Initialization(std::uint16_t port, const std::string& ownIP,
                                         const std::vector<std::string>* servers, const std::string& user,
                                         const std::string& password)
{
    FServerPort = port;
    FOwnIP = ownIP;
    FServers = servers;
    FUser = user;
    FPassword = password;
    if ((FOwnIP.empty() || FOwnIP == "0.0.0.0") && FServers != nullptr && !FServers->empty())
        FOwnIP = FGate->DiscoverOwnIP(kDiscoveryPort, FServers->front());
    if (FOwnIP.empty() || FOwnIP == "0.0.0.0") return "OwnIP is NULL";
    // The search frees the port it finds so that the gate can listen on it;
    // another program may take it in between. The search is then made again,
    // a few times at most.
    for (int search = 1;; ++search) {
        const std::uint16_t listening = FindListeningPort(FOwnIP);
        if (listening == 0) return "No free port";
        const std::string text = FGate->Initialization(listening, FOwnIP);
        if (!text.empty()) return text;
        if (FGate->StartListening()) break;
        // Another search helps only when the port was taken; any other listen failure returns at
        // once. With kPortSearches at 5, failures one to four search again and the fifth returns
        // the error.
        if (!FGate->PortTaken() || search == kPortSearches) return "Cannot listen on " + FOwnIP;
        netlog::Report("port " + std::to_string(listening) + " of " + FOwnIP +
                       " was taken before the listen; searching again");
    }
    BindGate();
    return std::string();
}

std::uint16_t TsgQVNClient::FindListeningPort(const std::string& address)
{
    TgbFreePort freePort;
    return freePort.FindFreePort(address);
}

// Walks FQueryOrder instead of the map, so read and text nonces under the same request id stay
// open. It also sweeps out numbers whose map entry has already gone, as happens when RefuseLater
// erases a query nonce from the map alone.
void TsgQVNClient::EndQueries(std::uint32_t requestId)
{
    for (auto it = FQueryOrder.begin(); it != FQueryOrder.end();) {
        const auto open = FNonces.find(*it);
        if (open == FNonces.end() || open->second.requestId == requestId) {
            if (open != FNonces.end()) EraseNonce(open);
            it = FQueryOrder.erase(it);
        } else {
            ++it;
        }
    }
}

// Registers the nonce in the map and with the gate before the caller sends anything, so that even
// a fast reply finds its entry. Query nonces also enter FQueryOrder, where the oldest gives way
// once the limit is reached.
std::uint32_t TsgQVNClient::NewNonce(std::uint32_t requestId, Kind kind, const std::string& archive)
{
    std::uint32_t nonce = 0;
    // Draws again on 0, which NonceOf returns for an unreadable block, and on a number still open,
    // whose entry would otherwise be overwritten and its request lost.
    do nonce = static_cast<std::uint32_t>(FRandom());
    while (nonce == 0 || FNonces.count(nonce) != 0);
    if (kind == Kind::Query) {
        // Open query nonces, kMaxOpenQueries for each archive the queries go to.
        const std::size_t archives = FServers != nullptr ? std::max<std::size_t>(1, FServers->size()) : 1;
        // With three archives the limit is 64 * 3 = 192, so the 193rd query nonce pushes out the
        // first. The pushed-out nonce stops being awaited, and a list that comes for it later is
        // dropped.
        if (FQueryOrder.size() >= kMaxOpenQueries * archives) {
            const auto oldest = FNonces.find(FQueryOrder.front());
            if (oldest != FNonces.end()) EraseNonce(oldest);
            FQueryOrder.erase(FQueryOrder.begin());
        }
        FQueryOrder.push_back(nonce);
    }
    // listAwaited starts false; a patient list is accepted for a query nonce only after AwaitList
    // has set it.
    FNonces[nonce] = Pending{requestId, kind};
    FGate->AwaitReply(nonce, Dotted(archive));
    return nonce;
}

std::map<std::uint32_t, TsgQVNClient::Pending>::iterator
TsgQVNClient::EraseNonce(std::map<std::uint32_t, Pending>::iterator it)
{
    // The key must be read before the erase invalidates the iterator. The next iterator is
    // returned so that ForgetRead can go on with its loop. FQueryOrder is not touched here;
    // CloseNonce clears both.
    FGate->EndAwait(it->first);
    return FNonces.erase(it);
}

// Builds the block by which a reply finds its way back: four nonce bytes, two port bytes, both low
// byte first, then the own address. Nonce 0x12345678 and port 1030 (0x0406) start it as 78 56 34
// 12 06 04. NonceOf depends on the nonce coming first.
TsgQVNClient::Buffer TsgQVNClient::ReturnBlock(std::uint32_t nonce) const
{
    auto block = std::make_unique<TanBufferObject>();
    const std::uint16_t port = FGate->OwnPort();
    const unsigned char head[6] = {static_cast<unsigned char>(nonce),      static_cast<unsigned char>(nonce >> 8),
                                   static_cast<unsigned char>(nonce >> 16), static_cast<unsigned char>(nonce >> 24),
                                   static_cast<unsigned char>(port),       static_cast<unsigned char>(port >> 8)};
    block->Append(6, head);
    TsgIPAddressList stack;
    stack.SetBuffer(block.get());
    stack.Push(FOwnIP);
    return block;
}

// Changes the route it is given: the hop returned is gone from it, so a clone made afterwards
// holds just the hops that remain for the receiver. A route without an address is left as it was.
std::string TsgQVNClient::NextHop(TanBufferObject& route)
{
    TsgIPAddressList stack;
    stack.SetBuffer(&route);
    const std::string hop = stack.Top();
    if (!hop.empty()) stack.Pop();
    return hop;
}

void TsgQVNClient::AwaitList(std::uint32_t nonce)
{
    const auto it = FNonces.find(nonce);
    if (it != FNonces.end()) it->second.listAwaited = true;
}

// Takes the nonce out of both the map and FQueryOrder, so it no longer counts towards the limit. A
// number that is already gone from either is no error.
void TsgQVNClient::CloseNonce(std::uint32_t nonce)
{
    const auto it = FNonces.find(nonce);
    if (it != FNonces.end()) EraseNonce(it);
    FQueryOrder.erase(std::remove(FQueryOrder.begin(), FQueryOrder.end(), nonce), FQueryOrder.end());
}

// Accepts one patient list for each query nonce: closing the nonce on success makes a second list
// with the same nonce unknown. An unknown nonce goes to TakeNonce, which logs and refuses it.
bool TsgQVNClient::TakeListNonce(const TanBufferObject* block, std::uint32_t& requestId)
{
    const auto it = FNonces.find(NonceOf(block));
    if (it == FNonces.end() || it->second.kind != Kind::Query) return TakeNonce(block, "query", requestId);
    // The nonce proves the archive: each archive of a query has its own.
    if (!it->second.listAwaited) {
        netlog::Report("remote archive: query reply with an unknown or answered id; dropped");
        return false;
    }
    // The request id is copied out first, because CloseNonce erases the entry that the iterator
    // points to.
    requestId = it->second.requestId;
    CloseNonce(it->first);
    return true;
}

bool TsgQVNClient::TakeNonce(const TanBufferObject* block, const char* what, std::uint32_t& requestId)
{
    const std::uint32_t nonce = NonceOf(block);
    const auto it = FNonces.find(nonce);
    if (nonce == 0 || it == FNonces.end()) {
        netlog::Report(std::string("remote archive: ") + what + " reply with an unknown or answered id; dropped");
        return false;
    }
    requestId = it->second.requestId;
    // Read and text nonces end with their first reply. They are not in FQueryOrder, so erasing the
    // map entry is enough; query nonces are closed through TakeListNonce.
    if (it->second.kind != Kind::Query) EraseNonce(it);
    return true;
}

// Scans the whole map, since a read sent again under the same request id has a further nonce for
// each send. EraseNonce yields the following entry, so the loop must not advance a second time
// after an erase.
void TsgQVNClient::ForgetRead(std::uint32_t requestId)
{
    for (auto it = FNonces.begin(); it != FNonces.end();)
        it = it->second.kind == Kind::Read && it->second.requestId == requestId ? EraseNonce(it) : std::next(it);
}

void TsgQVNClient::ForgetQuery(std::uint32_t requestId) { EndQueries(requestId); }

// Answers a failed send with an empty result of the matching kind, posted to the main thread so
// that the caller's request method returns before its reply event fires. The nonce carries the
// request id until then.
void TsgQVNClient::RefuseLater(std::uint32_t nonce, EmptyKind kind, const std::string& why)
{
    netlog::Report("remote archive: request not sent (" + why + "); empty reply");
    platform::PostToMain(FLife.Guard([this, nonce, kind] {
        // The nonce is looked up again because the caller may have given the request up in the
        // meantime, through ForgetRead or a new query for instance. Then no empty reply fires.
        const auto it = FNonces.find(nonce);
        if (it == FNonces.end()) return;
        const std::uint32_t id = it->second.requestId;
        // Erased before the event fires, so a handler that starts a new request finds this one
        // already closed.
        EraseNonce(it);
        switch (kind) {
        case kEmptyQuery: FireQueryResult(id, std::make_unique<TabPatientList>()); break;
        case kEmptyFile: FireFileResult(id, std::make_unique<TanBufferObject>()); break;
        case kEmptyRange: FireFileRangeResult(id, std::make_unique<TanBufferObject>(), 0); break;
        case kEmptyHeader: FireHeaderInfoResult(id, std::make_unique<QVN_dicom::TanDicomFileObjectInfo>()); break;
        case kEmptyText: FireTextResult(id, std::string()); break;
        }
    }));
}

// Sends the same filters to each configured archive, each message with its own clone and nonce, so
// one request id may get several results. An archive that cannot be reached has its nonce closed
// and a log line written, while the others go on; no empty result fires for it.
void TsgQVNClient::Query(std::uint32_t requestId, const TabFiltersContainer& filters)
{
    if (FServers == nullptr || FServers->empty()) return;
    // A new query of the same caller id ends the replies to its last one.
    EndQueries(requestId);
    // Each archive gets a nonce of its own: its list proves by it which
    // archive it answers for, and takes room in that archive's share.
    for (const std::string& server : *FServers) {
        const std::uint32_t nonce = NewNonce(requestId, Kind::Query, server);
        const std::string error =
            FGate->SendQueryPatients(server, FServerPort, ReturnBlock(nonce), filters.Clone(), FUser, FPassword);
        if (!error.empty()) {
            netlog::Report("remote archive: query to " + server + " not sent: " + error);
            CloseNonce(nonce);
        } else {
            AwaitList(nonce);
        }
    }
}

// The nonce is drawn even when there is no hop, because RefuseLater needs an entry to find the
// request id by. A null route counts as one without a hop and returns before the route is used.
void TsgQVNClient::ReadFile(std::uint32_t requestId, const std::string& path, Buffer route)
{
    const std::string hop = route ? NextHop(*route) : std::string();
    const std::uint32_t nonce = NewNonce(requestId, Kind::Read, hop);
    if (hop.empty()) return RefuseLater(nonce, kEmptyFile, "no next hop for \"" + path + "\"");
    const std::string error = FGate->SendReadFile(hop, FServerPort, route->Clone(true), ReturnBlock(nonce), path);
    if (!error.empty()) RefuseLater(nonce, kEmptyFile, error);
}

void TsgQVNClient::ReadFileRange(std::uint32_t requestId, const std::string& path, Buffer route,
                                 std::uint64_t offset, std::uint64_t size, std::uint8_t flag1, std::uint8_t flag2)
{
    const std::string hop = route ? NextHop(*route) : std::string();
    const std::uint32_t nonce = NewNonce(requestId, Kind::Read, hop);
    if (hop.empty()) return RefuseLater(nonce, kEmptyRange, "no next hop for \"" + path + "\"");
    // The message holds offset and size as 32-bit values. An offset of 0xFFFFFFFF still passes;
    // 0x100000000 would be cut to 0 by the cast and read from the start of the file, so it is
    // refused.
    if (offset > 0xFFFFFFFFull || size > 0xFFFFFFFFull)
        return RefuseLater(nonce, kEmptyRange, "range of \"" + path + "\" past 4 GiB");
    const std::string error =
        FGate->SendReadFileRange(hop, FServerPort, route->Clone(true), ReturnBlock(nonce), path,
                                 static_cast<std::uint32_t>(offset), static_cast<std::uint32_t>(size), flag1, flag2);
    if (!error.empty()) RefuseLater(nonce, kEmptyRange, error);
}

void TsgQVNClient::ReadHeaderInfo(std::uint32_t requestId, const std::string& path, Buffer route)
{
    const std::string hop = route ? NextHop(*route) : std::string();
    const std::uint32_t nonce = NewNonce(requestId, Kind::Read, hop);
    if (hop.empty()) return RefuseLater(nonce, kEmptyHeader, "no next hop for \"" + path + "\"");
    const std::string error =
        FGate->SendReadHeaderInfo(hop, FServerPort, route->Clone(true), ReturnBlock(nonce), path);
    if (!error.empty()) RefuseLater(nonce, kEmptyHeader, error);
}

// Takes the hop off the caller's own route, which is passed by reference: a second call with the
// same route object would go to the hop after it.
void TsgQVNClient::SendToBurn(std::uint32_t requestId, Names names, TanBufferObject& route)
{
    const std::string hop = NextHop(route);
    const std::uint32_t nonce = NewNonce(requestId, Kind::Text, hop);
    if (hop.empty()) return RefuseLater(nonce, kEmptyText, "no next hop for a burn request");
    const std::string error =
        FGate->SendToBurn(hop, FServerPort, route.Clone(true), ReturnBlock(nonce), std::move(names));
    if (!error.empty()) RefuseLater(nonce, kEmptyText, error);
}

// The answer is a patient list, so this runs as a query: it ends open queries of the same request
// id and takes its result through TakeListNonce. Unlike Query, a failed send is answered with an
// empty list. The edits and filters are copied; the caller's route loses its first hop.
void TsgQVNClient::EditSeries(std::uint32_t requestId, Names names, const TabEditContainer& edits,
                              const TabFiltersContainer& filters, TanBufferObject& route)
{
    EndQueries(requestId);
    const std::string hop = NextHop(route);
    const std::uint32_t nonce = NewNonce(requestId, Kind::Query, hop);
    if (hop.empty()) return RefuseLater(nonce, kEmptyQuery, "no next hop for an edit request");
    const std::string error = FGate->SendEditSeries(hop, FServerPort, route.Clone(true), ReturnBlock(nonce),
                                                    std::move(names), std::make_unique<TabEditContainer>(edits),
                                                    filters.Clone());
    if (!error.empty()) RefuseLater(nonce, kEmptyQuery, error);
    else AwaitList(nonce);
}

// Follows the same path as EditSeries, without edits: the reply is a patient list and replaces any
// query still open under this request id.
void TsgQVNClient::DeleteSeries(std::uint32_t requestId, Names names, const TabFiltersContainer& filters,
                                TanBufferObject& route)
{
    EndQueries(requestId);
    const std::string hop = NextHop(route);
    const std::uint32_t nonce = NewNonce(requestId, Kind::Query, hop);
    if (hop.empty()) return RefuseLater(nonce, kEmptyQuery, "no next hop for a delete request");
    const std::string error = FGate->SendDeleteSeries(hop, FServerPort, route.Clone(true), ReturnBlock(nonce),
                                                      std::move(names), filters.Clone());
    if (!error.empty()) RefuseLater(nonce, kEmptyQuery, error);
    else AwaitList(nonce);
}

// Connects each decoded reply to its event. Each handler resolves the nonce first and returns
// without an event when it is unknown, so what came with a dropped reply is released as the
// handler ends.
void TsgQVNClient::BindGate()
{
    FGate->OnPatientList = [this](Buffer block, Buffer route, std::unique_ptr<TabPatientList> list) {
        std::uint32_t id = 0;
        if (!TakeListNonce(block.get(), id)) return;
        // A missing route or list is replaced by an empty one, because both are dereferenced below
        // and the list is handed on to the requester. The client id must be on the route before
        // MarkRoute applies it to the list.
        if (!route) route = std::make_unique<TanBufferObject>();
        AppendClientId(*route, ClientId());
        if (!list) list = std::make_unique<TabPatientList>();
        MarkRoute(*list, *route);
        FireQueryResult(id, std::move(list));
    };
    FGate->OnFileData = [this](Buffer block, Buffer bytes) {
        std::uint32_t id = 0;
        if (TakeNonce(block.get(), "file", id)) FireFileResult(id, std::move(bytes));
    };
    FGate->OnFileRangeData = [this](Buffer block, Buffer bytes, std::uint8_t flag) {
        std::uint32_t id = 0;
        if (TakeNonce(block.get(), "range", id)) FireFileRangeResult(id, std::move(bytes), flag);
    };
    FGate->OnHeaderInfo = [this](Buffer block, HeaderRows rows) {
        std::uint32_t id = 0;
        if (TakeNonce(block.get(), "header", id)) FireHeaderInfoResult(id, std::move(rows));
    };
    FGate->OnTextResult = [this](Buffer block, std::string text) {
        std::uint32_t id = 0;
        if (TakeNonce(block.get(), "text", id)) FireTextResult(id, std::move(text));
    };
}
