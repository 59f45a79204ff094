/*
 * Connects requesters to clients in both directions. A request first records its id and requester
 * in FOpen, then goes to the client found by id; if there is none, an empty reply is posted
 * instead. A client's reply comes back through the events set in Bind, passes through Deliver, and
 * reaches the requester that Take finds in FOpen. Removed clients wait in FRemoved until no reply
 * is pending or being handed out, and are then destroyed from a posted task. The recursive lock
 * lets a reply handler issue new requests on the same thread.
 */
#include "sources/clients/TsgClientManager.h"

#include <algorithm>

#include "platform/MainThread.h"
#include "sources/clients/TsgLocalClient.h"
#include "sources/clients/TsgLocalDBClient.h"
#include "sources/clients/TsgQVNClient.h"
#include "sources/protocol/NetworkLog.h"

namespace {

// Selects the reply ReplyEmptyLater builds. The header declares that parameter as int because this
// enum is known only here.
enum EmptyKind { kEmptyQuery, kEmptyFile, kEmptyRange, kEmptyHeader };

}  // namespace

TsgClientManager::TsgClientManager() = default;

TsgClientManager::~TsgClientManager()
{
    // The posted tasks capture this manager and are guarded by FLife, so it is ended before the
    // lists they search are emptied.
    FLife.End();
    std::lock_guard<std::recursive_mutex> lock(FLock);
    FClients.clear();
    FRemoved.clear();
}

void TsgClientManager::Bind(TsgClientBasis& client)
{
    // Each event belongs to the client: it hands its reply to Deliver and
    // reads nothing of its own afterwards.
    TsgClientBasis* c = &client;
    // The inner lambda may capture id and list by reference because Deliver runs it before
    // returning. If Take finds no open request, the list is not moved on and is freed when this
    // handler ends.
    client.OnQueryResult = [this, c](std::uint32_t id, TsgClientBasis::PatientList list) {
        Deliver(c, [&] {
            if (TsgRequester* r = Take(id, "query")) r->OnQueryResult(id, std::move(list));
        });
    };
    client.OnFileResult = [this, c](std::uint32_t id, Buffer bytes) {
        Deliver(c, [&] {
            if (TsgRequester* r = Take(id, "file")) r->OnFileResult(id, std::move(bytes));
        });
    };
    client.OnFileRangeResult = [this, c](std::uint32_t id, Buffer bytes, std::uint8_t flag) {
        Deliver(c, [&] {
            if (TsgRequester* r = Take(id, "range")) r->OnFileRangeResult(id, std::move(bytes), flag);
        });
    };
    client.OnHeaderInfoResult = [this, c](std::uint32_t id, TsgClientBasis::HeaderRows rows) {
        Deliver(c, [&] {
            if (TsgRequester* r = Take(id, "header")) r->OnHeaderInfoResult(id, std::move(rows));
        });
    };
    client.OnTextResult = [this, c](std::uint32_t id, std::string text) {
        Deliver(c, [&] {
            if (TsgRequester* r = Take(id, "text")) r->OnTextResult(id, std::move(text));
        });
    };
}

template <class Reply>
void TsgClientManager::Deliver(TsgClientBasis* client, const Reply& reply)
{
    // The lock is held through the handler, which may call back into the manager on this thread; a
    // plain mutex would deadlock there.
    std::lock_guard<std::recursive_mutex> lock(FLock);
    FDelivering.push_back(client);
    // The client is no longer being delivered to however its reply ends (a
    // handler's exception is stopped further up, and the client must still
    // be let go after it).
    struct Delivered {
        std::vector<const TsgClientBasis*>& delivering;
        const TsgClientBasis* client;
        // Removes one entry only. If a client delivers a second reply while its first is still
        // running, it is listed twice, and it must stay listed until the outer reply ends too.
        ~Delivered() { delivering.erase(std::find(delivering.begin(), delivering.end(), client)); }
    };
    {
        const Delivered delivered{FDelivering, client};
        reply();
    }
    // Runs after the entry is gone; before that, Delivering would still be true and a removed
    // client would not be released.
    AfterReply(*client);
}

bool TsgClientManager::Delivering(const TsgClientBasis* client) const
{
    return std::find(FDelivering.begin(), FDelivering.end(), client) != FDelivering.end();
}

std::uint32_t TsgClientManager::AddClient(std::unique_ptr<TsgClientBasis> client)
{
    std::lock_guard<std::recursive_mutex> lock(FLock);
    // Binding comes before the client is listed, so a client that requests can reach already has
    // its events set.
    Bind(*client);
    const std::uint32_t id = client->ClientId();
    FClients.push_back(std::move(client));
    return id;
}

