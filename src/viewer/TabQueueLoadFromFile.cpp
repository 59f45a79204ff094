#include "viewer/TabQueueLoadFromFile.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "display/canvas/TnaAvailableDicomObject.h"
#include "display/mpr/TfmLoadingMPR.h"
#include "platform/MainThread.h"
#include "platform/ProcessExit.h"
#include "platform/gui/PlatformDialogs.h"
#include "records/images/TabImageFields.h"
#include "records/images/TabPixelByteOrder.h"
#include "records/images/TabPixelLayout.h"
#include "records/images/TanImageDicomFileInfo.h"
#include "records/patients/TabPatientList.h"
#include "records/patients/TabTextTrim.h"
#include "records/patients/TanBufferObject.h"
#include "records/runtime/TabRequestIds.h"
#include "viewer/TabSourceDicomFileManagerBasis.h"
#include "viewer/TnaTranslate.h"
#include "viewer/TnaViewerLog.h"

namespace {

std::int32_t& WatchdogInterval()
{
    static std::int32_t interval = TabTimeOutTimer::kIntervalMs;
    return interval;
}

// The request's own copy of the series' route; null without one.
std::unique_ptr<TanBufferObject> CopyRoute(const TabSeriesContainerNode* series, const std::string& path)
{
    if (series == nullptr || series->FSourceAddress == nullptr) return nullptr;
    std::unique_ptr<TanBufferObject> copy = series->FSourceAddress->Clone(true);
    if (!copy) ViewerLog("No memory for the route of a read; it goes without one (" + path + ")");
    return copy;
}

// Whether a compressed frame's reply starts with the fragment item of the
// frame its request reads (a request starts 8 bytes before that frame's
// first fragment data, 72 for RLE); true when no frame of the record starts
// there (nothing to judge).
bool FragmentItemOfRequestHolds(const TabLoadFromFileContainer& request, const TabDICOMFileInfo& record,
                                const std::uint8_t* bytes, std::size_t count)
{
    if (!record.HasFrameTables() || request.offset < 0) return true;
    const std::uint64_t lead = FragmentLead(record);
    for (std::int32_t i = 0; i < record.FFrameCount; ++i)
        if (record.FFrameOffsets[i] == std::uint64_t(request.offset) + lead)
            return FragmentItemHolds(record, record.FFrameSizes[i], bytes, count);
    return true;
}

const std::string& kDiffersWith = TabFirstReadJudge::kDiffersWith;

std::optional<std::uint64_t> HeadEnd(const TabDICOMFileInfo& record) { return TabFirstReadJudge::HeadEnd(record); }

// The head a record's first read checks: the bytes from the file's start to
// its Pixel Data, whatever their length, up to the judging bound (beyond it,
// the first kJudgeBytes, whose fields and names are still compared).
std::uint64_t HeadToCheck(const TabDICOMFileInfo& record)
{
    const std::optional<std::uint64_t> end = HeadEnd(record);
    return end ? std::min(*end, TabQueueLoadFromFile::kJudgeBytes) : TabQueueLoadFromFile::kJudgeBytes;
}

// Whether a frame request's first read is widened back to the file's start,
// the head it holds checked with the frame: a frame that begins within
// kLearnWithinBytes of the file's start, or of the end of a head within the
// judging bound (one rule for single and multi-frame files). Any other
// frame's first read has the head read alone first (HeadToCheck), not the
// frames before it.
bool ReadsFromTheStart(const TabDICOMFileInfo& record, std::uint64_t offset)
{
    constexpr std::uint64_t near = TabQueueLoadFromFile::kLearnWithinBytes;
    if (offset <= near) return true;
    const std::optional<std::uint64_t> end = HeadEnd(record);
    return end && *end <= TabQueueLoadFromFile::kJudgeBytes && offset <= *end + near;
}

}  // namespace

void TabQueueLoadFromFile::SetWatchdogInterval(std::int32_t milliseconds)
{
    WatchdogInterval() = milliseconds > 0 ? milliseconds : TabTimeOutTimer::kIntervalMs;
}

std::int32_t TabQueueLoadFromFile::GetWatchdogInterval() { return WatchdogInterval(); }

TabQueueLoadFromFile::TabQueueLoadFromFile(TabSourceDicomFileManagerBasis* source, TimerFactory timers,
                                           ErrorBox errorBox)
    : FSource(source), FErrorBox(std::move(errorBox))
{
    if (!timers) timers = [] { return platform::CreatePlatformTimer(); };
    FWatchdog = std::make_unique<TabTimeOutTimer>(timers());
    FWatchdog->SetInterval(GetWatchdogInterval());
    FWatchdog->OnTimeOut = [this] { OnTimeOut(); };
    FTeller = std::make_unique<TabRefusalTeller>(OnImageRefused, *FWatchdog);
    if (!FErrorBox) FErrorBox = [](const std::string& title, const std::string& text) {
        platform::PlatformDialogs::ShowMessage(nullptr, title, text, platform::PlatformMessageIcon::Error);
    };
    if (FSource) {
        FLife.Bind(FSource->OnFileRangeResult,
                   [this](std::uint32_t id, std::unique_ptr<TanBufferObject> buffer, std::uint8_t flag) {
                       OnDataRead(id, std::move(buffer), flag);
                   });
        FLife.Bind(FSource->OnHeaderInfoResult,
                   [this](std::uint32_t id, std::unique_ptr<QVN_dicom::TanDicomFileObjectInfo> rows) {
                       OnHeaderRead(id, std::move(rows));
                   });
    }
}

TabQueueLoadFromFile::~TabQueueLoadFromFile()
{
    FLife.End();
    FWatchdog->Stop();
}

void TabQueueLoadFromFile::RequestPixels(const std::string& path, std::uint64_t offset, std::uint64_t size,
                                         TiaShowPortBasis* requester, TnaPixelsBuffer*, TabSeriesContainerNode* series)
{
    auto request = std::make_unique<TabLoadFromFileContainer>();
    request->kind = TabLoadFromFileContainer::kPixels;
    request->path = path;
    request->offset = std::int64_t(offset);
    request->size = std::int64_t(size);
    request->requester = requester;
    request->port = requester;
    Put(std::move(request), series);
}

