/*
 * Turns a DICOM image, given by path, as bytes in memory or as the first bytes of a file, into a
 * record of its header fields and of where its pixels lie. Read tries ReadHeaderPart, which skips
 * over the pixel values, and falls back on ReadWholeFile; a head goes through ReadHead instead.
 * These routes put the Pixel Data's place into FPixels, then Fill walks the elements into the
 * fields. BuildFrameTables comes last, since it divides the pixels by those fields; a head read
 * makes no tables. FError holds the cause of a refusal.
 */
#include "records/images/TanImageDicomFileInfo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string_view>

#include "dicom/elements/DicomTags.h"
#include "dicom/elements/TanDDESet.h"
#include "dicom/elements/TanElementExtent.h"
#include "dicom/elements/TanItems.h"
#include "dicom/elements/TanStr2Float.h"
#include "dicom/elements/TanStr2Int.h"
#include "dicom/elements/TanValueGetters.h"
#include "dicom/encoding/TanDDEFactory.h"
#include "dicom/encoding/TanIODFactory.h"
#include "dicom/encoding/TanTransferSyntax.h"
#include "dicom/encoding/iDDEFactory.h"
#include "dicom/encoding/iIODFactory.h"
#include "dicom/files/TanDicomFileObject.h"
#include "records/images/TabElementText.h"
#include "records/images/TabFrameCount.h"
#include "records/images/TabImageFields.h"
#include "records/patients/TabTextTrim.h"
#include "records/images/TanReestrModalities.h"

using QVN_dicom::iDDE;
using QVN_dicom::TanDDESet;
using QVN_dicom::TanDicomFileObject;
using QVN_dicom::TanIOD;
using QVN_dicom::TanItems;
using QVN_dicom::TanTags;

namespace {

namespace tags = QVN_dicom::tags;

constexpr std::uint32_t kPixelData = tags::PixelData;
constexpr std::uint32_t kItem = tags::Item;
constexpr std::uint32_t kSequenceDelimiter = tags::SequenceDelimitationItem;
// As an element's length this means that a delimiter item marks the end instead of a byte count.
// Pixel Data of this length is taken as encapsulated in items.
constexpr std::uint32_t kUndefined = 0xFFFFFFFF;
constexpr std::string_view kPhotographicUID = "1.2.840.10008.5.1.4.1.1.77.1.4";

// Indexed by the unit code of an ultrasound region, 0 to 12: code 3 gives "cm".
// ReadUltrasoundRegions checks the code against 12 before it looks here, so a longer or shorter
// table needs that bound changed too.
constexpr const char* kUltrasoundUnits[] = {"",          "Percent", "dB",        "cm",   "seconds",   "hertz", "dB/seconds",
                                            "cm/sec",    "cm 2",    "cm 2 /sec", "cm 3", "cm 3 /sec", "degrees"};

// Number of values (0 or more).
int Count(iDDE& e)
{
    if (!IsUnknownElement(e)) return std::max(QVN_dicom::ValueCount(e).value_or(0), 0);
    // An element of unknown VR is counted through its text, where a backslash separates the
    // values: "40\400" has one backslash and counts as 2. Empty text has no value, not one.
    const std::string text = UnknownElementText(e);
    return text.empty() ? 0 : 1 + static_cast<int>(std::count(text.begin(), text.end(), '\\'));
}

// Value `index` of a text element (or of one of VR UN) as text; empty when
// the element has fewer values.
std::string TextAt(iDDE& e, int index) { return QVN_dicom::ValueString(e, index).value_or(std::string()); }

std::int32_t IntOf(const std::string& text) { return QVN_utility::TanStr2Int(text.c_str()).AsInt(); }
double FloatOf(const std::string& text) { return QVN_utility::TanStr2Float(text.c_str()).AsFloat(); }

// Toward zero, within the 32-bit range (a value outside it, or not a number, gives 0).
std::int32_t Truncate(double v)
{
    // The bounds are exclusive and one past each end, so -2147483648.5 is kept and becomes
    // -2147483648. The test is written negated because a NaN fails both comparisons and so gives 0
    // as well; converting such values directly would be undefined.
    if (!(v > -2147483649.0 && v < 2147483648.0)) return 0;
    return static_cast<std::int32_t>(v);
}

// Value `index` of a US or SS element as its unsigned 16 bits.
bool UShortAt(iDDE& e, int index, std::uint16_t& out)
{
    if (const auto v = QVN_dicom::ValueInt32(e, index)) {
        // A signed value keeps its bit pattern: -1 becomes 65535. When the element has no such
        // value `out` is left alone, so callers set their default beforehand.
        out = static_cast<std::uint16_t>(*v);
        return true;
    }
    return false;
}

std::uint32_t Le32(const unsigned char* p)
{
    // Each byte is widened to 32 unsigned bits before its shift; as a plain int, a top byte of
    // 0x80 or more would be shifted into the sign bit.
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}
std::uint16_t Le16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t Be32(const unsigned char* p)
{
    return std::uint32_t{p[3]} | std::uint32_t{p[2]} << 8 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[0]} << 24;
}
std::uint16_t Be16(const unsigned char* p) { return static_cast<std::uint16_t>(p[1] | p[0] << 8); }

// The item iDDE at position 0 of a sequence's list and its element list; null when there is none.
iDDE* FirstItem(iDDE& sequence, TanDDESet*& elements)
{
    // Cleared before the checks, so that the caller holds null after a failure whatever it passed
    // in.
    elements = nullptr;
    TanDDESet* list = sequence.AsSequence();
    if (!list || list->Count() < 1) return nullptr;
    iDDE* item = list->At(0);
    if (!item || item->Tag() != kItem) return nullptr;
    elements = item->AsItem();
    return elements ? item : nullptr;
}

// File offset of the value of the element with `tag` in an item whose first
// element starts at `start`; 0 when absent.
std::uint64_t ValueOffsetInItem(TanDDESet& item, std::uint32_t tag, std::uint64_t start)
{
    // Adds up the sizes of the elements passed on the way. With an element of 14 bytes in front
    // and a 12-byte header on the wanted one, the value lies at start + 26. A result of 0 can
    // stand for absent because `start` lies after the file's preamble.
    for (int k = 0; k < item.Count(); ++k) {
        iDDE* e = item.At(k);
        if (e->Tag() == tag) return start + e->HeaderSize();
        start += e->TotalSize();
    }
    return 0;
}

// True when the bytes from `from` to the end of the file, the elements after
// the Pixel Data, read as they do in a whole read of the file: parsed by the
// same reader after a stand-in for the Pixel Data, so that the tag order and
// the zero padding at the end are judged alike.
bool TrailingElementsRead(const unsigned char* bytes, std::uint64_t from, std::uint64_t size, std::uint8_t syntax)
{
    if (from == size) return true;
    // The first test also keeps the subtraction from wrapping; the second is there because the
    // reader takes a 32-bit length.
    if (from > size || size - from > 0xFFFFFFFFu) return false;
    TanIOD rest;
    rest.SetType(syntax);
    QVN_dicom::TanDDEFactory maker(syntax);
    if (!maker.Get()) return false;
    iDDE* mark = maker.Get()->NewElement(0x7FE0, 0x0010, QVN_dicom::TanValueArgs());
    if (!mark) return false;
    if (!rest.Append(mark)) {
        // Until Append has taken the element it belongs to this function, so a refused one is
        // deleted here.
        delete mark;
        return false;
    }
    QVN_dicom::TanIODFactory reader(syntax);
    if (!reader.Get()) return false;
    std::uint32_t length = static_cast<std::uint32_t>(size - from);
    return reader.Get()->ReadIOD(rest, bytes + from, length, false);
}

}  // namespace