std::uint32_t TsgClientManager::AddLocalClient(const std::string& folder, const std::string& mode)
{
    // Only the exact text "WC" selects the workstation kind; any other text, even an empty one,
    // gives the plain folder client. Open runs before AddClient, so the reply events are not yet
    // bound during it.
    std::unique_ptr<TsgLocalClient> client =
        mode == "WC" ? std::make_unique<TsgWCLocalClient>() : std::make_unique<TsgLocalClient>();
    client->Open(folder);
    return AddClient(std::move(client));
}

std::uint32_t TsgClientManager::AddLocalDBClient(const std::string& databasePath, const TabLocalDBFolders& folders)
{
    std::lock_guard<std::recursive_mutex> lock(FLock);
    auto client = std::make_unique<TsgLocalDBClient>();
    client->Open(databasePath, folders);
    return AddClient(std::move(client));
}

std::int64_t TsgClientManager::AddRemoteClient(std::uint16_t port, const std::string& ownIP,
                                               const std::vector<std::string>* servers)
{
    std::lock_guard<std::recursive_mutex> lock(FLock);
    auto client = std::make_unique<TsgQVNClient>();
    // An empty string means success, so a good start also clears the previous error. On failure
    // the client is destroyed on return without having been bound or listed.
    FLastError = client->Initialization(port, ownIP, servers, FUser, FPassword);
    if (!FLastError.empty()) {
        netlog::Report("remote archive client not started: " + FLastError);
        // The 64-bit return type keeps -1 distinct from every 32-bit client id.
        return -1;
    }
    return AddClient(std::move(client));
}

std::int64_t TsgClientManager::AddRemoteClientWithLogon(std::uint16_t port, const std::string& ownIP,
                                                        const std::vector<std::string>* servers,
                                                        const std::string& user, const std::string& password)
{
    // The logon is stored, so later calls to AddRemoteClient use it as well.
    FUser = user;
    FPassword = password;
    return AddRemoteClient(port, ownIP, servers);
}

int TsgClientManager::IndexOfClient(std::uint32_t clientId) const
{
    // Only FClients is searched, so a removed client is no longer found. The index holds only
    // until the list changes.
    for (std::size_t i = 0; i < FClients.size(); ++i)
        if (FClients[i]->ClientId() == clientId) return static_cast<int>(i);
    return -1;
}

TsgClientBasis* TsgClientManager::Client(std::uint32_t clientId) const
{
    const int index = IndexOfClient(clientId);
    // The pointer survives growth of the list, since the vector moves the owning pointers and not
    // the clients themselves.
    return index < 0 ? nullptr : FClients[static_cast<std::size_t>(index)].get();
}

bool TsgClientManager::IsRemoteRoute(const TanBufferObject* route) const
{
    std::uint32_t clientId = 0;
    // Peeking leaves the route whole, so it can still be used for a read afterwards.
    if (route == nullptr || !TsgClientBasis::PeekClientId(*route, clientId)) return false;
    const TsgClientBasis* client = Client(clientId);
    return client != nullptr && client->IsRemote();
}

void TsgClientManager::RemoveClient(std::uint32_t clientId)
{
    const int index = IndexOfClient(clientId);
    if (index < 0) return;
    // Ownership moves to FRemoved before the emptied slot is erased, so the client stays alive for
    // replies still to come. AfterReply is called at once because an idle client may have no
    // further reply to trigger its release.
    FRemoved.push_back(std::move(FClients[static_cast<std::size_t>(index)]));
    FClients.erase(FClients.begin() + index);
    AfterReply(*FRemoved.back());
}

void TsgClientManager::AfterReply(TsgClientBasis& client)
{
    const auto it = std::find_if(FRemoved.begin(), FRemoved.end(),
                                 [&client](const auto& held) { return held.get() == &client; });
    // All three conditions must hold: the client has been removed, nothing is pending, and none of
    // its replies is on the call stack. With one reply still pending nothing is posted; the check
    // is made again after each delivery.
    if (it == FRemoved.end() || client.PendingReplies() != 0 || Delivering(&client)) return;
    // Not inside the client's own reply: on the next turn, and not while a
    // box opened by one of its replies runs that turn (that reply's end
    // comes here again).
    TsgClientBasis* target = &client;
    platform::PostToMain(FLife.Guard([this, target] {
        std::lock_guard<std::recursive_mutex> lock(FLock);
        // The client is looked up again by address, without touching it first, because two replies
        // may each have posted this task and the earlier one may have freed it. The other
        // conditions are tested again since they can change before the task runs.
        const auto at = std::find_if(FRemoved.begin(), FRemoved.end(),
                                     [target](const auto& held) { return held.get() == target; });
        if (at != FRemoved.end() && (*at)->PendingReplies() == 0 && !Delivering(target)) FRemoved.erase(at);
    }));
}

