#pragma once
// The disk side of a local source (a folder, a CD, the local database): reads
// files under its root, and delivers every answer as a reply event on the
// main thread after the request call has returned, like a network reply.
//
// Answers are computed inside the request call. The reply then waits for the
// main loop's next turn, or for the program's reply delay when one is set
// (SetReplyDelay). A gate destroyed with replies still waiting drops them.
//
// Paths: a gate serves only files under its root. The rest of a path after
// the root is taken as a file ID of the set ("\" or "/" between components,
// each matched exactly, else case-insensitively); ".", "..", empty and
// absolute components are refused, and so is a file that a link takes out of
// the root (the resolved file must lie inside the resolved root) and anything
// but a regular file (a named pipe would hold the open up for good). A
// refused path is answered like a file that does not open (an empty reply),
// and logged. The file is opened beneath the root's descriptor by the path
// that was checked, so that a folder swapped for a link in between leads
// nowhere.
//
// Removable media: before each disk read the root is checked; when it can no
// longer be read (the CD was taken out) the medium question is asked, "Check
// disk!" titled "Disk is absent", until the root reads again (Retry) or the
// user gives up (Cancel: the empty reply).
//
// The instance under each file: a read may name a patient list (the token
// KeepInstances gave it) whose image files must each hold the instance its
// file set's record names. At the first read of such a file, its instances
// are read off the head of the descriptor just opened (at most the header
// window): the file holds the record's instance when either its SOP Instance
// UID (0008,0018) or its meta group's Media Storage SOP Instance UID
// (0002,0003) is the record's (a file set's builder writes the second, and
// real files may differ in the two). Its status (device, inode, size, times
// of modification and change) is then kept, and later reads compare the
// status of the descriptor they open, reading the head again only when it
// changed. A range read from the file's start (of at most 16 MiB) is read
// first and its bytes looked at for the instances, so that the head is not
// read twice; only when they cannot tell is the head read on its own. A
// file that holds another instance, or none, or is not there, counts as the
// medium being absent, with the same question: a frame is never read from a
// file that is not its record's. So does a file that named the record's
// instance at its first read and, changed since, carries another SOP
// Instance UID (even when its meta group still names the record's): another
// instance written under the same name. A file set built again, extended or
// rewritten in another byte order still serves the instances it holds; a
// file found written anew since an earlier read (its instance the same) is
// said once, with its next range read, for the reader to judge it again. An
// image whose record leaves its instance empty has its file's status kept
// too, so that its rewrites are said the same way (there is no instance to
// ask about). Files the list does not name (the record file, the findings)
// are read as they are.
//
// Lists let go: a list's reads may come after the list was let go (more
// lists were kept since). Of each list let go, what each file of it held
// is remembered in short (one number per file) for the last kLetGoLists
// lists; when the file set now at the root still holds those files with
// those instances (RecordsAtRoot, read again only when RecordsStamp
// changed), the list is kept again and its reads go on. Otherwise the medium
// question is asked, as for another disc in the drive. The reads of a list
// let go longer ago than that are refused (the empty reply, logged). Beside
// each file's number, a short number of the state it was last read in
// (status, byte order, SOP Instance UID) is kept: a file read before the
// list was let go is said changed at its first read after it was kept again
// unless it is found in that same settled state. So is a short number of the
// SOP Instance UID it carried at its first read: a file that carries another
// one at its first read after its list was kept again is another instance
// under the same name, asked about as above (even when its meta group still
// names the record's).
//
// A medium is its root folder together with the list its reads name (none
// for reads that name none). A Cancel stands for that medium alone, so that
// its later reads end at once with the empty reply and no question, until it
// is back (its root reads again and the file asked for is there and holds
// its instance; looked at, without a question, at each read; logged). Reads
// of another list at the same root (the series of the disc now in the drive)
// go on. While a question about a root is open, reads of any medium there
// end empty too: one question at a time.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "dicom/files/TanDicomFileObjectInfo.h"
#include "platform/FileDescriptor.h"
#include "platform/FileStamp.h"
#include "platform/Lifetime.h"
#include "platform/PlatformTimer.h"
#include "records/patients/TabFiltersContainer.h"
#include "records/patients/TabPatientList.h"
#include "records/patients/TanBufferObject.h"

class TsgBasisLocalGate {
public:
    using Buffer = std::unique_ptr<TanBufferObject>;
    using PatientList = std::unique_ptr<TabPatientList>;
    using HeaderRows = std::unique_ptr<QVN_dicom::TanDicomFileObjectInfo>;
    using Filters = std::unique_ptr<TabFiltersContainer>;

    // The medium question: true for Retry, false for Cancel.
    using MediumQuestion = std::function<bool(const std::string& text, const std::string& caption)>;

