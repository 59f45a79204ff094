#include "viewer/TabQueueLoadFromFile.h"

#include <algorithm>
#include <vector>

#include "display/canvas/TnaAvailableDicomObject.h"
#include "display/mpr/TfmLoadingMPR.h"
#include "platform/ProcessExit.h"
#include "platform/gui/PlatformDialogs.h"
#include "records/images/TabPixelByteOrder.h"
#include "records/images/TabPixelLayout.h"
#include "records/images/TanImageDicomFileInfo.h"
#include "records/patients/TabPatientList.h"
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
    const std::uint64_t lead = 8 + (record.FCompression == 1 ? 64 : 0);
    for (std::int32_t i = 0; i < record.FFrameCount; ++i)
        if (record.FFrameOffsets[i] == std::uint64_t(request.offset) + lead)
            return FragmentItemHolds(record, record.FFrameSizes[i], bytes, count);
    return true;
}

// How far the frame a read starts at has moved: the frame whose old offset
// is the read's, or the nearest after it (a compressed frame's item headers
// or a word's lead lie before the frame), and its offset now. Nothing when
// no frame starts at or after the read.
std::optional<std::int64_t> ShiftOf(const std::vector<std::uint32_t>& old, const TabDICOMFileInfo& now,
                                    std::int64_t offset)
{
    std::optional<std::int64_t> shift;
    std::uint64_t gap = ~std::uint64_t(0);
    for (std::size_t i = 0; i < old.size() && now.HasFrameTables() && i < std::size_t(now.FFrameCount); ++i) {
        if (offset < 0 || old[i] < std::uint64_t(offset) || old[i] - std::uint64_t(offset) >= gap) continue;
        gap = old[i] - std::uint64_t(offset);
        shift = std::int64_t(now.FFrameOffsets[i]) - std::int64_t(old[i]);
    }
    return shift;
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
            return;
        }
    }
    auto request = std::make_unique<TabLoadFromFileContainer>();
    request->kind = TabLoadFromFileContainer::kHeader;
    request->path = path;
    request->requester = requester;
    request->header = requester;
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
    if (request.check == Check::None && request.learn == TabLoadFromFileContainer::Learn::None) TakeFound(request);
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
    case Check::Relearn:
        offset = 0;
        size = kRelearnBytes;
        break;
    case Check::None: break;
    }
    FSource->ReadFileRange(request.id, path, request.route.get(), offset, size, '1', '2');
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
    FFoundLayouts.clear();
    ++FLearntEpoch;
}