void TabQueueLoadFromFile::RequestLUT(const std::string& path, std::int32_t offset, std::int32_t size,
                                      TnaAvailableDicomObjectBasis* requester, std::uint8_t*,
                                      TabSeriesContainerNode* series)
{
    if (FLoadingWindow) FLoadingWindow->Show();
    auto request = std::make_unique<TabLoadFromFileContainer>();
    request->kind = TabLoadFromFileContainer::kLUT;
    request->path = path;
    request->offset = offset;
    request->size = size;
    request->requester = requester;
    request->image = requester;
    Put(std::move(request), series);
}

void TabQueueLoadFromFile::RequestHeader(const std::string& path, TiaHeaderRowsTarget* requester,
                                         TabSeriesContainerNode* series)
{
    // A waiting request of the same requester takes the newer file: the
    // header window ends on the image shown last.
    for (std::size_t i = 1; i < FQueue.size(); ++i) {
        TabLoadFromFileContainer& waiting = *FQueue[i];
        if (waiting.kind == TabLoadFromFileContainer::kHeader && waiting.header == requester && !waiting.orphaned) {
            waiting.path = path;
            waiting.seriesKey = series;
            waiting.route = CopyRoute(series, path);
            waiting.listed = TabFirstReadJudge::ListedNames(series);
            return;
        }
    }
    auto request = std::make_unique<TabLoadFromFileContainer>();
    request->kind = TabLoadFromFileContainer::kHeader;
    request->path = path;
    request->requester = requester;
    request->header = requester;
    request->listed = TabFirstReadJudge::ListedNames(series);
    if (!FQueue.empty() && FQueue.front()->header == requester) {
        // Only the one in flight is of this requester: this one waits behind it.
        request->requester = nullptr;
    }
    Put(std::move(request), series);
}

void TabQueueLoadFromFile::Put(std::unique_ptr<TabLoadFromFileContainer> request,
                               const TabSeriesContainerNode* series)
{
    if (FTerminated) return;
    if (request->requester != nullptr) {
        auto found = FRequesters.find(request->requester);
        if (found != FRequesters.end() && found->second > 0) return;  // one request per requester
        FRequesters[request->requester]++;
    }
    request->seriesKey = series;
    if (const TabDICOMFileInfo* record = RecordOf(*request)) request->shapedAt = record->FLayoutCheckedAt;
    request->route = CopyRoute(series, request->path);
    request->id = TabRequestIds::Next();
    request->learntEpoch = FLearntEpoch;
    FQueue.push_back(std::move(request));
    if (FQueue.size() == 1) {
        if (OnQueueBusy) OnQueueBusy(false);
        FRetries = kResends;
        Send();
    }
}

void TabQueueLoadFromFile::Send()
{
    if (FQueue.empty() || FTerminated) return;
    TabLoadFromFileContainer& request = *FQueue.front();
    FWatchdog->Restart();
    if (!FSource) return;
    // A local source may ask for its disk inside the call, and the box runs
    // the main loop: the watchdog counts no time until the call returns, and
    // the source works on a path of its own (the request may be handled
    // meanwhile).
    const TabTimeOutTimer::Hold hold(*FWatchdog);
    const std::string path = request.path;
    if (request.kind == TabLoadFromFileContainer::kHeader) {
        FSource->ReadHeaderInfo(request.id, path, request.route.get());
        return;
    }
    using Check = TabLoadFromFileContainer::Check;
    if (!request.judging && request.check == Check::None && request.learn == TabLoadFromFileContainer::Learn::None &&
        !request.tableFirst && TakeJudgement(request) == Taking::Again && request.judged < kJudgesPerRequest) {
        // What its file was judged to be is not known to hold for it.
        request.judging = true;
        request.saidChanged = false;
        request.judgeBytes = kJudgeFirstBytes;
        request.id = TabRequestIds::Next();
    }
    if (request.judging) {
        FSource->ReadFileRange(request.id, path, request.route.get(), 0, std::int64_t(request.judgeBytes), '1', '2');
        return;
    }
    if (request.tableFirst) {
        const TnaAvailableDicomObjectBasis* image = request.port ? request.port->GetOwner() : nullptr;
        const TnaLUTProcessing* lut = image ? image->GetLUTProcessing() : nullptr;
        if (lut != nullptr) {
            FSource->ReadFileRange(request.id, path, request.route.get(), lut->GetDataOffset(), lut->GetDataSize(), '1',
                                   '2');
            return;
        }
        request.tableFirst = false;
    }
    if (request.check == Check::None) PlanLearning(request);
    if (request.learn == TabLoadFromFileContainer::Learn::None) PlanCheck(request);
    std::int64_t offset = request.offset, size = request.size;
    switch (request.learn) {
    case TabLoadFromFileContainer::Learn::Widened:
        size = request.offset + request.size;
        offset = 0;
        break;
    case TabLoadFromFileContainer::Learn::Head:
        offset = 0;
        size = std::int64_t(request.headBytes);
        break;
    case TabLoadFromFileContainer::Learn::PixelDataHeader:
        offset = std::int64_t(request.pixelDataHeaderAt);
        size = std::int64_t(kPixelDataHeaderBytes);
        break;
    case TabLoadFromFileContainer::Learn::None: break;
    }
    switch (request.check) {
    case Check::Widened:
        offset = std::int64_t(request.checkAt);
        size = request.offset + request.size - offset;
        break;
    case Check::Header:
        offset = std::int64_t(request.checkAt);
        size = std::int64_t(kPixelDataHeaderBytes);
        break;
    case Check::Head:
        offset = 0;
        size = std::int64_t(request.checkBytes);
        break;
    case Check::Rest:
        offset = std::int64_t(request.checkAt);
        size = std::int64_t(request.checkBytes);
        break;
    case Check::None: break;
    }
    FSource->ReadFileRange(request.id, path, request.route.get(), offset, size,
                           request.anotherImage ? TabSourceDicomFileManagerBasis::kAnotherImage : '1', '2');
}

