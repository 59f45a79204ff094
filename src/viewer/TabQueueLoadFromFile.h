// The one queue of byte-range reads of the viewer: frame pixels and lookup
// tables of the displayed images, and header rows for the header window. It
// keeps at most one read in flight at the source manager, matches each reply
// to its request by id, copies it into what asked for it (looked up again at
// the reply) and sends the next. A 10-second watchdog resends an unanswered
// read twice; the third time-out in a row, with no reply between, tells the
// user the server is unreachable and ends the program with exit code 1. A
// reply gives the two resends back. Each time-out tells the source to forget
// the send it gives up. An empty frame reply (the file or its medium gone)
// leaves the image not loaded; it is logged once for its source (the series'
// route) until a read from that source brings bytes again, and so is an
// empty head read of a file whose byte order was to be learnt.
//
// Request ids come from the program-wide TabRequestIds, one per request,
// kept by its resends. A request owns a copy of its series' route, taken
// when it is queued: the series may go (its viewport closed, its slot given
// another series) while the request waits or is in flight, and a request in
// flight then is still resent from its copy, its reply discarded.
//
// Byte order: a record that does not know its file's byte order (one read
// from a record file) learns it from the first frame or table read of that
// file, before the bytes are used. When the wanted bytes start within
// kLearnWithinBytes of the file's start, that read is widened to start at 0
// and the file's head (its meta group, and the Pixel Data header before the
// first frame) is read off it; otherwise a read of the head goes first. For
// native 8-bit samples of a big-endian file whose Pixel Data header the
// reply does not hold, its 12 bytes are read next. What a file taught is kept
// by path and route, so that the other frames of a multi-frame file and other
// images of the same file in the same view read nothing more for it. It holds
// only for the file as it was then: another disc or a refilled folder may put
// other files under the same paths, so what was kept is forgotten when new
// records are handed to the viewer (ForgetByteOrders), and what replies to
// reads queued before that teach is not kept. At most kLearntFiles files are
// kept. A local source flags the first range reply of a file it found
// rewritten in the other byte order (kByteOrderChanged): the record learns
// again, the request sent anew.
//
// Layout: frames are read only where the file's pixel data lies. At a
// record's first frame read, and again after any file was said to be
// changed (kFileChanged, kByteOrderChanged: the reply that says so is not
// used, the request is sent anew), the Pixel Data header before the first
// frame is checked against the record: read with the frame (the read widened
// back to it when the frame starts within kLearnWithinBytes of it, or taken
// from a byte-order learning read that holds it), else on its own (12
// bytes). Compressed frames are checked by their first fragment item, which
// each read holds. A file whose pixel data is not where its record says is
// read whole (at most kRelearnBytes) and its layout taken again, when the
// image is the same (rows, columns, samples, bits, photometric
// interpretation, compression, frame count and sizes): the frames are then
// read where they now lie. Otherwise, or when the file does not read as an
// image, the record is refused: said once per file, its image shown as not
// loaded, nothing of it drawn.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "dicom/files/TanDicomFileObjectInfo.h"
#include "platform/Lifetime.h"
#include "platform/PlatformTimer.h"
#include "records/images/TabDICOMFileInfo.h"
#include "records/runtime/TabTimeOutTimer.h"