void TabQueueLoadFromFile::PlanLearning(TabLoadFromFileContainer& request)
{
    if (request.learn != TabLoadFromFileContainer::Learn::None || request.learnTried) return;
    const TabDICOMFileInfo* record = RecordOf(request);
    if (record == nullptr || record->FByteOrderKnown || request.offset < 0 || request.size < 0) return;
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
    if (std::uint64_t(request.offset) <= kLearnWithinBytes) {
        request.learn = TabLoadFromFileContainer::Learn::Widened;
        return;
    }
    // The head up to the first frame holds the meta group and the Pixel
    // Data header; a first frame far in, only the meta group's bytes.
    request.learn = TabLoadFromFileContainer::Learn::Head;
    request.headBytes = kByteOrderHeadBytes;
    if (record->HasFrameTables() && record->FFrameOffsets[0] >= kPixelDataHeaderBytes &&
        record->FFrameOffsets[0] <= kLearnWithinBytes)
        request.headBytes = std::max<std::uint64_t>(record->FFrameOffsets[0], kPixelDataHeaderBytes);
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

bool TabQueueLoadFromFile::RelearnByteOrder(TabLoadFromFileContainer& request)
{
    const TabDICOMFileInfo* record = RecordOf(request);
    if (request.learn != TabLoadFromFileContainer::Learn::None || request.relearnt || record == nullptr ||
        !record->FByteOrderKnown || record->FCompression != 0)
        return false;
    ViewerLog("\"" + request.path + "\" was rewritten in the other byte order; it is learnt again");
    request.relearnt = true;
    FLearnt.erase(LearntKey(request));
    record->FByteOrderKnown = false;
    request.learnTried = false;
    PlanLearning(request);
    request.id = TabRequestIds::Next();
    Send();
    return true;
}

void TabQueueLoadFromFile::MarkChecked(const TabLoadFromFileContainer& request, const TabDICOMFileInfo& record)
{
    record.FLayoutChecked = true;
    record.FLayoutCheckedAt = FChanges;
    // Only the frames of a multi-frame file share a file.
    if (record.FFrameCount > 1) KeepFound(LayoutKey(request, record), FoundLayout{FChanges, nullptr, {}});
}

std::string TabQueueLoadFromFile::LayoutKey(const TabLoadFromFileContainer& request,
                                            const TabDICOMFileInfo& record) const
{
    std::string key = LearntKey(request);
    key.push_back('\0');
    key += std::to_string(record.FFrameCount);
    if (record.HasFrameTables() && record.FFrameCount > 0)
        key += "," + std::to_string(record.FFrameOffsets[0]) + "," + std::to_string(record.FFrameSizes[0]) + "," +
               std::to_string(record.FFrameOffsets[record.FFrameCount - 1]);
    return key;
}

void TabQueueLoadFromFile::KeepFound(const std::string& key, FoundLayout found)
{
    if (FFoundLayouts.size() >= kLearntFiles) FFoundLayouts.clear();
    FFoundLayouts[key] = std::move(found);
}

bool TabQueueLoadFromFile::TakeFound(TabLoadFromFileContainer& request)
{
    const TabDICOMFileInfo* record = RecordOf(request);
    if (FFoundLayouts.empty() || record == nullptr || request.kind != TabLoadFromFileContainer::kPixels ||
        record->FFrameCount <= 1 || record->FLayoutRefused || LayoutChecked(*record))
        return false;
    const auto found = FFoundLayouts.find(LayoutKey(request, *record));
    if (found == FFoundLayouts.end() || found->second.changes != FChanges) return false;
    if (!found->second.refused.empty()) {
        RefuseLayout(request, found->second.refused);
        return true;
    }
    if (const std::shared_ptr<const TabDICOMFileInfo> now = found->second.now) {
        std::vector<std::uint32_t> old(record->FFrameOffsets.get(), record->FFrameOffsets.get() + record->FFrameCount);
        const std::string why = TakePixelLayout(*record, *now);
        if (!why.empty()) {
            RefuseLayout(request, "was written again with another image layout: " + why);
            return true;
        }
        if (const std::optional<std::int64_t> moved = ShiftOf(old, *record, request.offset)) request.offset += *moved;
    }
    MarkChecked(request, *record);
    return true;
}

bool TabQueueLoadFromFile::ResendForChange(TabLoadFromFileContainer& request)
{
    const TabDICOMFileInfo* record = RecordOf(request);
    // A compressed frame's reply is checked by its fragment item as it is.
    if (request.kind != TabLoadFromFileContainer::kPixels || record == nullptr || record->FCompression != 0 ||
        request.learn != TabLoadFromFileContainer::Learn::None ||
        request.check != TabLoadFromFileContainer::Check::None || request.changeResent)
        return false;
    request.changeResent = true;
    request.checkTried = false;
    request.id = TabRequestIds::Next();
    Send();
    return true;
}

void TabQueueLoadFromFile::PlanCheck(TabLoadFromFileContainer& request)
{
    if (request.check != TabLoadFromFileContainer::Check::None || request.checkTried ||
        request.kind != TabLoadFromFileContainer::kPixels || request.offset < 0 || request.size < 0)
        return;
    const TabDICOMFileInfo* record = RecordOf(request);
    if (record == nullptr || record->FLayoutRefused || LayoutChecked(*record)) return;
    const std::optional<std::uint64_t> at = PixelDataHeaderAt(*record);
    if (!at || std::uint64_t(request.offset) < *at) return;
    request.checkTried = true;
    request.checkAt = *at;
    // Read with the frame when that costs only the bytes between them.
    request.check = std::uint64_t(request.offset) - *at <= kLearnWithinBytes ? TabLoadFromFileContainer::Check::Widened
                                                                             : TabLoadFromFileContainer::Check::Header;
}

bool TabQueueLoadFromFile::CheckWithin(TabLoadFromFileContainer& request, const std::uint8_t* bytes,
                                       std::size_t count, std::uint64_t at)
{
    const TabDICOMFileInfo* record = RecordOf(request);
    if (record == nullptr || bytes == nullptr || request.kind != TabLoadFromFileContainer::kPixels ||
        LayoutChecked(*record))
        return true;
    const std::optional<std::uint64_t> header = PixelDataHeaderAt(*record);
    if (!header || *header < at || *header - at + kPixelDataHeaderBytes > count) return true;
    const std::size_t skip = std::size_t(*header - at);
    if (PixelDataHeaderHolds(*record, bytes + skip, count - skip)) {
        MarkChecked(request, *record);
        return true;
    }
    Relearn(request);
    return false;
}

void TabQueueLoadFromFile::Relearn(TabLoadFromFileContainer& request)
{
    request.learn = TabLoadFromFileContainer::Learn::None;
    request.held.reset();
    request.check = TabLoadFromFileContainer::Check::Relearn;
    request.checkTried = true;
    request.id = TabRequestIds::Next();
    Send();
}

void TabQueueLoadFromFile::RefuseLayout(TabLoadFromFileContainer& request, const std::string& why)
{
    const TabDICOMFileInfo* record = RecordOf(request);
    if (record == nullptr) return;
    record->FLayoutRefused = true;
    if (FRefusedLayouts.insert(LearntKey(request)).second)
        ViewerLog("Image not loaded: \"" + request.path + "\" " + why + "; nothing of it is drawn");
}

bool TabQueueLoadFromFile::TakeCheckReply(TabLoadFromFileContainer& request, const std::uint8_t*& bytes,
                                          std::size_t& count)
{
    using Check = TabLoadFromFileContainer::Check;
    const Check step = request.check;
    request.check = Check::None;
    const TabDICOMFileInfo* record = RecordOf(request);
    if (bytes == nullptr) count = 0;
    if (step == Check::Header || step == Check::Widened) {
        // The reply starts with the Pixel Data header. An empty one cannot
        // tell: the frame is read (and tells).
        if (record != nullptr && count > 0) {
            if (!PixelDataHeaderHolds(*record, bytes, count)) {
                Relearn(request);
                return false;
            }
            MarkChecked(request, *record);
        }
    }
    if (step == Check::Header) {
        request.id = TabRequestIds::Next();
        Send();
        return false;
    }
    if (step == Check::Widened) {
        const std::size_t skip = std::size_t(std::uint64_t(request.offset) - request.checkAt);
        const std::size_t taken = std::min(skip, count);
        bytes = bytes ? bytes + taken : nullptr;
        count -= taken;
        return true;
    }
    // The whole file: its layout as a record made from it says.
    if (record == nullptr || count == 0) {
        count = 0;
        return true;
    }
    const std::string oldKey = LayoutKey(request, *record);
    // Said once for the file; its other records with the same tables take
    // the refusal without a read.
    const auto refuse = [&](const std::string& why) {
        KeepFound(oldKey, FoundLayout{FChanges, nullptr, why});
        RefuseLayout(request, why);
        return true;
    };
    if (std::int64_t(count) >= kRelearnBytes)
        return refuse("is no longer laid out as its record says, and is too long to be read whole again");
    const TanImageDicomFileInfo file(bytes, count, request.path);
    if (file.FValid == 0)
        return refuse("is no longer laid out as its record says, and does not read as an image (" + file.FError + ")");
    std::vector<std::uint32_t> old;
    if (record->HasFrameTables() && record->FFrameCount > 0)
        old.assign(record->FFrameOffsets.get(), record->FFrameOffsets.get() + record->FFrameCount);
    const bool wasBigEndian = record->FByteOrderKnown && record->FBigEndianPixels;
    const std::string why = TakePixelLayout(*record, file);
    if (!why.empty()) return refuse("was written again with another image layout: " + why);
    {
        // The file's other records with the old tables take it without a read.
        auto now = std::make_shared<TabDICOMFileInfo>();
        now->CopyFrom(file);
        KeepFound(oldKey, FoundLayout{FChanges, std::move(now), {}});
    }
    MarkChecked(request, *record);
    FLearnt.erase(LearntKey(request));
    if (record->FBigEndianPixels != wasBigEndian) request.relearnt = true;
    ViewerLog("\"" + request.path + "\" was written again with its pixel data elsewhere; its frames are read where they now lie");
    // The record's other reads already queued were shaped by the old tables.
    for (std::size_t i = 1; i < FQueue.size(); ++i) {
        TabLoadFromFileContainer& waiting = *FQueue[i];
        if (waiting.kind != TabLoadFromFileContainer::kPixels || RecordOf(waiting) != record) continue;
        if (const std::optional<std::int64_t> moved = ShiftOf(old, *record, waiting.offset)) waiting.offset += *moved;
    }
    const std::optional<std::int64_t> shift = ShiftOf(old, *record, request.offset);
    const std::int64_t at = request.offset + shift.value_or(0);
    if (!shift || at < 0 || std::uint64_t(at) >= count) {
        bytes = nullptr;
        count = 0;
        return true;
    }
    bytes += at;
    count = std::min<std::size_t>(count - std::size_t(at), std::size_t(request.size));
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
    if (changed) {
        // Every record checks its file again at its next read; this one may
        // be drawn again when its file now takes it.
        ++FChanges;
        if (const TabDICOMFileInfo* record = RecordOf(request)) record->FLayoutRefused = false;
    }
    if (flag == TabSourceDicomFileManagerBasis::kByteOrderChanged && RelearnByteOrder(request)) return;
    if (changed && ResendForChange(request)) return;
    const std::uint8_t* bytes = buffer ? buffer->FBuffer : nullptr;
    std::size_t count = bytes ? buffer->FSize : 0;
    // Its source reads again: its next empty reply is said again.
    if (count > 0 && !FEmptySources.empty()) FEmptySources.erase(SourceKey(request));
    if (count > 0 && !FUnreadHeadSources.empty()) FUnreadHeadSources.erase(SourceKey(request));
    if (request.learn != TabLoadFromFileContainer::Learn::None && !request.orphaned &&
        !TakeLearningReply(request, buffer, bytes, count))
        return;
    const bool relearnt = request.check == TabLoadFromFileContainer::Check::Relearn;
    if (request.check != TabLoadFromFileContainer::Check::None && !request.orphaned &&
        !TakeCheckReply(request, bytes, count))
        return;
    const TabDICOMFileInfo* record = RecordOf(request);
    if (record != nullptr && request.kind == TabLoadFromFileContainer::kPixels) {
        if (!relearnt && record->FCompression != 0 && count > 0 && !request.checkTried &&
            !FragmentItemOfRequestHolds(request, *record, bytes, count)) {
            Relearn(request);
            return;
        }
        if (record->FLayoutRefused) {
            // Said once, when it was refused: the image stays not loaded.
            if (FLoadingWindow) FLoadingWindow->Increase();
            if (TnaPixelsBuffer* target = request.port->GetPixelsBuffer()) target->CopyReply(nullptr, 0);
            request.port->OnFrameLoaded();
            buffer.reset();
            Advance();
            return;
        }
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
    // A file rewritten in big endian after its request was shaped for the
    // little-endian file it replaced: its 16-bit samples are swapped here.
    std::vector<std::uint8_t> swapped;
    const TabDICOMFileInfo* record = RecordOf(request);
    if (request.relearnt && record != nullptr && record->FBytesPerSample == 2 && record->FBigEndianPixels &&
        !target->IsRequestShapedForWords() && count > 0) {
        swapped.assign(bytes, bytes + count);
        for (std::size_t i = 0; i + 1 < count; i += 2) std::swap(swapped[i], swapped[i + 1]);
        bytes = swapped.data();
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
        if (OnLUTFailed && request.image) OnLUTFailed(request.image);
        return;
    }
    std::copy(bytes, bytes + wanted, table);
    request.image->OnLUTDataLoaded();
}

void TabQueueLoadFromFile::OnHeaderRead(std::uint32_t requestId, std::unique_ptr<QVN_dicom::TanDicomFileObjectInfo> rows)
{
    if (!AcceptReply(requestId, "header rows")) return;
    const TabLoadFromFileContainer& request = *FQueue.front();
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
        request.header->ShowHeaderRows(*rows);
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