TanImageDicomFileInfo::TanImageDicomFileInfo(const std::string& path, const std::string& recordName, ReadMode mode)
{
    Read(path, recordName, mode);
}

TanImageDicomFileInfo::TanImageDicomFileInfo(const unsigned char* bytes, std::uint64_t size, const std::string& name)
    : FBytes(bytes), FByteCount(bytes ? size : 0)
{
    Read(name, name, ReadMode::Header);
    // The bytes are borrowed for the length of the constructor. Read handles its exceptions
    // itself, so these lines are reached after a failed read too and no pointer to the caller's
    // memory stays behind.
    FBytes = nullptr;
    FByteCount = 0;
}

void TanImageDicomFileInfo::Read(const std::string& path, const std::string& recordName, ReadMode mode)
{
    try {
        TanDicomFileObject file;
        // The short way is tried in Header mode alone. Its failure is not an error: it means that
        // the result has to come from a whole read.
        const bool fast = mode == ReadMode::Header && ReadHeaderPart(path, file);
        if (!fast) {
            FReadWhole = true;
            // ReadWholeFile appends to the offset table and the fragments, so it has to start from
            // empty ones.
            FPixels = PixelData();
            if (!ReadWholeFile(path, file)) return;
        }
        Fill(file, recordName.empty() ? path : recordName);
        // A refusal here returns with FError set and FValid untouched, but with the header fields
        // that Fill has read still in place.
        if (!BuildFrameTables(FPixels, file.GetTransferSyntaxType())) return;
        FValid = 1;
        // Made from the file as it is: its frame tables hold.
        FLayoutChecked = true;
    } catch (const std::exception& e) {
        // Fields may be half filled when an exception arrives; copying an empty record over them
        // keeps a mixture from being taken for an image.
        CopyFrom(TabDICOMFileInfo());
        FValid = 0;
        FError = std::string("Unable to read the file: ") + e.what();
    }
}

void TanImageDicomFileInfo::Fill(TanDicomFileObject& file, const std::string& recordName)
{
    const std::uint8_t syntax = file.GetTransferSyntaxType();
    bool photographic = false;
    if (iDDE* sop = file.FMeta.Find(tags::MediaStorageSOPClassUID)) photographic = TrimSpaces(sop->GetText()) == kPhotographicUID;
    // The file offset of the first data element, after the preamble and the meta group. Walk
    // counts on from it to give the lookup table's and the icon's data their places in the file.
    const std::uint64_t dataStart = QVN_dicom::TanPreamble::kSize + std::uint64_t{file.FMeta.ByteLength()};
    Walk(file.FData, dataStart, photographic);

    FFileName.Set(recordName);
    // BuildFrameTables tests for code 1 to leave out the RLE header. Transfer syntaxes not named
    // here share code 0 with the uncompressed ones.
    switch (syntax) {
        case QVN_dicom::TS_JPEG_LOSSLESS:
        case QVN_dicom::TS_JPEG_LOSSLESS_ANY: FCompression = 2; break;
        case QVN_dicom::TS_RLE: FCompression = 1; break;
        case QVN_dicom::TS_JPEG_BASELINE: FCompression = 3; break;
        default: FCompression = 0; break;
    }
    FBigEndianPixels = syntax == QVN_dicom::TS_EXPLICIT_BE;
    FByteOrderKnown = true;
    // Big-endian 16-bit words holding 8-bit samples have the two samples of each word exchanged:
    // samples 1, 2, 3, 4 lie as 2, 1, 4, 3. It depends on FPixels and on the FBytesPerSample that
    // Walk sets, so it must come after both.
    FSwappedBytePairs = FBigEndianPixels && FPixels.words && !FPixels.encapsulated && FBytesPerSample == 1;
}

TanImageDicomFileInfo::TanImageDicomFileInfo(Head head, const unsigned char* bytes, std::uint64_t size,
                                             const std::string& name)
{
    try {
        ReadHead(bytes, bytes ? size : 0, head.fileSize, name);
    } catch (const std::exception& e) {
        CopyFrom(TabDICOMFileInfo());
        FValid = 0;
        // More bytes would not cure an exception, so the caller must not be told that the head was
        // merely cut.
        FHeadCut = false;
        FError = std::string("Unable to read the file: ") + e.what();
    }
    if (FValid == 0) {
        // A refused head keeps nothing of what it read.
        FreeFrameTables();
        FPixels = PixelData();
    }
}

namespace {

std::string TagAt(const unsigned char* p, bool bigEndian)
{
    const std::uint16_t group = bigEndian ? Be16(p) : Le16(p);
    const std::uint16_t element = bigEndian ? Be16(p + 2) : Le16(p + 2);
    static constexpr char kHex[] = "0123456789ABCDEF";
    // The letters are places to fill: the group goes to positions 1 to 4 and the element to 6 to
    // 9. The shift starts at 12, the highest digit, so group 0x7FE0 writes its 7 first.
    std::string text = "(gggg,eeee)";
    for (int i = 0; i < 4; ++i) {
        text[1 + i] = kHex[(group >> (12 - 4 * i)) & 0xF];
        text[6 + i] = kHex[(element >> (12 - 4 * i)) & 0xF];
    }
    return text;
}

bool AllZero(const unsigned char* p, std::uint64_t n)
{
    return std::all_of(p, p + n, [](unsigned char c) { return c == 0; });
}

}  // namespace

// Tells apart three reasons for a head that stops at `at`: the file itself ends too early, the
// element ends past kLongestHead, or more bytes may help. Only the last sets FHeadCut. Say 1000
// bytes were read and an element at 990 has an 8-byte header and a length of 100, so it ends at
// 1098: in a file of 1050 bytes it is cut for good, in one of 5000 a longer head is worth reading
// if kLongestHead allows it.
void TanImageDicomFileInfo::HeadEndsInside(const unsigned char* bytes, std::uint64_t size, std::uint64_t fileSize,
                                           std::uint64_t at, bool explicitVR, bool bigEndian,
                                           const std::string& name)
{
    // Where the element would end by its header: past the bytes when its
    // header or a nested part is cut (its end is not known yet).
    std::uint64_t end = size + 1;
    std::string what = "an element header";
    if (at <= size && size - at >= 8) {
        what = "the element " + TagAt(bytes + at, bigEndian);
        const unsigned char* p = bytes + at;
        // Items and their delimiters carry no VR, even in an explicit VR file; their length is the
        // 4 bytes right after the tag.
        const bool item = (bigEndian ? Be16(p) : Le16(p)) == 0xFFFE;
        std::uint64_t header = 8;
        std::uint32_t length = 0;
        bool known = true;
        // These VRs have two reserved bytes and then a 32-bit length, 12 bytes in all. With fewer
        // than 12 bytes at hand the length is not known, and `end` stays just past what was read.
        if (!item && explicitVR && QVN_dicom::TanElementExtent::HasLongHeader(static_cast<std::uint16_t>(p[4] | p[5] << 8))) {
            header = 12;
            if (size - at >= 12) length = bigEndian ? Be32(p + 8) : Le32(p + 8);
            else known = false;
        } else if (!item && explicitVR) {
            length = bigEndian ? Be16(p + 6) : Le16(p + 6);
        } else {
            length = bigEndian ? Be32(p + 4) : Le32(p + 4);
        }
        // An undefined length says nothing of the end, so `end` keeps its value of size + 1. When
        // the whole file was given, that alone puts it past the file's end.
        if (known && length != kUndefined) end = std::max(end, at + header + length);
    }
    const std::string place = " at byte " + std::to_string(at);
    if (fileSize != 0 && end > fileSize) {
        FError = "The header of " + name + " is cut: " + what + place + " runs past the end of the file (" +
                 std::to_string(fileSize) + " bytes).";
        return;
    }
    if (end > kLongestHead) {
        FError = "The header of " + name + " is longer than the " + std::to_string(kLongestHead >> 20) +
                 " MiB read of it: " + what + place + " ends at byte " + std::to_string(end) + ".";
        return;
    }
    FHeadCut = true;
    FError = "The header of " + name + " goes on past the " + std::to_string(size) + " bytes read.";
}