class TabSourceDicomFileManagerBasis;
class TabDICOMFileInfo;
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
    // The read in flight while the record learns its byte order: the
    // wanted bytes widened to start at 0, the file's head before them, or
    // the Pixel Data header.
    enum class Learn { None, Widened, Head, PixelDataHeader };
    Learn learn = Learn::None;
    // Learning was tried for this request (it is not tried twice).
    bool learnTried = false;
    // Its file was said to be rewritten in the other byte order and the
    // request was sent again to learn it (once).
    bool relearnt = false;
    // The head read's length; where the Pixel Data header lies.
    std::uint64_t headBytes = 0;
    std::uint64_t pixelDataHeaderAt = 0;
    // A widened reply kept while the Pixel Data header is read.
    std::unique_ptr<TanBufferObject> held;
    // The queue's count of forgotten byte orders when this was queued.
    std::uint32_t learntEpoch = 0;
    // The read in flight while the record's layout is checked: the wanted
    // bytes widened back to the Pixel Data header, that header alone, or the
    // whole file to learn the layout again.
    enum class Check { None, Widened, Header, Relearn };
    Check check = Check::None;
    // Checking was planned for this request (it is not planned twice).
    bool checkTried = false;
    // Sent again once for a file said to have changed.
    bool changeResent = false;
    // Where the Pixel Data header lies (checks).
    std::uint64_t checkAt = 0;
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

    // Forgets what files taught about their byte order and layout: records
    // handed to the viewer from now on learn them from their files as they
    // are now.
    void ForgetByteOrders();
    std::size_t GetLearntCount() const { return FLearnt.size(); }

    void SetLoadingWindow(TfmLoadingMPR* window) { FLoadingWindow = window; }
    void SetLanguages(const TvsLanguages* languages) { FLanguages = languages; }

    std::size_t GetCount() const { return FQueue.size(); }
    bool IsBusy() const { return !FQueue.empty(); }
    const TabLoadFromFileContainer* GetInFlight() const { return FQueue.empty() ? nullptr : FQueue.front().get(); }

    // Reply handlers, bound to the source at construction.
    void OnDataRead(std::uint32_t requestId, std::unique_ptr<TanBufferObject> buffer, std::uint8_t flag);
    void OnHeaderRead(std::uint32_t requestId, std::unique_ptr<QVN_dicom::TanDicomFileObjectInfo> rows);
    void OnTimeOut();

    // A read that holds the wanted bytes from the file's start, for a record
    // learning its byte order, reaches back at most this far.
    static constexpr std::uint64_t kLearnWithinBytes = 64 * 1024;
    // Files whose byte order is kept at most (beyond it, what was kept goes).
    static constexpr std::size_t kLearntFiles = 16384;
    // Resends of an unanswered read before the program gives up.
    static constexpr std::int32_t kResends = 2;
    // A file read whole to learn its layout again is at most this long.
    static constexpr std::int64_t kRelearnBytes = std::int64_t(1) << 30;
    // How often a file was said to have changed (what is checked at a
    // lower count is checked again).
    std::uint32_t GetChangeCount() const { return FChanges; }

    std::function<void(bool idle)> OnQueueBusy;
    // A lookup table whose reply came short or empty: the image stays blank.
    std::function<void(TnaAvailableDicomObjectBasis* image)> OnLUTFailed;