const TabDICOMFileInfo* TabQueueLoadFromFile::RecordOf(const TabLoadFromFileContainer& request)
{
    if (request.orphaned) return nullptr;
    if (request.kind == TabLoadFromFileContainer::kPixels && request.port) return request.port->GetFileInfo();
    if (request.kind == TabLoadFromFileContainer::kLUT && request.image) return request.image->GetFileInfo();
    return nullptr;
}

std::string TabQueueLoadFromFile::SourceKey(const TabLoadFromFileContainer& request)
{
    if (!request.route || !request.route->FBuffer) return {};
    return std::string(reinterpret_cast<const char*>(request.route->FBuffer), request.route->FSize);
}

std::string TabQueueLoadFromFile::LearntKey(const TabLoadFromFileContainer& request) const
{
    std::string key = request.path;
    key.push_back('\0');
    key += SourceKey(request);
    return key;
}

void TabQueueLoadFromFile::KeepLearnt(const TabLoadFromFileContainer& request, bool bigEndian, bool words)
{
    // A read queued before the kept orders were forgotten may have read the
    // file that was there before.
    if (request.learntEpoch != FLearntEpoch) return;
    if (FLearnt.size() >= kLearntFiles) FLearnt.clear();
    FLearnt[LearntKey(request)] = Learnt{bigEndian, words};
}

void TabQueueLoadFromFile::ForgetByteOrders()
{
    FLearnt.clear();
    // New records may name files that changed unsaid (a list read anew):
    // they check their files themselves.
    FJudge.ForgetHeld();
    ++FLearntEpoch;
    // The series handed over from now on are told their refusals anew (a
    // series key may then be another series').
    FTeller->Forget();
}

void TabQueueLoadFromFile::PlanLearning(TabLoadFromFileContainer& request)
{
    if (request.learn != TabLoadFromFileContainer::Learn::None || request.learnTried) return;
    const TabDICOMFileInfo* record = RecordOf(request);
    if (record == nullptr || record->FByteOrderKnown || record->FLayoutRefused || request.offset < 0 ||
        request.size < 0)
        return;
    if (record->FCompression != 0) {
        // Compressed pixel data comes only in little-endian transfer syntaxes.
        SetByteOrder(*record, false, false);
        return;
    }
    const auto learnt = FLearnt.find(LearntKey(request));
    if (learnt != FLearnt.end()) {
        SetByteOrder(*record, learnt->second.bigEndian, learnt->second.words);
        return;
    }
    request.learnTried = true;
    // A single frame's head is read whole only with its pixels.
    const std::uint64_t offset = std::uint64_t(request.offset);
    if (request.kind == TabLoadFromFileContainer::kPixels ? ReadsFromTheStart(*record, offset)
                                                          : offset <= kLearnWithinBytes) {
        request.learn = TabLoadFromFileContainer::Learn::Widened;
        return;
    }
    // The head up to the first frame holds the meta group and the Pixel
    // Data header, and is what a frame's first read checks (HeadToCheck:
    // of a head past the judging bound, its first kJudgeBytes).
    request.learn = TabLoadFromFileContainer::Learn::Head;
    request.headBytes = kByteOrderHeadBytes;
    if (record->HasFrameTables() && record->FFrameOffsets[0] >= kPixelDataHeaderBytes)
        request.headBytes = std::max<std::uint64_t>(HeadToCheck(*record), kPixelDataHeaderBytes);
}

bool TabQueueLoadFromFile::LearnFromHead(TabLoadFromFileContainer& request, const TabDICOMFileInfo& record,
                                         const std::uint8_t* bytes, std::size_t count)
{
    // A file without a meta group is little endian.
    const bool bigEndian = BigEndianFromMetaGroup(bytes, count).value_or(false);
    const std::optional<std::uint64_t> at = PixelDataHeaderOffset(record, bigEndian);
    bool words = false;
    if (at) {
        if (*at + kPixelDataHeaderBytes > count) {
            request.pixelDataHeaderAt = *at;
            return false;
        }
        words = PixelDataHeaderIsWords(bytes + *at, count - std::size_t(*at));
    }
    SetByteOrder(record, bigEndian, words);
    KeepLearnt(request, bigEndian, words);
    return true;
}

bool TabQueueLoadFromFile::TakeLearningReply(TabLoadFromFileContainer& request,
                                             std::unique_ptr<TanBufferObject>& buffer, const std::uint8_t*& bytes,
                                             std::size_t& count)
{
    using Learn = TabLoadFromFileContainer::Learn;
    const Learn step = request.learn;
    const TabDICOMFileInfo* record = RecordOf(request);
    // The next read of this request goes under an id of its own.
    auto sendNext = [this, &request](Learn next) {
        request.learn = next;
        request.id = TabRequestIds::Next();
        Send();
        return false;
    };
    if (step == Learn::PixelDataHeader) {
        if (record != nullptr) {
            if (count >= kPixelDataHeaderBytes) {
                const bool words = PixelDataHeaderIsWords(bytes, count);
                SetByteOrder(*record, true, words);
                KeepLearnt(request, true, words);
                if (!CheckWithin(request, bytes, count, request.pixelDataHeaderAt)) {
                    request.held.reset();
                    return false;
                }
            } else {
                // One small read came empty: no other is added for this
                // request's check.
                request.checkTried = true;
                // The file is big endian: only whether its 8-bit samples lie
                // as swapped pairs is not known. They are taken as they lie.
                ViewerLog("Pixel Data header of \"" + request.path +
                          "\" did not read; its 8-bit samples are taken as they lie");
                SetByteOrder(*record, true, false);
            }
        }
        if (!request.held) return sendNext(Learn::None);
        buffer = std::move(request.held);
        bytes = buffer->FBuffer;
        count = bytes ? buffer->FSize : 0;
        request.learn = Learn::Widened;
    } else if (record != nullptr && count == 0) {
        // Every head of the source comes empty while its medium is out: said
        // once until a read of it brings bytes.
        if (FUnreadHeadSources.insert(SourceKey(request)).second)
            ViewerLog("Head of \"" + request.path +
                      "\" did not read; its byte order is not known. Later heads of its source that do not read "
                      "are not logged until one of its reads brings bytes");
    } else if (record != nullptr && !LearnFromHead(request, *record, bytes, count)) {
        // Bytes from the file's start that end before the Pixel Data header
        // (a head past the judging bound): what they hold is compared first.
        if (!CheckWithin(request, bytes, count, 0)) return false;
        if (record->FLayoutRefused) return sendNext(Learn::None);
        if (step == Learn::Widened) request.held = std::move(buffer);
        return sendNext(Learn::PixelDataHeader);
    } else if (record != nullptr && step != Learn::PixelDataHeader && !CheckWithin(request, bytes, count, 0)) {
        return false;
    }
    if (step == Learn::Head) return sendNext(Learn::None);
    // A widened reply: the wanted bytes start at the request's offset.
    request.learn = Learn::None;
    const std::size_t skip = std::size_t(std::min<std::uint64_t>(std::uint64_t(request.offset), count));
    bytes = bytes ? bytes + skip : nullptr;
    count -= skip;
    return true;
}

