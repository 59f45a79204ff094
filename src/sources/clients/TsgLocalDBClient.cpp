/*
 * Passes queries, reads, edits and deletes on to the gate it owns and marks the lists that come
 * back. Queries, edits and deletes share one way out, OnGateQuery, which adds route and location
 * status before firing the result. Reads go by path alone, so the route handed in is simply
 * released. Open installs the callbacks and therefore comes before any request.
 */
#include "sources/clients/TsgLocalDBClient.h"

#include "records/patients/TabPatientListTools.h"
#include "sources/protocol/NetworkLog.h"

TsgLocalDBClient::TsgLocalDBClient() : FGate(std::make_unique<TsgLocalDBGate>()) {}

TsgLocalDBClient::~TsgLocalDBClient() = default;

std::string TsgLocalDBClient::Open(const std::string& path, const TabLocalDBFolders& folders)
{
    FDatabasePath = path;
    FGate->SetFolders(folders);
    const std::string opened = FGate->Open(path);
    // A failed open does not end the method: the callbacks below are still bound, so that later
    // requests are answered.
    if (!opened.empty()) netlog::Report("local database: " + opened);
    FGate->OnQueryResult = [this](std::uint32_t id, PatientList list) { OnGateQuery(id, std::move(list)); };
    ForwardReadReplies(*FGate);
    return std::string();
}

void TsgLocalDBClient::Query(std::uint32_t requestId, const TabFiltersContainer& filters)
{
    FGate->Query(requestId, filters.Clone());
}

void TsgLocalDBClient::ReadFile(std::uint32_t requestId, const std::string& path, Buffer route)
{
    route.reset();
    FGate->ReadFile(requestId, path);
}

void TsgLocalDBClient::ReadFileRange(std::uint32_t requestId, const std::string& path, Buffer route,
                                     std::uint64_t offset, std::uint64_t size, std::uint8_t, std::uint8_t)
{
    route.reset();
    FGate->ReadFileRange(requestId, path, offset, size);
}

void TsgLocalDBClient::ReadHeaderInfo(std::uint32_t requestId, const std::string& path, Buffer route)
{
    route.reset();
    FGate->ReadHeaderInfo(requestId, path);
}

void TsgLocalDBClient::EditSeries(std::uint32_t requestId, Names names, const TabEditContainer& edits,
                                  const TabFiltersContainer& filters, TanBufferObject&)
{
    // The gate takes ownership of the texts and filters, while the caller's are const references,
    // hence the clones.
    FGate->EditSeries(requestId, names, edits.Clone(), filters.Clone());
}

void TsgLocalDBClient::DeleteSeries(std::uint32_t requestId, Names names, const TabFiltersContainer& filters,
                                    TanBufferObject&)
{
    FGate->DeleteSeries(requestId, names, filters.Clone());
}

void TsgLocalDBClient::OnGateQuery(std::uint32_t requestId, PatientList list)
{
    if (!list) list = std::make_unique<TabPatientList>(0);
    // Route and status are written before the list is moved into FireQueryResult; afterwards it is
    // no longer this method's to change.
    MarkRoute(*list, *ClientRoute(ClientId()));
    TabPatientListTools().SetLocationStatus(*list, 0);
    FireQueryResult(requestId, std::move(list));
}
