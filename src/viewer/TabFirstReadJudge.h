// What the load queue knows of each file's layout and who its image is: the
// judgements of files judged by their heads, the frame tables found to hold
// for multi-frame files, and the rules by which a record's first read is
// checked against its file's head. It decides; the queue sends the reads
// its decisions call for.
//
// A judgement is a record made from the file's head as it now is (or why
// the file is refused); every record of the file takes it at its next read,
// or is refused by it. Judgements of at most kKeptFiles files are kept
// whole; what is let go beyond them is kept as the file's hashed key and
// serial, so that a record that did not take it has its file judged anew,
// never read at the places it had. Files are keyed by path and route (the
// queue's LearntKey).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "records/images/TabImageFields.h"

class TabDICOMFileInfo;
class TsgDICOMFileInfoWithPixelRepresentation;
class TabSeriesContainerNode;
class TanImageDicomFileInfo;
namespace QVN_dicom {
class TanDicomFileObjectInfo;
}

// What a file set's list names a series' images by (empty: another
// source's list, or none): a file whose own header names another patient,
// study or series holds another image than the list's.
struct TabListedNames {
    std::string patientId, studyUid, seriesUid;
};

class TabFirstReadJudge {
public:
    // The words of a refusal for what its file's head shows that differs
    // from its record: that is all the queue knows, not how the file came to
    // differ.
    static const std::string kDiffersWith;
    static const std::string kAnotherImageWhy;

    // The last judgement of a file: its serial, the count of forgotten byte
    // orders it was made at (the epoch), and the record made from its head,
    // or why it was refused; whether a record was seen to take it, and to be
    // refused by it, was said.
    struct Judgement {
        std::uint32_t serial = 0;
        std::uint32_t epoch = 0;
        std::shared_ptr<const TanImageDicomFileInfo> now;
        std::string refused;
        std::string cause;  // of the refusal; empty: `refused` whole
        bool saidTaken = false;
        bool saidRefused = false;
        bool saidChanged = false;  // made on a local source's word
    };

    // Judgements (and held tables) kept whole at most.
    explicit TabFirstReadJudge(std::size_t keptFiles) : FKeptFiles(keptFiles), FLostFiles(8 * keptFiles) {}

    // Judgements made so far (the files judged, each change counted).
    std::uint32_t GetCount() const { return FJudgements; }
    // Whether any file was judged (kept or let go): without one, no record
    // has a judgement to consider.
    bool AnyJudged() const { return !FJudged.empty() || !FLost.empty() || FLostBelow != 0; }

    // Keeps a judgement of the file `key`, replacing its last one: `now` a
    // record made from its head, or null with why the file is refused and
    // that refusal's cause (empty: `refused` is the cause whole). What the
    // file's frames were found to hold no longer does.
    void Keep(const std::string& key, std::shared_ptr<const TanImageDicomFileInfo> now, const std::string& refused,
              const std::string& cause, bool saidChanged, std::uint32_t epoch);

    // What a record of file `key` does with its file's judgement before a
    // read of it: nothing (no judgement, or taken already: `reshape` when a
    // request shaped before the record took it must be shaped anew), take it
    // (`judgement`), be refused by it (`why`, `cause`; `anotherImage` when a
    // local source's word that the file changed found another image there,
    // asked about once), or have its file judged anew first (made before the
    // latest records were handed over, or let go). Taking or refusal marks
    // the record as having met the judgement.
    enum class Taking { None, Taken, Refused, Again };
    struct Verdict {
        Taking taking = Taking::None;
        Judgement* judgement = nullptr;
        bool reshape = false;
        std::string why, cause;
        bool anotherImage = false;
    };
    Verdict Consider(const std::string& key, const TabDICOMFileInfo& record, std::int32_t pixelRepresentation,
                     std::uint32_t shapedAt, std::uint32_t epoch);

    // A record's first read from the file's start, its head walked as far
    // as `at` + `count` bytes reach: the record holds (its fields, places
    // and names), the walk goes on past these bytes (it reached no
    // difference), the file is refused (`why`: what differs, or why the head
    // does not read, where the walk names it), or it is
    // judged by its header as it now is.
    enum class HeadCheck { Holds, GoesOn, Refused, Judge };
    static HeadCheck CheckHead(const TsgDICOMFileInfoWithPixelRepresentation& record,
                               const TabHeadImage& head, const std::uint8_t* bytes,
                               std::size_t count, std::uint64_t at, std::uint64_t judgeBytes, std::string& why);

    // The bytes from a file's start that reach the Pixel Data where the
    // record says it lies: to its value's start (native), or past its first
    // fragment item's header (encapsulated). Nothing without frame tables.
    static std::optional<std::uint64_t> HeadEnd(const TabDICOMFileInfo& record);
    // Whether `count` bytes from a file's start reach that place.
    static bool HoldsPixelDataPlace(const TabDICOMFileInfo& record, std::uint64_t count);

    // The frame tables a record holds, as a key of what was found to hold.
    static std::string TablesKey(const TabDICOMFileInfo& record);
    // The tables found to hold for file `key` (not judged since), and the
    // pixel representation (-1: none) and Bits Allocated (0: none) its head
    // taught.
    struct Held {
        std::string tables;
        std::int32_t representation = -1;
        std::int32_t bitsAllocated = 0;
    };
    void KeepHeld(const std::string& key, Held held);
    const Held* FindHeld(const std::string& key) const;
    // New records may name files that changed unsaid: they check their
    // files themselves.
    void ForgetHeld() { FHeld.clear(); }

    // Who a series' images are, by its file set's list (none for another
    // source's list), copied for a request that may outlive the list.
    static TabListedNames ListedNames(const TabSeriesContainerNode* series);
    // Why header rows (a file's listing as it now is) show another image
    // than the one whose list names are `listed`, as a head is judged; ""
    // when the same, or where either names none. The names are the data
    // set's own elements: an item before them (a Referenced Series
    // Sequence's, say) names another image, not this one.
    static std::string AnotherImage(const TabListedNames& listed, QVN_dicom::TanDicomFileObjectInfo& rows);

private:
    std::size_t FKeptFiles;
    std::size_t FLostFiles;
    std::unordered_map<std::string, Judgement> FJudged;
    std::uint32_t FJudgements = 0;
    // Judgements let go: each file's key hashed, with the serial of its last
    // judgement; a record that took none as new has its file judged anew.
    // Beyond FLostFiles of them, all go and every record that took no
    // judgement since FLostBelow has its file judged.
    std::unordered_map<std::uint64_t, std::uint32_t> FLost;
    std::uint32_t FLostBelow = 0;
    std::unordered_map<std::string, Held> FHeld;
};
