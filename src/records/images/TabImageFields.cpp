#include "records/images/TabImageFields.h"

#include <algorithm>
#include <memory>
#include <sstream>
#include <string_view>

#include "dicom/elements/TanElementExtent.h"
#include "dicom/elements/TanStr2Int.h"
#include "dicom/elements/iDDE.h"
#include "dicom/encoding/TanDDEFactory.h"
#include "dicom/encoding/TanExplicitDDEFactory.h"
#include "dicom/encoding/TanImplicitDDEFactory.h"
#include "dicom/encoding/TanTransferSyntax.h"
#include "platform/TextFormat.h"
#include "records/images/TabDICOMFileInfo.h"
#include "records/images/TabElementText.h"
#include "records/images/TabFrameCount.h"
#include "records/images/TabPixelByteOrder.h"
#include "records/images/TabPixelLayout.h"
#include "records/patients/TabTextTrim.h"

namespace {

constexpr std::uint32_t kUndefined = 0xFFFFFFFFu;
constexpr std::uint32_t kItem = 0xFFFEE000u;
constexpr std::uint32_t kItemEnd = 0xFFFEE00Du;
constexpr std::uint32_t kSequenceEnd = 0xFFFEE0DDu;

std::uint16_t Get16(const std::uint8_t* p, bool bigEndian)
{
    return bigEndian ? std::uint16_t(p[0] << 8 | p[1]) : std::uint16_t(p[0] | p[1] << 8);
}

std::uint32_t Get32(const std::uint8_t* p, bool bigEndian)
{
    return bigEndian ? std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3]
                     : std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
                           std::uint32_t(p[3]) << 24;
}

using Status = TabHeadImage::Status;

// Steps over a data set's elements in the bytes, in one transfer syntax.
struct Stepper {
    const std::uint8_t* b;
    std::size_t n;
    bool bigEndian;
    bool explicitVR;

    // The element header at `pos`: its header's size, value length and VR.
    Status Header(std::size_t pos, std::size_t& header, std::uint32_t& length, char vr[2]) const
    {
        vr[0] = vr[1] = 0;
        if (!explicitVR) {
            if (pos + 8 > n) return Status::Cut;
            header = 8;
            length = Get32(b + pos + 4, bigEndian);
            return Status::Read;
        }
        if (pos + 8 > n) return Status::Cut;
        vr[0] = char(b[pos + 4]);
        vr[1] = char(b[pos + 5]);
        if (vr[0] < 'A' || vr[0] > 'Z' || vr[1] < 'A' || vr[1] > 'Z') return Status::Unusual;
        if (QVN_dicom::TanElementExtent::HasLongHeader(std::uint16_t(std::uint8_t(vr[0]) | std::uint8_t(vr[1]) << 8))) {
            if (pos + 12 > n) return Status::Cut;
            header = 12;
            length = Get32(b + pos + 8, bigEndian);
        } else {
            header = 8;
            length = Get16(b + pos + 6, bigEndian);
        }
        return Status::Read;
    }
};

}  // namespace

std::int32_t PhotometricCode(std::string_view name)
{
    static constexpr std::string_view kNames[] = {"MONOCHROME1",   "MONOCHROME2", "RGB",  "YBR_FULL",
                                                  "PALETTE COLOR", "HSV",         "ARGB", "CMYK",
                                                  "YBR_FULL_422",  "YBR_PARTIAL_422"};
    for (std::size_t k = 0; k < std::size(kNames); ++k)
        if (name == kNames[k]) return std::int32_t(k + 1);
    return -1;
}

TabImageFields ImageFieldsOf(const TabDICOMFileInfo& record, std::int32_t pixelRepresentation)
{
    TabImageFields f;
    f.rows = record.FRows;
    f.columns = record.FColumns;
    f.samplesPerPixel = record.FSamplesPerPixel;
    f.bytesPerSample = record.FBytesPerSample;
    f.bitsAllocated = record.FBitsAllocated > 0 ? record.FBitsAllocated : -1;
    f.bitsStored = record.FBitsStored;
    f.highBit = record.FHighBit;
    f.pixelRepresentation = std::max(pixelRepresentation, 0);
    f.planarConfiguration = record.FPlanarConfiguration;
    f.photometric = record.FPhotometric;
    f.compression = record.FCompression;
    f.frames = record.FFrameCount;
    return f;
}

