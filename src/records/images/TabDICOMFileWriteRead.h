#pragma once
// Reader and writer of "StatInfo.dat", the image-record file of a file set:
// records one after another, no header, no count. Each record is a fixed part
// of 696 bytes (little-endian numbers, IEEE reals, zero-filled texts) followed,
// when its frame count n is above 0, by n frame sizes and n frame offsets
// (unsigned 32 bits each).
//
// Records are encoded and decoded field by field at fixed offsets; the
// in-memory record is never copied as a block.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "records/images/TabDICOMFileInfo.h"

using TabDICOMFileInfoList = std::vector<std::unique_ptr<TabDICOMFileInfo>>;

class TabDICOMFileWriteRead {
public:
    static constexpr std::size_t kRecordSize = 696;

    TabDICOMFileWriteRead() = default;

    static constexpr std::size_t GetRecordSize() { return kRecordSize; }

    // Encodes the fixed part into `out` (kRecordSize bytes); bytes 692 to 695
    // hold the record's Bits Allocated in their low half and "BA" (0x4241) in
    // their high half, or 0 when the record does not know it.
    static void EncodeFixed(const TabDICOMFileInfo& record, unsigned char* out);
    // Decodes the fixed part from `in` (kRecordSize bytes) into `record`; each
    // text is taken up to its first zero and at most width - 1 bytes. Bytes
    // 692 to 695, which older writers leave 0 or any value, give the Bits
    // Allocated only when marked "BA" and agreeing with the bytes per sample
    // (Bits Allocated / 8); else it is not known (0). The frame tables are
    // left alone.
    static void DecodeFixed(const unsigned char* in, TabDICOMFileInfo& record);
    // The frame count of the fixed part at `in` (kRecordSize bytes).
    static std::int32_t FrameCountOf(const unsigned char* in);
    // The whole record as it stands in the file: the fixed part, then both
    // tables when FFrameCount > 0 (zeros for a table the record lacks).
    static std::vector<unsigned char> Encode(const TabDICOMFileInfo& record);

    // Appends the record to the file (created when absent), opening and closing
    // it on every call; an open that fails is retried a few times after a short
    // pause. Returns 0 on failure, leaving the file as it was (a partly written
    // record is cut off again); otherwise kRecordSize plus one per table written.
    static int AppendRecord(const std::string& fileName, const TabDICOMFileInfo& record);

    // Reads from this memory from now on (the memory stays the caller's).
    void AttachMemory(const void* start, std::size_t size);
    void Detach();
    // The next record, or null at the end of the memory or at a record whose
    // fixed part or tables would run past its end. A record of more frames
    // than kFrameLimit is given without tables and with a frame count of -1
    // (nothing is allocated for them), and the reading goes on after it. One
    // record is judged alone: a reading of a whole file goes through
    // ReadAll or TabStatInfoReader, which bound the frames of all its records.
    std::unique_ptr<TabDICOMFileInfo> ReadRecord();
    // Every record of the memory in file order, read as TabStatInfoReader
    // reads a file (the frames of the whole file bounded as one file set's);
    // the memory is detached after. When a record cannot be read, the
    // reading stops there: UnreadBytes() and ReadAllError() then say how much
    // of the memory was left.
    TabDICOMFileInfoList ReadAll(const void* start, std::size_t size);
    // Bytes the last ReadAll left unread (0 when it read to the end).
    std::size_t UnreadBytes() const { return FUnread; }
    // "" when the last ReadAll read every byte and took every record whole,
    // else which records it took without their frames (above the bound) and
    // what stopped it.
    const std::string& ReadAllError() const { return FReadAllError; }

    // A new file name "<time stamp><number>_StatInfo.dat" in a folder private
    // to this process (created on first use, readable by its owner only); empty
    // when that folder cannot be created.
    static std::string TemporaryFileName();

private:
    const unsigned char* FStart = nullptr;
    std::size_t FSize = 0;
    std::size_t FCursor = 0;
    std::size_t FUnread = 0;
    // The frames the last record read claimed above the bound; 0 when none.
    std::int64_t FRefusedFrames = 0;
    std::string FReadAllError;
};
