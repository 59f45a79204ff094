// The patient-list sources of the on-screen program tests: a file set's
// DICOMDIR and "StatInfo.dat" give the patient nodes and image records (by
// the file-set service and the record reader, as the local source reads
// them); every read of the load queue is answered from the set's files on
// a later turn of the program's loop. View sends one series of the set to a
// viewport as the patient list does: the before-send event now, the send a
// loop turn later.
#pragma once

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QTimer>

#include "TestSource.h"
#include "dicom/files/TanDicomFileObject.h"
#include "dicom/files/TanDicomFileObjectInfo.h"
#include "platform/PlatformTimer.h"
#include "records/filesets/TanDicomFileSet.h"
#include "records/images/TabDICOMFileWriteRead.h"
#include "records/patients/TabPatientList.h"
#include "viewer/main/TiaSourceDicomFileManager.h"

namespace apptest {

class FileSetSources : public TiaSourceDicomFileManager {
public:
    explicit FileSetSources(std::string root) : FRoot(std::move(root))
    {
        source.OnFileRangeResult = [this](std::uint32_t id, std::unique_ptr<TanBufferObject> buffer,
                                          std::uint8_t flag) {
            if (OnFileRangeResult) OnFileRangeResult(id, std::move(buffer), flag);
        };
        // A header read is answered with the file's own listing, as the local
        // source reads it.
        source.OnHeaderInfoResult = [this](std::uint32_t id, std::unique_ptr<QVN_dicom::TanDicomFileObjectInfo> rows) {
            const auto path = FHeaderPaths.find(id);
            if (path != FHeaderPaths.end()) {
                rows = std::make_unique<QVN_dicom::TanDicomFileObjectInfo>();
                QVN_dicom::TanDicomFileObject file;
                if (file.ReadHeader(path->second, false).empty()) file.Dump(*rows);
                FHeaderPaths.erase(path);
            }
            if (OnHeaderInfoResult) OnHeaderInfoResult(id, std::move(rows));
        };
    }
    ~FileSetSources() override
    {
        if (FTurns) FTurns->Stop();
    }

    void ReadFileRange(std::uint32_t id, const std::string& path, const TanBufferObject* route, std::int64_t offset,
                       std::int64_t size, std::uint8_t f1, std::uint8_t f2) override
    {
        source.ReadFileRange(id, path, route, offset, size, f1, f2);
    }
    void ReadHeaderInfo(std::uint32_t id, const std::string& path, const TanBufferObject* route) override
    {
        FHeaderPaths[id] = path;
        source.ReadHeaderInfo(id, path, route);
    }
    // Opens the set; the loop's turns answer the reads from here on.
    std::string Initialization(const std::string&) override
    {
        QVN_dicom::TanDicomFileSet set;
        if (!set.OpenDicomDir(FRoot + "/DICOMDIR")) return set.LastError();
        if (!set.FillPatientList(FList)) return set.LastError();
        std::ifstream in(FRoot + "/StatInfo.dat", std::ios::binary);
        const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        TabDICOMFileWriteRead reader;
        FStatInfo = reader.ReadAll(bytes.data(), bytes.size());
        if (!reader.ReadAllError().empty()) return reader.ReadAllError();
        FTurns = platform::CreatePlatformTimer();
        FTurns->SetInterval(2);
        FTurns->SetHandler([this] { source.Turn(); });
        FTurns->Start();
        return std::string();
    }
    void DefaultLoading() override
    {
        if (OnStarted) OnStarted();
    }
    void ShowPatientList() override { listShown = true; }
    void HidePatientList() override { listShown = false; }
    void SetParametersForButtons(const std::string& state) override { buttons = state; }

    // Sends the series whose first record's file name holds `part` to page
    // viewport `viewport` (as MPR planes when `mpr`); false when the set has
    // no such series.
    bool View(const std::string& part, std::int32_t viewport, bool mpr = false)
    {
        TnaRecordList records;
        auto node = SeriesNode(part, records);
        if (!node) return false;
        if (OnBeforeSendToView) OnBeforeSendToView();
        auto* held = node.release();
        QTimer::singleShot(0, [this, held, records, viewport, mpr] {
            std::unique_ptr<TabPatientContainerNode> owned(held);
            answers.push_back(OnSendToView ? OnSendToView(std::move(owned), records, viewport, mpr) : "unbound");
        });
        return true;
    }

    // The patient of the chosen series with that series alone, its records
    // taken from "StatInfo.dat" and the Pixel Representation from the first
    // image's header.
    std::unique_ptr<TabPatientContainerNode> SeriesNode(const std::string& part, TnaRecordList& records) const
    {
        for (const auto& patient : FList.FPatients)
            for (const auto& study : patient->FStudies)
                for (const auto& series : study->FSeriesList) {
                    const std::uint64_t first = series->FFirstIndex;
                    const std::uint64_t count = std::uint64_t(std::max(series->GetImageCount(), 0));
                    if (count == 0 || first + count > FStatInfo.size()) continue;
                    if (std::string(FStatInfo[first]->FFileName.View()).find(part) == std::string::npos) continue;
                    auto node = patient->Clone();
                    const std::string uid = series->GetField(1);
                    for (auto& s : node->FStudies)
                        std::erase_if(s->FSeriesList, [&](const auto& x) { return x->GetField(1) != uid; });
                    std::erase_if(node->FStudies, [](const auto& s) { return s->FSeriesList.empty(); });
                    TabSeriesContainerNode* target = node->FStudies.front()->FSeriesList.front().get();
                    target->FImages.clear();
                    std::uint16_t pixelRepresentation = 0;
                    QVN_dicom::TanDicomFileObject header;
                    if (header.ReadHeader(target->FilePathOf(FStatInfo[first]->FFileName.View())).empty())
                        if (QVN_dicom::iDDE* e = header.FData.Find(0x00280103)) pixelRepresentation = e->GetUShort();
                    for (std::uint64_t i = first; i < first + count; ++i) {
                        auto record = std::make_unique<TsgDICOMFileInfoWithPixelRepresentation>(FStatInfo[i].get());
                        record->FPixelRepresentation = pixelRepresentation;
                        records.push_back(record.get());
                        target->AddImage(TabImageRecord(std::move(record)));
                    }
                    return node;
                }
        return nullptr;
    }

    TestSource source;
    bool listShown = false;
    std::string buttons;
    std::vector<std::string> answers;
    std::function<void()> OnStarted;

private:
    std::string FRoot;
    TabPatientList FList;
    TabDICOMFileInfoList FStatInfo;
    std::map<std::uint32_t, std::string> FHeaderPaths;  // header reads not yet answered
    std::unique_ptr<platform::PlatformTimer> FTurns;
};

}  // namespace apptest