void TabQueueLoadFromFile::MarkChecked(TabLoadFromFileContainer& request, const TabDICOMFileInfo& record)
{
    // A value the record's header rows did not reach is learnt from a head
    // found to hold, before any of its frames is drawn, as the byte order is.
    if (request.headSoFar) {
        if (request.port) {
            request.port->TakePixelRepresentation(request.headSoFar->pixelRepresentationRead);
            request.port->TakeBitsAllocated(std::int32_t(request.headSoFar->fields.bitsAllocated));
        }
        request.headSoFar.reset();
    }
    record.FLayoutChecked = true;
    // Only the frames of a multi-frame file share a file.
    if (record.FFrameCount <= 1) return;
    // What the head taught the record (its pixel representation) holds for
    // the file's other frames, which read no head.
    const TsgDICOMFileInfoWithPixelRepresentation* drawn = request.port ? request.port->GetFileInfo() : nullptr;
    FJudge.KeepHeld(LearntKey(request), TabFirstReadJudge::Held{TabFirstReadJudge::TablesKey(record),
                                                                drawn ? drawn->FPixelRepresentation : -1,
                                                                drawn ? drawn->FBitsAllocated : 0});
}

void TabQueueLoadFromFile::PlanCheck(TabLoadFromFileContainer& request)
{
    if (request.check != TabLoadFromFileContainer::Check::None || request.checkTried ||
        request.kind == TabLoadFromFileContainer::kHeader || request.offset < 0 || request.size < 0)
        return;
    const TabDICOMFileInfo* record = RecordOf(request);
    if (record == nullptr || record->FLayoutRefused || record->FLayoutChecked) return;
    if (request.kind == TabLoadFromFileContainer::kLUT) {
        // A table's read reaches back over its LUT Data header.
        if (std::uint64_t(request.offset) < kPixelDataHeaderBytes) return;
        request.checkTried = true;
        request.checkAt = std::uint64_t(request.offset) - kPixelDataHeaderBytes;
        request.check = TabLoadFromFileContainer::Check::Widened;
        return;
    }
    if (record->FFrameCount > 1) {
        // Another frame of the file found these tables to hold.
        const TabFirstReadJudge::Held* held = FJudge.FindHeld(LearntKey(request));
        if (held != nullptr && held->tables == TabFirstReadJudge::TablesKey(*record)) {
            // What the head taught, for a record that does not know it.
            if (request.port) {
                request.port->TakePixelRepresentation(held->representation);
                request.port->TakeBitsAllocated(held->bitsAllocated);
            }
            record->FLayoutChecked = true;
            return;
        }
    }
    if (!record->HasFrameTables()) return;
    request.checkTried = true;
    // A head past the bound read while the record learnt its byte order:
    // its walk goes on.
    if (PlanRest(request, *record)) return;
    request.checkAt = 0;
    // The head is checked whole (or its first kJudgeBytes): with the frame
    // when the read from the file's start holds it at little cost, else
    // alone first, then the frame.
    if (ReadsFromTheStart(*record, std::uint64_t(request.offset))) {
        request.check = TabLoadFromFileContainer::Check::Widened;
        return;
    }
    request.check = TabLoadFromFileContainer::Check::Head;
    request.checkBytes = HeadToCheck(*record);
}

bool TabQueueLoadFromFile::PlanRest(TabLoadFromFileContainer& request, const TabDICOMFileInfo& record)
{
    const std::optional<std::uint64_t> end = HeadEnd(record);
    if (!request.headSoFar || request.headSoFar->resumeAt == 0 || !end || request.headSoFar->resumeAt >= *end)
        return false;
    // Up to where the record's Pixel Data lies, at most kJudgeBytes a read,
    // from the Pixel Data header's length before where the walk goes on (the
    // header that the Pixel Data element's value is checked by may start
    // there, in implicit VR).
    request.check = TabLoadFromFileContainer::Check::Rest;
    request.checkAt = request.headSoFar->resumeAt - std::min(request.headSoFar->resumeAt, kPixelDataHeaderBytes);
    request.checkBytes = std::min(*end - request.checkAt, kJudgeBytes);
    return true;
}

bool TabQueueLoadFromFile::CheckWithin(TabLoadFromFileContainer& request, const std::uint8_t* bytes,
                                       std::size_t count, std::uint64_t at)
{
    const TabDICOMFileInfo* record = RecordOf(request);
    if (record == nullptr || bytes == nullptr || record->FLayoutChecked) return true;
    if (request.kind == TabLoadFromFileContainer::kLUT) {
        // The bytes of a learning read hold the table's LUT Data header.
        const std::uint64_t header = std::uint64_t(request.offset) - kPixelDataHeaderBytes;
        if (std::uint64_t(request.offset) < kPixelDataHeaderBytes || header < at ||
            request.offset - at > std::uint64_t(count))
            return true;
        const std::size_t skip = std::size_t(header - at);
        if (LUTDataHeaderHolds(*record, request.size, bytes + skip, count - skip)) return true;
        StartJudging(request);
        return false;
    }
    if (request.kind != TabLoadFromFileContainer::kPixels) return true;
    if (at == 0)
        if (const std::optional<bool> head = CheckHead(request, bytes, count)) return *head;
    // A head whose walk goes on past its first bytes is checked whole once
    // the byte order is learnt (PlanCheck).
    if (request.headSoFar && request.headSoFar->resumeAt != 0) return true;
    const std::optional<std::uint64_t> header = PixelDataHeaderAt(*record);
    if (!header || *header < at || *header - at + kPixelDataHeaderBytes > count) return true;
    const std::size_t skip = std::size_t(*header - at);
    if (PixelDataHeaderHolds(*record, bytes + skip, count - skip)) {
        MarkChecked(request, *record);
        return true;
    }
    StartJudging(request);
    return false;
}

