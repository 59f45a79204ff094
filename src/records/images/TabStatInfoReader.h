#pragma once
// Reads the records of "StatInfo.dat" one after another from pieces of the
// file that it asks for, never the whole file at once: whoever holds the
// file (a file descriptor, a source's range reads, memory) reads the piece
// Next() names and hands it to Take(), until Next() asks for nothing more.
//
// Only the run of records [first, first + count) in file order is taken; the
// records before it are read for their fixed part alone (their frame count),
// and their tables are stepped over unread. A piece is at most kPieceBytes,
// or one record's fixed part and tables when they are more.
//
// The frames of one file set are bounded as the set build bounds them
// (kFileSetFrameLimit): counted in file order over every record whose frame
// count is within the bound of one image (kFrameLimit), a record that would
// take the count past the set's bound is taken without its tables (frame
// count -1), as is a record above the bound of one image; its tables are
// stepped over unread, and the records after it keep their places. A file
// this system wrote never meets either; a file of another writer, or of an
// older version, is read within the same bounds.
//
// The reading stops at a record whose fixed part or tables the file does not
// hold whole (the bytes after the last whole record): StoppedAt() is its
// offset. A record whose tables are stepped over is taken only once a byte
// at their end is found.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>

#include "records/images/TabDICOMFileWriteRead.h"

class TabStatInfoReader {
public:
    static constexpr std::uint64_t kPieceBytes = std::uint64_t(1) << 20;
    static constexpr std::uint64_t kAll = std::numeric_limits<std::uint64_t>::max();

    // The records [first, first + count) are taken.
    explicit TabStatInfoReader(std::uint64_t first = 0, std::uint64_t count = kAll);

    // Where the next piece lies: `size` bytes from `offset`; size 0 when the
    // reading is over.
    struct Piece {
        std::uint64_t offset = 0;
        std::uint64_t size = 0;
    };
    Piece Next() const;
    // The bytes read for the piece Next() named: `size` of them, fewer than
    // it asked only where the file ends.
    void Take(const unsigned char* data, std::size_t size);
    bool Done() const { return FDone; }

    // The records of the run taken so far, in file order (handed over).
    TabDICOMFileInfoList TakeRecords();
    // The records met so far, taken or stepped over.
    std::uint64_t RecordsMet() const { return FIndex; }
    // Where the reading stands: the next record's index and offset, and the
    // frames the records before it hold against the set's bound. A reader of
    // a later run of the same file goes on from there (ResumeAt) instead of
    // stepping over those records again.
    struct Place {
        std::uint64_t index = 0;
        std::uint64_t offset = 0;
        std::int64_t framesHeld = 0;
    };
    Place GetPlace() const { return {FIndex, FOffset, FFramesHeld}; }
    // Starts at `place` (a finished reading's, of the same file) when it is
    // not past the run's first record; before any piece is taken.
    void ResumeAt(const Place& place);
    // The offset of the record the reading stopped at, unread; none when it
    // ended at the end of the file or after the run.
    std::optional<std::uint64_t> StoppedAt() const { return FStoppedAt; }
    // The record the reading stopped at could not be held in memory.
    bool OutOfMemory() const { return FOutOfMemory; }
    // Which records of the run were taken without their frames and why, one
    // sentence each ("Record N at byte O is taken without its frames: ...",
    // N counted from 1 in file order); empty when none.
    const std::string& Notes() const { return FNotes; }

private:
    // Reads what it can of the piece starting at FOffset.
    void Parse(const unsigned char* data, std::size_t size, bool fileEnds);
    // The record whose fixed part is at `p`, with its tables (at `p` +
    // kRecordSize) when `tables`, or without its frames; null, the reading
    // stopped, when it cannot be held in memory.
    std::unique_ptr<TabDICOMFileInfo> Make(const unsigned char* p, bool tables, bool withoutFrames);
    static void AddNote(std::string& notes, const std::string& note);
    void Stop(bool outOfMemory = false);

    std::uint64_t FFirst = 0;
    std::uint64_t FEnd = kAll;
    std::uint64_t FIndex = 0;
    std::uint64_t FOffset = 0;
    // Frames of the records read so far that count against the set's bound.
    std::int64_t FFramesHeld = 0;
    // Bytes the next piece must hold (the next record's fixed part, or it
    // with its tables).
    std::uint64_t FNeed = TabDICOMFileWriteRead::kRecordSize;
    // A record whose tables are stepped over, waiting for a byte at their
    // end (null for a record before the run), and that end.
    bool FConfirming = false;
    std::unique_ptr<TabDICOMFileInfo> FPending;
    std::string FPendingNote;
    std::uint64_t FPendingEnd = 0;
    bool FDone = false;
    bool FOutOfMemory = false;
    std::optional<std::uint64_t> FStoppedAt;
    TabDICOMFileInfoList FRecords;
    std::string FNotes;
};
