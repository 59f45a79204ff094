// Shared pieces of the client tests: file sets built by our `fileset build`
// in scratch folders, a requester that keeps every reply, and the oracles'
// output as lines.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "SourcesTestFolder.h"
#include "sources/clients/TsgClientManager.h"

namespace clientstest {

std::string Testdata(const std::string& relative);
std::string ToolPath(const std::string& tool);

// A scratch copy of sample files (paths relative to the testdata folder,
// each to the relative destination given) with its file set built.
struct BuiltSet {
    sourcestest::TempFolder folder;
    std::string root;  // with a trailing "/"
    // `prepare` runs on the copies before the file set is built.
    explicit BuiltSet(const std::string& tag, const std::vector<std::pair<std::string, std::string>>& files,
                      const std::function<void(const std::filesystem::path&)>& prepare = {});
};

// The demo folder: a signed CT, an unsigned multi-frame MR and ten brain slices.
BuiltSet& DemoSet();

// Every reply the manager hands over, by request id.
struct Replies : TsgRequester {
    std::map<std::uint32_t, std::vector<std::unique_ptr<TabPatientList>>> lists;
    std::map<std::uint32_t, std::vector<std::unique_ptr<TanBufferObject>>> files;
    std::map<std::uint32_t, std::vector<std::unique_ptr<TanBufferObject>>> ranges;
    std::map<std::uint32_t, std::vector<std::uint8_t>> flags;
    std::map<std::uint32_t, std::vector<std::unique_ptr<QVN_dicom::TanDicomFileObjectInfo>>> headers;
    std::map<std::uint32_t, std::vector<std::string>> texts;
    int count = 0;

    void OnQueryResult(std::uint32_t id, TsgClientBasis::PatientList list) override;
    void OnFileResult(std::uint32_t id, TsgClientBasis::Buffer bytes) override;
    void OnFileRangeResult(std::uint32_t id, TsgClientBasis::Buffer bytes, std::uint8_t flag) override;
    void OnHeaderInfoResult(std::uint32_t id, TsgClientBasis::HeaderRows rows) override;
    void OnTextResult(std::uint32_t id, std::string text) override;
};

// The route of a series the archive on 127.0.0.1 served through the client.
std::unique_ptr<TanBufferObject> LoopbackRoute(std::uint32_t client);
// A field of this process's /proc/self/status in KiB (VmRSS, VmHWM), -1
// when it is missing.
long StatusKiB(const std::string& field);

std::vector<std::uint8_t> Bytes(const TanBufferObject* buffer);
std::vector<std::uint8_t> FileBytes(const std::string& path, std::uint64_t offset, std::uint64_t size);
std::vector<std::string> Lines(const std::string& text);
// The rows as dicomlist prints them (tab-separated, control characters as \xNN).
std::vector<std::string> RowLines(QVN_dicom::TanDicomFileObjectInfo& rows);
// The series of a list by UID (null when absent).
TabSeriesContainerNode* FindSeries(const TabPatientList& list, const std::string& uid);

// Each file's patient in the list (found by Patient ID) shows the name
// pydicom decodes from the file.
void ExpectNamesAsPydicom(const TabPatientList& list, const std::vector<std::string>& files);

// Reads through a local source (folder, CD or local database) of what a
// careless or hostile folder may hold beside `file`, a DICOM file in `folder`
// under the source's root: links to "/etc/passwd", to a copy of the file
// outside the root (`outside`, a folder) and to the folder holding that copy,
// which must get the empty reply, logged; a link to `file` that stays inside
// the root, read like the file itself; and a named pipe "Lumeda.dat", whose
// open must not wait for a writer (should a request call still be inside
// after 10 s, a writer is brought in so that the test ends) and which gets
// the empty reply, logged. `log` is the network log the fixture collects.
void ExpectLinksOutAndPipesRefused(TsgClientManager& manager, std::uint32_t client, const std::string& folder,
                                   const std::string& outside, const std::string& file,
                                   const std::vector<std::string>& log);

}  // namespace clientstest