std::string CompareImageFields(const TabImageFields& was, const TabImageFields& is, bool representationKnown)
{
    const struct {
        const char* what;
        std::int64_t was, is;
    } fields[] = {
        {"rows", was.rows, is.rows},
        {"columns", was.columns, is.columns},
        {"samples per pixel", was.samplesPerPixel, is.samplesPerPixel},
        {"bytes per sample", was.bytesPerSample, is.bytesPerSample},
        {"bits allocated", was.bitsAllocated < 0 ? is.bitsAllocated : was.bitsAllocated,
         is.bitsAllocated < 0 ? was.bitsAllocated : is.bitsAllocated},
        {"bits stored", was.bitsStored, is.bitsStored},
        {"high bit", was.highBit, is.highBit},
        {"pixel representation", representationKnown ? was.pixelRepresentation : 0,
         representationKnown ? is.pixelRepresentation : 0},
        {"planar configuration", was.planarConfiguration, is.planarConfiguration},
        {"photometric interpretation", was.photometric, is.photometric},
        {"compression", was.compression, is.compression},
        {"frames", was.frames, is.frames},
    };
    for (const auto& field : fields)
        if (field.was != field.is) {
            std::ostringstream text;
            text << field.what << " " << field.is << " (was " << field.was << ")";
            return text.str();
        }
    return std::string();
}

