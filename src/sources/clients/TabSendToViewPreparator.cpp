#include "sources/clients/TabSendToViewPreparator.h"

#include <algorithm>
#include <charconv>
#include <filesystem>

#include "platform/FileIdPath.h"
#include "records/images/TabPixelByteOrder.h"
#include "records/images/TanImageDicomFileInfo.h"
#include "records/patients/TabPatientListTools.h"
#include "records/runtime/TabRequestIds.h"
#include "sources/clients/TsgBasisLocalGate.h"
#include "sources/protocol/NetworkLog.h"

namespace {

const char* const kStatInfo = "StatInfo.dat";
const char* const kFindings = "Lumeda.dat";
const char* const kBigEndianSyntax = "1.2.840.10008.1.2.2";
// The flags of a plain range read.
constexpr std::uint8_t kRangeFlag1 = '1';
constexpr std::uint8_t kRangeFlag2 = '2';

// Whether the folder holds its record file, found as its other files are:
// by the exact name, else by the name in any case (a disc whose names are
// shown in lower case). A local source's read finds it the same way.
bool HoldsRecordFile(const std::string& folder)
{
    const auto path = platform::FileIdToPath(folder, kStatInfo);
    std::error_code ec;
    return path && std::filesystem::is_regular_file(*path, ec);
}

std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\0')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.remove_suffix(1);
    return text;
}

std::string_view BaseName(std::string_view name)
{
    const std::size_t at = name.find_last_of("\\/");
    return at == std::string_view::npos ? name : name.substr(at + 1);
}

TsgClientBasis::Buffer RouteOf(const TabSeriesContainerNode& series)
{
    return series.FSourceAddress ? series.FSourceAddress->Clone(true) : nullptr;
}

// A record with a frame the viewer can show.
bool HasFrame(const TabDICOMFileInfo& record)
{
    return record.FFrameCount > 0 && record.HasFrameTables() && record.FRows > 0 && record.FColumns > 0;
}

}  // namespace

TabSendToViewPreparator::TabSendToViewPreparator(TsgClientManager& manager, const std::string& mode)
    : FManager(manager), FMode(mode)
{
}

TabSendToViewPreparator::~TabSendToViewPreparator() { FManager.CloseRequests(*this); }

void TabSendToViewPreparator::Start(const std::vector<const TabSeriesContainerNode*>& series, std::int32_t viewport,
                                    bool mpr, bool findings)
{
    FViewport = viewport;
    FMpr = mpr;
    FFindings = findings;
    // Built now, while the chosen nodes' tree stands; the records come later.
    FPatient = TabPatientListTools().BuildFromSeries(series);
    for (const TabSeriesContainerNode* node : series) {
        if (node == nullptr) continue;
        Work work;
        work.series = node->Clone();
        work.remote = FManager.IsRemoteRoute(node->FSourceAddress.get());
        FWork.push_back(std::move(work));
    }
    if (FWork.empty()) FWhyNothing = "no series was chosen to view";
    FCurrent = 0;
    ReadNextRecords();
}

template <typename Send>
void TabSendToViewPreparator::Sent(const std::string& path, Send&& send)
{
    // Local sources answer inside the call, asking for a missing medium there.
    const std::uint64_t refusals = TsgBasisLocalGate::MediumRefusals(path);
    send();
    if (TsgBasisLocalGate::MediumRefusals(path) != refusals) {
        FMediumGone = true;
        FMediumCause = TsgBasisLocalGate::MediumRefusalCause(path);
    }
}

bool TabSendToViewPreparator::EndedForMedium()
{
    if (!FMediumGone) return false;
    FWhyNothing = "a read was given up for its medium" + (FMediumCause.empty() ? std::string() : ": " + FMediumCause);
    netlog::Report("preparation: a read was given up for its medium; nothing is viewed");
    FWork.clear();
    FPatient.reset();
    FRecords.clear();
    Finish();
    return true;
}

std::string TabSendToViewPreparator::RecordPath(const TabSeriesContainerNode& series,
                                                const TabDICOMFileInfo& record) const
{
    return series.FFolder + std::string(record.FFileName.View());
}