// Ends in one of three ways: FValid is 1; FHeadCut is set with FError, so a longer head may
// succeed; or FError stands alone as a refusal. A `fileSize` of 0 means the size is not known, and
// the checks against the end of the file are then left out.
void TanImageDicomFileInfo::ReadHead(const unsigned char* bytes, std::uint64_t size, std::uint64_t fileSize,
                                     const std::string& name)
{
    if (fileSize != 0 && size > fileSize) size = fileSize;
    if (size > 0xFFFFFFFFu) {
        FError = "The header read is 4 GiB or more.";
        return;
    }
    if (size == 0) {
        FError = fileSize != 0 ? "The file \"" + name + "\" is empty." : "Unable to open the file \"" + name + "\" to read.";
        return;
    }
    // With an unknown file size this stays false, and a head that stops before the Pixel Data then
    // counts as cut, not as an image without pixels.
    const bool whole = fileSize != 0 && size == fileSize;
    TanDicomFileObject file;
    FError = file.ReadHeadBytes(bytes, size, name);
    constexpr std::uint64_t kPreamble = QVN_dicom::TanPreamble::kSize;
    if (!FError.empty()) {
        // Too few bytes to tell what the file is yet.
        if (size < kPreamble + 8 && !whole) {
            // Compares as much of the "DICM" mark as has arrived: of 130 bytes the last two must
            // be "DI". With 128 or fewer there is nothing to compare yet, and more bytes are asked
            // for.
            const std::uint64_t shown = size > 128 ? std::min<std::uint64_t>(size - 128, 4) : 0;
            if (shown == 0 || std::memcmp(bytes + 128, "DICM", shown) == 0) {
                FError.clear();
                // Passing `size` as the position leaves no header to look at, so the message
                // speaks of an element header in general.
                HeadEndsInside(bytes, size, fileSize, size, true, false, name);
            }
            return;
        }
        if (!file.FPreamble.IsDicom() || size < kPreamble) return;
        // The meta group stopped at an element of its own the bytes cut.
        const std::uint64_t metaEnd = kPreamble + std::uint64_t{file.FMeta.ByteLength()};
        // No transfer syntax is known and the next group is 0002 or lower, so parsing stopped
        // within the meta group. A cut there calls for more bytes, while another fault keeps the
        // error ReadHeadBytes gave.
        if (file.GetTransferSyntaxType() == 0 && metaEnd <= size &&
            (size - metaEnd < 4 || Le16(bytes + metaEnd) <= 0x0002)) {
            std::uint64_t extent = 0;
            // Fewer than 8 bytes cannot hold an element's header. With 8 or more, Measure must
            // find that the element runs past the bytes, or the error is not taken for a cut.
            if (size - metaEnd < 8 ||
                QVN_dicom::TanElementExtent::Measure(bytes + metaEnd, bytes + size, true, false, extent) ==
                    QVN_dicom::TanElementExtent::PastEnd) {
                FError.clear();
                HeadEndsInside(bytes, size, fileSize, metaEnd, true, false, name);
            }
        }
        return;
    }
    const std::uint8_t syntax = file.GetTransferSyntaxType();
    const bool bigEndian = syntax == QVN_dicom::TS_EXPLICIT_BE;
    const bool explicitVR = syntax != QVN_dicom::TS_IMPLICIT_LE;
    std::uint64_t e = kPreamble + std::uint64_t{file.FMeta.ByteLength()};
    // Elements parsed whole are added up, so `e` ends at the first one that was not: the Pixel
    // Data, or an element the bytes cut.
    for (int i = 0; i < file.FData.Count(); ++i) e += file.FData.At(i)->TotalSize();
    // Reads 4 bytes without checking; the conditions below test how many are left before they call
    // it.
    const auto tagAt = [&](std::uint64_t at) {
        const unsigned char* p = bytes + at;
        return bigEndian ? std::uint32_t{Be16(p)} << 16 | Be16(p + 2) : std::uint32_t{Le16(p)} << 16 | Le16(p + 2);
    };
    // Elements stand in ascending tag order, so a higher tag here proves that no Pixel Data
    // follows, and no more bytes are needed to say so.
    if (size - e >= 4 && tagAt(e) > kPixelData) {
        FError = kNoPixelData;
        return;
    }
    // Zero bytes up to the end of the file count as padding, not as an element that was cut.
    if (whole && (e == size || AllZero(bytes + e, size - e))) {
        FError = kNoPixelData;
        return;
    }
    // An explicit VR Pixel Data header takes 12 bytes and an implicit one 8. The size is tested
    // first, which also keeps tagAt within the bytes.
    if (size - e < (explicitVR ? 12u : 8u) || tagAt(e) != kPixelData) {
        // An element before the Pixel Data, or its own header, is cut.
        HeadEndsInside(bytes, size, fileSize, e, explicitVR, bigEndian, name);
        return;
    }
    if (!ReadPixelDataHead(bytes, size, fileSize, e, syntax, name)) {
        if (FError.empty()) FError = kNoPixelData;
        return;
    }
    // FPixels must be set by now: Fill reads it to tell whether byte pairs are swapped.
    Fill(file, name);
    const auto text = [&file](std::uint32_t tag) {
        iDDE* element = file.FData.Find(tag);
        return element ? std::string(TrimSpaces(ElementText(*element))) : std::string();
    };
    // The Patient ID, Study Instance UID and Series Instance UID. An absent element gives an empty
    // text, the same as an empty one.
    FIdentity = {text(0x00100020), text(0x0020000D), text(0x0020000E)};
    // An absent or zero Number of Frames means a single image, as in BuildFrameTables. It has to
    // be settled before NativeFrames is asked how many of the frames the value holds.
    if (FFrameCount < 1) FFrameCount = 1;
    // As a whole read divides a native value: no more frames than the value
    // holds whole; no tables are made of them.
    if (!FPixels.encapsulated)
        FFrameCount = static_cast<std::int32_t>(NativeFrames(*this, FFrameCount, FPixels.length).count);
    FValid = 1;
    FLayoutChecked = true;
}