namespace {

// The deepest nesting the data set's reader reads: items in explicit VR,
// sequences in implicit VR (TanExplicitDDEFactory, TanImplicitDDEFactory).
constexpr int kExplicitNesting = QVN_dicom::TanExplicitDDEFactory<QVN_dicom::TanLEV>::kMaxNesting;
constexpr int kImplicitNesting = QVN_dicom::TanImplicitDDEFactory::kMaxNesting;

// Walks the data set's top-level elements in `size` bytes (the file's from
// `base`), from `pos` up to the Pixel Data, into `head`, in its transfer
// syntax. The elements whose values the image's fields and names rest on are
// read by the data set's own reader, as a whole read of the file reads them
// (an element it does not take is unusual); the others are stepped over: a
// value of defined length passed by its length, a sequence or an item of
// undefined length entered and stepped through element by element, as the
// data set's reader walks it (its elements are not the image's), each header
// read once whatever the nesting, within a read and across reads (`open`).
// Nesting deeper than the reader reads is unusual, by name. Bytes that end
// inside an element leave the walk cut, with where it may go on.
void WalkHead(TabHeadImage& head, const std::uint8_t* bytes, std::size_t size, std::uint64_t base, std::size_t pos)
{
    head.status = Status::Unusual;
    head.resumeAt = 0;
    head.why.clear();
    const QVN_dicom::TanTransferSyntaxInfo* info = QVN_dicom::TransferSyntaxInfo(head.syntaxCode);
    if (info == nullptr || !info->readable) return;
    const bool bigEndian = info->bigEndian;
    const Stepper step{bytes, size, bigEndian, info->explicitVR};
    TabImageFields& f = head.fields;
    // The bytes end inside the element at `at`: more bytes from it on, or
    // from `end` past a value the walk does not read, let it go on (not
    // when it is the first element of these bytes: nothing was gained).
    const auto cut = [&](std::size_t at, std::uint64_t end) {
        head.status = Status::Cut;
        const std::uint64_t from = end != 0 ? end : base + at;
        head.resumeAt = from > base ? from : 0;
    };
    std::unique_ptr<QVN_dicom::iDDEFactory> reader;
    // Steps over the element at `pos` of the open body (or the top level)
    // read by `body`: a value of defined length is passed by its length (cut
    // past its end when the bytes end in it); one of undefined length (a
    // sequence or an item) is entered, as deep as the data set's reader
    // reads. False when the walk ends.
    const auto stepOver = [&](const Stepper& body, std::uint32_t tag) {
        std::size_t header = 8;
        std::uint32_t length = 0;
        char vr[2] = {0, 0};
        if (tag == kItem) {
            length = Get32(bytes + pos + 4, body.bigEndian);
        } else {
            const Status s = body.Header(pos, header, length, vr);
            if (s == Status::Cut) cut(pos, 0);
            if (s != Status::Read) return false;
        }
        if (length != kUndefined) {
            if (length > size - pos - header) {
                cut(pos, base + pos + header + length);
                return false;
            }
            pos += header + length;
            return true;
        }
        const std::uint16_t depth = head.open.empty() ? 0 : head.open.back().depth;
        const auto tooDeep = [&](const char* what, int bound) {
            head.why = std::string("has ") + what + " nested too deeply in its header (deeper than " +
                       std::to_string(bound) + " levels)";
            return false;
        };
        if (tag == kItem) {
            // An explicit item counts, as deep as its reader reads items.
            if (body.explicitVR && depth >= kExplicitNesting) return tooDeep("items", kExplicitNesting);
            const std::uint16_t inside = std::uint16_t(depth + (body.explicitVR ? 1 : 0));
            head.open.push_back({true, body.explicitVR, body.bigEndian, inside});
        } else if (!body.explicitVR) {
            // An implicit sequence counts, as deep as its reader reads sequences.
            if (depth >= kImplicitNesting) return tooDeep("sequences", kImplicitNesting);
            head.open.push_back({false, false, body.bigEndian, std::uint16_t(depth + 1)});
        } else if (vr[0] == 'U' && vr[1] == 'N') {
            // Its items are read by an implicit reader of their own, which
            // counts anew; the sequence stands as deep as an item may.
            if (depth >= kExplicitNesting) return tooDeep("items", kExplicitNesting);
            head.open.push_back({false, false, false, 0});
        } else {
            head.open.push_back({false, true, body.bigEndian, depth});
        }
        pos += header;
        return true;
    };
    for (;;) {
        if (pos + 8 > size) return cut(pos, 0);
        if (!head.open.empty()) {
            // Inside a sequence or an item of undefined length: its elements
            // are stepped over, its delimiters close it.
            const TabHeadImage::Body body = head.open.back();
            const std::uint32_t tag = std::uint32_t(Get16(bytes + pos, body.bigEndian)) << 16 |
                                      Get16(bytes + pos + 2, body.bigEndian);
            if (tag == (body.item ? kItemEnd : kSequenceEnd)) {
                pos += 8;
                head.open.pop_back();
                continue;
            }
            // What the data set's reader does not take either.
            if (body.item ? tag >> 16 == 0xFFFE : tag != kItem) return;
            if (!stepOver(Stepper{bytes, size, body.bigEndian, body.explicitVR}, tag)) return;
            continue;
        }
        const std::uint16_t group = Get16(bytes + pos, bigEndian);
        const std::uint16_t element = Get16(bytes + pos + 2, bigEndian);
        const std::uint32_t tag = std::uint32_t(group) << 16 | element;
        if (tag == 0x7FE00010u) break;
        if (group == 0xFFFE || tag > 0x7FE00010u) return;
        const int name = tag == 0x00100020u ? 0 : tag == 0x0020000Du ? 1 : tag == 0x0020000Eu ? 2 : -1;
        const bool wanted = group == 0x0028 && (element == 0x0002 || element == 0x0004 || element == 0x0006 ||
                                                element == 0x0008 || element == 0x0010 || element == 0x0011 ||
                                                (element >= 0x0100 && element <= 0x0103));
        // A name given twice is the first one's, as a data set finds it.
        const bool read = wanted || (name >= 0 && !head.named[name]);
        if (!read) {
            if (!stepOver(step, tag)) return;
            continue;
        }
        // An element the walk reads is read whole: the bytes hold it, or the
        // walk goes on from it.
        std::uint64_t extent = 0;
        switch (QVN_dicom::TanElementExtent::Measure(bytes + pos, bytes + size, info->explicitVR, bigEndian, extent)) {
        case QVN_dicom::TanElementExtent::Complete: break;
        case QVN_dicom::TanElementExtent::PastEnd: return cut(pos, 0);
        default: return;
        }
        // The shapes nearly every file has are taken as the data set's
        // reader takes them, without making its element: an explicit US of
        // one value is that value, and an explicit CS, UI or LO (a string of
        // characters) is its bytes trimmed. Any other shape is read by the
        // reader itself.
        std::unique_ptr<QVN_dicom::iDDE> e;
        std::uint16_t number = 0;
        std::string text;
        const std::uint8_t* vrAt = bytes + pos + 4;
        const bool explicitShort = info->explicitVR && extent >= 8;
        const std::uint32_t valueLength = explicitShort ? Get16(bytes + pos + 6, bigEndian) : 0;
        // Number of Frames and the Photometric Interpretation are taken as
        // text (whatever their VR), the others as numbers.
        const bool asText = name >= 0 || element == 0x0004 || element == 0x0008;
        const bool plainNumber = !asText && explicitShort && vrAt[0] == 'U' && vrAt[1] == 'S' &&
                                 valueLength == 2 && extent == 10;
        const bool plainText = asText && explicitShort && extent == 8 + std::uint64_t{valueLength} &&
                               ((vrAt[0] == 'C' && vrAt[1] == 'S') || (vrAt[0] == 'U' && vrAt[1] == 'I') ||
                                (vrAt[0] == 'L' && vrAt[1] == 'O'));
        if (plainNumber) {
            number = Get16(bytes + pos + 8, bigEndian);
        } else if (plainText) {
            text = platform::Trim(std::string_view(reinterpret_cast<const char*>(bytes) + pos + 8, valueLength));
        } else {
            if (!reader) reader = QVN_dicom::TanDDEFactory::Make(head.syntaxCode);
            e.reset(reader ? reader->ReadElement(bytes + pos, bytes + pos + std::size_t(extent)) : nullptr);
            // An element the data set's reader does not take: a whole read does not read the file.
            if (!e || !e->IsValid()) return;
        }
        const auto ushort = [&]() -> std::int64_t { return e ? e->GetUShort() : number; };
        const auto textOf = [&]() -> std::string { return e ? ElementText(*e) : text; };
        pos += std::size_t(extent);
        if (name >= 0) {
            head.named[name] = true;
            std::string& into = name == 0 ? head.patientId : name == 1 ? head.study : head.series;
            into = std::string(TrimSpaces(textOf()));
            continue;
        }
        switch (element) {
        case 0x0002:
            f.samplesPerPixel = ushort();
            if (f.samplesPerPixel == 1) f.planarConfiguration = 0;
            break;
        case 0x0004:
            f.photometric = PhotometricCode(textOf());
            head.photometricRead = true;
            break;
        case 0x0006: f.planarConfiguration = ushort(); break;
        case 0x0008: f.frames = QVN_utility::TanStr2Int(textOf().c_str()).AsInt(); break;
        case 0x0010: f.rows = ushort(); break;
        case 0x0011: f.columns = ushort(); break;
        case 0x0100:
            f.bitsAllocated = ushort();
            f.bytesPerSample = f.bitsAllocated / 8;
            break;
        case 0x0101: f.bitsStored = ushort(); break;
        case 0x0102: f.highBit = ushort(); break;
        case 0x0103:
            f.pixelRepresentation = ushort();
            head.pixelRepresentationRead = std::int32_t(f.pixelRepresentation);
            break;
        default: break;
        }
    }
    // The Pixel Data element's header.
    const std::size_t pixelData = pos;
    std::size_t header = 0;
    std::uint32_t length = 0;
    char vr[2];
    const Status s = step.Header(pos, header, length, vr);
    if (s == Status::Cut) return cut(pixelData, 0);
    if (s != Status::Read) return;
    if (info->explicitVR && !((vr[0] == 'O' && (vr[1] == 'B' || vr[1] == 'W')) || (vr[0] == 'U' && vr[1] == 'N')))
        return;
    if (f.frames < 1) f.frames = 1;
    // As a record made from the head draws it: 0 when the head has none.
    if (f.pixelRepresentation < 0) f.pixelRepresentation = 0;
    head.valueAt = base + pos + header;
    head.encapsulated = info->encapsulated;
    if (!info->encapsulated) {
        if (length == kUndefined) return;
        head.valueLength = length;
        // As a whole read counts a native value's frames: no more than the
        // whole frames it holds (and one frame of an empty value).
        f.frames = NativeFrames(f.frames, length, f.rows, f.columns, f.samplesPerPixel, f.bytesPerSample,
                                std::int32_t(f.photometric))
                       .count;
        head.status = Status::Read;
        return;
    }
    if (length != kUndefined) return;
    // The offset table's item, then the first fragment's item (little endian).
    std::size_t at = pos + header;
    if (at + 8 > size) return cut(pixelData, 0);
    if (Get32(bytes + at, false) != 0xE000FFFEu) return;
    const std::uint32_t tableLength = Get32(bytes + at + 4, false);
    if (tableLength % 4 != 0 || tableLength == kUndefined) return;
    if (tableLength > size - at - 8 || size - at - 8 - tableLength < 8) return cut(pixelData, 0);
    head.offsetTable.reserve(tableLength / 4);
    for (std::size_t k = 0; k < tableLength / 4; ++k) head.offsetTable.push_back(Get32(bytes + at + 8 + 4 * k, false));
    at += 8 + tableLength;
    if (Get32(bytes + at, false) != 0xE000FFFEu) return;
    head.firstItemAt = base + at;
    head.firstItemLength = Get32(bytes + at + 4, false);
    head.status = Status::Read;
}

}  // namespace