void TabSendToViewPreparator::ReadNextRecords()
{
    if (FCurrent >= FWork.size()) {
        Assemble();
        if (FFindings && FPatient) {
            FCurrent = 0;
            ReadNextFindings();
        } else {
            Finish();
        }
        return;
    }
    const TabSeriesContainerNode& series = *FWork[FCurrent].series;
    std::string file = series.FFolder + kStatInfo;
    std::uint64_t first = series.FFirstIndex;
    if (IsWC()) {
        // The workstation-client layout keeps one record file per series
        // folder; the file set's own file is read by the series' run.
        if (series.FFolder != series.FFileSetFolder) first = 0;
        if (series.FLocationStatus == 0 && !HoldsRecordFile(series.FFolder)) {
            if (!series.FFileSetFolder.empty() && HoldsRecordFile(series.FFileSetFolder)) {
                file = series.FFileSetFolder + kStatInfo;
                first = series.FFirstIndex;
            } else {
                // No record file: the series' own records are its run.
                TabDICOMFileInfoList own;
                for (const TabImageRecord& record : series.FImages)
                    if (record) own.push_back(record->Clone());
                FRunStart = 0;
                TakeRecords(std::move(own));
                return;
            }
        }
    }
    FRunStart = first;
    FStep = Step::Records;
    FRecordFile = file;
    const std::int32_t images = FWork[FCurrent].series->GetImageCount();
    FReader = std::make_unique<TabStatInfoReader>(first, static_cast<std::uint64_t>(std::max(images, 0)));
    if (file == FReadFile) FReader->ResumeAt(FReadPlace);
    ReadNextPiece();
}

void TabSendToViewPreparator::ReadNextPiece()
{
    const TabSeriesContainerNode& series = *FWork[FCurrent].series;
    const TabStatInfoReader::Piece piece = FReader->Next();
    FRequestId = TabRequestIds::Next();
    Sent(FRecordFile, [&] {
        FManager.ReadFileRange(FRequestId, FRecordFile, RouteOf(series), piece.offset, piece.size, kRangeFlag1,
                               kRangeFlag2, *this);
    });
}

void TabSendToViewPreparator::TakeRecords(TabDICOMFileInfoList run)
{
    Work& work = FWork[FCurrent];
    TabSeriesContainerNode& series = *work.series;
    const std::uint64_t count = static_cast<std::uint64_t>(std::max(series.GetImageCount(), 0));
    const std::uint64_t first = FRunStart;
    if (run.size() < count)
        netlog::Report("preparation: the record file of series \"" + series.GetField(1) + "\" holds " +
                       std::to_string(run.size()) + " records of its run " + std::to_string(first) + " to " +
                       std::to_string(first + count - 1));
    for (std::uint64_t i = 0; i < count && i < run.size(); ++i) {
        auto record = std::make_unique<TsgDICOMFileInfoWithPixelRepresentation>(run[i].get());
        if (IsWC()) record->FFileName.Set(BaseName(record->FFileName.View()));
        record->FSeries = nullptr;
        work.records.push_back(std::move(record));
    }
    if (work.records.empty()) {
        FWhyNothing = "series \"" + series.GetField(1) + "\" has no records";
        netlog::Report("preparation: " + FWhyNothing + "; left out");
        ++FCurrent;
        ReadNextRecords();
        return;
    }
    // A series none of whose records has a frame is refused by the viewer:
    // why its first file has none is said by the record maker that made the
    // file set's records, reading the file as it is now.
    if (!work.remote && FWhyNoFrame.empty() &&
        std::none_of(work.records.begin(), work.records.end(), [](const auto& r) { return HasFrame(*r); })) {
        const std::string path = series.FilePathOf(work.records.front()->FFileName.View());
        const TanImageDicomFileInfo judged(path);
        const std::string why = judged.FValid ? judged.WhyNoFrame() : judged.FError;
        if (!why.empty()) {
            FWhyNoFrame = "\"" + path + "\" has no frame to show: " + why;
            netlog::Report("preparation: " + FWhyNoFrame);
        }
    }
    ReadFirstHeader();
}

void TabSendToViewPreparator::ReadFirstHeader()
{
    const Work& work = FWork[FCurrent];
    FStep = Step::Header;
    FRequestId = TabRequestIds::Next();
    const std::string path = RecordPath(*work.series, *work.records.front());
    Sent(path, [&] { FManager.ReadHeaderInfo(FRequestId, path, RouteOf(*work.series), *this); });
}