void TabQueueLoadFromFile::RefuseLayout(const TabLoadFromFileContainer& request, Judgement& judgement,
                                        const std::string& why, const std::string& cause)
{
    const TabDICOMFileInfo* record = RecordOf(request);
    if (record == nullptr) return;
    record->FLayoutRefused = true;
    record->FLayoutRefusal = why;
    if (judgement.saidRefused) return;
    judgement.saidRefused = true;
    ViewerLog("Image not loaded: \"" + request.path + "\" " + why + "; nothing of it is drawn");
    // A refused read sent as another image's is asked about by its source
    // (the medium question): that is this cause's one word on screen.
    if (!OnImageRefused || request.anotherImage) return;
    // Told once for the series and cause: the box says that the series'
    // other files refused for it are not drawn either.
    const void* series = record->FSeries != nullptr ? static_cast<const void*>(record->FSeries) : request.seriesKey;
    FTeller->Tell(request.path, why, series, cause);
}

void TabQueueLoadFromFile::TellNotShown(const std::string& path, const std::string& why, const void* series)
{
    if (!OnImageRefused) return;
    FTeller->Tell(path, why, series, why);
}

void TabQueueLoadFromFile::StartJudging(TabLoadFromFileContainer& request, bool saidChanged)
{
    request.saidChanged = saidChanged;
    request.learn = TabLoadFromFileContainer::Learn::None;
    request.check = TabLoadFromFileContainer::Check::None;
    request.held.reset();
    request.headSoFar.reset();
    request.tableFirst = false;
    request.judging = true;
    request.judgeBytes = kJudgeFirstBytes;
    request.id = TabRequestIds::Next();
    Send();
}

bool TabQueueLoadFromFile::TakeJudgingReply(TabLoadFromFileContainer& request, const std::uint8_t* bytes,
                                            std::size_t count)
{
    if (bytes == nullptr || count == 0) {
        // Nothing to judge (the file or its medium is gone): the request
        // takes the empty reply.
        request.judging = false;
        return false;
    }
    // A reply shorter than the read asked is the whole file: its size is known.
    const TanImageDicomFileInfo::Head head{count < request.judgeBytes ? std::uint64_t(count) : 0};
    auto now = std::make_shared<TanImageDicomFileInfo>(head, bytes, count, request.path);
    if (now->FValid == 0 && now->FHeadCut && count >= request.judgeBytes && request.judgeBytes < kJudgeBytes) {
        // The header goes on: a longer head is read.
        request.judgeBytes = std::min(request.judgeBytes * 2, kJudgeBytes);
        request.id = TabRequestIds::Next();
        Send();
        return true;
    }
    request.judging = false;
    ++request.judged;
    if (now->FValid == 0) {
        // The reader's words name the file and where its head fails: they
        // are this file's, not the cause.
        const std::string cause = now->FHeadCut && count >= kJudgeBytes
                                      ? "has a header longer than the " + std::to_string(kJudgeBytes >> 20) +
                                            " MiB read of it"
                                      : "differs from its record and does not read as an image";
        Judge(request, nullptr, now->FHeadCut && count >= kJudgeBytes ? cause : cause + " (" + now->FError + ")",
              cause);
    } else {
        Judge(request, std::move(now), std::string());
    }
    // Its requester went meanwhile: the judgement stays for the file's
    // other records, the request ends.
    if (request.orphaned) return false;
    request.learnTried = false;
    request.checkTried = false;
    request.id = TabRequestIds::Next();
    Send();
    return true;
}

void TabQueueLoadFromFile::Judge(const TabLoadFromFileContainer& request,
                                 std::shared_ptr<const TanImageDicomFileInfo> now, const std::string& refused,
                                 const std::string& cause)
{
    const std::string key = LearntKey(request);
    FJudge.Keep(key, std::move(now), refused, cause, request.saidChanged, FLearntEpoch);
    // What the file taught before no longer holds.
    FLearnt.erase(key);
}

TabQueueLoadFromFile::Taking TabQueueLoadFromFile::TakeJudgement(TabLoadFromFileContainer& request)
{
    if (request.kind == TabLoadFromFileContainer::kHeader || request.orphaned || !FJudge.AnyJudged())
        return Taking::None;
    const TsgDICOMFileInfoWithPixelRepresentation* record =
        request.kind == TabLoadFromFileContainer::kPixels ? (request.port ? request.port->GetFileInfo() : nullptr)
                                                          : (request.image ? request.image->GetFileInfo() : nullptr);
    if (record == nullptr) return Taking::None;
    TabFirstReadJudge::Verdict verdict =
        FJudge.Consider(LearntKey(request), *record, record->FPixelRepresentation, request.shapedAt, FLearntEpoch);
    switch (verdict.taking) {
    case Taking::None:
        if (verdict.reshape) TakeShape(request, *record, *verdict.judgement);
        return Taking::None;
    case Taking::Again: return Taking::Again;
    case Taking::Refused:
        request.anotherImage = verdict.anotherImage;
        RefuseLayout(request, *verdict.judgement, verdict.why, verdict.cause);
        return Taking::Refused;
    case Taking::Taken: break;
    }
    request.anotherImage = false;
    if (!verdict.judgement->saidTaken) {
        verdict.judgement->saidTaken = true;
        ViewerLog("\"" + request.path + "\" was judged by its header as it now is; its images are read as it lays them out");
    }
    TakeShape(request, *record, *verdict.judgement);
    return Taking::Taken;
}