// The Pixel Data element whose tag is at `p` (`at` in the file), at least
// 12 bytes: its value's place and whether it holds words into `pixels`, its
// length into `length`. False when its explicit VR is not OB or OW (or UN,
// when `unknownVR`), or, unless `unknownVR` (a head read, which takes the
// header as a whole read does), its reserved bytes are not zero.
bool TanImageDicomFileInfo::ReadPixelDataElement(const unsigned char* p, std::uint64_t at, bool bigEndian,
                                                 bool explicitVR, bool unknownVR, PixelData& pixels,
                                                 std::uint32_t& length)
{
    // Tag and 32-bit length for implicit VR; the explicit form puts the VR and two reserved bytes
    // between them, which makes 12.
    std::uint32_t header = 8;
    if (explicitVR) {
        const std::string_view vr(reinterpret_cast<const char*>(p + 4), 2);
        if ((vr != "OB" && vr != "OW" && (!unknownVR || vr != "UN")) || (!unknownVR && (p[6] != 0 || p[7] != 0)))
            return false;
        length = bigEndian ? Be32(p + 8) : Le32(p + 8);
        header = 12;
    } else {
        // Implicit VR exists in little-endian order alone, so the byte order is not asked for.
        length = Le32(p + 4);
    }
    pixels.found = true;
    pixels.valueOffset = at + header;
    // Stays false for implicit VR, where the header does not say whether the value is bytes or
    // words.
    pixels.words = explicitVR && p[4] == 'O' && p[5] == 'W';
    return true;
}

// The Pixel Data element's header at `at` of the first `size` bytes of a file
// (and for encapsulated data its offset table and first fragment item's
// header), checked against the file's size when it is known (`fileSize`, else
// 0); FHeadCut set when the bytes end before those and more of them may hold
// them.
bool TanImageDicomFileInfo::ReadPixelDataHead(const unsigned char* bytes, std::uint64_t size, std::uint64_t fileSize,
                                              std::uint64_t at, std::uint8_t syntax, const std::string& name)
{
    const bool bigEndian = syntax == QVN_dicom::TS_EXPLICIT_BE;
    const bool explicitVR = syntax != QVN_dicom::TS_IMPLICIT_LE;
    const unsigned char* p = bytes + at;
    std::uint32_t length = 0;
    // Filled as a local and moved into FPixels at the end, so a refusal halfway leaves FPixels as
    // it was.
    PixelData pixels;
    if (!ReadPixelDataElement(p, at, bigEndian, explicitVR, true, pixels, length)) {
        FError = "The Pixel Data element's header does not read.";
        return false;
    }
    const std::string file = fileSize != 0 ? " (" + std::to_string(fileSize) + " bytes)" : std::string();
    if (length != kUndefined) {
        // The value itself need not be among the bytes read: its end is compared with the size of
        // the file. The 64-bit offset keeps the sum from wrapping.
        if (fileSize != 0 && pixels.valueOffset + length > fileSize) {
            FError = "The Pixel Data of " + name + " runs past the end of the file" + file + ": " +
                     std::to_string(length) + " bytes from byte " + std::to_string(pixels.valueOffset) + ".";
            return false;
        }
        pixels.length = length;
        FPixels = std::move(pixels);
        return true;
    }
    // Encapsulated transfer syntaxes are little-endian, which is why everything below reads with
    // Le16 and Le32.
    if (bigEndian) {
        FError = "Encapsulated Pixel Data in a big-endian file.";
        return false;
    }
    pixels.encapsulated = true;
    // Whether the bytes up to `end` are there: false with FHeadCut when more
    // bytes may bring them, false with the cause when none can.
    const auto holds = [&](std::uint64_t end, const char* what) {
        if (end <= size) return true;
        if (fileSize != 0 && end > fileSize)
            FError = "The Pixel Data of " + name + " is cut: " + what + " runs past the end of the file" + file + ".";
        else if (end > kLongestHead)
            FError = "The header of " + name + " is longer than the " + std::to_string(kLongestHead >> 20) +
                     " MiB read of it: " + what + " ends at byte " + std::to_string(end) + ".";
        else {
            FHeadCut = true;
            FError = "The header of " + name + " goes on past the " + std::to_string(size) + " bytes read.";
        }
        return false;
    };
    // The offset table's item, then the first fragment's item header and the
    // first two bytes of its data.
    const std::uint64_t table = pixels.valueOffset;
    if (!holds(table + 8, "the offset table's item")) return false;
    const std::uint32_t tableLength = Le32(bytes + table + 4);
    // The first item is the offset table, made of 4-byte entries. It may be empty, but its length
    // must be known and divide by 4.
    if ((std::uint32_t{Le16(bytes + table)} << 16 | Le16(bytes + table + 2)) != kItem || tableLength == kUndefined ||
        tableLength % 4 != 0) {
        FError = "The Pixel Data's offset table does not read.";
        return false;
    }
    // Past the table's 8-byte item header and its entries: with the value at byte 2000 and 3
    // entries (12 bytes), the first fragment's item is at 2020 and its data at 2028.
    const std::uint64_t first = table + 8 + tableLength;
    // Ten bytes are the item's header and the two data bytes that the JPEG test below looks at.
    if (!holds(first + 10, tableLength > 0 ? "the offset table" : "the first fragment item")) return false;
    const std::uint32_t itemTag = std::uint32_t{Le16(bytes + first)} << 16 | Le16(bytes + first + 2);
    const std::uint32_t itemLength = Le32(bytes + first + 4);
    // A fragment of an odd length is taken, as a whole read takes it.
    if (itemTag != kItem || itemLength == kUndefined) {
        FError = "The encapsulated Pixel Data holds no fragment.";
        return false;
    }
    if (fileSize != 0 && first + 8 + itemLength > fileSize) {
        FError = "The Pixel Data of " + name + " is cut: its first fragment runs past the end of the file" + file + ".";
        return false;
    }
    pixels.offsetTable.reserve(tableLength / 4);
    for (std::uint32_t j = 0; j < tableLength; j += 4) pixels.offsetTable.push_back(Le32(bytes + table + 8 + j));
    // FF D8 is the marker that opens a JPEG stream. This is the first fragment alone, so the list
    // must not be used to divide the data into frames; ReadHead makes no tables from it.
    pixels.fragments.push_back({first + 8, itemLength, bytes[first + 8] == 0xFF && bytes[first + 9] == 0xD8});
    FPixels = std::move(pixels);
    return true;
}

// Parses everything, then finds the Pixel Data by adding up the sizes of the elements before it. A
// file without Pixel Data still gives true here, with FPixels.found false, and BuildFrameTables
// refuses it.
bool TanImageDicomFileInfo::ReadWholeFile(const std::string& path, TanDicomFileObject& file)
{
    FError = FBytes ? file.ReadBytes(FBytes, FByteCount, path, false, false) : file.ReadFile(path, false);
    if (!FError.empty()) return false;
    std::uint64_t pos = QVN_dicom::TanPreamble::kSize + std::uint64_t{file.FMeta.ByteLength()};
    for (int i = 0; i < file.FData.Count(); ++i) {
        iDDE* e = file.FData.At(i);
        if (e->Tag() != kPixelData) {
            pos += e->TotalSize();
            continue;
        }
        FPixels.found = true;
        FPixels.valueOffset = pos + e->HeaderSize();
        FPixels.words = e->VRText() == "OW";
        if (e->Length() != kUndefined) {
            FPixels.length = e->ByteLength();
            break;
        }
        FPixels.encapsulated = true;
        TanDDESet* items = e->AsEPD();
        std::uint64_t at = FPixels.valueOffset;
        for (int k = 0; items && k < items->Count(); ++k) {
            iDDE* item = items->At(k);
            // The delimiter closes the sequence; it holds no data and must not become a fragment.
            if (item->Tag() == kSequenceDelimiter) break;
            const unsigned char* data = item->Data();
            const std::uint32_t length = item->ByteLength();
            if (k == 0) {
                // Item 0 is the offset table. Whole entries are taken and a remainder of fewer
                // than 4 bytes is dropped: 10 bytes give 2 entries.
                for (std::uint32_t j = 0; data && j + 4 <= length; j += 4) FPixels.offsetTable.push_back(Le32(data + j));
            } else {
                const bool jpeg = data && length >= 2 && data[0] == 0xFF && data[1] == 0xD8;
                FPixels.fragments.push_back({at + item->HeaderSize(), length, jpeg});
            }
            // Moves on by header and data together, so `at` is the next item's tag whatever was
            // done with this one.
            at += item->TotalSize();
        }
        break;
    }
    return true;
}