void TabSendToViewPreparator::OnFileResult(std::uint32_t requestId, TsgClientBasis::Buffer bytes)
{
    if (requestId != FRequestId) return;
    if (EndedForMedium()) return;
    if (FStep != Step::Findings) return;
    Work& work = FWork[FCurrent];
    if (bytes && bytes->FSize > 0) {
        const TsgLUMEDAInfoList findings = TsgLUMEDAInfo::ParseText(bytes->FBuffer, bytes->FSize);
        for (TsgDICOMFileInfoWithPixelRepresentation* record : FRecords) {
            if (record->FSeries == nullptr || record->FSeries->GetField(1) != work.series->GetField(1)) continue;
            for (const auto& finding : findings)
                if (record->FFileName.View().find(finding->FKey) != std::string_view::npos)
                    record->FFindings.push_back(finding->Clone());
        }
    }
    ++FCurrent;
    ReadNextFindings();
}

void TabSendToViewPreparator::OnFileRangeResult(std::uint32_t requestId, TsgClientBasis::Buffer bytes, std::uint8_t)
{
    if (requestId != FRequestId || FStep != Step::Records || !FReader) return;
    if (EndedForMedium()) return;
    FReader->Take(bytes ? bytes->FBuffer : nullptr, bytes ? bytes->FSize : 0);
    bytes.reset();
    if (!FReader->Done()) {
        ReadNextPiece();
        return;
    }
    const std::unique_ptr<TabStatInfoReader> reader = std::move(FReader);
    FReadFile.clear();
    if (!reader->StoppedAt()) {
        FReadFile = FRecordFile;
        FReadPlace = reader->GetPlace();
    }
    if (!reader->Notes().empty()) netlog::Report("preparation: record file read: " + reader->Notes());
    if (const auto stopped = reader->StoppedAt())
        netlog::Report("preparation: record file read: " +
                       std::string(reader->OutOfMemory() ? "not enough memory for record " : "record ") +
                       std::to_string(reader->RecordsMet() + 1) + " at byte " + std::to_string(*stopped) +
                       " cannot be read");
    TakeRecords(reader->TakeRecords());
}

void TabSendToViewPreparator::OnHeaderInfoResult(std::uint32_t requestId, TsgClientBasis::HeaderRows rows)
{
    if (requestId != FRequestId || FStep != Step::Header) return;
    if (EndedForMedium()) return;
    Work& work = FWork[FCurrent];
    // Not known when the rows do not hold it (it lies past the bytes they
    // are read from): each record learns it from its file's head at the
    // viewer's first read of the file, and a judgement of the file made
    // before that does not compare it.
    std::int32_t representation = -1;
    if (rows && rows->FindTopLevelTag("(0028,0103)") >= 0) {
        const std::string_view value = Trimmed(rows->GetValue());
        std::int32_t read = 0;
        if (std::from_chars(value.data(), value.data() + value.size(), read).ec == std::errc()) representation = read;
    }
    const bool syntax = rows && rows->FindTopLevelTag("(0002,0010)") >= 0;
    const bool bigEndian = syntax && Trimmed(rows->GetValue()) == kBigEndianSyntax;
    for (std::size_t i = 0; i < work.records.size(); ++i) {
        TsgDICOMFileInfoWithPixelRepresentation& record = *work.records[i];
        record.FPixelRepresentation = representation;
        if (record.FByteOrderKnown) continue;
        if (record.FCompression != 0) {
            // Compressed pixel data comes only in little-endian transfer
            // syntaxes: no read is needed.
            SetByteOrder(record, false, false);
            continue;
        }
        // A remote series takes the first image's order for all its records;
        // a local one for its first record only (the others learn theirs
        // from their own files when their frames are read).
        if (!syntax || (!work.remote && i > 0)) continue;
        if (PixelDataHeaderOffset(record, bigEndian)) {
            // Whether the 8-bit samples lie as swapped pairs is learnt with
            // the first read of the file.
            record.FBigEndianPixels = true;
            continue;
        }
        SetByteOrder(record, bigEndian, false);
    }
    ++FCurrent;
    ReadNextRecords();
}

