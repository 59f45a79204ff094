#pragma once
// The client of the local database (a series table in an INI file, each
// series in a folder of its own under the table's folder). Its series carry
// the client id alone as their route, location status 0 and their own
// folder, so that the folder followed by an image record's file name names
// the image file. Edits and deletes are answered with a new query reply for
// the request's id.

#include <memory>
#include <string>

#include "sources/clients/TsgClientBasis.h"
#include "sources/clients/TsgLocalDBGate.h"

class TsgLocalDBClient : public TsgClientBasis {
public:
    TsgLocalDBClient();
    ~TsgLocalDBClient() override;

    // Keeps the table's path and opens the gate on it with the folders for
    // failing files. Always "": a table that does not open is logged, and
    // its queries reply empty lists.
    std::string Open(const std::string& path, const TabLocalDBFolders& folders = {});
    const std::string& DatabasePath() const { return FDatabasePath; }

    void Query(std::uint32_t requestId, const TabFiltersContainer& filters) override;
    void ReadFile(std::uint32_t requestId, const std::string& path, Buffer route) override;
    void ReadFileRange(std::uint32_t requestId, const std::string& path, Buffer route, std::uint64_t offset,
                       std::uint64_t size, std::uint8_t flag1, std::uint8_t flag2) override;
    void ReadHeaderInfo(std::uint32_t requestId, const std::string& path, Buffer route) override;
    // The route is not used.
    void EditSeries(std::uint32_t requestId, Names names, const TabEditContainer& edits,
                    const TabFiltersContainer& filters, TanBufferObject& route) override;
    void DeleteSeries(std::uint32_t requestId, Names names, const TabFiltersContainer& filters,
                      TanBufferObject& route) override;

    std::size_t PendingReplies() const override { return FGate->PendingReplies(); }

    TsgLocalDBGate& Gate() { return *FGate; }

private:
    void OnGateQuery(std::uint32_t requestId, PatientList list);

    std::string FDatabasePath;
    std::unique_ptr<TsgLocalDBGate> FGate;
};