void TsgClientManager::OpenId(std::uint32_t requestId, TsgRequester& requester, Kind kind)
{
    if (kind == Kind::Query) {
        std::vector<std::uint32_t> earlier;
        for (auto it = FOpen.begin(); it != FOpen.end();) {
            // Other requesters' entries and this requester's own reads stay open.
            if (it->second.requester != &requester || it->second.kind != Kind::Query) {
                ++it;
                continue;
            }
            // If queries 5 and 7 are open and 7 is asked again, both entries are erased but only 5
            // is forgotten in the clients; 7 is about to be reused. The ids are collected first so
            // that no client is called while FOpen is being walked.
            if (it->first != requestId) earlier.push_back(it->first);
            it = FOpen.erase(it);
        }
        // The lists of an earlier query are no longer awaited anywhere: a
        // reply to it still arriving is cut and gives its room back.
        for (const std::uint32_t id : earlier) ForgetInClients(id, Kind::Query);
    }
    // An entry already open under this id is replaced, so its replies go to the new requester.
    FOpen[requestId] = Open{&requester, kind};
}

void TsgClientManager::ForgetInClients(std::uint32_t requestId, Kind kind)
{
    // Removed clients are told too, since they may still hold replies to deliver.
    for (const auto* clients : {&FClients, &FRemoved})
        for (const auto& client : *clients) {
            if (kind == Kind::Query) client->ForgetQuery(requestId);
            else client->ForgetRead(requestId);
        }
}

TsgRequester* TsgClientManager::Take(std::uint32_t requestId, const char* what)
{
    const auto it = FOpen.find(requestId);
    if (it == FOpen.end()) {
        netlog::Report(std::string("client manager: ") + what + " reply for request " + std::to_string(requestId) +
                       ", which is not open; dropped");
        return nullptr;
    }
    // The pointer is copied out first because the erase below invalidates the iterator. A read is
    // closed before its handler runs, so a second reply to it is dropped even if it arrives from
    // inside that handler.
    TsgRequester* requester = it->second.requester;
    if (it->second.kind == Kind::Read) FOpen.erase(it);
    return requester;
}

void TsgClientManager::CloseRequests(const TsgRequester& requester)
{
    std::lock_guard<std::recursive_mutex> lock(FLock);
    // Clients are not told here; a reply that still arrives finds no entry in Take and is dropped.
    for (auto it = FOpen.begin(); it != FOpen.end();)
        it = it->second.requester == &requester ? FOpen.erase(it) : std::next(it);
}

void TsgClientManager::ForgetRead(std::uint32_t requestId)
{
    std::lock_guard<std::recursive_mutex> lock(FLock);
    const auto it = FOpen.find(requestId);
    // The kind is checked so that a query open under the same number is left alone. The clients
    // are told even when the id has already closed.
    if (it != FOpen.end() && it->second.kind == Kind::Read) FOpen.erase(it);
    ForgetInClients(requestId, Kind::Read);
}

void TsgClientManager::ReplyEmptyLater(std::uint32_t requestId, TsgRequester&, int kind)
{
    // Posting keeps the requester from being called back inside its own request. The requester is
    // looked up by id when the task runs, not captured, so one that has closed its requests
    // meanwhile is not called.
    platform::PostToMain(FLife.Guard([this, requestId, kind] {
        std::lock_guard<std::recursive_mutex> lock(FLock);
        TsgRequester* r = Take(requestId, "empty");
        if (!r) return;
        switch (kind) {
        case kEmptyQuery: r->OnQueryResult(requestId, std::make_unique<TabPatientList>()); break;
        case kEmptyFile: r->OnFileResult(requestId, std::make_unique<TanBufferObject>()); break;
        case kEmptyRange: r->OnFileRangeResult(requestId, std::make_unique<TanBufferObject>(), 0); break;
        default: r->OnHeaderInfoResult(requestId, std::make_unique<QVN_dicom::TanDicomFileObjectInfo>()); break;
        }
    }));
}

void TsgClientManager::Query(std::uint32_t requestId, const TabFiltersContainer& filters, std::uint32_t clientId,
                             TsgRequester& requester)
{
    std::lock_guard<std::recursive_mutex> lock(FLock);
    // The id is opened before the client is called, so that a reply fired during the call would
    // already find its requester. The other requests keep this order.
    OpenId(requestId, requester, Kind::Query);
    if (TsgClientBasis* client = Client(clientId)) {
        client->Query(requestId, filters);
        return;
    }
    netlog::Report("client manager: query for client " + std::to_string(clientId) + ", which is not held");
    ReplyEmptyLater(requestId, requester, kEmptyQuery);
}

