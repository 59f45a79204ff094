/*
 * Parses a file of variable-length records without holding it: the caller reads the piece Next()
 * names and gives it to Take(), which hands it to Parse(). Parse takes the whole records it finds
 * and leaves in FNeed, or in FConfirming and FPendingEnd, what the following piece must bring.
 * FIndex and FOffset move together past a record, so one cut by the end of a piece is asked for
 * again from its start.
 */
#include "records/images/TabStatInfoReader.h"

#include <algorithm>
#include <new>

#include "records/images/TabFrameCount.h"

namespace {

constexpr std::uint64_t kRecordSize = TabDICOMFileWriteRead::kRecordSize;

// Put together byte by byte, so the result does not depend on the machine's byte order or on
// alignment.
std::uint32_t Get32(const unsigned char* p)
{
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

}  // namespace

// `count > kAll - first` finds a sum that would wrap: first 10 with the default count ends at
// kAll. A count of 0 leaves nothing to read, and the reader is done at once.
TabStatInfoReader::TabStatInfoReader(std::uint64_t first, std::uint64_t count)
    : FFirst(first), FEnd(count > kAll - first ? kAll : first + count)
{
    FDone = FFirst >= FEnd;
}

TabStatInfoReader::Piece TabStatInfoReader::Next() const
{
    if (FDone) return {};
    // One byte before the end of the tables stepped over: an empty answer
    // says the file ends before them.
    if (FConfirming) return {FPendingEnd - 1, kPieceBytes};
    return {FOffset, std::max(kPieceBytes, FNeed)};
}

void TabStatInfoReader::Take(const unsigned char* data, std::size_t size)
{
    if (FDone) return;
    const Piece asked = Next();
    // Surplus bytes are dropped; a short answer is what marks the end of the file.
    if (size > asked.size) size = static_cast<std::size_t>(asked.size);
    const bool fileEnds = size < asked.size;
    if (FConfirming) {
        FConfirming = false;
        if (size == 0) {
            // The tables run past the end of the file: the record is not whole.
            FPending.reset();
            FPendingNote.clear();
            // FOffset has not moved yet, so the stop is reported at this record's own start.
            Stop();
            return;
        }
        if (FPending) FRecords.push_back(std::move(FPending));
        AddNote(FNotes, FPendingNote);
        FPendingNote.clear();
        FOffset = FPendingEnd;
        ++FIndex;
        // The first byte is the last one of the tables; the next record begins after it.
        ++data;
        --size;
    }
    Parse(data, size, fileEnds);
}

void TabStatInfoReader::Parse(const unsigned char* data, std::size_t size, bool fileEnds)
{
    std::size_t at = 0;
    for (;;) {
        if (FIndex >= FEnd) {
            FDone = true;
            return;
        }
        const std::size_t left = size - at;
        const unsigned char* p = data + at;
        if (left < kRecordSize) {
            FNeed = kRecordSize;
            if (!fileEnds) return;
            // Nothing left over is a normal end; leftover bytes are a cut record, whose offset
            // Stop() keeps.
            if (left == 0) FDone = true;
            else Stop();
            return;
        }
        const std::int64_t n = TabDICOMFileWriteRead::FrameCountOf(p);
        const bool above = n > kFrameLimit;
        // Records before the run count too, so the bound falls on the same record whichever run is
        // read.
        const bool past = !above && n > 0 && FFramesHeld + n > kFileSetFrameLimit;
        const bool counted = n > 0 && !above && !past;
        const bool inRun = FIndex >= FFirst;
        const bool tables = inRun && n >= 0 && !above && !past;
        // A frame takes 4 bytes of size and 4 of offset: 3 frames add 24 bytes to the fixed part.
        const std::uint64_t whole = kRecordSize + (n > 0 ? 8 * static_cast<std::uint64_t>(n) : 0);
        std::string without;
        if (inRun && above) without = FramesAboveLimit(n);
        else if (inRun && past) without = FramesPastFileSetLimit(n, FFramesHeld);
        const std::string note =
            without.empty() ? std::string()
                            : "Record " + std::to_string(FIndex + 1) + " at byte " + std::to_string(FOffset) +
                                  " is taken without its frames: " + without + ".";
        if (whole <= left) {
            if (inRun) {
                std::unique_ptr<TabDICOMFileInfo> record = Make(p, tables, !without.empty());
                if (!record) return;
                FRecords.push_back(std::move(record));
                AddNote(FNotes, note);
            }
            if (counted) FFramesHeld += n;
            ++FIndex;
            FOffset += whole;
            at += static_cast<std::size_t>(whole);
            continue;
        }
        if (fileEnds) {
            Stop();
            return;
        }
        if (tables) {
            // The next piece holds the record whole.
            FNeed = whole;
            return;
        }
        // Its tables are stepped over: the record is taken once the file is
        // found to hold them.
        if (inRun) {
            FPending = Make(p, false, !without.empty());
            if (!FPending) return;
            FPendingNote.clear();
            AddNote(FPendingNote, note);
        }
        if (counted) FFramesHeld += n;
        FConfirming = true;
        FPendingEnd = FOffset + whole;
        FNeed = kRecordSize;
        return;
    }
}

void TabStatInfoReader::ResumeAt(const Place& place)
{
    // A place past FFirst would skip records of the run. For a run from record 100, a place at 60
    // is taken and one at 120 is ignored.
    if (FDone || FIndex != 0 || place.index > FFirst) return;
    FIndex = place.index;
    FOffset = place.offset;
    FFramesHeld = place.framesHeld;
}

void TabStatInfoReader::AddNote(std::string& notes, const std::string& note)
{
    if (note.empty()) return;
    if (!notes.empty()) notes += ' ';
    notes += note;
}

std::unique_ptr<TabDICOMFileInfo> TabStatInfoReader::Make(const unsigned char* p, bool tables, bool withoutFrames)
{
    std::unique_ptr<TabDICOMFileInfo> record;
    try {
        record = std::make_unique<TabDICOMFileInfo>();
        TabDICOMFileWriteRead::DecodeFixed(p, *record);
        if (withoutFrames) {
            record->FFrameCount = -1;
        } else if (tables) {
            const std::int32_t n = record->FFrameCount;
            record->AllocateFrameTables(n);
            const unsigned char* sizes = p + kRecordSize;
            const unsigned char* offsets = sizes + 4 * static_cast<std::size_t>(n);
            // All sizes come before all offsets: with 3 frames the sizes start at 0, 4 and 8 after
            // the fixed part, the offsets at 12, 16 and 20.
            for (std::int32_t i = 0; i < n; ++i) {
                record->FFrameSizes[i] = Get32(sizes + 4 * static_cast<std::size_t>(i));
                record->FFrameOffsets[i] = Get32(offsets + 4 * static_cast<std::size_t>(i));
            }
        }
    } catch (const std::bad_alloc&) {
        Stop(true);
        return nullptr;
    }
    return record;
}

void TabStatInfoReader::Stop(bool outOfMemory)
{
    FDone = true;
    FOutOfMemory = outOfMemory;
    FStoppedAt = FOffset;
}

TabDICOMFileInfoList TabStatInfoReader::TakeRecords()
{
    TabDICOMFileInfoList records;
    // The swap leaves FRecords empty, so records can be handed over in batches between pieces.
    records.swap(FRecords);
    return records;
}