void TabQueueLoadFromFile::TakeShape(TabLoadFromFileContainer& request, const TabDICOMFileInfo& record,
                                     const Judgement& judgement)
{
    request.shapedAt = judgement.serial;
    // A value the record's header rows did not reach is learnt from the head.
    if (judgement.now && request.kind == TabLoadFromFileContainer::kPixels && request.port) {
        request.port->TakePixelRepresentation(judgement.now->FPixelRepresentationRead);
        request.port->TakeBitsAllocated(judgement.now->FBitsAllocated);
    }
    // The request was shaped by the record as it was.
    if (request.kind == TabLoadFromFileContainer::kLUT) {
        request.offset = record.FLUTDataOffset;
    } else if (TnaPixelsBuffer* target = request.port ? request.port->GetPixelsBuffer() : nullptr) {
        if (const auto range = target->ShapeRequest()) {
            request.offset = std::int64_t(range->first);
            request.size = std::int64_t(range->second);
        }
        // Its lookup table may hold other values at the same place: it is
        // read again before the frame.
        const TnaAvailableDicomObjectBasis* image = request.port->GetOwner();
        if (image != nullptr && image->GetLUTProcessing() != nullptr) request.tableFirst = true;
    }
}

void TabQueueLoadFromFile::TakeTableReply(TabLoadFromFileContainer& request, const std::uint8_t* bytes,
                                          std::size_t count)
{
    request.tableFirst = false;
    TnaAvailableDicomObjectBasis* image = request.port ? request.port->GetOwner() : nullptr;
    TnaLUTProcessing* lut = image ? image->GetLUTProcessing() : nullptr;
    if (lut == nullptr) return;
    TabLoadFromFileContainer table;
    table.path = request.path;
    table.size = lut->GetDataSize();
    table.image = image;
    CopyLUT(table, bytes, count);
}

std::optional<bool> TabQueueLoadFromFile::CheckHead(TabLoadFromFileContainer& request, const std::uint8_t* bytes,
                                                    std::size_t count, std::uint64_t at)
{
    const TsgDICOMFileInfoWithPixelRepresentation* record = request.port ? request.port->GetFileInfo() : nullptr;
    if (record == nullptr || bytes == nullptr) return true;
    TabHeadImage head;
    if (at == 0) {
        head = ReadHeadImage(bytes, count);
    } else if (request.headSoFar && request.headSoFar->resumeAt >= at &&
               request.headSoFar->resumeAt - at <= std::min<std::uint64_t>(count, kPixelDataHeaderBytes)) {
        // The bytes start a little before where the walk goes on (PlanRest).
        head = std::move(*request.headSoFar);
        const std::size_t lead = std::size_t(head.resumeAt - at);
        ContinueHeadImage(head, bytes + lead, count - lead);
    } else {
        return std::nullopt;
    }
    request.headSoFar.reset();
    std::string why;
    switch (TabFirstReadJudge::CheckHead(*record, head, bytes, count, at, kJudgeBytes, why)) {
    case TabFirstReadJudge::HeadCheck::GoesOn:
        // The walk goes on past these bytes (PlanRest), or they are all it
        // has: what it read is learnt once the head holds.
        request.headSoFar = std::make_unique<TabHeadImage>(std::move(head));
        return std::nullopt;
    case TabFirstReadJudge::HeadCheck::Refused:
        Judge(request, nullptr, why);
        TakeJudgement(request);
        return true;
    case TabFirstReadJudge::HeadCheck::Holds:
        // A value the record's header rows did not reach is learnt from the
        // head that holds, before any of its frames is drawn.
        request.port->TakePixelRepresentation(head.pixelRepresentationRead);
        request.port->TakeBitsAllocated(std::int32_t(head.fields.bitsAllocated));
        MarkChecked(request, *record);
        return true;
    case TabFirstReadJudge::HeadCheck::Judge: break;
    }
    StartJudging(request);
    return false;
}

bool TabQueueLoadFromFile::TakeCheckReply(TabLoadFromFileContainer& request, const std::uint8_t*& bytes,
                                          std::size_t& count)
{
    using Check = TabLoadFromFileContainer::Check;
    const Check step = request.check;
    request.check = Check::None;
    const TabDICOMFileInfo* record = RecordOf(request);
    if (bytes == nullptr) count = 0;
    // A reply to a head's read shorter than it asked is the end of the
    // file's bytes: the walk does not go on past it.
    const bool ended = (step == Check::Head || step == Check::Rest) && std::uint64_t(count) < request.checkBytes;
    const std::uint64_t readAt = request.checkAt;
    // The reply starts with the Pixel Data header. An empty one cannot tell:
    // the frame is read (and tells).
    if (record != nullptr && count > 0) {
        const bool table = request.kind == TabLoadFromFileContainer::kLUT;
        std::optional<bool> head;
        if (!table && (request.checkAt == 0 || step == Check::Rest))
            head = CheckHead(request, bytes, count, request.checkAt);
        if (head) {
            if (!*head) return false;
        } else if (step == Check::Head || step == Check::Rest) {
            // A head past the judging bound that agrees as far as it was
            // read: its walk goes on past the element that cut it; where it
            // cannot, a native value's header is checked next, and
            // compressed frames are checked by their own items at each read.
            // Bytes that ended tell no more: the frame is read (and tells).
            if (!ended) {
                // Each read of the walk starts past the one before.
                if (PlanRest(request, *record) && request.checkAt > readAt) {
                    request.id = TabRequestIds::Next();
                    Send();
                    return false;
                }
                request.check = Check::None;
                if (const std::optional<std::uint64_t> at = PixelDataHeaderAt(*record)) {
                    request.check = Check::Header;
                    request.checkAt = *at;
                    request.id = TabRequestIds::Next();
                    Send();
                    return false;
                }
                MarkChecked(request, *record);
            }
        } else if (table ? !LUTDataHeaderHolds(*record, request.size, bytes, count)
                         : request.checkAt == 0 || !PixelDataHeaderHolds(*record, bytes, count)) {
            StartJudging(request);
            return false;
        } else if (!table) {
            MarkChecked(request, *record);
        }
        if (record->FLayoutRefused) {
            // Refused by what the bytes hold: nothing more is read for it.
            bytes = nullptr;
            count = 0;
            return true;
        }
    }
    if (step == Check::Header || step == Check::Head || step == Check::Rest) {
        // An empty reply told nothing: the frame is read (and tells).
        request.headSoFar.reset();
        request.id = TabRequestIds::Next();
        Send();
        return false;
    }
    const std::size_t skip = std::size_t(std::uint64_t(request.offset) - request.checkAt);
    const std::size_t taken = std::min(skip, count);
    bytes = bytes ? bytes + taken : nullptr;
    count -= taken;
    return true;
}