TsgClientBasis* TsgClientManager::RouteRead(TanBufferObject* route, std::uint32_t requestId, const std::string& path)
{
    std::uint32_t clientId = 0;
    // The id is cut off here, so the client receives only what stood before it: an 8-byte route
    // arrives as its first 4 bytes. A missing route, one under 4 bytes and an unknown id all end
    // in the null return below.
    if (route != nullptr && TsgClientBasis::TakeClientId(*route, clientId))
        if (TsgClientBasis* client = Client(clientId)) return client;
    netlog::Report("client manager: request " + std::to_string(requestId) + " for \"" + path +
                   "\" names no client held; empty reply");
    return nullptr;
}

void TsgClientManager::ReadFile(std::uint32_t requestId, const std::string& path, Buffer route,
                                TsgRequester& requester)
{
    std::lock_guard<std::recursive_mutex> lock(FLock);
    OpenId(requestId, requester, Kind::Read);
    // RouteRead only borrows the route; ownership moves to the client once one is found. Otherwise
    // the route is freed on return.
    if (TsgClientBasis* client = RouteRead(route.get(), requestId, path))
        client->ReadFile(requestId, path, std::move(route));
    else
        ReplyEmptyLater(requestId, requester, kEmptyFile);
}

void TsgClientManager::ReadFileRange(std::uint32_t requestId, const std::string& path, Buffer route,
                                     std::uint64_t offset, std::uint64_t size, std::uint8_t flag1,
                                     std::uint8_t flag2, TsgRequester& requester)
{
    std::lock_guard<std::recursive_mutex> lock(FLock);
    OpenId(requestId, requester, Kind::Read);
    if (TsgClientBasis* client = RouteRead(route.get(), requestId, path))
        client->ReadFileRange(requestId, path, std::move(route), offset, size, flag1, flag2);
    else
        ReplyEmptyLater(requestId, requester, kEmptyRange);
}

void TsgClientManager::ReadHeaderInfo(std::uint32_t requestId, const std::string& path, Buffer route,
                                      TsgRequester& requester)
{
    std::lock_guard<std::recursive_mutex> lock(FLock);
    OpenId(requestId, requester, Kind::Read);
    if (TsgClientBasis* client = RouteRead(route.get(), requestId, path))
        client->ReadHeaderInfo(requestId, path, std::move(route));
    else
        ReplyEmptyLater(requestId, requester, kEmptyHeader);
}

void TsgClientManager::EditSeries(std::uint32_t requestId, Names names, const TabEditContainer& edits,
                                  const TabFiltersContainer& filters, TanBufferObject& route,
                                  std::uint32_t clientId, TsgRequester& requester)
{
    std::lock_guard<std::recursive_mutex> lock(FLock);
    // Opened as a query, so it also closes the requester's earlier query, and its id stays open
    // after the first reply.
    OpenId(requestId, requester, Kind::Query);
    std::uint32_t ignored = 0;
    // The client is chosen by the argument, so the id in the route is only stripped. A route under
    // 4 bytes is emptied and the edit still goes ahead.
    TsgClientBasis::TakeClientId(route, ignored);
    if (TsgClientBasis* client = Client(clientId)) {
        client->EditSeries(requestId, std::move(names), edits, filters, route);
        return;
    }
    netlog::Report("client manager: edit for client " + std::to_string(clientId) + ", which is not held");
    ReplyEmptyLater(requestId, requester, kEmptyQuery);
}

void TsgClientManager::DeleteSeries(std::uint32_t requestId, Names names, const TabFiltersContainer& filters,
                                    TanBufferObject& route, std::uint32_t clientId, TsgRequester& requester)
{
    std::lock_guard<std::recursive_mutex> lock(FLock);
    OpenId(requestId, requester, Kind::Query);
    std::uint32_t ignored = 0;
    // The caller's own route is shortened, so passing the same buffer again would cut 4 more bytes
    // from it.
    TsgClientBasis::TakeClientId(route, ignored);
    if (TsgClientBasis* client = Client(clientId)) {
        client->DeleteSeries(requestId, std::move(names), filters, route);
        return;
    }
    netlog::Report("client manager: delete for client " + std::to_string(clientId) + ", which is not held");
    // The empty patient list stands in for the delete's answer, as deletes are answered through
    // the query event.
    ReplyEmptyLater(requestId, requester, kEmptyQuery);
}