namespace {

// A file read by position: the header part once, then the few bytes of item
// headers and of what follows the Pixel Data.
class PositionalFile {
public:
    // The bytes of a file held in memory (borrowed).
    PositionalFile(const unsigned char* bytes, std::uint64_t size) : FBytes(bytes), FSize(bytes ? size : 0) {}
    explicit PositionalFile(const std::string& path)
    {
        // The size stays 0 when the open fails or the path is not a regular file. ReadHeaderPart
        // then gives up at once, and the whole read reports what is wrong.
        FDescriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat st {};
        if (FDescriptor >= 0 && ::fstat(FDescriptor, &st) == 0 && S_ISREG(st.st_mode))
            FSize = static_cast<std::uint64_t>(st.st_size);
    }
    ~PositionalFile()
    {
        if (FDescriptor >= 0) ::close(FDescriptor);
    }
    // The destructor closes the descriptor, so a copy would close it a second time.
    PositionalFile(const PositionalFile&) = delete;
    PositionalFile& operator=(const PositionalFile&) = delete;

    std::uint64_t Size() const { return FSize; }
    // Exactly `count` bytes from `offset`, all inside the file.
    bool Read(std::uint64_t offset, unsigned char* out, std::size_t count) const
    {
        if (FBytes != nullptr) {
            // The offset is compared first so that the subtraction cannot wrap; adding offset and
            // count instead could overflow for a large offset.
            if (offset > FSize || count > FSize - offset) return false;
            std::copy_n(FBytes + offset, count, out);
            return true;
        }
        if (FDescriptor < 0 || offset > FSize || count > FSize - offset) return false;
        while (count > 0) {
            // pread may return fewer bytes than asked, hence the loop. A signal is retried, while
            // 0 means the file has become shorter since its size was taken and counts as failure.
            const ssize_t n = ::pread(FDescriptor, out, count, static_cast<off_t>(offset));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            out += n;
            offset += static_cast<std::uint64_t>(n);
            count -= static_cast<std::size_t>(n);
        }
        return true;
    }

private:
    const unsigned char* FBytes = nullptr;
    int FDescriptor = -1;
    std::uint64_t FSize = 0;
};

// The bytes after the Pixel Data read as a whole read reads them (see
// TrailingElementsRead); at most this many are read for that.
constexpr std::uint64_t kLargestTrailer = 1 << 20;

bool TrailerReads(const PositionalFile& file, std::uint64_t from, std::uint8_t syntax)
{
    const std::uint64_t size = file.Size();
    if (from == size) return true;
    // A longer trailer is left to the whole read, which bounds what this path loads into memory.
    if (from > size || size - from > kLargestTrailer) return false;
    std::vector<unsigned char> bytes(static_cast<std::size_t>(size - from));
    return file.Read(from, bytes.data(), bytes.size()) && TrailingElementsRead(bytes.data(), 0, bytes.size(), syntax);
}

}  // namespace

// Reads the header from the first bytes of the file (its first part, or the
// whole header window when the header goes on past that part), then the Pixel
// Data's element and item headers and the elements after it. False when only
// a whole read can tell the result.
bool TanImageDicomFileInfo::ReadHeaderPart(const std::string& path, TanDicomFileObject& file)
{
    // An optional lets one of two constructors be chosen at run time, since a PositionalFile can
    // be neither copied nor assigned.
    std::optional<PositionalFile> held;
    if (FBytes) held.emplace(FBytes, FByteCount);
    else held.emplace(path);
    const PositionalFile& input = *held;
    const std::uint64_t size = input.Size();
    // Files of 4 GiB or more are refused by the whole read (and their offsets
    // would not fit the frame tables).
    if (size == 0 || size > 0xFFFFFFFFu) return false;

    const std::uint64_t window = std::min<std::uint64_t>(size, TanDicomFileObject::kHeaderWindow);
    std::vector<unsigned char> head;
    std::uint64_t e = 0;
    // A small first part is enough for a short header; the second and last try takes the whole
    // window. In a file smaller than the first part both are the same size, and one try is made.
    for (std::uint64_t part = std::min<std::uint64_t>(window, TanDicomFileObject::kHeaderFirstPart);;
         part = window) {
        head.resize(static_cast<std::size_t>(part));
        if (!input.Read(0, head.data(), head.size())) return false;
        const bool read = file.ReadBytes(head.data(), part, path, true, false).empty();
        e = QVN_dicom::TanPreamble::kSize + std::uint64_t{file.FMeta.ByteLength()};
        // The file offset just past the last element parsed, where the Pixel Data must begin.
        for (int i = 0; read && i < file.FData.Count(); ++i) e += file.FData.At(i)->TotalSize();
        // Done when the Pixel Data's header lies inside the bytes parsed;
        // otherwise the whole window is parsed once.
        if (read && e + 12 <= part) break;
        if (part == window) return false;
    }

    const std::uint8_t syntax = file.GetTransferSyntaxType();
    const bool bigEndian = syntax == QVN_dicom::TS_EXPLICIT_BE;
    const bool explicitVR = syntax != QVN_dicom::TS_IMPLICIT_LE;
    const unsigned char* p = head.data() + e;
    const std::uint32_t tag = bigEndian ? std::uint32_t{Be16(p)} << 16 | Be16(p + 2)
                                        : std::uint32_t{Le16(p)} << 16 | Le16(p + 2);
    // Another element in this place may be valid or broken; the whole read decides which.
    if (tag != kPixelData) return false;
    std::uint32_t length = 0;
    PixelData pixels;
    // Takes OB and OW with zero reserved bytes and nothing else, so a header that needs judging
    // goes to the whole read.
    if (!ReadPixelDataElement(p, e, bigEndian, explicitVR, false, pixels, length)) return false;
    if (length != kUndefined) {
        // The pixel value is not read, so its length has to be plausible: even, as DICOM requires,
        // and ending within the file.
        if ((length & 1) || pixels.valueOffset + length > size) return false;
        // What follows the pixels is still parsed, so that a file broken behind them is not
        // accepted here when the whole read would look at it.
        if (!TrailerReads(input, pixels.valueOffset + length, syntax)) return false;
        pixels.length = length;
        FPixels = std::move(pixels);
        return true;
    }
    if (bigEndian) return false;
    pixels.encapsulated = true;
    std::uint64_t at = pixels.valueOffset;
    bool first = true;
    // Hops from item to item by their lengths, reading 10 bytes at each and the table's entries.
    // The cost depends on the number of fragments, not on the size of the image.
    for (;;) {
        // The item's header and the first two bytes of its data.
        unsigned char q[10] = {};
        // The closing delimiter may be the last 8 bytes of the file, so fewer than 10 are asked
        // for there; `q` starts zeroed and the missing two read as 0.
        if (at + 8 > size || !input.Read(at, q, static_cast<std::size_t>(std::min<std::uint64_t>(10, size - at))))
            return false;
        const std::uint32_t itemTag = std::uint32_t{Le16(q)} << 16 | Le16(q + 2);
        const std::uint32_t itemLength = Le32(q + 4);
        if (itemTag == kSequenceDelimiter) {
            // A delimiter while `first` still holds means that even the offset table's item is
            // absent.
            if (itemLength != 0 || first || !TrailerReads(input, at + 8, syntax)) return false;
            break;
        }
        if (itemTag != kItem || itemLength == kUndefined || (itemLength & 1) || at + 8 + itemLength > size) return false;
        if (first) {
            if (itemLength % 4 != 0) return false;
            std::vector<unsigned char> table(itemLength);
            if (!input.Read(at + 8, table.data(), table.size())) return false;
            for (std::uint32_t j = 0; j < itemLength; j += 4) pixels.offsetTable.push_back(Le32(table.data() + j));
            first = false;
        } else {
            // For an item shorter than 2 bytes, q[8] and q[9] would already belong to the next
            // item's header.
            const bool jpeg = itemLength >= 2 && q[8] == 0xFF && q[9] == 0xD8;
            pixels.fragments.push_back({at + 8, itemLength, jpeg});
        }
        at += 8 + std::uint64_t{itemLength};
    }
    // FPixels is set once the whole chain and the trailer have been read, so a return of false
    // leaves nothing of this attempt in it.
    FPixels = std::move(pixels);
    return true;
}

