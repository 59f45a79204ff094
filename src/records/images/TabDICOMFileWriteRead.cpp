/*
 * Turns image records into the bytes of "StatInfo.dat" and back. A record is a fixed part of 696
 * bytes, followed for a positive frame count n by n sizes and then n offsets of 4 bytes each.
 * EncodeFixed and DecodeFixed mirror each other over one list of positions, so a change to one
 * needs the same change in the other. AppendRecord builds a whole record in memory before it
 * writes; ReadRecord steps through attached memory with a cursor, while ReadAll feeds a whole
 * buffer to TabStatInfoReader. The last method makes names for temporary files.
 */
#include "records/images/TabDICOMFileWriteRead.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <thread>

#include "records/images/TabFrameCount.h"
#include "records/images/TabStatInfoReader.h"

namespace {

// Byte positions of the fixed part.
enum : std::size_t {
    // The fields follow each other without gaps, so each position is the one before plus that
    // field's width: the orientation at 300 takes 6 * 4 bytes and the image type starts at 324. A
    // changed width would move everything after it and make existing files unreadable.
    kFileName = 0,
    kFrameCount = 256,
    kRows = 260,
    kColumns = 264,
    kShutterShape = 268,
    kShutterX1 = 272,
    kShutterY1 = 276,
    kShutterX2 = 280,
    kShutterY2 = 284,
    kImagePosition = 288,
    kImageOrientation = 300,
    kImageType = 324,
    kBitsStored = 424,
    kBytesPerSample = 428,
    kHighBit = 432,
    kModality = 436,
    kCompression = 440,
    kPlanarConfiguration = 444,
    kPhotometric = 448,
    kSamplesPerPixel = 452,
    kRescaleIntercept = 456,
    kRescaleSlope = 460,
    kRowSpacing = 464,
    kColumnSpacing = 468,
    kSpacingUnit = 472,
    kWindowCount = 484,
    kWindowWidth = 488,
    kWindowCenter = 528,
    kInstanceNumber = 568,
    kSliceLocation = 584,
    kSliceThickness = 588,
    kSpacingBetweenSlices = 592,
    kFrameTime = 596,
    kRecommendedFrameTime = 600,
    kTime = 604,
    // An odd position, since the time text before it is 19 bytes wide. It is one reason why values
    // are put and read byte by byte and not through a struct.
    kContrastAgent = 623,
    kLUTEntries = 676,
    kLUTFirstValue = 680,
    kLUTDataOffset = 684,
    kIconDataOffset = 688,
    // Bits Allocated, marked by kBitsAllocatedMark in the high half. Older
    // writers leave these four bytes 0 or any value: a value is taken only
    // when it is marked and agrees with the bytes per sample.
    kBitsAllocated = 692,
};
// Ties the last field to the record size, 692 + 4 = 696, so that the list and the size cannot
// drift apart.
static_assert(kBitsAllocated + 4 == TabDICOMFileWriteRead::kRecordSize);

constexpr std::uint32_t kBitsAllocatedMark = 0x42410000u;  // "BA"

// Lowest byte first, whatever the byte order of the machine: a value of 256 is stored as 00 01 00
// 00.
void Put32(unsigned char* p, std::uint32_t v)
{
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
}

std::uint32_t Get32(const unsigned char* p)
{
    // Each byte is widened to 32 unsigned bits before the shift; as a plain int, a high byte of
    // 128 or more would be shifted into the sign.
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

void PutInt(unsigned char* p, std::int32_t v) { Put32(p, static_cast<std::uint32_t>(v)); }
std::int32_t GetInt(const unsigned char* p) { return static_cast<std::int32_t>(Get32(p)); }

void PutFloat(unsigned char* p, float v)
{
    // The bit pattern is moved with memcpy, which keeps the value exact and avoids reading a float
    // through a pointer of another type.
    std::uint32_t u;
    std::memcpy(&u, &v, 4);
    Put32(p, u);
}

float GetFloat(const unsigned char* p)
{
    const std::uint32_t u = Get32(p);
    float v;
    std::memcpy(&v, &u, 4);
    return v;
}

void PutDouble(unsigned char* p, double v)
{
    std::uint64_t u;
    std::memcpy(&u, &v, 8);
    // The low half goes first, which makes all eight bytes little endian.
    Put32(p, static_cast<std::uint32_t>(u));
    Put32(p + 4, static_cast<std::uint32_t>(u >> 32));
}

double GetDouble(const unsigned char* p)
{
    const std::uint64_t u = std::uint64_t{Get32(p)} | std::uint64_t{Get32(p + 4)} << 32;
    double v;
    std::memcpy(&v, &u, 8);
    return v;
}

template <std::size_t N>
void PutText(unsigned char* p, const TabFixedText<N>& text)
{
    const std::string_view v = text.View();
    // Clears the whole field first, so the bytes after the text are zero. The view has at most N -
    // 1 bytes, so a terminator is left.
    std::memset(p, 0, N);
    std::memcpy(p, v.data(), v.size());
}

template <std::size_t N>
void GetText(const unsigned char* p, TabFixedText<N>& text)
{
    // The search stops at N - 1 bytes, so a field without a zero byte does not run on into the
    // next one.
    std::size_t n = 0;
    while (n < N - 1 && p[n] != 0) ++n;
    text.Set(std::string_view(reinterpret_cast<const char*>(p), n));
}

// Writes all bytes, continuing after short writes and interruptions.
bool WriteAll(int fd, const unsigned char* p, std::size_t n)
{
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        // An interrupted call has written nothing, so the same bytes are tried again.
        if (w < 0 && errno == EINTR) continue;
        // A result of 0 counts as failure too; otherwise the loop might not end.
        if (w <= 0) return false;
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

// Five attempts have four pauses between them, so opening waits 200 ms at most.
constexpr int kOpenAttempts = 5;
constexpr auto kOpenPause = std::chrono::milliseconds(50);

}  // namespace

void TabDICOMFileWriteRead::EncodeFixed(const TabDICOMFileInfo& r, unsigned char* out)
{
    // `out` must have room for kRecordSize bytes; frame tables are not written here.
    std::memset(out, 0, kRecordSize);
    PutText(out + kFileName, r.FFileName);
    PutInt(out + kFrameCount, r.FFrameCount);
    PutInt(out + kRows, r.FRows);
    PutInt(out + kColumns, r.FColumns);
    PutInt(out + kShutterShape, r.FShutterShape);
    PutInt(out + kShutterX1, r.FShutterX1);
    PutInt(out + kShutterY1, r.FShutterY1);
    PutInt(out + kShutterX2, r.FShutterX2);
    PutInt(out + kShutterY2, r.FShutterY2);
    for (int i = 0; i < 3; ++i) PutFloat(out + kImagePosition + 4 * i, r.FImagePosition[i]);
    for (int i = 0; i < 6; ++i) PutFloat(out + kImageOrientation + 4 * i, r.FImageOrientation[i]);
    PutText(out + kImageType, r.FImageType);
    PutInt(out + kBitsStored, r.FBitsStored);
    PutInt(out + kBytesPerSample, r.FBytesPerSample);
    PutInt(out + kHighBit, r.FHighBit);
    PutInt(out + kModality, r.FModality);
    PutInt(out + kCompression, r.FCompression);
    PutInt(out + kPlanarConfiguration, r.FPlanarConfiguration);
    PutInt(out + kPhotometric, r.FPhotometric);
    PutInt(out + kSamplesPerPixel, r.FSamplesPerPixel);
    PutFloat(out + kRescaleIntercept, r.FRescaleIntercept);
    PutFloat(out + kRescaleSlope, r.FRescaleSlope);
    PutFloat(out + kRowSpacing, r.FRowSpacing);
    PutFloat(out + kColumnSpacing, r.FColumnSpacing);
    PutText(out + kSpacingUnit, r.FSpacingUnit);
    PutInt(out + kWindowCount, r.FWindowCount);
    for (int i = 0; i < 5; ++i) PutDouble(out + kWindowWidth + 8 * i, r.FWindowWidth[i]);
    for (int i = 0; i < 5; ++i) PutDouble(out + kWindowCenter + 8 * i, r.FWindowCenter[i]);
    PutText(out + kInstanceNumber, r.FInstanceNumber);
    PutFloat(out + kSliceLocation, r.FSliceLocation);
    PutFloat(out + kSliceThickness, r.FSliceThickness);
    PutFloat(out + kSpacingBetweenSlices, r.FSpacingBetweenSlices);
    PutInt(out + kFrameTime, r.FFrameTime);
    PutInt(out + kRecommendedFrameTime, r.FRecommendedFrameTime);
    PutText(out + kTime, r.FTime);
    PutText(out + kContrastAgent, r.FContrastAgent);
    PutInt(out + kLUTEntries, r.FLUTEntries);
    PutInt(out + kLUTFirstValue, r.FLUTFirstValue);
    PutInt(out + kLUTDataOffset, r.FLUTDataOffset);
    PutInt(out + kIconDataOffset, r.FIconDataOffset);
    const std::int32_t bits = r.FBitsAllocated;
    // The low half has room for 1 to 65535. A value of 16 is stored as 0x42410010; one outside the
    // range is stored as 0, which reads back as not known.
    Put32(out + kBitsAllocated, bits > 0 && bits <= 0xFFFF ? kBitsAllocatedMark | std::uint32_t(bits) : 0u);
}

void TabDICOMFileWriteRead::DecodeFixed(const unsigned char* in, TabDICOMFileInfo& r)
{
    // `in` must hold kRecordSize readable bytes; the callers check that. Numbers are taken as they
    // stand, without a check of their range.
    GetText(in + kFileName, r.FFileName);
    r.FFrameCount = GetInt(in + kFrameCount);
    r.FRows = GetInt(in + kRows);
    r.FColumns = GetInt(in + kColumns);
    r.FShutterShape = GetInt(in + kShutterShape);
    r.FShutterX1 = GetInt(in + kShutterX1);
    r.FShutterY1 = GetInt(in + kShutterY1);
    r.FShutterX2 = GetInt(in + kShutterX2);
    r.FShutterY2 = GetInt(in + kShutterY2);
    for (int i = 0; i < 3; ++i) r.FImagePosition[i] = GetFloat(in + kImagePosition + 4 * i);
    for (int i = 0; i < 6; ++i) r.FImageOrientation[i] = GetFloat(in + kImageOrientation + 4 * i);
    GetText(in + kImageType, r.FImageType);
    r.FBitsStored = GetInt(in + kBitsStored);
    r.FBytesPerSample = GetInt(in + kBytesPerSample);
    r.FHighBit = GetInt(in + kHighBit);
    r.FModality = GetInt(in + kModality);
    r.FCompression = GetInt(in + kCompression);
    r.FPlanarConfiguration = GetInt(in + kPlanarConfiguration);
    r.FPhotometric = GetInt(in + kPhotometric);
    r.FSamplesPerPixel = GetInt(in + kSamplesPerPixel);
    r.FRescaleIntercept = GetFloat(in + kRescaleIntercept);
    r.FRescaleSlope = GetFloat(in + kRescaleSlope);
    r.FRowSpacing = GetFloat(in + kRowSpacing);
    r.FColumnSpacing = GetFloat(in + kColumnSpacing);
    GetText(in + kSpacingUnit, r.FSpacingUnit);
    r.FWindowCount = GetInt(in + kWindowCount);
    for (int i = 0; i < 5; ++i) r.FWindowWidth[i] = GetDouble(in + kWindowWidth + 8 * i);
    for (int i = 0; i < 5; ++i) r.FWindowCenter[i] = GetDouble(in + kWindowCenter + 8 * i);
    GetText(in + kInstanceNumber, r.FInstanceNumber);
    r.FSliceLocation = GetFloat(in + kSliceLocation);
    r.FSliceThickness = GetFloat(in + kSliceThickness);
    r.FSpacingBetweenSlices = GetFloat(in + kSpacingBetweenSlices);
    r.FFrameTime = GetInt(in + kFrameTime);
    r.FRecommendedFrameTime = GetInt(in + kRecommendedFrameTime);
    GetText(in + kTime, r.FTime);
    GetText(in + kContrastAgent, r.FContrastAgent);
    r.FLUTEntries = GetInt(in + kLUTEntries);
    r.FLUTFirstValue = GetInt(in + kLUTFirstValue);
    r.FLUTDataOffset = GetInt(in + kLUTDataOffset);
    r.FIconDataOffset = GetInt(in + kIconDataOffset);
    const std::uint32_t marked = Get32(in + kBitsAllocated);
    const std::int32_t bits = std::int32_t(marked & 0xFFFFu);
    // Needs FBytesPerSample, which was decoded above. A marked 12 agrees with 1 byte per sample,
    // as 12 / 8 is 1; a marked 16 with 1 byte per sample does not and gives 0.
    r.FBitsAllocated = (marked & 0xFFFF0000u) == kBitsAllocatedMark && bits > 0 && bits / 8 == r.FBytesPerSample ? bits : 0;
}

std::int32_t TabDICOMFileWriteRead::FrameCountOf(const unsigned char* in) { return GetInt(in + kFrameCount); }

std::vector<unsigned char> TabDICOMFileWriteRead::Encode(const TabDICOMFileInfo& record)
{
    // A count of -1 or 0 means no tables, so the record is the fixed part alone.
    const std::size_t n = record.FFrameCount > 0 ? static_cast<std::size_t>(record.FFrameCount) : 0;
    // Eight bytes per frame, 4 for the size and 4 for the offset: 3 frames make 696 + 24 = 720
    // bytes.
    std::vector<unsigned char> bytes(kRecordSize + 8 * n, 0);
    EncodeFixed(record, bytes.data());
    // Without tables the reserved space stays zero. It has to be there all the same, because a
    // reader finds the next record from the frame count.
    if (n > 0 && record.FFrameSizes && record.FFrameOffsets) {
        unsigned char* sizes = bytes.data() + kRecordSize;
        unsigned char* offsets = sizes + 4 * n;
        for (std::size_t i = 0; i < n; ++i) {
            Put32(sizes + 4 * i, record.FFrameSizes[i]);
            Put32(offsets + 4 * i, record.FFrameOffsets[i]);
        }
    }
    return bytes;
}

int TabDICOMFileWriteRead::AppendRecord(const std::string& fileName, const TabDICOMFileInfo& record)
{
    std::vector<unsigned char> bytes;
    // Encoding comes before the file is opened, so running out of memory here leaves the file
    // untouched.
    try {
        bytes = Encode(record);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    int fd = -1;
    for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
        if (attempt > 0) std::this_thread::sleep_for(kOpenPause);
        // O_APPEND puts each write at the end of the file, after the records already there;
        // O_CREAT starts a new file when there is none.
        fd = ::open(fileName.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        // With O_CREAT these two errors point to the folder path, which waiting does not mend.
        // Other errors are tried again after a pause.
        if (fd >= 0 || errno == ENOENT || errno == ENOTDIR) break;
    }
    if (fd < 0) return 0;
    struct stat st {};
    // The size before writing is the length to cut back to after a failed write. If it cannot be
    // learnt, nothing is written.
    const off_t start = ::fstat(fd, &st) == 0 ? st.st_size : -1;
    const bool written = start >= 0 && WriteAll(fd, bytes.data(), bytes.size());
    if (!written && start >= 0) {
        // Leave no partial record behind for a reader to trip over.
        if (::ftruncate(fd, start) != 0) { /* nothing more can be done */ }
    }
    ::close(fd);
    if (!written) return 0;
    // Not the number of bytes written: 696 for a record without tables and 698 for one with them,
    // however many frames it has. 0 means failure.
    return static_cast<int>(kRecordSize) + (bytes.size() > kRecordSize ? 2 : 0);
}

void TabDICOMFileWriteRead::AttachMemory(const void* start, std::size_t size)
{
    // Keeps the pointer and copies nothing, so the memory must outlive the reading.
    FStart = static_cast<const unsigned char*>(start);
    // A null start is given size 0, whatever the caller passed.
    FSize = start ? size : 0;
    FCursor = 0;
}

void TabDICOMFileWriteRead::Detach()
{
    FStart = nullptr;
    FSize = 0;
    FCursor = 0;
}

std::unique_ptr<TabDICOMFileInfo> TabDICOMFileWriteRead::ReadRecord()
{
    // Null comes back alike at the end of the data, for a cut-off record and when memory runs out.
    // In each case the cursor stays where it was.
    if (!FStart || FCursor >= FSize) return nullptr;
    const std::uint64_t remaining = FSize - FCursor;
    if (remaining < kRecordSize) return nullptr;
    const unsigned char* p = FStart + FCursor;
    const std::int64_t n = GetInt(p + kFrameCount);
    // Dividing what remains avoids an overflow that multiplying a large count could bring. With
    // 720 bytes left, (720 - 696) / 8 allows 3 frames and a count of 4 is turned down. A negative
    // count passes and means no tables.
    if (n >= 0 && static_cast<std::uint64_t>(n) > (remaining - kRecordSize) / 8) return nullptr;
    // A record of more frames than an image may have is taken without its
    // tables, as a record of an image the set has no frames of, so that the
    // records after it keep their places; its tables are stepped over unread.
    FRefusedFrames = n > kFrameLimit ? n : 0;

    std::unique_ptr<TabDICOMFileInfo> record;
    try {
        record = std::make_unique<TabDICOMFileInfo>();
        DecodeFixed(p, *record);
        // A count of -1 keeps the record consistent with its missing tables, so copying or
        // encoding it does not look for them.
        if (FRefusedFrames != 0) record->FFrameCount = -1;
        else if (n >= 0) record->AllocateFrameTables(static_cast<std::int32_t>(n));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    // Moves on only after the allocations have succeeded.
    FCursor += kRecordSize;
    if (FRefusedFrames != 0) {
        FCursor += static_cast<std::size_t>(8 * n);
        return record;
    }
    if (n > 0) {
        const unsigned char* sizes = FStart + FCursor;
        // All sizes come first, so the offsets begin 4 * n bytes later.
        const unsigned char* offsets = sizes + 4 * n;
        for (std::int64_t i = 0; i < n; ++i) {
            record->FFrameSizes[i] = Get32(sizes + 4 * i);
            record->FFrameOffsets[i] = Get32(offsets + 4 * i);
        }
        FCursor += static_cast<std::size_t>(8 * n);
    }
    return record;
}

TabDICOMFileInfoList TabDICOMFileWriteRead::ReadAll(const void* start, std::size_t size)
{
    // Ends any reading begun with AttachMemory; the buffer given here is used directly and is not
    // attached.
    Detach();
    FUnread = 0;
    FReadAllError.clear();
    const auto* bytes = static_cast<const unsigned char*>(start);
    if (!bytes) size = 0;
    TabStatInfoReader reader;
    // The reader decides which piece it needs next, and this loop supplies it from the buffer
    // until the reader is done.
    while (!reader.Done()) {
        const TabStatInfoReader::Piece piece = reader.Next();
        // The start is limited first, so that size - from cannot go below zero. In a buffer of
        // 1000 bytes, a piece of 696 bytes at 696 is handed over with the 304 that exist.
        const std::uint64_t from = std::min<std::uint64_t>(piece.offset, size);
        const std::uint64_t length = std::min<std::uint64_t>(piece.size, size - from);
        reader.Take(bytes ? bytes + from : nullptr, static_cast<std::size_t>(length));
    }
    FReadAllError = reader.Notes();
    // A stop at the very end of the buffer leaves nothing unread and is not reported.
    if (const auto stopped = reader.StoppedAt(); stopped && *stopped < size) {
        FUnread = size - static_cast<std::size_t>(*stopped);
        if (!FReadAllError.empty()) FReadAllError += ' ';
        FReadAllError += (reader.OutOfMemory() ? "Not enough memory for record " : "Record ") +
                         std::to_string(reader.RecordsMet() + 1) + " at byte " + std::to_string(*stopped) +
                         " cannot be read: " + std::to_string(FUnread) + " byte(s) left unread.";
    }
    // Returned after an early stop as well; the caller learns of the stop from FUnread and
    // FReadAllError.
    return reader.TakeRecords();
}

std::string TabDICOMFileWriteRead::TemporaryFileName()
{
    // The folder is made once per process and shared by later calls. The lock keeps two threads
    // from each making one.
    static std::mutex lock;
    static std::string folder;
    static std::atomic<unsigned> counter{0};
    {
        std::lock_guard<std::mutex> guard(lock);
        if (folder.empty()) {
            // An unset or empty TMPDIR falls back to /tmp.
            const char* base = std::getenv("TMPDIR");
            std::string pattern = std::string(base && *base ? base : "/tmp") + "/orvenix-statinfo-XXXXXX";
            // mkdtemp replaces the X's in place, so it needs a writable, zero-terminated copy.
            std::vector<char> buffer(pattern.begin(), pattern.end());
            buffer.push_back('\0');
            // `folder` stays empty on failure, so the next call tries again; the caller gets an
            // empty name.
            if (!::mkdtemp(buffer.data())) return std::string();  // mkdtemp makes it mode 0700
            folder = buffer.data();
        }
    }
    const std::time_t now = std::time(nullptr);
    std::tm parts {};
    localtime_r(&now, &parts);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d%H%M%S", &parts);
    // Only a name is made, not a file. The time has whole seconds, so the counter keeps apart the
    // names made within one second.
    return folder + "/" + stamp + std::to_string(counter.fetch_add(1)) + "_StatInfo.dat";
}
