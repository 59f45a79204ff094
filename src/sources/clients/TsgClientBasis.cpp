/*
 * Gives every client its id, request methods that do nothing until a subclass overrides them, and
 * the handling of routes and reply events. A client's id is appended to a route, and MarkRoute
 * copies that route to each series of a list. When a read brings the route back, the id is peeked
 * at or cut off its end to find the client again. Replies leave through the Fire methods, which
 * move ownership to whichever handler is set.
 */
#include "sources/clients/TsgClientBasis.h"

#include <atomic>
#include <utility>

#include "sources/clients/TsgBasisLocalGate.h"

namespace {

std::uint32_t NextClientId()
{
    static std::atomic<std::uint32_t> counter{0};
    // fetch_add returns the old value, so the first id is 1. After 4294967295 the sum wraps to 0
    // and the loop draws again, so 0 is not given out.
    std::uint32_t id = counter.fetch_add(1, std::memory_order_relaxed) + 1;
    while (id == 0) id = counter.fetch_add(1, std::memory_order_relaxed) + 1;
    return id;
}

}  // namespace

TsgClientBasis::TsgClientBasis() : FClientId(NextClientId()) {}

void TsgClientBasis::Query(std::uint32_t, const TabFiltersContainer&) {}
// No reply is fired here, and the route handed over is freed on return.
void TsgClientBasis::ReadFile(std::uint32_t, const std::string&, Buffer) {}
void TsgClientBasis::ReadFileRange(std::uint32_t, const std::string&, Buffer, std::uint64_t, std::uint64_t,
                                   std::uint8_t, std::uint8_t)
{
}
void TsgClientBasis::ReadHeaderInfo(std::uint32_t, const std::string&, Buffer) {}
void TsgClientBasis::SendToBurn(std::uint32_t, Names, TanBufferObject&) {}
void TsgClientBasis::EditSeries(std::uint32_t, Names, const TabEditContainer&, const TabFiltersContainer&,
                                TanBufferObject&)
{
}
void TsgClientBasis::DeleteSeries(std::uint32_t, Names, const TabFiltersContainer&, TanBufferObject&) {}

void TsgClientBasis::MarkRoute(TabPatientList& list, const TanBufferObject& route)
{
    // Separate copies are needed because TakeClientId shortens a route in place.
    for (auto& patient : list.FPatients)
        for (auto& study : patient->FStudies)
            for (auto& series : study->FSeriesList) series->SetSourceAddress(route.Clone(true));
}

TsgClientBasis::Buffer TsgClientBasis::ClientRoute(std::uint32_t clientId)
{
    auto route = std::make_unique<TanBufferObject>();
    AppendClientId(*route, clientId);
    return route;
}

void TsgClientBasis::AppendClientId(TanBufferObject& route, std::uint32_t clientId)
{
    // Lowest byte first on any machine: id 258 is stored as 2, 1, 0, 0.
    const unsigned char bytes[4] = {static_cast<unsigned char>(clientId), static_cast<unsigned char>(clientId >> 8),
                                    static_cast<unsigned char>(clientId >> 16),
                                    static_cast<unsigned char>(clientId >> 24)};
    route.Append(4, bytes);
}

bool TsgClientBasis::PeekClientId(const TanBufferObject& route, std::uint32_t& clientId)
{
    if (route.FSize < 4 || route.FBuffer == nullptr) return false;
    const unsigned char* p = route.FBuffer + route.FSize - 4;
    // Each byte is widened before its shift; as a plain int, a top byte of 128 or more would reach
    // the sign bit.
    clientId = static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
               static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
    return true;
}

bool TsgClientBasis::TakeClientId(TanBufferObject& route, std::uint32_t& clientId)
{
    // A route too short to name a client is emptied, so its leftover bytes cannot pass for an
    // address or a medium. An 8-byte route keeps its first 4 bytes.
    if (!PeekClientId(route, clientId)) {
        route.Clear();
        return false;
    }
    route.Truncate(4);
    return true;
}

void TsgClientBasis::FireQueryResult(std::uint32_t requestId, PatientList list)
{
    // Calling an empty std::function throws, hence the test here and in the other Fire methods;
    // without a handler the reply is freed on return.
    if (OnQueryResult) OnQueryResult(requestId, std::move(list));
}

void TsgClientBasis::FireFileResult(std::uint32_t requestId, Buffer bytes)
{
    if (OnFileResult) OnFileResult(requestId, std::move(bytes));
}

void TsgClientBasis::FireFileRangeResult(std::uint32_t requestId, Buffer bytes, std::uint8_t flag)
{
    if (OnFileRangeResult) OnFileRangeResult(requestId, std::move(bytes), flag);
}

void TsgClientBasis::FireHeaderInfoResult(std::uint32_t requestId, HeaderRows rows)
{
    if (OnHeaderInfoResult) OnHeaderInfoResult(requestId, std::move(rows));
}

void TsgClientBasis::FireTextResult(std::uint32_t requestId, std::string text)
{
    if (OnTextResult) OnTextResult(requestId, std::move(text));
}

void TsgClientBasis::ForwardReadReplies(TsgBasisLocalGate& gate)
{
    // The handlers capture this client, so the gate must not fire them after it is gone. They look
    // up the client's own event at each call, so that event may be bound later.
    gate.OnFileResult = [this](std::uint32_t id, Buffer bytes) { FireFileResult(id, std::move(bytes)); };
    gate.OnFileRangeResult = [this](std::uint32_t id, Buffer bytes, std::uint8_t flag) {
        FireFileRangeResult(id, std::move(bytes), flag);
    };
    gate.OnHeaderInfoResult = [this](std::uint32_t id, HeaderRows rows) { FireHeaderInfoResult(id, std::move(rows)); };
}
