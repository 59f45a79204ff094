#pragma once
// The client of a folder or CD that holds a file set ("DICOMDIR" with
// "StatInfo.dat" beside it). Its series carry location status 0 and the
// client's folder as their folder, so that the folder followed by an image
// record's file name (the whole file ID) names the image file.
//
// Their route is the token under which the gate keeps the instances the
// list's image files must hold, followed by the client id; the client id
// alone when the list has none. The route stays in memory: it is neither
// sent nor stored. A read hands the token its route names on to the gate,
// which serves an image file only while it holds its record's instance.

#include <memory>
#include <string>

#include "sources/clients/TsgClientBasis.h"
#include "sources/clients/TsgLocalGate.h"

class TsgLocalClient : public TsgClientBasis {
public:
    TsgLocalClient();
    ~TsgLocalClient() override;

    // Keeps the folder (a trailing "/" added when missing) and opens the gate
    // on it. Always "".
    std::string Open(const std::string& folder);
    const std::string& Folder() const { return FFolder; }

    void Query(std::uint32_t requestId, const TabFiltersContainer& filters) override;
    void ReadFile(std::uint32_t requestId, const std::string& path, Buffer route) override;
    void ReadFileRange(std::uint32_t requestId, const std::string& path, Buffer route, std::uint64_t offset,
                       std::uint64_t size, std::uint8_t flag1, std::uint8_t flag2) override;
    void ReadHeaderInfo(std::uint32_t requestId, const std::string& path, Buffer route) override;

    std::size_t PendingReplies() const override { return FGate->PendingReplies(); }

    // Every series' folder becomes the client's folder.
    virtual void SetSourcePath(TabPatientList& list);

    TsgLocalGate& Gate() { return *FGate; }

private:
    void OnGateQuery(std::uint32_t requestId, PatientList list);

    std::string FFolder;
    std::unique_ptr<TsgLocalGate> FGate;
};

// The folder client of the workstation-client mode: series keep the folders
// the file-set service gave them (the set's folder followed by the path part
// of their file IDs).
class TsgWCLocalClient : public TsgLocalClient {
public:
    void SetSourcePath(TabPatientList&) override {}
};
