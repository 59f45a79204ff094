// The viewer core's loading road as the program wires it: package manager,
// main memory manager and load queue over a test source, on a fake clock.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <QCryptographicHash>

#include "TestSource.h"
#include "display/MPRVolumeFixture.h"
#include "platform/PhysicalMemory.h"
#include "platform/ProcessExit.h"
#include "records/FakeClock.h"
#include "viewer/TabDicomPackageManager.h"
#include "viewer/TabQueueLoadFromFile.h"
#include "viewer/TnaMemoryManager.h"
#include "viewer/TnaViewerLog.h"

namespace viewertest {

inline std::string DataFolder() { return std::string(ORVENIX_TESTDATA) + "/files/"; }
inline std::string DerivedFolder() { return std::string(ORVENIX_TESTDATA) + "/derived/"; }

using fixture::VolumeNames;

// A patient node with one series of the named files of `folder`; `records`
// gets the records the series holds, in order.
inline std::unique_ptr<TabPatientContainerNode> MakeSeries(const std::string& folder,
                                                           const std::vector<std::string>& names,
                                                           const std::string& modality, TnaRecordList& records)
{
    auto patient = std::make_unique<TabPatientContainerNode>();
    auto study = std::make_unique<TabStudyContainerNode>();
    auto series = std::make_unique<TabSeriesContainerNode>();
    series->FFolder = folder;
    series->SetField(4, modality);
    TabSeriesContainerNode* s = study->AddSeries(std::move(series));
    patient->AddStudy(std::move(study));
    for (const std::string& name : names) {
        auto record = fixture::ReadRecord(folder, name, s);
        if (!record) continue;
        TsgDICOMFileInfoWithPixelRepresentation* raw = record.get();
        s->AddImage(TabImageRecord(std::move(record)));
        records.push_back(raw);
    }
    return patient;
}

struct Road {
    FakeClock clock;
    TestSource source;
    std::vector<std::pair<std::string, std::string>> boxes;
    std::vector<int> exits;
    std::vector<std::string> log;
    TnaMainMemoryManager memory;
    std::unique_ptr<TabQueueLoadFromFile> queue;
    std::unique_ptr<TabDicomPackageManager> packages;
    std::vector<TnaDicomPackageBasis*> ready;
    std::vector<bool> busy;

    explicit Road(std::uint64_t physical = std::uint64_t(8) << 30)
    {
        platform::SetPhysicalMemoryOverride(physical);
        memory.ComputeBudget(1000);
        platform::SetPhysicalMemoryOverride(std::nullopt);
        platform::SetExitHandler([this](int code) { exits.push_back(code); });
        SetViewerLogHandler([this](std::string_view m) { log.emplace_back(m); });
        auto timers = [this] { return clock.NewTimer(); };
        queue = std::make_unique<TabQueueLoadFromFile>(
            &source, timers, [this](const std::string& t, const std::string& x) { boxes.emplace_back(t, x); });
        packages = std::make_unique<TabDicomPackageManager>(&memory, timers);
        packages->OnReadPixels = [this](const std::string& path, std::uint64_t offset, std::uint64_t count,
                                        TiaShowPortBasis* port, TnaPixelsBuffer* destination,
                                        TabSeriesContainerNode* series) {
            queue->RequestPixels(path, offset, count, port, destination, series);
        };
        packages->OnReadLUT = [this](const std::string& path, std::int32_t offset, std::int32_t count,
                                     TnaAvailableDicomObjectBasis* image, std::uint8_t* destination,
                                     TabSeriesContainerNode* series) {
            queue->RequestLUT(path, offset, count, image, destination, series);
        };
        packages->OnDropRequests = [this](const std::function<bool(const void*)>& belongs) {
            queue->DropRequests(belongs);
        };
        packages->OnFramesPastBound = [this](const std::string& path, const std::string& why, const void* series) {
            queue->TellNotShown(path, why, series);
        };
        packages->OnPackageReady = [this](TnaDicomPackageBasis* p) {
            ready.push_back(p);
            memory.Prepare(p);
        };
        queue->OnLUTFailed = [this](TnaAvailableDicomObjectBasis* image) { packages->MarkLUTFailed(image); };
        queue->OnQueueBusy = [this](bool idle) { busy.push_back(idle); };
    }
    ~Road()
    {
        packages.reset();
        queue.reset();
        platform::SetExitHandler({});
        SetViewerLogHandler({});
    }

    // Source turns and ready polls until the queue is idle.
    void Settle()
    {
        for (int i = 0; i < 100000 && (queue->IsBusy() || !source.pending.empty()); ++i) {
            if (source.Turn() == 0 && source.pending.empty()) break;
        }
        clock.Advance(TnaDicomPackageBasis::kReadyPollMs);
    }

    // Reads every image of the package's primary list into memory one page
    // at a time and hashes the prepared frames, top row first.
    // The prepared frames, top row first, hashed together (and one by one
    // into `perImage`; their bytes into `pixels`).
    std::string PrepareAll(TnaDicomPackageBasis* package, std::int32_t* notPrepared = nullptr,
                           std::vector<std::string>* perImage = nullptr,
                           std::vector<std::vector<std::uint8_t>>* pixels = nullptr)
    {
        QCryptographicHash hash(QCryptographicHash::Sha256);
        memory.Activate(package);
        const TnaObjectList& list = package->GetMemoryView()->GetPrimaryList();
        std::int32_t missing = 0;
        for (std::size_t i = 0; i < list.size(); ++i) {
            package->GetNavigatorManager()->GoTo(std::int32_t(i));
            memory.UpdatePrimary();
            TnaPixelsBuffer* buffer = list[i]->GetShowPort()->GetPixelsBuffer();
            buffer->Load();
            Settle();
            if (buffer->GetState() != 2 || buffer->IsBlank()) {
                ++missing;
                continue;
            }
            const std::int64_t row = std::int64_t(buffer->GetWidth()) * buffer->GetBytesPerPixel();
            QCryptographicHash one(QCryptographicHash::Sha256);
            if (pixels) pixels->emplace_back();
            for (std::int32_t y = buffer->GetHeight(); y-- > 0;) {
                QByteArrayView bytes(reinterpret_cast<const char*>(buffer->GetBuffer() + y * row), row);
                hash.addData(bytes);
                one.addData(bytes);
                if (pixels) pixels->back().insert(pixels->back().end(), bytes.begin(), bytes.end());
            }
            if (perImage) perImage->push_back(one.result().toHex().left(16).toStdString());
        }
        if (notPrepared) *notPrepared = missing;
        return hash.result().toHex().left(16).toStdString();
    }
};

}  // namespace viewertest
