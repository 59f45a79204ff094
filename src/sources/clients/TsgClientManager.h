#pragma once
// Holds the clients of the running program, routes every request to its
// client and hands every reply to the requester of its request id.
//
// Request ids come from TabRequestIds. A request opens its id for its
// requester; a reply whose id is not open (unknown, already answered, or of
// a requester that has gone) is dropped and logged. A read's id closes with
// its first reply; a query's stays open for the replies of every archive
// until its requester queries again (or closes its requests). Edit and
// delete requests are answered with a query reply and count as queries.
//
// A read is routed by the client id in its route's last 4 bytes, a query,
// edit or delete by its client id argument. A request for a client that is
// not held gets the empty reply of its kind on the main loop's next turn.
//
// Everything runs on the main thread. One re-entrant lock is held during
// each routed request and each forwarded reply: a requester may ask again
// from inside a reply.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Lifetime.h"
#include "sources/clients/TsgClientBasis.h"
#include "sources/clients/TsgRequester.h"
#include "sources/localdb/TabLocalDBFolders.h"

class TsgClientManager {
public:
    using Buffer = TsgClientBasis::Buffer;
    using Names = TsgClientBasis::Names;

    TsgClientManager();
    // Destroys every client (replies still waiting are dropped).
    ~TsgClientManager();
    TsgClientManager(const TsgClientManager&) = delete;
    TsgClientManager& operator=(const TsgClientManager&) = delete;

    // A folder or CD client on the folder: the workstation-client kind when
    // the mode text is "WC". Returns its client id.
    std::uint32_t AddLocalClient(const std::string& folder, const std::string& mode);
    // A local-database client on the database's INI table (the file's path),
    // with the folders its editor moves failing files to. The client is
    // added even when the table does not open; its queries then reply empty
    // lists. Returns its client id.
    std::uint32_t AddLocalDBClient(const std::string& databasePath, const TabLocalDBFolders& folders = {});
    // A remote-archive client; -1, with the reason in LastError(), when it
    // cannot start. The server list is borrowed and must outlive the client.
    std::int64_t AddRemoteClient(std::uint16_t port, const std::string& ownIP,
                                 const std::vector<std::string>* servers);
    std::int64_t AddRemoteClientWithLogon(std::uint16_t port, const std::string& ownIP,
                                          const std::vector<std::string>* servers, const std::string& user,
                                          const std::string& password);
    // Takes a client made elsewhere (binds its replies, appends it).
    std::uint32_t AddClient(std::unique_ptr<TsgClientBasis> client);
    const std::string& LastError() const { return FLastError; }

    // List index of the client, or -1.
    int IndexOfClient(std::uint32_t clientId) const;
    TsgClientBasis* Client(std::uint32_t clientId) const;
    // Takes the client out: it gets no new request; it is destroyed once its
    // waiting replies have been delivered.
    void RemoveClient(std::uint32_t clientId);
    // Clients taken out and not yet destroyed.
    std::size_t RemovedClients() const { return FRemoved.size(); }
    // Whether the route leads to a remote archive: the client it names is
    // held and is a remote one.
    bool IsRemoteRoute(const TanBufferObject* route) const;

    void Query(std::uint32_t requestId, const TabFiltersContainer& filters, std::uint32_t clientId,
               TsgRequester& requester);
    // The route is handed over.
    void ReadFile(std::uint32_t requestId, const std::string& path, Buffer route, TsgRequester& requester);
    void ReadFileRange(std::uint32_t requestId, const std::string& path, Buffer route, std::uint64_t offset,
                       std::uint64_t size, std::uint8_t flag1, std::uint8_t flag2, TsgRequester& requester);
    void ReadHeaderInfo(std::uint32_t requestId, const std::string& path, Buffer route, TsgRequester& requester);
    // The route is lent; its last 4 bytes are removed.
    void EditSeries(std::uint32_t requestId, Names names, const TabEditContainer& edits,
                    const TabFiltersContainer& filters, TanBufferObject& route, std::uint32_t clientId,
                    TsgRequester& requester);
    void DeleteSeries(std::uint32_t requestId, Names names, const TabFiltersContainer& filters,
                      TanBufferObject& route, std::uint32_t clientId, TsgRequester& requester);

    // Closes every id the requester holds open (a requester that goes away
    // calls it first).
    void CloseRequests(const TsgRequester& requester);
    // The requester no longer waits for the read `requestId`: its id closes
    // and every client forgets what it keeps for the read's replies.
    void ForgetRead(std::uint32_t requestId);
    bool IsOpen(std::uint32_t requestId) const { return FOpen.count(requestId) != 0; }

    const std::vector<std::unique_ptr<TsgClientBasis>>& Clients() const { return FClients; }

private:
    enum class Kind { Query, Read };
    struct Open {
        TsgRequester* requester;
        Kind kind;
    };

    void Bind(TsgClientBasis& client);
    // A query's id closes the requester's earlier queries: every client
    // forgets them too.
    void OpenId(std::uint32_t requestId, TsgRequester& requester, Kind kind);
    // Every client forgets what it keeps for the replies of that id.
    void ForgetInClients(std::uint32_t requestId, Kind kind);
    // The requester of an open id (closing a read's); null, logged, for any
    // other id.
    TsgRequester* Take(std::uint32_t requestId, const char* what);
    // Hands one of the client's replies to its requester. The requester may
    // open a box whose event loop removes the client: a removed client is
    // freed only after the replies it is handing out have returned.
    template <class Reply>
    void Deliver(TsgClientBasis* client, const Reply& reply);
    void AfterReply(TsgClientBasis& client);
    bool Delivering(const TsgClientBasis* client) const;
    TsgClientBasis* RouteRead(TanBufferObject* route, std::uint32_t requestId, const std::string& path);
    void ReplyEmptyLater(std::uint32_t requestId, TsgRequester& requester, int kind);

    std::vector<std::unique_ptr<TsgClientBasis>> FClients;
    std::vector<std::unique_ptr<TsgClientBasis>> FRemoved;
    // The clients whose replies are being handed out, once per reply.
    std::vector<const TsgClientBasis*> FDelivering;
    std::map<std::uint32_t, Open> FOpen;
    std::recursive_mutex FLock;
    std::string FUser;
    std::string FPassword;
    std::string FLastError;
    platform::Lifetime FLife;
};
