/*
 * Turns queries and reads on a folder into calls on a gate it owns, and completes the lists the
 * gate sends back. A list arrives in OnGateQuery, which gives it a route, a location status and
 * the folder before firing it. A later read brings the route back, and ListOf recovers from it the
 * token the gate needs. Open comes before the first query, because it installs the callback that
 * carries results out.
 */
#include "sources/clients/TsgLocalClient.h"

#include "records/patients/TabPatientListTools.h"
#include "viewer/TabSourceDicomFileManagerBasis.h"

namespace {

// The list token a read's route names (the route without its client id).
std::string ListOf(const TsgClientBasis::Buffer& route)
{
    if (!route || route->FBuffer == nullptr || route->FSize == 0) return std::string();
    // Built from pointer and size, as the buffer's bytes are not promised to end in a zero.
    return std::string(reinterpret_cast<const char*>(route->FBuffer), route->FSize);
}

}  // namespace

TsgLocalClient::TsgLocalClient() : FGate(std::make_unique<TsgLocalGate>()) {}

TsgLocalClient::~TsgLocalClient() = default;

std::string TsgLocalClient::Open(const std::string& folder)
{
    FFolder = folder;
    // "/data/cd" becomes "/data/cd/"; an empty folder stays empty instead of turning into "/", the
    // file system's root.
    if (!FFolder.empty() && FFolder.back() != '/') FFolder += '/';
    FGate->Open(FFolder);
    FGate->OnQueryResult = [this](std::uint32_t id, PatientList list) { OnGateQuery(id, std::move(list)); };
    ForwardReadReplies(*FGate);
    return std::string();
}

void TsgLocalClient::Query(std::uint32_t requestId, const TabFiltersContainer& filters)
{
    FGate->Query(requestId, filters.Clone());
}

void TsgLocalClient::ReadFile(std::uint32_t requestId, const std::string& path, Buffer route)
{
    // The token is copied out before the route is released, since the gate needs it afterwards.
    const std::string list = ListOf(route);
    route.reset();
    FGate->ReadFile(requestId, path, list);
}

void TsgLocalClient::ReadFileRange(std::uint32_t requestId, const std::string& path, Buffer route,
                                   std::uint64_t offset, std::uint64_t size, std::uint8_t flag1, std::uint8_t)
{
    const std::string list = ListOf(route);
    route.reset();
    FGate->ReadFileRange(requestId, path, offset, size, list,
                         flag1 == TabSourceDicomFileManagerBasis::kAnotherImage);
}

void TsgLocalClient::ReadHeaderInfo(std::uint32_t requestId, const std::string& path, Buffer route)
{
    const std::string list = ListOf(route);
    route.reset();
    FGate->ReadHeaderInfo(requestId, path, list);
}

void TsgLocalClient::SetSourcePath(TabPatientList& list)
{
    for (auto& patient : list.FPatients)
        for (auto& study : patient->FStudies)
            for (auto& series : study->FSeriesList) series->FFolder = FFolder;
}

void TsgLocalClient::OnGateQuery(std::uint32_t requestId, PatientList list)
{
    // A null list is replaced by an empty one, so that the request still gets its result.
    if (!list) list = std::make_unique<TabPatientList>(3);
    auto route = std::make_unique<TanBufferObject>();
    const std::string& token = list->FInstancesToken;
    if (!token.empty())
        route->Append(static_cast<std::uint32_t>(token.size()), reinterpret_cast<const unsigned char*>(token.data()));
    // The client id goes behind the token, never before it: ListOf takes the bytes from the start
    // of the route as the token.
    AppendClientId(*route, ClientId());
    MarkRoute(*list, *route);
    TabPatientListTools().SetLocationStatus(*list, 0);
    SetSourcePath(*list);
    FireQueryResult(requestId, std::move(list));
}