TabHeadImage ReadHeadImage(const std::uint8_t* bytes, std::size_t size)
{
    TabHeadImage head;
    if (bytes == nullptr) return head;
    std::size_t pos = 0;
    const std::optional<std::string_view> uid = TransferSyntaxFromMetaGroup(bytes, size, &pos);
    if (!uid) {
        // No "DICM" at all, or a meta group cut before its syntax.
        head.status = size >= 132 && std::string_view(reinterpret_cast<const char*>(bytes) + 128, 4) == "DICM"
                          ? Status::Cut
                          : Status::Unusual;
        return head;
    }
    if (pos == 0) {
        head.status = Status::Cut;
        return head;
    }
    const std::uint8_t syntax = QVN_dicom::TypeOfTransferSyntax(*uid);
    const QVN_dicom::TanTransferSyntaxInfo* info = QVN_dicom::TransferSyntaxInfo(syntax);
    if (info == nullptr || !info->readable) return head;
    switch (syntax) {
    case QVN_dicom::TS_JPEG_LOSSLESS:
    case QVN_dicom::TS_JPEG_LOSSLESS_ANY: head.fields.compression = 2; break;
    case QVN_dicom::TS_RLE: head.fields.compression = 1; break;
    case QVN_dicom::TS_JPEG_BASELINE: head.fields.compression = 3; break;
    default: head.fields.compression = 0; break;
    }
    head.syntaxRead = true;
    head.syntaxCode = syntax;
    // Not read yet: a head cut before group 0028 ends has only some fields.
    head.fields.pixelRepresentation = -1;
    WalkHead(head, bytes, size, 0, pos);
    return head;
}