// Copies the elements into the record in the order they stand, which is ascending tag order, so
// where two of them write one field the later wins unless a condition below says otherwise. `pos`
// is the current element's place in the file and serves the lookup table and the icon.
void TanImageDicomFileInfo::Walk(TanIOD& data, std::uint64_t dataStart, bool photographic)
{
    FRowSpacing = 1.0f;
    FColumnSpacing = 1.0f;
    data.FCurrent = 0;
    bool acquisitionTime = false;
    std::uint64_t pos = dataStart;
    for (int i = 0; i < data.Count(); ++i) {
        iDDE& e = *data.At(i);
        switch (e.Tag()) {
            case tags::ImageType: FImageType.Set(ElementText(e)); break;
            case tags::InstanceCreationTime: FTime.Set(ElementText(e)); break;
            case tags::AcquisitionTime:
                // The acquisition time replaces the creation time for photographic images alone,
                // and the flag then keeps the Content Time, which comes next, from overwriting it.
                // For other images the Content Time wins.
                if (photographic) {
                    FTime.Set(ElementText(e));
                    acquisitionTime = true;
                }
                break;
            case tags::ContentTime:
                if (!acquisitionTime) FTime.Set(ElementText(e));
                break;
            case tags::Modality: FModality = TanReestrModalities::IndexOf(ElementText(e)); break;
            case tags::RecommendedDisplayFrameRate: {
                const std::int32_t rate = IntOf(ElementText(e));
                FRecommendedFrameTime = rate;
                // Frames per second become whole milliseconds per frame: 25 gives 40 and 30 gives
                // 33. A rate of 0 is kept as 0 and not divided by.
                if (rate != 0) FRecommendedFrameTime = 1000 / rate;
                break;
            }
            case tags::ContrastBolusAgent: FContrastAgent.Set(ElementText(e)); break;
            case tags::CineRate: {
                const std::int32_t rate = IntOf(ElementText(e));
                if (rate != 0) FFrameTime = 1000 / rate;
                break;
            }
            case tags::SliceThickness: FSliceThickness = static_cast<float>(FloatOf(ElementText(e))); break;
            case tags::FrameTime:
                // A usable Cine Rate comes earlier in tag order and has then set FFrameTime, so
                // this value fills in when that one was absent or 0.
                if (FFrameTime < 0) FFrameTime = Truncate(FloatOf(ElementText(e)));
                break;
            case tags::SpacingBetweenSlices: FSpacingBetweenSlices = static_cast<float>(FloatOf(ElementText(e))); break;
            case tags::ImagerPixelSpacing:
            case tags::PixelSpacing:
                // The first value is the distance between rows, the second between columns. Pixel
                // Spacing has the higher tag, so it replaces an Imager Pixel Spacing read before
                // it.
                FRowSpacing = static_cast<float>(FloatOf(TextAt(e, 0)));
                FColumnSpacing = static_cast<float>(FloatOf(TextAt(e, 1)));
                FSpacingUnit.Set("mm");
                break;
            case tags::ShutterShape:
            case tags::CollimatorShape:
                // The first shape recognized is kept. A Shutter Shape that ReadShutter does not
                // know leaves FShutterShape negative, and the Collimator Shape then gets its turn.
                if (FShutterShape < 0) ReadShutter(data, e);
                break;
            case tags::SequenceOfUltrasoundRegions: ReadUltrasoundRegions(e); break;
            case tags::InstanceNumber: FInstanceNumber.Set(QVN_utility::TanStr2Int(ElementText(e).c_str()).AsText()); break;
            case tags::ImagePositionPatient:
                for (int k = 0; k < 3; ++k) FImagePosition[k] = static_cast<float>(FloatOf(TextAt(e, k)));
                break;
            case tags::ImageOrientationPatient:
                for (int k = 0; k < 6; ++k) FImageOrientation[k] = static_cast<float>(FloatOf(TextAt(e, k)));
                break;
            case tags::SliceLocation: FSliceLocation = static_cast<float>(FloatOf(ElementText(e))); break;
            case tags::SamplesPerPixel:
                FSamplesPerPixel = e.GetUShort();
                // With one sample there are no colour planes to arrange, so the field has a value
                // even when the file leaves Planar Configuration out.
                if (FSamplesPerPixel == 1) FPlanarConfiguration = 0;
                break;
            case tags::PhotometricInterpretation: {
                FPhotometric = PhotometricCode(ElementText(e));
                break;
            }
            case tags::PlanarConfiguration: FPlanarConfiguration = e.GetUShort(); break;
            case tags::NumberOfFrames: FFrameCount = IntOf(ElementText(e)); break;
            case tags::Rows:
                FRows = e.GetUShort();
                // Kept so that WhyNoFrame can tell an absent element from one stored with an
                // unknown VR and from a real 0.
                FRowsFound = IsUnknownElement(e) ? Dimension::UnknownVR : Dimension::Read;
                break;
            case tags::Columns:
                FColumns = e.GetUShort();
                FColumnsFound = IsUnknownElement(e) ? Dimension::UnknownVR : Dimension::Read;
                break;
            case tags::BitsAllocated:
                FBitsAllocated = e.GetUShort();
                // Integer division rounds down: 16 bits give 2 bytes, 12 bits give 1 and a 1-bit
                // image gives 0.
                FBytesPerSample = FBitsAllocated / 8;
                break;
            case tags::BitsStored: FBitsStored = e.GetUShort(); break;
            case tags::HighBit: FHighBit = e.GetUShort(); break;
            case tags::PixelRepresentation: FPixelRepresentationRead = e.GetUShort(); break;
            case tags::WindowCenter: {
                // Cleared whole, so that entries past the count read here are 0. Five presets are
                // kept at most.
                std::fill(std::begin(FWindowCenter), std::end(FWindowCenter), 0.0);
                FWindowCount = std::clamp(Count(e), 0, 5);
                for (int k = 0; k < FWindowCount; ++k) FWindowCenter[k] = FloatOf(TextAt(e, k));
                break;
            }
            case tags::WindowWidth: {
                std::fill(std::begin(FWindowWidth), std::end(FWindowWidth), 0.0);
                // The count of centers, which come first, decides: with 2 centers and 3 widths the
                // third width is ignored. The widths set the count when no center was read.
                if (FWindowCount <= 0) FWindowCount = std::clamp(Count(e), 0, 5);
                for (int k = 0; k < FWindowCount && k < 5; ++k) FWindowWidth[k] = FloatOf(TextAt(e, k));
                break;
            }
            case tags::RescaleIntercept: FRescaleIntercept = static_cast<float>(FloatOf(ElementText(e))); break;
            case tags::RescaleSlope: FRescaleSlope = static_cast<float>(FloatOf(ElementText(e))); break;
            case tags::ModalityLUTSequence:
            // Both sequences fill the same fields, so a VOI table, with the higher tag, replaces
            // what a modality table left.
            case tags::VOILUTSequence: ReadLUT(data, e.Tag(), pos); break;
            case tags::IconImageSequence: ReadIcon(e, pos); break;
            default: break;
        }
        // Must run for skipped elements as well; one missed size would shift the offsets found
        // after it.
        pos += e.TotalSize();
    }
}