void TabQueueLoadFromFile::Forget(const TabLoadFromFileContainer& request)
{
    if (request.requester == nullptr) return;
    auto found = FRequesters.find(request.requester);
    if (found != FRequesters.end() && --found->second <= 0) FRequesters.erase(found);
}

void TabQueueLoadFromFile::Advance()
{
    if (FQueue.empty()) return;
    Forget(*FQueue.front());
    FQueue.pop_front();
    if (!FQueue.empty()) {
        Send();
        return;
    }
    FWatchdog->Stop();
    if (OnQueueBusy) OnQueueBusy(true);
}

bool TabQueueLoadFromFile::AcceptReply(std::uint32_t requestId, const char* what)
{
    if (FTerminated) return false;
    if (FQueue.empty() || requestId == 0 || FQueue.front()->id != requestId) {
        ViewerLog(std::string("Reply dropped: ") + what + " for request " + std::to_string(requestId) +
                  (FQueue.empty() ? ", none in flight" : ", in flight " + std::to_string(FQueue.front()->id)));
        return false;
    }
    // The source answers: the next time-out starts a new count.
    FRetries = kResends;
    return true;
}

void TabQueueLoadFromFile::OnDataRead(std::uint32_t requestId, std::unique_ptr<TanBufferObject> buffer,
                                      std::uint8_t flag)
{
    if (!AcceptReply(requestId, "bytes")) return;
    TabLoadFromFileContainer& request = *FQueue.front();
    const bool changed =
        flag == TabSourceDicomFileManagerBasis::kByteOrderChanged || flag == TabSourceDicomFileManagerBasis::kFileChanged;
    const std::uint8_t* bytes = buffer ? buffer->FBuffer : nullptr;
    std::size_t count = bytes ? buffer->FSize : 0;
    // Its source reads again: its next empty reply is said again.
    if (count > 0 && !FEmptySources.empty()) FEmptySources.erase(SourceKey(request));
    if (count > 0 && !FUnreadHeadSources.empty()) FUnreadHeadSources.erase(SourceKey(request));
    if (request.judging) {
        // The file's head as it is now, whatever the reply's flag says.
        if (TakeJudgingReply(request, bytes, count)) return;
        bytes = nullptr;
        count = 0;
    } else if (changed && !request.orphaned && RecordOf(request) != nullptr) {
        // The file may have changed since it was read: this reply is not
        // used, the file is judged by its header as it now is.
        if (request.judged < kJudgesPerRequest) {
            StartJudging(request, true);
            return;
        }
        ViewerLog("\"" + request.path + "\" keeps changing while it is read; its image stays not loaded");
        request.learn = TabLoadFromFileContainer::Learn::None;
        request.check = TabLoadFromFileContainer::Check::None;
        bytes = nullptr;
        count = 0;
    }
    if (request.tableFirst) {
        if (!request.orphaned) TakeTableReply(request, bytes, count);
        request.tableFirst = false;
        buffer.reset();
        request.id = TabRequestIds::Next();
        Send();
        return;
    }
    if (request.learn != TabLoadFromFileContainer::Learn::None && !request.orphaned &&
        !TakeLearningReply(request, buffer, bytes, count))
        return;
    if (request.check != TabLoadFromFileContainer::Check::None && !request.orphaned &&
        !TakeCheckReply(request, bytes, count))
        return;
    const TabDICOMFileInfo* record = RecordOf(request);
    if (record != nullptr && request.kind == TabLoadFromFileContainer::kPixels) {
        if (record->FCompression != 0 && count > 0 && !record->FLayoutRefused &&
            !FragmentItemOfRequestHolds(request, *record, bytes, count)) {
            if (request.judged == 0) {
                StartJudging(request);
                return;
            }
            // Taken from its file's head, and still not where the frame lies.
            Judge(request, nullptr, kDiffersWith + "its compressed frames laid out otherwise");
            TakeJudgement(request);
        }
        const TnaAvailableDicomObjectBasis* image = request.port->GetOwner();
        const TnaLUTProcessing* lut = image ? image->GetLUTProcessing() : nullptr;
        if (lut != nullptr && !lut->IsLoaded() && !record->FLayoutRefused) {
            // Its table was read before it and did not come: the frame is
            // not drawn without it.
            ViewerLog("Frame not read: its lookup table did not arrive (" + request.path + ")");
        }
        if (record->FLayoutRefused || (lut != nullptr && !lut->IsLoaded())) {
            // Said once, when it was refused: the image stays not loaded.
            if (FLoadingWindow) FLoadingWindow->Increase();
            if (TnaPixelsBuffer* target = request.port->GetPixelsBuffer()) target->CopyReply(nullptr, 0);
            request.port->OnFrameLoaded();
            buffer.reset();
            Advance();
            return;
        }
    }
    if (record != nullptr && request.kind == TabLoadFromFileContainer::kLUT && record->FLayoutRefused) {
        bytes = nullptr;
        count = 0;
    }
    if (FLoadingWindow) FLoadingWindow->Increase();
    if (request.orphaned) {
        ViewerLog("Reply dropped: request " + std::to_string(requestId) + " of a closed series");
    } else if (request.kind == TabLoadFromFileContainer::kPixels) {
        CopyPixels(request, bytes, count);
    } else if (request.kind == TabLoadFromFileContainer::kLUT) {
        CopyLUT(request, bytes, count);
    } else {
        ViewerLog("Reply dropped: bytes for header request " + std::to_string(requestId));
    }
    buffer.reset();
    Advance();
}