    static constexpr const char* kAbsentText = "Check disk!";
    static constexpr const char* kAbsentCaption = "Disk is absent";

    TsgBasisLocalGate();
    virtual ~TsgBasisLocalGate();
    TsgBasisLocalGate(const TsgBasisLocalGate&) = delete;
    TsgBasisLocalGate& operator=(const TsgBasisLocalGate&) = delete;

    virtual void Query(std::uint32_t requestId, Filters filters);
    virtual void ReadFile(std::uint32_t requestId, const std::string& path);
    virtual void ReadFileRange(std::uint32_t requestId, const std::string& path, std::uint64_t offset,
                               std::uint64_t size);
    virtual void ReadHeaderInfo(std::uint32_t requestId, const std::string& path);

    // The folder whose files this gate serves, with a trailing "/".
    void SetRoot(const std::string& root);
    const std::string& Root() const { return FRoot; }

    // Replies computed and not yet delivered, and requests waiting for the
    // medium question (the box runs the main loop, where the client may be
    // taken out: it must stay until that request has replied).
    std::size_t PendingReplies() const { return FPending + FAsking; }

    // `size` bytes of the file from `offset` on: fewer at the file's end,
    // none past it or when the file does not open or lies outside the root.
    // `list`, when not empty, is the token of the patient list whose
    // instances the file must hold (see above).
    // `orderChanged`, when given, is set when the file was found rewritten
    // in the other byte order (the same instance) since an earlier read
    // (said once for each such change). `changed`, when given, is set when
    // the file was found changed in any other way since an earlier read
    // (the same instance, written again: its pixel data may lie elsewhere
    // now), likewise once for each change; never with `orderChanged`.
    Buffer ReadRange(const std::string& path, std::uint64_t size, std::uint64_t offset,
                     const std::string& list = std::string(), bool* orderChanged = nullptr,
                     bool* changed = nullptr);
    Buffer ReadWholeFile(const std::string& path, const std::string& list = std::string());
    // A range read of a file whose reader found it, said changed, to hold
    // another image than its record's (another patient, study or series
    // under the record's instance; the gate cannot tell that from the
    // instance): asked about as another instance is, the medium question,
    // and nothing replied. A Cancel gives the file up while it stays as it
    // is (its reads end empty, no question; logged); a Retry that finds it
    // written again since serves the range with `changed` set, for the
    // reader to judge it again, else asks again.
    Buffer ReadRangeOfAnother(const std::string& path, std::uint64_t size, std::uint64_t offset,
                              const std::string& list, bool* changed);
    // The regular file of the path, opened for reading (see Resolve) beneath
    // the root's descriptor without following any link there, so that the
    // file checked is the file read; closed when it does not open.
    platform::FileDescriptor OpenChecked(const std::string& path) const;
    // The native path of a regular file under the root, every link resolved;
    // nothing for a file that is not there, and nothing (logged) for a path
    // outside the root, a link out of it, or what is not a regular file.
    std::optional<std::string> Resolve(const std::string& path) const;
    // Whether the root can still be read; asks the medium question while it
    // cannot, unless a Cancel for reads without a list still stands. False
    // when the read is given up. `path`, when given, is the file to be read:
    // a medium given up is back only when that file is there again.
    bool WaitForVolume(const std::string& path = std::string()) const;

    // Each image file of a list by file ID (a path relative to the root),
    // with the instance its record names ("" for none).
    using Instances = std::vector<std::pair<std::string, std::string>>;
    // Keeps what a patient list's reads expect: the instance of each image
    // file (the first pair of a file ID counts). Returns the list's token
    // for its reads ("" for none). A list the same as one kept or let go
    // shares its token; at most kKeptLists lists are kept, those read or
    // searched longest ago going first (see "Lists let go" above).
    std::string KeepInstances(const Instances& instances);
    static constexpr std::size_t kKeptLists = 8;
    static constexpr std::size_t kLetGoLists = 64;
    // How a file ID is compared: its components joined by "\", in upper
    // case; "" for an ID that is refused.
    static std::string FileKey(std::string_view fileId);
    // The same into `key` (its block used again); false for an ID that is
    // refused.
    static bool FileKeyInto(std::string_view fileId, std::string& key);
    // The instances a file names in its head.
    struct FileInstances {
        std::string sop;    // SOP Instance UID (0008,0018)
        std::string media;  // Media Storage SOP Instance UID (0002,0003)
        bool bigEndian = false;  // the byte order of its data set
        // Whether `uid` (not empty) is either of them.
        bool Names(const std::string& uid) const { return !uid.empty() && (uid == sop || uid == media); }
    };
    // The instances of the file open as `fd`, read from at most its first
    // header window; each "" when it holds none. `wanted`, the instance
    // expected, lets the search end within the file's first few KiB when
    // they show it (the SOP Instance UID may then be left unread when the
    // meta group names it).
    static FileInstances InstancesOf(int fd, const std::string& wanted = std::string());
    // How often a file's head was read for its instance.
    std::uint64_t InstanceReads() const { return FInstanceReads; }