void TanImageDicomFileInfo::ReadShutter(TanIOD& data, iDDE& shape)
{
    const std::string text = ElementText(shape);
    // The other shutter tags stand at the same distances from Shutter Shape as the collimator's do
    // from Collimator Shape, so the readers add to `s` and serve both.
    const std::uint32_t s = shape.Tag();
    // A search, not a comparison, because the element may hold several shapes:
    // "RECTANGULAR\CIRCULAR" is taken as a rectangle, the first test that matches.
    if (text.find("RECTANGULAR") != std::string::npos) {
        FShutterShape = 0;
        ReadRectangularShutter(data, s);
    } else if (text.find("CIRCULAR") != std::string::npos) {
        FShutterShape = 1;
        ReadCircularShutter(data, s);
    } else if (text.find("POLYGONAL") != std::string::npos) {
        FShutterShape = 2;
        ReadPolygonalShutter(data, s);
    }
}

void TanImageDicomFileInfo::ReadRectangularShutter(TanIOD& data, std::uint32_t s)
{
    // In order, the left and right vertical edges and the upper and lower horizontal ones. An
    // absent edge leaves its field as it was.
    if (iDDE* e = data.FindNext(s + 2)) FShutterX1 = IntOf(ElementText(*e));
    if (iDDE* e = data.FindNext(s + 4)) FShutterX2 = IntOf(ElementText(*e));
    if (iDDE* e = data.FindNext(s + 6)) FShutterY1 = IntOf(ElementText(*e));
    if (iDDE* e = data.FindNext(s + 8)) FShutterY2 = IntOf(ElementText(*e));
}

void TanImageDicomFileInfo::ReadCircularShutter(TanIOD& data, std::uint32_t s)
{
    if (iDDE* e = data.FindNext(s + 16)) {
        // The center is given as row, then column, hence Y before X. For a circle FShutterX2 holds
        // the radius, not an edge, so users of these fields must look at FShutterShape first.
        FShutterY1 = IntOf(TextAt(*e, 0));
        FShutterX1 = IntOf(TextAt(*e, 1));
    }
    if (iDDE* e = data.FindNext(s + 18)) FShutterX2 = IntOf(ElementText(*e));
}

void TanImageDicomFileInfo::ReadPolygonalShutter(TanIOD& data, std::uint32_t s)
{
    iDDE* e = data.FindNext(s + 32);
    if (!e) return;
    // Vertices are row and column pairs; an odd value at the end is dropped.
    const int vertices = Count(*e) / 2;
    for (int v = 0; v < vertices; ++v) {
        const std::int32_t row = IntOf(TextAt(*e, 2 * v));
        const std::int32_t column = IntOf(TextAt(*e, 2 * v + 1));
        // Keeps the box around the polygon, not its outline. The first vertex sets all four sides,
        // whatever stood there: "10\20\10\90\70\50" gives columns 20 to 90 and rows 10 to 70.
        if (v == 0 || column < FShutterX1) FShutterX1 = column;
        if (v == 0 || column > FShutterX2) FShutterX2 = column;
        if (v == 0 || row < FShutterY1) FShutterY1 = row;
        if (v == 0 || row > FShutterY2) FShutterY2 = row;
    }
}

void TanImageDicomFileInfo::ReadUltrasoundRegions(iDDE& sequence)
{
    TanDDESet* list = sequence.AsSequence();
    if (!list) return;
    TanItems items(list);
    const int count = items.Count();
    for (int k = 0; k < count; ++k) {
        TanDDESet* item = items.Item(k);
        if (!item || TanTags(item).IsEmpty()) continue;
        item->FCurrent = 0;
        // Leaves `out` unchanged when the tag is absent and says so, which lets the later regions
        // below skip a side they do not give.
        const auto value = [item](std::uint32_t tag, std::int32_t& out) {
            iDDE* e = item->FindNext(tag);
            if (e) out = static_cast<std::int32_t>(e->GetULong());
            return e != nullptr;
        };
        // The first region sets the box, the unit and the spacing; the others just widen the box.
        // Columns 100 to 400 and then 50 to 300 give 50 to 400, measured with the first region's
        // spacing.
        if (k == 0) {
            value(tags::RegionLocationMinX0, FShutterX1);
            value(tags::RegionLocationMinY0, FShutterY1);
            value(tags::RegionLocationMaxX1, FShutterX2);
            value(tags::RegionLocationMaxY1, FShutterY2);
            if (iDDE* e = item->FindNext(tags::PhysicalUnitsXDirection)) {
                const std::uint16_t unit = e->GetUShort();
                FSpacingUnit.Set(unit <= 12 ? kUltrasoundUnits[unit] : "");
            }
            // The step along X separates columns and the step along Y separates rows.
            if (iDDE* e = item->FindNext(tags::PhysicalDeltaX)) FColumnSpacing = static_cast<float>(e->GetDouble());
            if (iDDE* e = item->FindNext(tags::PhysicalDeltaY)) FRowSpacing = static_cast<float>(e->GetDouble());
            continue;
        }
        std::int32_t v = 0;
        if (value(tags::RegionLocationMinX0, v) && v < FShutterX1) FShutterX1 = v;
        if (value(tags::RegionLocationMinY0, v) && v < FShutterY1) FShutterY1 = v;
        if (value(tags::RegionLocationMaxX1, v) && v > FShutterX2) FShutterX2 = v;
        if (value(tags::RegionLocationMaxY1, v) && v > FShutterY2) FShutterY2 = v;
    }
}

void TanImageDicomFileInfo::ReadLUT(TanIOD& data, std::uint32_t tag, std::uint64_t elementOffset)
{
    iDDE* sequence = data.FindNext(tag);
    if (!sequence || sequence->Length() == 0) return;
    TanDDESet* elements = nullptr;
    iDDE* item = FirstItem(*sequence, elements);
    if (!item) return;
    iDDE* descriptor = TanTags(elements).Find(tags::LUTDescriptor);
    iDDE* lutData = TanTags(elements).Find(tags::LUTData);
    // Both are needed; with one missing the fields keep what they had, perhaps from the sequence
    // read before.
    if (!descriptor || !lutData) return;
    std::uint16_t entries = 0;
    std::uint16_t firstValue = 0;
    UShortAt(*descriptor, 0, entries);
    UShortAt(*descriptor, 1, firstValue);
    FLUTEntries = entries;
    // A signed first value is kept as its 16 bits, so -1024 is stored as 64512.
    FLUTFirstValue = firstValue;
    // The item's first element lies after the sequence's header and the item's own;
    // ValueOffsetInItem counts from there.
    const std::uint64_t start = elementOffset + sequence->HeaderSize() + item->HeaderSize();
    FLUTDataOffset = static_cast<std::int32_t>(ValueOffsetInItem(*elements, tags::LUTData, start));
    // An undefined length is recorded as 0 and not as a huge byte count.
    FLUTDataLength = lutData->Length() == 0xFFFFFFFFu ? 0 : lutData->Length();
}

