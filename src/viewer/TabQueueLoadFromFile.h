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
// kept. Judgements (below) are not forgotten so.
//
// Layout: frames are read only where the file's pixel data lies. A record's
// first frame read that starts within kLearnWithinBytes of the file's start,
// or the read of a single frame whatever the length of the head before it,
// is widened to start at 0 (a byte-order learning read is so already): the
// head it holds is stepped over up to the Pixel Data (ReadHeadImage) and the
// image's fields (rows, columns, samples, bits, planar configuration,
// photometric interpretation, compression, frames) compared with the
// record's as a judgement compares them, the Pixel Data value (or the first
// fragment item) where the record's frames say, and who the image is
// (Patient ID, Study and Series Instance UID) with the record's file set
// list as a judgement compares it; anything else has the file judged, and so has a
// head that the step-over cannot read though the bytes reach where the
// record's Pixel Data lies. A head past the judging bound is compared as far
// as the first kJudgeBytes reach it, and its walk goes on past the element
// that lies across them (passed by its length) with reads of the rest of the
// head up to where the record's Pixel Data lies, at most kJudgeBytes each
// (Check::Rest): what the walk does not reach is no difference, and a pixel
// representation that neither the record nor the walk reaches is not
// assumed (the file is refused, naming it and the bound). What the head
// teaches the record (its pixel representation, its Bits Allocated, which
// an older writer's "StatInfo.dat" keeps only in whole bytes) is learnt only
// once the head holds; samples of a size that is not shown are then refused
// by the image's buffer, naming it, and its frame's bytes are not taken. The
// offset table is not compared (a whole read
// takes it only where it agrees with the items it walks); each compressed
// frame's read checks its own item. A frame further in has the Pixel Data
// header before the first frame checked against the record: read with the
// frame (the read widened back to it when the frame starts within
// kLearnWithinBytes of it), else on its own (12 bytes). What held is kept for
// the file's other records with the same frame tables (the frames of a
// multi-frame file) until the file is judged. Compressed frames are checked
// by their first fragment item, which each read holds. A
// lookup table's first read of a record not checked reaches back over the
// 12 bytes before it, which must end with its LUT Data header.
//
// Judging a file: a file whose layout check fails, or that a local source
// says may have changed since it was last read (a reply flagged
// kByteOrderChanged or kFileChanged: that reply is not used), is judged by
// its header as it now is. Its head is read from 0, kJudgeFirstBytes first,
// twice as many each time up to kJudgeBytes until it holds the Pixel Data
// element's header (for compressed pixel data, its offset table and first
// fragment item), and a record is made from it. Every record of the file
// takes the judgement at its next read, reads queued already included, or
// is refused with it: it takes the new places (frames, byte order, lookup
// table) only when the file shows the same image as the record draws
// (TakeLayout: geometry, bits, polarity, compression, frames, rescale,
// windows, table); its frame request is then shaped anew by its buffer, and
// its image's lookup table is read again before the frame (its values may
// be new at the same place). A refusal is logged once per judgement ("Image
// not loaded: ..."), and alone: a judgement taken is said once as read as
// the file lays the images out. On the screen a refusal is told once per
// series and cause (see OnImageRefused). The refused images are shown as not loaded,
// nothing of them drawn; compressed frames whose item does not hold after
// their file was judged refuse the file too. Each judgement replaces the
// file's last one, so what was refused before is forgotten when the file is
// judged again: its frames load when shown anew. A frame read short (a file
// cut short) is left not loaded by its show port and read again when shown
// anew; an image whose table came short is not drawn, its table asked for
// again before its frame when it is shown anew. A request has its file
// judged at most kJudgesPerRequest times; a file that keeps changing under
// it leaves its image not loaded. A judgement holds until every record of
// the file took it or a newer one replaced it: ForgetByteOrders does not
// drop it, but a record that meets a judgement made before the latest
// records were handed over (one of them, or one that did not take it then)
// has the file judged anew first. Judgements of at most kLearntFiles files
// are kept whole; what is let go beyond them is kept as the file's hashed
// key and serial, so that a record that did not take it has its file judged
// anew, never read at the places it had.
// Before its layout, a judgement compares who the image is: a head that
// names another patient, study or series than the record's list (a file
// set's, made from its files' headers; another source's list is its own
// word and is not compared) refuses the file; when a local source said the file changed, the refused read goes
// with the flag kAnotherImage, so that the source asks about the file as
// for another disc (once for the judgement).
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "dicom/files/TanDicomFileObjectInfo.h"
#include "platform/Lifetime.h"
#include "platform/PlatformTimer.h"
#include "records/images/TabDICOMFileInfo.h"
#include "records/images/TabImageFields.h"
#include "records/runtime/TabTimeOutTimer.h"
#include "viewer/TabFirstReadJudge.h"
#include "viewer/TabRefusalTeller.h"