void TabQueueLoadFromFile::CopyPixels(const TabLoadFromFileContainer& request, const std::uint8_t* bytes,
                                      std::size_t count)
{
    TnaPixelsBuffer* target = request.port ? request.port->GetPixelsBuffer() : nullptr;
    if (target == nullptr) {
        ViewerLog("Frame reply dropped: the image has no pixel buffer (" + request.path + ")");
        return;
    }
    if (bytes == nullptr) count = 0;
    // What the record learnt since the request was sent (through the read
    // of another of its frames, or this one's check of its file's head)
    // holds for this frame too: samples of a size that is not shown are
    // not taken.
    request.port->TakeRecordRepresentation();
    if (!target->GetRefusal().empty()) {
        request.port->Draw();
        return;
    }
    // The request may reach past the frame (a compressed frame's slack for
    // its item headers): only a reply that ends inside the frame is short.
    target->CopyReply(bytes, count);
    if (target->IsReplyEmpty()) {
        // The file or its medium is gone: every frame of the source comes
        // empty while it is, so it is said once until a read of it succeeds.
        if (FEmptySources.insert(SourceKey(request)).second)
            ViewerLog("Frame not read: nothing came for " + request.path + " (0 of " +
                      std::to_string(target->GetReplyFrameBytes()) +
                      " bytes); its image stays not loaded. Later empty replies from its source are not logged "
                      "until one of its reads brings bytes");
    } else if (target->IsReplyShort()) {
        ViewerLog("Frame reply short: " + std::to_string(count) + " of " +
                  std::to_string(target->GetReplyFrameBytes()) + " bytes (" + request.path + ")");
    }
    request.port->OnFrameLoaded();
}

void TabQueueLoadFromFile::CopyLUT(const TabLoadFromFileContainer& request, const std::uint8_t* bytes,
                                   std::size_t count)
{
    TnaLUTProcessing* lut = request.image ? request.image->GetLUTProcessing() : nullptr;
    std::uint8_t* table = lut ? lut->GetTable() : nullptr;
    const std::int64_t tableSize = lut ? lut->GetDataSize() : 0;
    const std::int64_t got = bytes ? std::int64_t(count) : 0;
    const std::int64_t wanted = std::min<std::int64_t>(request.size, tableSize);
    if (table == nullptr || wanted <= 0 || got < wanted) {
        ViewerLog("Lookup table reply short: " + std::to_string(got) + " of " + std::to_string(request.size) +
                  " bytes (" + request.path + "); the image stays blank");
        // A table read again that did not come does not hold what it held.
        if (lut != nullptr && lut->IsLoaded()) lut->ForgetLoaded();
        if (OnLUTFailed && request.image) OnLUTFailed(request.image);
        return;
    }
    // A table read again (its file judged) takes the new entries.
    if (lut->IsLoaded()) lut->ForgetLoaded();
    std::copy(bytes, bytes + wanted, table);
    request.image->OnLUTDataLoaded();
}

void TabQueueLoadFromFile::OnHeaderRead(std::uint32_t requestId, std::unique_ptr<QVN_dicom::TanDicomFileObjectInfo> rows)
{
    if (!AcceptReply(requestId, "header rows")) return;
    TabLoadFromFileContainer& request = *FQueue.front();
    if (request.orphaned) {
        ViewerLog("Reply dropped: header request " + std::to_string(requestId) + " of a closed window");
    } else if (request.kind != TabLoadFromFileContainer::kHeader) {
        ViewerLog("Reply dropped: header rows for byte request " + std::to_string(requestId));
        // The bytes asked for will not come: the requester is told as for a
        // failed read.
        if (request.kind == TabLoadFromFileContainer::kPixels)
            CopyPixels(request, nullptr, 0);
        else
            CopyLUT(request, nullptr, 0);
    } else if (request.header && rows) {
        // Rows of another image than the one asked for (its file written
        // anew) are not that image's: it is answered as a file that is gone.
        if (const std::string why = TabFirstReadJudge::AnotherImage(request.listed, *rows); !why.empty()) {
            ViewerLog("Header rows not shown: \"" + request.path + "\" " + why);
            rows->Clear();
        }
        // The rows may open a box (the image not loaded), whose event loop
        // runs the program: meanwhile the watchdog counts no time and a late
        // reply to this request (a resend's) no longer matches it; after it,
        // only a queue that still lives goes on.
        request.id = TabRequestIds::Next();
        const platform::Lifetime::Watcher alive = FLife.Watch();
        {
            const TabTimeOutTimer::Hold hold(*FWatchdog);
            request.header->ShowHeaderRows(*rows);
        }
        if (!alive.Alive()) return;
    }
    Advance();
}

void TabQueueLoadFromFile::DropRequests(const std::function<bool(const void* requester)>& belongs)
{
    auto owned = [&](const TabLoadFromFileContainer& r) {
        const void* key = r.port ? static_cast<const void*>(r.port)
                                 : r.image ? static_cast<const void*>(r.image) : r.seriesKey;
        return key != nullptr && belongs(key);
    };
    for (std::size_t i = FQueue.size(); i-- > 1;) {
        if (!owned(*FQueue[i])) continue;
        Forget(*FQueue[i]);
        FQueue.erase(FQueue.begin() + std::ptrdiff_t(i));
    }
    if (!FQueue.empty() && owned(*FQueue.front())) {
        TabLoadFromFileContainer& head = *FQueue.front();
        Forget(head);
        head.requester = nullptr;
        head.port = nullptr;
        head.image = nullptr;
        head.header = nullptr;
        head.orphaned = true;
    }
}

void TabQueueLoadFromFile::OnTimeOut()
{
    if (FQueue.empty() || FTerminated) return;
    // The send is given up: what the source keeps for its reply goes (a
    // resend is answered under its own).
    if (FSource) FSource->ForgetRead(FQueue.front()->id);
    const std::int32_t taken = FRetries--;
    if (taken != 0) {
        Send();
        return;
    }
    FTerminated = true;
    const std::string title = TranslateKey(FLanguages, "Error");
    const std::string text = TranslateKey(FLanguages, "Server_is_unreachable") + ".\n" +
                             TranslateKey(FLanguages, "Application will be terminated") + ".";
    ViewerLog("No reply from the source after two resends: " + FQueue.front()->path);
    FErrorBox(title, text);
    platform::ExitProcess(1);
}