void ContinueHeadImage(TabHeadImage& head, const std::uint8_t* bytes, std::size_t size)
{
    if (head.status != Status::Cut || head.resumeAt == 0 || bytes == nullptr) return;
    WalkHead(head, bytes, size, head.resumeAt, 0);
}

bool HeadImageHolds(const TabDICOMFileInfo& record, std::int32_t pixelRepresentation, const TabHeadImage& head,
                    const std::uint8_t* bytes, std::size_t size, std::uint64_t base)
{
    if (head.status != Status::Read || !record.HasFrameTables() || record.FFrameCount < 1) return false;
    TabImageFields is = head.fields;
    if (pixelRepresentation < 0) is.pixelRepresentation = 0;
    if (head.encapsulated) is.frames = EncapsulatedFramesAsCounted(is.frames, record.FFrameCount);
    if (!CompareImageFields(ImageFieldsOf(record, pixelRepresentation), is).empty()) return false;
    const std::uint32_t* was = record.FFrameOffsets.get();
    if (record.FCompression == 0) {
        if (head.encapsulated || head.valueAt != was[0] || head.valueAt < base + kPixelDataHeaderBytes ||
            head.valueAt - base > size)
            return false;
        const std::size_t at = std::size_t(head.valueAt - base) - kPixelDataHeaderBytes;
        return PixelDataHeaderHolds(record, bytes + at, size - at);
    }
    if (!head.encapsulated) return false;
    const std::uint64_t lead = FragmentLead(record);
    if (was[0] < lead || head.firstItemAt != was[0] - lead) return false;
    return FirstFragmentFits(record, head.firstItemLength);
}

std::int64_t EncapsulatedFramesAsCounted(std::int64_t declared, std::int64_t recorded)
{
    return recorded >= 1 && declared > recorded ? recorded : declared;
}

bool FirstFragmentFits(const TabDICOMFileInfo& record, std::uint64_t length)
{
    if (!record.HasFrameTables() || record.FFrameCount < 1) return false;
    const std::uint64_t itemHead = FragmentHeadBytes(record);
    return length >= itemHead && length - itemHead <= record.FFrameSizes[0];
}

std::string CompareFieldsRead(const TabDICOMFileInfo& record, const TabHeadImage& head)
{
    const TabImageFields& is = head.fields;
    const TabImageFields was = ImageFieldsOf(record, -1);
    TabImageFields seen = was;
    const auto take = [](std::int64_t& into, std::int64_t value) {
        if (value >= 0) into = value;
    };
    take(seen.rows, is.rows);
    take(seen.columns, is.columns);
    take(seen.samplesPerPixel, is.samplesPerPixel);
    take(seen.bytesPerSample, is.bytesPerSample);
    if (was.bitsAllocated >= 0) take(seen.bitsAllocated, is.bitsAllocated);
    take(seen.bitsStored, is.bitsStored);
    take(seen.highBit, is.highBit);
    take(seen.planarConfiguration, is.planarConfiguration);
    // A name the record has no code for is -1 on both sides.
    if (is.photometric != -1 || head.photometricRead) seen.photometric = is.photometric;
    if (head.syntaxRead) seen.compression = is.compression;
    return CompareImageFields(was, seen, false);
}