void TanImageDicomFileInfo::ReadIcon(iDDE& sequence, std::uint64_t elementOffset)
{
    if (sequence.Length() == 0) return;
    TanDDESet* elements = nullptr;
    iDDE* item = FirstItem(sequence, elements);
    if (!item) return;
    iDDE* pixels = TanTags(elements).Find(kPixelData);
    if (!pixels || pixels->Length() == 0) return;
    const std::uint64_t start = elementOffset + sequence.HeaderSize() + item->HeaderSize();
    // Just the place of the icon's pixels is kept, found in the same way as the lookup table's
    // data.
    FIconDataOffset = static_cast<std::int32_t>(ValueOffsetInItem(*elements, kPixelData, start));
}

std::string TanImageDicomFileInfo::WhyNoFrame() const
{
    const auto why = [](const std::string& element, Dimension found, std::int32_t value) {
        switch (found) {
            case Dimension::Absent: return "The image has no " + element + ".";
            case Dimension::UnknownVR: return "The image's " + element + " is stored as UN and is not read.";
            case Dimension::Read: break;
        }
        return "The image's " + element + " is " + std::to_string(value) + ".";
    };
    // Rows are judged before Columns, so one cause is named even when both fail. An empty text
    // means that both dimensions are at least 1.
    if (FRows < 1) return why("Rows (0028,0010)", FRowsFound, FRows);
    if (FColumns < 1) return why("Columns (0028,0011)", FColumnsFound, FColumns);
    return std::string();
}

bool TanImageDicomFileInfo::BuildFrameTables(const PixelData& pixels, std::uint8_t syntax)
{
    if (FFrameCount < 1) FFrameCount = 1;
    if (!pixels.found) {
        FError = kNoPixelData;
        return false;
    }
    if (!pixels.encapsulated) {
        // No more frames than the value holds whole, each where the rule
        // that counts them places it.
        const NativeFrameLayout layout = NativeFrames(*this, FFrameCount, pixels.length);
        // Refused before its tables are made: no tables past the bound, and
        // a count that says there are none.
        if (layout.count > kFrameLimit) {
            FError = FramesAboveLimit(layout.count);
            FFrameCount = -1;
            return false;
        }
        FFrameCount = static_cast<std::int32_t>(layout.count);
        AllocateFrameTables(FFrameCount);
        for (std::int32_t i = 0; i < FFrameCount; ++i) {
            const NativeFrameLayout::Place place = layout.At(i);
            FFrameSizes[i] = static_cast<std::uint32_t>(place.bytes);
            // The layout counts from the start of the value; adding valueOffset makes it an offset
            // in the file.
            FFrameOffsets[i] = static_cast<std::uint32_t>(pixels.valueOffset + place.offset);
        }
        return true;
    }

    const std::vector<Fragment>& f = pixels.fragments;
    if (f.empty()) {
        FError = "The encapsulated Pixel Data holds no fragment.";
        return false;
    }
    const std::size_t fragments = f.size();
    // A frame needs at least one fragment, so 10 declared frames over 4 fragments become 4.
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(FFrameCount), fragments);
    if (n > static_cast<std::size_t>(kFrameLimit)) {
        FError = FramesAboveLimit(static_cast<std::int64_t>(n));
        FFrameCount = -1;
        return false;
    }

    // first[i] is the position of frame i's first fragment; first[n] one past the last frame's.
    std::vector<std::size_t> first(n + 1, 0);
    // Three ways to assign fragments to frames are tried in turn: the offset table when it matches
    // the items exactly, the places where JPEG streams begin, and one fragment per frame.
    bool grouped = false;
    const std::vector<std::uint32_t>& table = pixels.offsetTable;
    if (table.size() >= n && !table.empty() && table[0] == 0) {
        // Offsets of the fragment items from the first one, to match against the table.
        grouped = true;
        std::size_t position = 0;
        // Table entries count from the first fragment item's tag, while Fragment::offset points at
        // its data, 8 bytes further on.
        const std::uint64_t base = f[0].offset - 8;
        // A table with more entries than frames gives, in entry n, the end of the last frame as
        // well.
        const std::size_t bounds = std::min(table.size(), n + 1);
        // With fragments of 100, 92 and 50 bytes the items lie at 0, 108 and 208. A table of 0 and
        // 208 for two frames gives `first` 0, 2 and then 3: two fragments for the first frame, one
        // for the second.
        for (std::size_t i = 0; i < bounds && grouped; ++i) {
            while (position < fragments && f[position].offset - 8 - base < table[i]) ++position;
            // An entry must hit an item exactly and lie beyond the one before it. A single miss
            // drops the whole table, since its other entries are then in doubt too.
            if (position == fragments || f[position].offset - 8 - base != table[i] || (i > 0 && position <= first[i - 1]))
                grouped = false;
            else
                first[i] = position;
        }
        if (table.size() == n) first[n] = fragments;
    }
    if (!grouped) {
        std::size_t starts = 0;
        for (const Fragment& g : f) starts += g.jpegStart;
        const bool jpeg = syntax == QVN_dicom::TS_JPEG_LOSSLESS || syntax == QVN_dicom::TS_JPEG_LOSSLESS_ANY ||
                          syntax == QVN_dicom::TS_JPEG_BASELINE;
        // A single frame owns all the fragments, so nothing has to be told apart.
        if (n == 1) {
            first[0] = 0;
        } else if (n < fragments && jpeg && f[0].jpegStart && starts == n) {
            // Frames begin where a JPEG stream begins.
            std::size_t i = 0;
            for (std::size_t k = 0; k < fragments; ++k)
                if (f[k].jpegStart) first[i++] = k;
        } else {
            // Fragment i opens frame i, and whatever is left goes to the last frame: with 3 frames
            // and 5 fragments it gets fragments 2, 3 and 4.
            for (std::size_t i = 0; i < n; ++i) first[i] = i;
        }
        first[n] = fragments;
    }

    const bool rle = FCompression == 1;
    FFrameCount = static_cast<std::int32_t>(n);
    AllocateFrameTables(FFrameCount);
    for (std::size_t i = 0; i < n; ++i) {
        const Fragment& head = f[first[i]];
        // The 64 bytes are taken off the size below; a shorter first fragment could make that
        // subtraction wrap.
        if (rle && head.length < 64) {
            FError = "An RLE frame is shorter than its 64-byte header.";
            // The tables are already allocated and perhaps partly filled, so they are released
            // with the refusal.
            FreeFrameTables();
            return false;
        }
        std::uint64_t size = 0;
        // Data lengths alone are added: fragments of 100 and 92 bytes give 192, though with the
        // item header between them they span 200 bytes of the file. A reader of the frame has to
        // step over those headers.
        for (std::size_t k = first[i]; k < first[i + 1]; ++k) size += f[k].length;
        if (rle) size -= 64;
        // The table holds 32 bits, so a larger sum is held at the highest value instead of
        // wrapping to a small one.
        FFrameSizes[i] = static_cast<std::uint32_t>(std::min<std::uint64_t>(size, 0xFFFFFFFFu));
        FFrameOffsets[i] = static_cast<std::uint32_t>(head.offset + (rle ? 64 : 0));
    }
    return true;
}
