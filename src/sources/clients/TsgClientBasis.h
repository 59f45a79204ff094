#pragma once
// The request interface of every patient-list source: a folder or CD, the
// local database, the remote archives. A request returns at once; its answer
// comes later, on the main thread, through one of the reply events, with the
// request id the requester gave. What a reply hands over (patient lists, byte
// buffers, header rows) belongs to the receiver.
//
// A series' route (its source address) is a byte buffer ending in the 4-byte
// id of the client that listed the series (little-endian). Before it: for a
// remote archive's series, zero or more IPv4 addresses of 4 bytes, the last
// the next hop towards the archive; for a folder's or CD's, the identity of
// its medium (TsgLocalClient). Which it is, the client tells (IsRemote), not
// the route's length.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dicom/files/TanDicomFileObjectInfo.h"
#include "records/patients/TabEditContainer.h"
#include "records/patients/TabFiltersContainer.h"
#include "records/patients/TabPatientList.h"
#include "records/patients/TanBufferObject.h"

class TsgBasisLocalGate;

class TsgClientBasis {
public:
    using Buffer = std::unique_ptr<TanBufferObject>;
    using PatientList = std::unique_ptr<TabPatientList>;
    using HeaderRows = std::unique_ptr<QVN_dicom::TanDicomFileObjectInfo>;
    using Names = std::vector<std::string>;

    using QueryResultEvent = std::function<void(std::uint32_t requestId, PatientList list)>;
    using FileResultEvent = std::function<void(std::uint32_t requestId, Buffer bytes)>;
    using FileRangeResultEvent = std::function<void(std::uint32_t requestId, Buffer bytes, std::uint8_t flag)>;
    using HeaderInfoResultEvent = std::function<void(std::uint32_t requestId, HeaderRows rows)>;
    using TextResultEvent = std::function<void(std::uint32_t requestId, std::string text)>;

    // The client id comes from a program-wide counter: no two clients of one
    // run share one.
    TsgClientBasis();
    virtual ~TsgClientBasis() = default;
    TsgClientBasis(const TsgClientBasis&) = delete;
    TsgClientBasis& operator=(const TsgClientBasis&) = delete;

    std::uint32_t ClientId() const { return FClientId; }

    // The requests; the base class answers none of them. A read request's
    // route is handed over, an edit or delete request's route lent.
    virtual void Query(std::uint32_t requestId, const TabFiltersContainer& filters);
    virtual void ReadFile(std::uint32_t requestId, const std::string& path, Buffer route);
    virtual void ReadFileRange(std::uint32_t requestId, const std::string& path, Buffer route, std::uint64_t offset,
                               std::uint64_t size, std::uint8_t flag1, std::uint8_t flag2);
    virtual void ReadHeaderInfo(std::uint32_t requestId, const std::string& path, Buffer route);
    virtual void SendToBurn(std::uint32_t requestId, Names names, TanBufferObject& route);
    virtual void EditSeries(std::uint32_t requestId, Names names, const TabEditContainer& edits,
                            const TabFiltersContainer& filters, TanBufferObject& route);
    virtual void DeleteSeries(std::uint32_t requestId, Names names, const TabFiltersContainer& filters,
                              TanBufferObject& route);

    // The requester gave the read `requestId` up: what the client keeps to
    // map its replies may go (a late reply is then dropped). Nothing by
    // default.
    virtual void ForgetRead(std::uint32_t /*requestId*/) {}
    // The requester no longer waits for the lists of its query `requestId`
    // (it has queried again under another id, or gone): the same for the
    // query's replies. Nothing by default.
    virtual void ForgetQuery(std::uint32_t /*requestId*/) {}

    // Replies computed or sent for but not yet delivered (a client is only
    // destroyed when it has none).
    virtual std::size_t PendingReplies() const { return 0; }

    // Whether the client reaches remote archives (its routes hold addresses).
    virtual bool IsRemote() const { return false; }

    // Gives every series of the list its own copy of the route.
    static void MarkRoute(TabPatientList& list, const TanBufferObject& route);
    // A route of the 4-byte client id alone.
    static Buffer ClientRoute(std::uint32_t clientId);
    // Appends the 4-byte client id to a route.
    static void AppendClientId(TanBufferObject& route, std::uint32_t clientId);
    // Reads and removes the route's last 4 bytes; false, with the route
    // emptied, when it holds fewer.
    static bool TakeClientId(TanBufferObject& route, std::uint32_t& clientId);
    // Reads the route's last 4 bytes; false when it holds fewer.
    static bool PeekClientId(const TanBufferObject& route, std::uint32_t& clientId);

    QueryResultEvent OnQueryResult;
    FileResultEvent OnFileResult;
    FileRangeResultEvent OnFileRangeResult;
    HeaderInfoResultEvent OnHeaderInfoResult;
    TextResultEvent OnTextResult;

protected:
    void FireQueryResult(std::uint32_t requestId, PatientList list);
    void FireFileResult(std::uint32_t requestId, Buffer bytes);
    void FireFileRangeResult(std::uint32_t requestId, Buffer bytes, std::uint8_t flag);
    void FireHeaderInfoResult(std::uint32_t requestId, HeaderRows rows);
    void FireTextResult(std::uint32_t requestId, std::string text);
    // Passes a local gate's file, range and header replies on as this
    // client's; the query replies are the client's own to finish.
    void ForwardReadReplies(TsgBasisLocalGate& gate);

private:
    std::uint32_t FClientId;
};
