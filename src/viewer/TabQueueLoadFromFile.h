// The one queue of byte-range reads of the viewer: frame pixels and lookup
// tables of the displayed images, and header rows for the header window. It
// keeps at most one read in flight at the source manager, matches each reply
// to its request by id, copies it into what asked for it (looked up again at
// the reply) and sends the next. A 10-second watchdog resends an unanswered
// read twice per busy period; the third time-out tells the user the server is
// unreachable and ends the program with exit code 1. Each time-out tells the
// source to forget the send it gives up.
//
// Request ids come from the program-wide TabRequestIds, one per request,
// kept by its resends. A request owns a copy of its series' route, taken
// when it is queued: the series may go (its viewport closed, its slot given
// another series) while the request waits or is in flight, and a request in
// flight then is still resent from its copy, its reply discarded.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "dicom/files/TanDicomFileObjectInfo.h"
#include "platform/Lifetime.h"
#include "platform/PlatformTimer.h"
#include "records/runtime/TabTimeOutTimer.h"

class TabSourceDicomFileManagerBasis;
class TabSeriesContainerNode;
class TanBufferObject;
class TfmLoadingMPR;
class TiaShowPortBasis;
class TnaAvailableDicomObjectBasis;
class TnaPixelsBuffer;
class TvsLanguages;

// What asks for header rows (the info adapter of a viewport).
class TiaHeaderRowsTarget {
public:
    virtual ~TiaHeaderRowsTarget() = default;
    virtual void ShowHeaderRows(const QVN_dicom::TanDicomFileObjectInfo& rows) = 0;
};

// One request.
struct TabLoadFromFileContainer {
    enum Kind { kPixels = 0, kLUT = 1, kHeader = 2 };
    std::uint32_t id = 0;
    std::string path;
    std::int64_t offset = -1;
    std::int64_t size = -1;
    Kind kind = kPixels;
    // The key of duplicate suppression: the show port, image or header target.
    const void* requester = nullptr;
    TiaShowPortBasis* port = nullptr;
    TnaAvailableDicomObjectBasis* image = nullptr;
    TiaHeaderRowsTarget* header = nullptr;
    // The series the request reads from, as a key only (never followed: the
    // package holding it may be gone); header requests go with it.
    const void* seriesKey = nullptr;
    // The series' route, copied when the request is queued (null: none).
    std::unique_ptr<TanBufferObject> route;
    // Its requester is gone: the reply is read and discarded.
    bool orphaned = false;
};

class TabQueueLoadFromFile {
public:
    using TimerFactory = std::function<std::unique_ptr<platform::PlatformTimer>()>;
    using ErrorBox = std::function<void(const std::string& title, const std::string& text)>;

    // Binds the source's reply events. `timers` makes the watchdog's timer
    // (the main loop's by default); `errorBox` shows the final error (the
    // platform's box by default).
    explicit TabQueueLoadFromFile(TabSourceDicomFileManagerBasis* source, TimerFactory timers = {},
                                  ErrorBox errorBox = {});
    ~TabQueueLoadFromFile();
    TabQueueLoadFromFile(const TabQueueLoadFromFile&) = delete;
    TabQueueLoadFromFile& operator=(const TabQueueLoadFromFile&) = delete;

    void RequestPixels(const std::string& path, std::uint64_t offset, std::uint64_t size, TiaShowPortBasis* requester,
                       TnaPixelsBuffer* destination, TabSeriesContainerNode* series);
    void RequestLUT(const std::string& path, std::int32_t offset, std::int32_t size,
                    TnaAvailableDicomObjectBasis* requester, std::uint8_t* destination, TabSeriesContainerNode* series);
    // A requester keeps one waiting header request: a newer one only changes
    // its file.
    void RequestHeader(const std::string& path, TiaHeaderRowsTarget* requester, TabSeriesContainerNode* series);
    // The "BuffersTimeOutResponce" setting: accepted, not used.
    void SetResponseTimeOut(std::int32_t) {}
    // The watchdog's interval of queues made from now on (10000 ms unless
    // set; 0 or less sets it back), so that on-screen tests need not wait
    // half a minute for the error box.
    static void SetWatchdogInterval(std::int32_t milliseconds);
    static std::int32_t GetWatchdogInterval();

    // Forgets the requests of requesters that are about to go: waiting ones
    // are removed, the one in flight has its reply discarded. Frame and
    // table requests are matched by their show port or image, header
    // requests by their series key.
    void DropRequests(const std::function<bool(const void* requester)>& belongs);

    void SetLoadingWindow(TfmLoadingMPR* window) { FLoadingWindow = window; }
    void SetLanguages(const TvsLanguages* languages) { FLanguages = languages; }

    std::size_t GetCount() const { return FQueue.size(); }
    bool IsBusy() const { return !FQueue.empty(); }
    const TabLoadFromFileContainer* GetInFlight() const { return FQueue.empty() ? nullptr : FQueue.front().get(); }

    // Reply handlers, bound to the source at construction.
    void OnDataRead(std::uint32_t requestId, std::unique_ptr<TanBufferObject> buffer, std::uint8_t flag);
    void OnHeaderRead(std::uint32_t requestId, std::unique_ptr<QVN_dicom::TanDicomFileObjectInfo> rows);
    void OnTimeOut();

    std::function<void(bool idle)> OnQueueBusy;
    // A lookup table whose reply came short or empty: the image stays blank.
    std::function<void(TnaAvailableDicomObjectBasis* image)> OnLUTFailed;

private:
    void Put(std::unique_ptr<TabLoadFromFileContainer> request, const TabSeriesContainerNode* series);
    void Send();
    // The head's reply is handled: drop it and send the next, or go idle.
    void Advance();
    bool AcceptReply(std::uint32_t requestId, const char* what);
    void CopyPixels(const TabLoadFromFileContainer& request, const TanBufferObject* buffer);
    void CopyLUT(const TabLoadFromFileContainer& request, const TanBufferObject* buffer);
    void Forget(const TabLoadFromFileContainer& request);

    TabSourceDicomFileManagerBasis* FSource;
    // The source's reply events: ends first in the destructor.
    platform::Lifetime FLife;
    std::unique_ptr<TabTimeOutTimer> FWatchdog;
    ErrorBox FErrorBox;
    TfmLoadingMPR* FLoadingWindow = nullptr;
    const TvsLanguages* FLanguages = nullptr;
    std::int32_t FRetries = 0;
    bool FTerminated = false;
    // The request in flight is at the head while the queue is busy.
    std::deque<std::unique_ptr<TabLoadFromFileContainer>> FQueue;
    std::unordered_map<const void*, std::int32_t> FRequesters;
};
