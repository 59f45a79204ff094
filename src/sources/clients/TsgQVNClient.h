#pragma once
// The remote archives as a patient-list source: every request becomes one
// message of the archive protocol, sent through the client's own gate; every
// reply message the gate decodes becomes one of the client's reply events.
// A query goes to every configured archive; a request about a series to the
// next hop of the series' route.
//
// Each message carries a fresh random 32-bit nonce as the request id of its
// return block (a query one for each archive it goes to; a resend gets a new
// one). A reply is mapped back to the caller's request id through it; a
// reply whose nonce is unknown or already answered is dropped and logged.
// A read's nonce closes with its first reply or when the caller gives the
// read up. A query's takes one patient list from its archive and closes
// then, when the caller queries again with the same request id, when the
// caller gives the query up (it queried again under another id), or when
// too many are open.
// Every open nonce is awaited by the gate's listener, with the archive it
// went to: the listener tells an archive's reply from a stranger's message
// by it as soon as the reply's leading fields arrive, and gives each
// archive's replies their share of the room; a nonce closed while its reply
// is still arriving cuts that reply.
//
// The user name and password go into every query as typed; the password is
// never logged.

#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/Lifetime.h"
#include "sources/clients/TsgClientBasis.h"
#include "sources/network/TanGate.h"

class TsgQVNClient : public TsgClientBasis {
public:
    static constexpr std::uint16_t kDiscoveryPort = 1024;
    // Searches for a listening port when the ports found are taken before
    // the gate listens.
    static constexpr int kPortSearches = 5;
    // Query nonces open at once, for each configured archive.
    static constexpr std::size_t kMaxOpenQueries = 64;

    explicit TsgQVNClient(const TanNetworkSettings& settings = {});
    // Stops the gate, waiting for its threads.
    ~TsgQVNClient() override;

    // "" when listening; else "OwnIP is NULL" (no own address, even after
    // asking the first archive at port 1024), "No free port", or "Cannot
    // listen on " followed by the address. The server list is borrowed.
    std::string Initialization(std::uint16_t port, const std::string& ownIP, const std::vector<std::string>* servers,
                               const std::string& user, const std::string& password);

    void Query(std::uint32_t requestId, const TabFiltersContainer& filters) override;
    void ReadFile(std::uint32_t requestId, const std::string& path, Buffer route) override;
    void ReadFileRange(std::uint32_t requestId, const std::string& path, Buffer route, std::uint64_t offset,
                       std::uint64_t size, std::uint8_t flag1, std::uint8_t flag2) override;
    void ReadHeaderInfo(std::uint32_t requestId, const std::string& path, Buffer route) override;
    void SendToBurn(std::uint32_t requestId, Names names, TanBufferObject& route) override;
    void EditSeries(std::uint32_t requestId, Names names, const TabEditContainer& edits,
                    const TabFiltersContainer& filters, TanBufferObject& route) override;
    void DeleteSeries(std::uint32_t requestId, Names names, const TabFiltersContainer& filters,
                      TanBufferObject& route) override;
    // Closes the nonces of every send of the read.
    void ForgetRead(std::uint32_t requestId) override;
    // Closes the query's nonces: lists still arriving for it are cut.
    void ForgetQuery(std::uint32_t requestId) override;
    bool IsRemote() const override { return true; }

    const std::string& OwnIP() const { return FOwnIP; }
    std::uint16_t ListeningPort() const { return FGate->OwnPort(); }
    std::size_t OpenNonces() const { return FNonces.size(); }

protected:
    // The port the gate is to listen on: the first free one on the address,
    // 0 when there is none. The search frees the port again, so another
    // program may take it before the gate listens (then "Cannot listen on").
    virtual std::uint16_t FindListeningPort(const std::string& address);

private:
    enum class Kind { Query, Read, Text };
    struct Pending {
        std::uint32_t requestId;
        Kind kind;
        // A query's nonce, sent to its one archive: its list is awaited.
        bool listAwaited = false;
    };
    enum EmptyKind { kEmptyQuery, kEmptyFile, kEmptyRange, kEmptyHeader, kEmptyText };

    // A nonce for a request to that archive (dotted address), awaited by the
    // gate from now on.
    std::uint32_t NewNonce(std::uint32_t requestId, Kind kind, const std::string& archive);
    // Closes the query nonces of the caller's request id.
    void EndQueries(std::uint32_t requestId);
    Buffer ReturnBlock(std::uint32_t nonce) const;
    // The next hop of the route (removed from it); "" when the route holds
    // no address.
    static std::string NextHop(TanBufferObject& route);
    // The caller's request id of a returned block (closing a read's nonce);
    // false, logged, for any other block.
    bool TakeNonce(const TanBufferObject* block, const char* what, std::uint32_t& requestId);
    // The same for a patient list: a query's nonce takes the one list of
    // the archive it went to, and closes.
    bool TakeListNonce(const TanBufferObject* block, std::uint32_t& requestId);
    // The query of the nonce was sent: its list is taken when it comes.
    void AwaitList(std::uint32_t nonce);
    void CloseNonce(std::uint32_t nonce);
    // Every nonce leaves the map here, and its reply stops being awaited.
    std::map<std::uint32_t, Pending>::iterator EraseNonce(std::map<std::uint32_t, Pending>::iterator it);
    // A request that could not be sent: its empty reply on the next turn.
    void RefuseLater(std::uint32_t nonce, EmptyKind kind, const std::string& why);
    void BindGate();

    std::unique_ptr<TanGate> FGate;
    std::uint16_t FServerPort = 0;
    std::string FOwnIP;
    const std::vector<std::string>* FServers = nullptr;
    std::string FUser;
    std::string FPassword;
    std::map<std::uint32_t, Pending> FNonces;
    std::vector<std::uint32_t> FQueryOrder;
    // The nonces come from the system's random source, each drawn anew: a
    // reply proves it answers a request of ours by carrying one, so they
    // must not be foretold from those seen before.
    std::random_device FRandom;
    platform::Lifetime FLife;
};