    // How many reads were given up for the medium that holds `path` (of any
    // gate whose root holds it: the medium question cancelled, no question
    // to ask, or a Cancel standing). Requests are answered inside the
    // request call: a requester that sees this change across its call knows
    // that its medium is gone, not merely its file.
    static std::uint64_t MediumRefusals(const std::string& path);
    // What was said of the last read given up for the medium that holds
    // `path` (the file and why: another instance in it, the root unreadable,
    // a Cancel standing); empty when none was.
    static std::string MediumRefusalCause(const std::string& path);

    // The program-wide reply delay in milliseconds: 0 (the default) delivers
    // on the main loop's next turn.
    static void SetReplyDelay(int milliseconds);
    static int ReplyDelay();
    // The program-wide medium question; without one an absent medium is
    // answered at once with Cancel (logged).
    static void SetMediumQuestion(MediumQuestion question);

    std::function<void(std::uint32_t, PatientList)> OnQueryResult;
    std::function<void(std::uint32_t, Buffer)> OnFileResult;
    std::function<void(std::uint32_t, Buffer, std::uint8_t)> OnFileRangeResult;
    std::function<void(std::uint32_t, HeaderRows)> OnHeaderInfoResult;

    // Called with the file's path after the file was found and checked, just
    // before it is opened (tests change the folder there).
    std::function<void(const std::string& path)> FBeforeOpen;

protected:
    // The image records of the file set now at the root (see "Lists let
    // go"); false when none can be read. The base has none.
    virtual bool RecordsAtRoot(Instances& records) const;
    // The status of what RecordsAtRoot reads: the same stamp, not recent,
    // means the same records. The base gives the empty stamp.
    virtual platform::FileStamp RecordsStamp() const;