private:
    void Put(std::unique_ptr<TabLoadFromFileContainer> request, const TabSeriesContainerNode* series);
    void Send();
    // The head's reply is handled: drop it and send the next, or go idle.
    void Advance();
    bool AcceptReply(std::uint32_t requestId, const char* what);
    void CopyPixels(const TabLoadFromFileContainer& request, const std::uint8_t* bytes, std::size_t count);
    void CopyLUT(const TabLoadFromFileContainer& request, const std::uint8_t* bytes, std::size_t count);
    void Forget(const TabLoadFromFileContainer& request);
    // The record whose file the request reads (null for a header request or
    // an orphaned one).
    static const TabDICOMFileInfo* RecordOf(const TabLoadFromFileContainer& request);
    // A reply flagged kByteOrderChanged: the record forgets its byte order
    // and the request is sent again to learn it; false when that does not
    // apply (the reply is used as it is).
    bool RelearnByteOrder(TabLoadFromFileContainer& request);
    // Before a byte request is sent: a record that does not know its byte
    // order takes what its file taught, or the request starts learning.
    void PlanLearning(TabLoadFromFileContainer& request);
    // A learning read's reply; true when the wanted bytes are now at hand
    // (`bytes`, `count` moved to them), false when another read was sent.
    bool TakeLearningReply(TabLoadFromFileContainer& request, std::unique_ptr<TanBufferObject>& buffer,
                           const std::uint8_t*& bytes, std::size_t& count);
    // The byte order read off the file's head; false when the Pixel Data
    // header is still needed (request.pixelDataHeaderAt set).
    bool LearnFromHead(TabLoadFromFileContainer& request, const TabDICOMFileInfo& record, const std::uint8_t* bytes,
                       std::size_t count);
    std::string LearntKey(const TabLoadFromFileContainer& request) const;
    // Whether the record's frame tables were found to hold since the last
    // file was said to have changed.
    bool LayoutChecked(const TabDICOMFileInfo& record) const
    {
        return record.FLayoutChecked && record.FLayoutCheckedAt == FChanges;
    }
    // The record's tables hold for its file: kept for the other records of
    // the file with the same tables (the frames of a multi-frame file).
    void MarkChecked(const TabLoadFromFileContainer& request, const TabDICOMFileInfo& record);
    // The file of a request and the frame tables its record holds.
    std::string LayoutKey(const TabLoadFromFileContainer& request, const TabDICOMFileInfo& record) const;
    // A record not checked takes what was found of its file for the same
    // tables since the last change: that they hold, the layout learnt again
    // (the request's offset moved with it), or the refusal. True when it
    // took something.
    bool TakeFound(TabLoadFromFileContainer& request);
    // A reply flagged as from a changed file: what was checked is checked
    // again, and a frame read is sent anew to check its file; false when
    // the reply is used (a learning or checking read, or sent anew already).
    bool ResendForChange(TabLoadFromFileContainer& request);
    // Before a frame request is sent: a record not checked plans its check.
    void PlanCheck(TabLoadFromFileContainer& request);
    // The Pixel Data header found in `count` bytes read from `at` in the
    // file: checks the record when they hold it. False when it is not where
    // the record says (the layout is then learnt: a read was sent).
    bool CheckWithin(TabLoadFromFileContainer& request, const std::uint8_t* bytes, std::size_t count,
                     std::uint64_t at);
    // A checking read's reply: as TakeLearningReply (`bytes` stay in the
    // caller's buffer).
    bool TakeCheckReply(TabLoadFromFileContainer& request, const std::uint8_t*& bytes, std::size_t& count);
    // Reads the whole file to learn its layout again.
    void Relearn(TabLoadFromFileContainer& request);
    // The record cannot be drawn from its file (`why`): said once for the
    // file, the frame left not loaded.
    void RefuseLayout(TabLoadFromFileContainer& request, const std::string& why);
    // The source a request reads from: the bytes of its series' route.
    static std::string SourceKey(const TabLoadFromFileContainer& request);
    void KeepLearnt(const TabLoadFromFileContainer& request, bool bigEndian, bool words);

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
    // What each file taught about its byte order, by path and route.
    struct Learnt {
        bool bigEndian = false;
        bool words = false;
    };
    std::unordered_map<std::string, Learnt> FLearnt;
    // Counts ForgetByteOrders; a request keeps the count it was queued at.
    std::uint32_t FLearntEpoch = 0;
    // Counts the replies that said their file changed.
    std::uint32_t FChanges = 0;
    // What was found of each file's layout (by LayoutKey) since the last
    // change: `now` null when the tables held, else a record made from the
    // file as it is now; or the refusal.
    struct FoundLayout {
        std::uint32_t changes = 0;
        std::shared_ptr<const TabDICOMFileInfo> now;
        std::string refused;
    };
    std::unordered_map<std::string, FoundLayout> FFoundLayouts;
    void KeepFound(const std::string& key, FoundLayout found);
    // The files (LearntKey) whose refused layout was logged.
    std::unordered_set<std::string> FRefusedLayouts;
    // The sources (SourceKey) whose empty frame reply was logged and none of
    // whose reads has brought bytes since: their empty replies are not
    // logged again.
    std::unordered_set<std::string> FEmptySources;
    // Likewise the sources whose empty head read (a byte order not learnt)
    // was logged.
    std::unordered_set<std::string> FUnreadHeadSources;
};
