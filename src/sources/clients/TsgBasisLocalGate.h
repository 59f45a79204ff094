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
// A read may name the medium it expects (TsgMediumIdentity: what the root's
// "StatInfo.dat" was when its patient list was read). Such a read is served
// only while the root holds that medium: another medium there (a folder
// filled again with another file set, another disc in the drive or mounted at
// the same place) or none (the record file gone, the mount point left as an
// empty folder) counts as the medium being absent, with the same question.
// So a series is never read from files that are not its own.
//
// A medium is its root folder together with the identity its reads expect
// (none for reads that expect none). A Cancel stands for that medium alone,
// so that its later reads end at once with the empty reply and no question,
// until it is back (its root reads again, holds that medium, and holds the
// file asked for; looked at, without a question, at each read; logged). Reads
// of another medium at the same root (the series of the disc now in the
// drive) go on. While a question about a root is open, reads of any medium
// there end empty too: one question at a time.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>

#include "dicom/files/TanDicomFileObjectInfo.h"
#include "platform/FileDescriptor.h"
#include "platform/Lifetime.h"
#include "platform/PlatformTimer.h"
#include "records/patients/TabFiltersContainer.h"
#include "sources/clients/TsgMediumIdentity.h"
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
    // `medium`, when not empty, is the identity of the medium the file must
    // come from (see above).
    Buffer ReadRange(const std::string& path, std::uint64_t size, std::uint64_t offset,
                     const std::string& medium = std::string());
    Buffer ReadWholeFile(const std::string& path, const std::string& medium = std::string());
    // The regular file of the path, opened for reading (see Resolve) beneath
    // the root's descriptor without following any link there, so that the
    // file checked is the file read; closed when it does not open.
    platform::FileDescriptor OpenChecked(const std::string& path) const;
    // The native path of a regular file under the root, every link resolved;
    // nothing for a file that is not there, and nothing (logged) for a path
    // outside the root, a link out of it, or what is not a regular file.
    std::optional<std::string> Resolve(const std::string& path) const;
    // The identity of the medium the root holds now ("" for none).
    std::string MediumIdentity() const;
    // Whether the root can be read and holds `medium` (any, when empty).
    bool HoldsMedium(const std::string& medium) const;
    // Whether the root can still be read and holds `medium` (when given);
    // asks the medium question while it does not, unless a Cancel for this
    // medium still stands. False when the read is given up. `path`, when
    // given, is the file to be read: a medium given up is back only when
    // that file is there again.
    bool WaitForVolume(const std::string& path = std::string(), const std::string& medium = std::string()) const;
    // How many reads were given up for the medium that holds `path` (of any
    // gate whose root holds it: the medium question cancelled, no question
    // to ask, or a Cancel standing). Requests are answered inside the
    // request call: a requester that sees this change across its call knows
    // that its medium is gone, not merely its file.
    static std::uint64_t MediumRefusals(const std::string& path);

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
    // Delivers the reply later (see above); `reply` fires the event.
    void PostReply(std::function<void()> reply);
    void ReplyQuery(std::uint32_t requestId, PatientList list);
    void ReplyFile(std::uint32_t requestId, Buffer bytes);
    void ReplyFileRange(std::uint32_t requestId, Buffer bytes, std::uint8_t flag);
    void ReplyHeaderInfo(std::uint32_t requestId, HeaderRows rows);

private:
    bool RootReadable() const;

    std::string FRoot;
    // What the root holds; its digest is kept between reads.
    mutable TsgMediumIdentity FMedium;
    std::size_t FPending = 0;
    mutable std::size_t FAsking = 0;
    // Ends with the gate: replies still waiting then are dropped.
    platform::Lifetime FLife;
    std::list<std::unique_ptr<platform::PlatformTimer>> FTimers;
};