class TabSourceDicomFileManagerBasis;
class TabDICOMFileInfo;
class TanImageDicomFileInfo;
class TabSeriesContainerNode;
class TanBufferObject;
class TfmLoadingMPR;
class TiaShowPortBasis;
class TnaAvailableDicomObjectBasis;
class TnaPixelsBuffer;
class TvsLanguages;

// What asks for header rows (the info adapter of a viewport). Its rows may
// open a box: the queue's watchdog counts no time while they are shown, a
// late reply to their request is dropped, and the next request is sent
// after the box, by a queue that still lives.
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
    // Header rows: the names the series' list gives its images, copied when
    // the request is queued; rows naming others are not the image's.
    TabListedNames listed;
    // The read in flight while the record learns its byte order: the
    // wanted bytes widened to start at 0, the file's head before them, or
    // the Pixel Data header.
    enum class Learn { None, Widened, Head, PixelDataHeader };
    Learn learn = Learn::None;
    // Learning was tried for this request (it is not tried twice).
    bool learnTried = false;
    // The head read's length; where the Pixel Data header lies.
    std::uint64_t headBytes = 0;
    std::uint64_t pixelDataHeaderAt = 0;
    // A widened reply kept while the Pixel Data header is read.
    std::unique_ptr<TanBufferObject> held;
    // The queue's count of forgotten byte orders when this was queued.
    std::uint32_t learntEpoch = 0;
    // The read in flight while the record's layout is checked: the wanted
    // bytes widened back to the Pixel Data header (or to the file's start),
    // that header alone, the file's head alone (checkBytes from 0), or the
    // rest of a head past the bytes that cut it (checkBytes from checkAt).
    enum class Check { None, Widened, Header, Head, Rest };
    Check check = Check::None;
    // The walk of the file's head as far as the first read's bytes reached,
    // while its check goes on past them (or while the Pixel Data header is
    // checked): what it read is learnt only once the head holds.
    std::unique_ptr<TabHeadImage> headSoFar;
    // Checking was planned for this request (it is not planned twice).
    bool checkTried = false;
    // Where the Pixel Data header lies (checks); a head read's length.
    std::uint64_t checkAt = 0;
    std::uint64_t checkBytes = 0;
    // The read in flight is the file's head, judgeBytes from 0, to judge the
    // file by its header; how often this request had its file judged.
    bool judging = false;
    std::uint64_t judgeBytes = 0;
    std::uint32_t judged = 0;
    // A frame request whose record took its file's judgement reads the
    // image's lookup table first (its values may be new): the read in
    // flight is the table's.
    bool tableFirst = false;
    // The judgement of its file (its serial; 0: none) its record had taken
    // when the request was shaped: the views of one record's frames ask
    // for their frames by what it held then.
    std::uint32_t shapedAt = 0;
    // Its file was judged on its local source's word that the file changed;
    // the judgement found another image than the record's there: the read
    // goes with the flag that has the source ask about it.
    bool saidChanged = false;
    bool anotherImage = false;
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
    // A file's head read to judge it: its first read, and the most read.
    static constexpr std::uint64_t kJudgeFirstBytes = 64 * 1024;
    static constexpr std::uint64_t kJudgeBytes = std::uint64_t(64) << 20;
    // Judgements of its file one request waits for at most.
    static constexpr std::uint32_t kJudgesPerRequest = 3;
    // Judgements made so far (the files judged, each change counted).
    std::uint32_t GetJudgementCount() const { return FJudge.GetCount(); }

    std::function<void(bool idle)> OnQueueBusy;
    // A lookup table whose reply came short or empty: the image stays blank.
    std::function<void(TnaAvailableDicomObjectBasis* image)> OnLUTFailed;
    // Tells the user that a file's images are not loaded: its path and why
    // (what its head showed that differs from its record), once per series
    // and cause, whichever read met the refusal: the other files of the
    // series refused for the same cause are only logged. The cause is what
    // differs without what belongs to one file: a value that differs with
    // its value and the record's (Patient ID "B" (was "A"), rows 128 (was
    // 256)), a head that does not read without the reader's words on where;
    // the series is the record's series node (the request's series without
    // one). What was told is forgotten with the byte orders, when new records
    // come. The program shows a box, whose event loop runs the program: the
    // queue calls it from the main loop (never inside a read or a reply), one
    // refusal at a time, its watchdog counting no time meanwhile, and
    // touches nothing of its own after it: the next refusal is told from
    // the main loop while the queue lives. Nothing is told while it is empty.
    std::function<void(const std::string& path, const std::string& why)> OnImageRefused;
    // Tells, as a refusal is told (OnImageRefused, once per series and
    // cause, from the main loop), that files of `series` are not shown:
    // `path` the first of them, `why` naming the cause.
    void TellNotShown(const std::string& path, const std::string& why, const void* series);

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
    // The record's tables hold for its file: kept for the other records of
    // the file with the same tables (the frames of a multi-frame file). The
    // head that held (request.headSoFar) teaches what the record's header
    // rows did not reach.
    void MarkChecked(TabLoadFromFileContainer& request, const TabDICOMFileInfo& record);
    // A head cut before the Pixel Data whose walk can go on: the rest of it
    // is read (Check::Rest). False when it cannot.
    bool PlanRest(TabLoadFromFileContainer& request, const TabDICOMFileInfo& record);
    // Before a frame request is sent: a record not checked plans its check.
    void PlanCheck(TabLoadFromFileContainer& request);
    // The Pixel Data header found in `count` bytes read from `at` in the
    // file: checks the record when they hold it. False when it is not where
    // the record says (the file is then judged: a read was sent).
    bool CheckWithin(TabLoadFromFileContainer& request, const std::uint8_t* bytes, std::size_t count,
                     std::uint64_t at);
    // A checking read's reply: as TakeLearningReply (`bytes` stay in the
    // caller's buffer).
    bool TakeCheckReply(TabLoadFromFileContainer& request, const std::uint8_t*& bytes, std::size_t& count);
    // Reads the file's head to judge it (the request is sent anew after).
    // `saidChanged`: on its local source's word that the file changed.
    void StartJudging(TabLoadFromFileContainer& request, bool saidChanged = false);
    // The head read's reply: a judgement is made (true: the request was sent
    // anew, or a longer head read), or false when nothing came or the
    // request's requester went (the request ends with an empty reply).
    bool TakeJudgingReply(TabLoadFromFileContainer& request, const std::uint8_t* bytes, std::size_t count);
    // Keeps a judgement of the request's file: `now` a record made from its
    // head, or null with why the file is refused, and that refusal's cause
    // (empty: `refused` is the cause whole).
    void Judge(const TabLoadFromFileContainer& request, std::shared_ptr<const TanImageDicomFileInfo> now,
               const std::string& refused, const std::string& cause = std::string());
    // Before a byte request is sent: its record takes its file's judgement
    // when it has not yet (the request shaped anew), or is refused by it;
    // Again when the file must be judged anew first (its judgement was made
    // before the latest records were handed over, or was let go).
    using Taking = TabFirstReadJudge::Taking;
    Taking TakeJudgement(TabLoadFromFileContainer& request);
    // The first read's bytes from the file's start hold its head: the record
    // is checked by its image's fields and places (true), or its file is
    // judged (false: a read was sent). Nothing when the bytes end before the
    // Pixel Data (the caller checks what they hold, or reads on: the walk is
    // kept in request.headSoFar). With `at` not 0, the bytes are the file's
    // from there, where the kept walk goes on.
    std::optional<bool> CheckHead(TabLoadFromFileContainer& request, const std::uint8_t* bytes, std::size_t count,
                                  std::uint64_t at = 0);
    // The table read of a frame request whose record took a judgement.
    void TakeTableReply(TabLoadFromFileContainer& request, const std::uint8_t* bytes, std::size_t count);
    using Judgement = TabFirstReadJudge::Judgement;
    // The request, shaped by its record before the record took `judgement`,
    // is shaped anew: what the head taught, its range, its table read first.
    void TakeShape(TabLoadFromFileContainer& request, const TabDICOMFileInfo& record, const Judgement& judgement);
    // The record cannot be drawn from its file (`why`, for `cause`): logged
    // once for the file's judgement, told once for its series and cause, the
    // frame left not loaded.
    void RefuseLayout(const TabLoadFromFileContainer& request, Judgement& judgement, const std::string& why,
                      const std::string& cause);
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
    // The judgements of files and the tables found to hold, by LearntKey.
    TabFirstReadJudge FJudge{kLearntFiles};
    // The sources (SourceKey) whose empty frame reply was logged and none of
    // whose reads has brought bytes since: their empty replies are not
    // logged again.
    std::unordered_set<std::string> FEmptySources;
    // Likewise the sources whose empty head read (a byte order not learnt)
    // was logged.
    std::unordered_set<std::string> FUnreadHeadSources;
    // Tells refusals through OnImageRefused, once per series and cause.
    // (made with the watchdog; goes before it).
    std::unique_ptr<TabRefusalTeller> FTeller;
};