void TabSendToViewPreparator::Assemble()
{
    // The records go to the built patient's series of the same UID.
    std::vector<TabSeriesContainerNode*> targets;
    if (FPatient)
        for (auto& study : FPatient->FStudies)
            for (auto& series : study->FSeriesList) {
                series->FImages.clear();
                targets.push_back(series.get());
            }
    for (Work& work : FWork) {
        if (work.records.empty()) continue;
        TabSeriesContainerNode* target = nullptr;
        for (TabSeriesContainerNode* candidate : targets)
            if (candidate->GetField(1) == work.series->GetField(1) && candidate->FImages.empty()) {
                target = candidate;
                break;
            }
        if (target == nullptr) {
            FWhyNothing = "series \"" + work.series->GetField(1) + "\" is not under the first series' patient";
            netlog::Report("preparation: " + FWhyNothing + "; its records are not kept");
            work.records.clear();
            continue;
        }
        for (auto& record : work.records) {
            FRecords.push_back(record.get());
            target->AddImage(TabImageRecord(std::move(record)));
        }
        work.records.clear();
    }
    if (FPatient) {
        for (auto& study : FPatient->FStudies)
            std::erase_if(study->FSeriesList, [](const auto& series) { return series->FImages.empty(); });
        std::erase_if(FPatient->FStudies, [](const auto& study) { return study->FSeriesList.empty(); });
        if (FPatient->FStudies.empty()) FPatient.reset();
    }
    if (!FPatient) FRecords.clear();
}

void TabSendToViewPreparator::Finish()
{
    FStep = Step::Done;
    FFinished = true;
    // The event may open a box whose event loop lets the owner go, and this
    // preparator with it: it runs from a copy, and only a preparator still
    // alive notes its end.
    const PreparedEvent done = OnPrepared;
    const platform::Lifetime::Watcher alive = FLife.Watch();
    if (done) done(std::move(FPatient), std::move(FRecords), FViewport, FMpr);
    if (alive.Alive()) FDropped = true;
}

void TabSendToViewPreparator::ReadNextFindings()
{
    if (FCurrent >= FWork.size()) {
        Finish();
        return;
    }
    const TabSeriesContainerNode& series = *FWork[FCurrent].series;
    FStep = Step::Findings;
    FRequestId = TabRequestIds::Next();
    const std::string path = series.FFolder + kFindings;
    Sent(path, [&] { FManager.ReadFile(FRequestId, path, RouteOf(series), *this); });
}

TabSeriesListWithStaticInfoPreparator::TabSeriesListWithStaticInfoPreparator(TsgClientManager& manager)
    : FManager(manager)
{
}

TabSeriesListWithStaticInfoPreparator::~TabSeriesListWithStaticInfoPreparator() { FManager.CloseRequests(*this); }

void TabSeriesListWithStaticInfoPreparator::Start(std::vector<TabSeriesContainerNode*>& series)
{
    FSeries = &series;
    FIndex = 0;
    Next();
}

void TabSeriesListWithStaticInfoPreparator::Next()
{
    while (FIndex < FSeries->size()) {
        TabSeriesContainerNode& series = *(*FSeries)[FIndex];
        if (HoldsRecordFile(series.FFolder)) {
            FReader = std::make_unique<TabStatInfoReader>();
            FRead.clear();
            ReadNextPiece();
            return;
        }
        ++FIndex;
    }
    FFinished = true;
    // As the view's preparator: from a copy, its end noted only while alive.
    const PreparedEvent done = OnPrepared;
    const platform::Lifetime::Watcher alive = FLife.Watch();
    if (done) done(*FSeries);
    if (alive.Alive()) FDropped = true;
}

void TabSeriesListWithStaticInfoPreparator::ReadNextPiece()
{
    TabSeriesContainerNode& series = *(*FSeries)[FIndex];
    const std::string file = series.FFolder + kStatInfo;
    const TabStatInfoReader::Piece piece = FReader->Next();
    FRequestId = TabRequestIds::Next();
    FManager.ReadFileRange(FRequestId, file, RouteOf(series), piece.offset, piece.size, kRangeFlag1, kRangeFlag2,
                           *this);
}

void TabSeriesListWithStaticInfoPreparator::OnFileRangeResult(std::uint32_t requestId, TsgClientBasis::Buffer bytes,
                                                               std::uint8_t)
{
    if (requestId != FRequestId || FFinished || !FReader) return;
    FReader->Take(bytes ? bytes->FBuffer : nullptr, bytes ? bytes->FSize : 0);
    bytes.reset();
    for (auto& record : FReader->TakeRecords()) FRead.push_back(std::move(record));
    if (!FReader->Done()) {
        ReadNextPiece();
        return;
    }
    FReader.reset();
    TabSeriesContainerNode& series = *(*FSeries)[FIndex];
    series.FImages.clear();
    for (auto& record : FRead) series.AddImage(TabImageRecord(std::move(record)));
    FRead.clear();
    ++FIndex;
    Next();
}