    // Delivers the reply later (see above); `reply` fires the event.
    void PostReply(std::function<void()> reply);
    void ReplyQuery(std::uint32_t requestId, PatientList list);
    void ReplyFile(std::uint32_t requestId, Buffer bytes);
    void ReplyFileRange(std::uint32_t requestId, Buffer bytes, std::uint8_t flag);
    void ReplyHeaderInfo(std::uint32_t requestId, HeaderRows rows);

private:
    // Resolve with the root already resolved (`realRoot`).
    std::optional<std::string> Resolve(const std::string& path, const std::filesystem::path& realRoot) const;
    bool RootReadable() const;
    // What a file of a list must hold, and the status it was last found to
    // hold it with.
    using FileStatus = platform::FileStamp;
    struct Expected {
        std::string instance;
        bool verified = false;
        FileStatus status;
        bool read = false;          // read before (its status kept)
        int bigEndian = -1;         // as last found (-1: not yet, or no instance to look for)
        // The SOP Instance UID the file carried at its first read: the
        // instance itself (the usual case, nothing more kept), or `sop`.
        enum class Sop : std::uint8_t { Unread, Instance, Other } sopAtFirst = Sop::Unread;
        std::string sop;
        // Kept again after its list was let go: the short number of the
        // state it was last read in then (see StateNumber), compared at its
        // first read since.
        bool keptAgain = false;
        std::uint64_t stateThen = 0;
        // Kept again likewise: the short number of the SOP Instance UID it
        // carried at its first read then (SopNumber; 0: not read then).
        std::uint64_t sopThen = 0;
        bool orderChanged = false;  // found in the other order, not yet said
        bool changed = false;       // found changed since an earlier read, not yet said
        // Given up by the user as it stood then (a Cancel of the question
        // it caused): its reads end empty, without a question, while its
        // status stays that one.
        bool refused = false;
        FileStatus refusedStatus;
        // Read now in `now`: kept as the status it was last read in,
        // settled when it has not changed for a while.
        void ReadIn(const FileStatus& now)
        {
            keptAgain = false;
            read = true;
            verified = !now.Recent();
            status = now;
        }
    };
    // Files by FileKey, found by a file ID already in that form without
    // making its key.
    struct KeyHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view key) const { return std::hash<std::string_view>()(key); }
    };
    using Files = std::unordered_map<std::string, Expected, KeyHash, std::equal_to<>>;
    struct KeptList {
        Files files;
        std::uint64_t used = 0;
    };
    // A list let go: one number per file for its file key and instance
    // (sorted), the number of the state each was last read in and of the
    // SOP Instance UID it carried at its first read (in the same order), and
    // the records stamp it was last found not to match.
    struct LetGoList {
        std::vector<std::uint64_t> files;
        std::vector<std::uint64_t> states;
        std::vector<std::uint64_t> sops;
        std::uint64_t used = 0;
        std::optional<platform::FileStamp> notAt;
    };
    static std::uint64_t FileNumber(const std::string& key, const std::string& instance);
    static std::vector<std::uint64_t> FileNumbers(const Files& files,
                                                  std::vector<std::uint64_t>* states = nullptr,
                                                  std::vector<std::uint64_t>* sops = nullptr);
    // The SOP Instance UID a file carried at its first read, in short: 0
    // when it was not read (never 0 for one read, its UID empty included).
    static std::uint64_t SopNumber(const Expected& expected);
    static std::uint64_t SopNumber(std::string_view sop);
    // The state a file was last read in, in short: kNeverRead, kUnsettled
    // (recent, or a change not yet said: no state to prove it unchanged
    // by), or a number of its status, byte order and first SOP Instance UID.
    static constexpr std::uint64_t kNeverRead = 0, kUnsettled = 1;
    static std::uint64_t StateNumber(const Expected& expected);
    static std::uint64_t StateNumber(const FileStatus& status, int bigEndian, std::string_view sop);
    // Gives the files of a list kept again what was kept of them when it
    // was let go.
    static void TakeStates(const LetGoList& letGo, Files& files);
    // Keeps `files` under `token`, letting go of those used longest ago.
    void Keep(const std::string& token, Files files);
    // Keeps the list let go under `token` again when the file set at the
    // root holds its files; true when it is kept.
    bool KeepAgain(const std::string& token);
    // For a read of the list `token` that is not kept: keeps it again, or
    // asks (see "Lists let go"); true when it is kept.
    bool AdmitListLetGo(const std::string& path, const std::string& token);
    enum class Holds { Yes, NoFile, Gone, Other, Refused };
    // A range to be read: when it starts at the file's start, the check
    // reads it first and looks at its bytes for the instances (`done`).
    struct Range {
        std::uint64_t offset = 0, size = 0;
        TanBufferObject* buffer = nullptr;
        bool done = false;
    };
    // Opens the path's file and checks it against what `list` expects of
    // it; `status` is the open file's.
    Holds OpenAndCheck(const std::string& path, Expected* expected, platform::FileDescriptor& file,
                       std::string& found, FileStatus& status, Range* range);
    // Reads `range` of the file open as `fd`, `fileSize` bytes long, into
    // its buffer.
    static void ReadInto(int fd, std::uint64_t fileSize, Range& range, const std::string& path);
    // What the kept list `kept` expects of the path's file (null: nothing).
    Expected* ExpectedOf(const std::string& path, KeptList* kept);
    // The file of the path opened for a read of `list` once the root holds
    // it (see above); closed when the read is given up. `orderChanged` as
    // for ReadRange; `status` the open file's; `range`, when given, may be
    // read by the check (Range::done).
    platform::FileDescriptor Admit(const std::string& path, const std::string& list, bool* orderChanged,
                                   bool* changed, FileStatus& status, Range* range);
    // Asks the medium question for the medium `key`; true for Retry.
    bool Ask(const std::pair<std::string, std::string>& key) const;

    // The file of the last range read past its start, kept open while range
    // reads of it follow one another, each asked from the reply before (as a
    // reader asks for the frames of a file one by one), so that the frames
    // of one file are read through one open file. Every check of a read is made as
    // before, on the kept file as on one opened anew; the kept file stands
    // for an open only while the path still leads to it (the same device
    // and inode). It is closed when a reply is delivered without a read
    // coming from it (a removable medium is not held), or by a read of
    // another file.
    struct KeptOpen {
        std::string path;
        platform::FileDescriptor file;
        std::uint64_t device = 0, inode = 0;
        std::uint64_t reads = 0;  // range reads kept, to tell a reply that asked none
    };
    // The kept file when it is the file `path` leads to now (taken out of
    // FKeptOpen); else nothing, the kept file closed.
    platform::FileDescriptor TakeKeptOpen(const std::string& path);
    // Keeps `file`, just read as `path` with the status `status`, for the
    // next read.
    void KeepOpen(const std::string& path, platform::FileDescriptor file, const FileStatus& status);

    std::string FRoot;
    KeptOpen FKeptOpen;
    std::unordered_map<std::string, KeptList> FLists;  // by token
    std::unordered_map<std::string, LetGoList> FLetGo;  // by token
    std::uint64_t FListUses = 0;
    std::uint64_t FInstanceReads = 0;
    // The file key of the read in hand (kept to spare an allocation a read).
    std::string FKey;
    std::size_t FPending = 0;
    mutable std::size_t FAsking = 0;
    // Ends with the gate: replies still waiting then are dropped.
    platform::Lifetime FLife;
    std::list<std::unique_ptr<platform::PlatformTimer>> FTimers;
};
