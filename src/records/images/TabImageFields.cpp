#include "records/images/TabImageFields.h"

#include <algorithm>
#include <sstream>
#include <string_view>

#include "dicom/elements/TanElementExtent.h"
#include "dicom/encoding/TanTransferSyntax.h"
#include "platform/TextFormat.h"
#include "records/images/TabDICOMFileInfo.h"
#include "records/images/TabFrameCount.h"
#include "records/images/TabPixelByteOrder.h"
#include "records/images/TabPixelLayout.h"
#include "records/patients/TabTextTrim.h"

namespace {

constexpr std::uint32_t kUndefined = 0xFFFFFFFFu;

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

// A text value as a data set's reader gives it (every blank and control
// character at either end dropped), without padding.
std::string_view Trimmed(const std::uint8_t* p, std::size_t n)
{
    return TrimSpaces(platform::TrimView(std::string_view(reinterpret_cast<const char*>(p), n)));
}

using Status = TabHeadImage::Status;

// A VR whose value a data set's reader takes as characters.
bool IsTextVR(const char vr[2])
{
    static constexpr const char* kText[] = {"AE", "AS", "CS", "DA", "DS", "DT", "IS", "LO", "LT",
                                            "PN", "SH", "ST", "TM", "UC", "UI", "UR", "UT"};
    for (const char* text : kText)
        if (vr[0] == text[0] && vr[1] == text[1]) return true;
    return false;
}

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

    // The element at `pos`, whatever it is, measured as the data set's
    // reader measures it (items and sequences of undefined length walked to
    // their delimiters).
    Status SkipElement(std::size_t& pos) const
    {
        std::uint64_t size = 0;
        switch (QVN_dicom::TanElementExtent::Measure(b + pos, b + n, explicitVR, bigEndian, size)) {
        case QVN_dicom::TanElementExtent::Complete: pos += std::size_t(size); return Status::Read;
        case QVN_dicom::TanElementExtent::PastEnd: return Status::Cut;
        default: return Status::Unusual;
        }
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
    const Stepper step{bytes, size, info->bigEndian, info->explicitVR};
    TabImageFields& f = head.fields;
    // Not read yet: a head cut before group 0028 ends has only some fields.
    f.pixelRepresentation = -1;
    int seen[3] = {0, 0, 0};
    for (;;) {
        if (pos + 8 > size) {
            head.status = Status::Cut;
            return head;
        }
        const std::uint16_t group = Get16(bytes + pos, info->bigEndian);
        const std::uint16_t element = Get16(bytes + pos + 2, info->bigEndian);
        const std::uint32_t tag = std::uint32_t(group) << 16 | element;
        if (tag == 0x7FE00010u) break;
        if (group == 0xFFFE || tag > 0x7FE00010u) return head;
        std::string* name = tag == 0x00100020u   ? &head.patientId
                            : tag == 0x0020000Du ? &head.study
                            : tag == 0x0020000Eu ? &head.series
                                                 : nullptr;
        if (name == nullptr && group != 0x0028) {
            const Status s = step.SkipElement(pos);
            if (s != Status::Read) {
                head.status = s;
                return head;
            }
            continue;
        }
        std::size_t header = 0;
        std::uint32_t length = 0;
        char vr[2];
        const Status s = step.Header(pos, header, length, vr);
        if (s != Status::Read) {
            head.status = s;
            return head;
        }
        if (name != nullptr) {
            // Trimmed as a record made from the head trims it: a value of
            // an unknown VR of spaces and NULs, one read as text of every
            // blank.
            const bool unknown = info->explicitVR && vr[0] == 'U' && vr[1] == 'N';
            if (length == kUndefined || (info->explicitVR && !unknown && !IsTextVR(vr))) return head;
            if (length > size - pos - header) {
                head.status = Status::Cut;
                return head;
            }
            const std::string_view raw(reinterpret_cast<const char*>(bytes) + pos + header, length);
            // A name given twice is the first one's, as a data set finds it.
            if (!seen[name == &head.patientId ? 0 : name == &head.study ? 1 : 2]++)
                *name = std::string(unknown ? TrimSpaces(raw) : TrimSpaces(platform::TrimView(raw)));
            pos += header + length;
            continue;
        }
        if (length == kUndefined) {
            const Status skipped = step.SkipElement(pos);
            if (skipped != Status::Read) {
                head.status = skipped;
                return head;
            }
            continue;
        }
        if (length > size - pos - header) {
            head.status = Status::Cut;
            return head;
        }
        const std::uint8_t* value = bytes + pos + header;
        const bool text = element == 0x0004 || element == 0x0008;
        const bool wanted = element == 0x0002 || element == 0x0004 || element == 0x0006 || element == 0x0008 ||
                            element == 0x0010 || element == 0x0011 || (element >= 0x0100 && element <= 0x0103);
        if (wanted && info->explicitVR) {
            const bool us = (vr[0] == 'U' || vr[0] == 'S') && vr[1] == 'S';
            const bool expected = text ? (element == 0x0004 ? vr[0] == 'C' && vr[1] == 'S' : vr[0] == 'I' && vr[1] == 'S') : us;
            if (!expected) return head;
        }
        if (wanted && !text && length < 2) return head;
        // A whole read takes these numbers as unsigned shorts: one of VR SS
        // gives it none (0).
        const bool signedVR = info->explicitVR && vr[0] == 'S' && vr[1] == 'S';
        const auto number = [&]() -> std::int64_t { return signedVR ? 0 : Get16(value, info->bigEndian); };
        switch (element) {
        case 0x0002:
            f.samplesPerPixel = number();
            if (f.samplesPerPixel == 1) f.planarConfiguration = 0;
            break;
        case 0x0004: {
            f.photometric = PhotometricCode(Trimmed(value, length));
            head.photometricRead = true;
            break;
        }
        case 0x0006: f.planarConfiguration = number(); break;
        case 0x0008: {
            const std::string_view digits = Trimmed(value, length);
            if (digits.empty() || digits.size() > 9) return head;
            std::int64_t frames = 0;
            for (const char c : digits) {
                if (c < '0' || c > '9') return head;
                frames = frames * 10 + (c - '0');
            }
            f.frames = frames;
            break;
        }
        case 0x0010: f.rows = number(); break;
        case 0x0011: f.columns = number(); break;
        case 0x0100: f.bytesPerSample = number() / 8; break;
        case 0x0101: f.bitsStored = number(); break;
        case 0x0102: f.highBit = number(); break;
        case 0x0103:
            f.pixelRepresentation = number();
            head.pixelRepresentationRead = std::int32_t(f.pixelRepresentation);
            break;
        default: break;
        }
        pos += header + length;
    }
    if (f.frames < 1) f.frames = 1;
    // As a record made from the head draws it: 0 when the head has none.
    if (f.pixelRepresentation < 0) f.pixelRepresentation = 0;
    // The Pixel Data element's header.
    std::size_t header = 0;
    std::uint32_t length = 0;
    char vr[2];
    const Status s = step.Header(pos, header, length, vr);
    if (s != Status::Read) {
        head.status = s;
        return head;
    }
    if (info->explicitVR && !((vr[0] == 'O' && (vr[1] == 'B' || vr[1] == 'W')) || (vr[0] == 'U' && vr[1] == 'N')))
        return head;
    head.valueAt = pos + header;
    head.encapsulated = info->encapsulated;
    if (!info->encapsulated) {
        if (length == kUndefined) return head;
        head.valueLength = length;
        // As a whole read counts a native value's frames: no more than the
        // whole frames it holds (and one frame of an empty value).
        f.frames = NativeFrames(f.frames, length, f.rows, f.columns, f.samplesPerPixel, f.bytesPerSample,
                                std::int32_t(f.photometric))
                       .count;
        head.status = Status::Read;
        return head;
    }
    if (length != kUndefined) return head;
    // The offset table's item, then the first fragment's item (little endian).
    std::size_t at = std::size_t(head.valueAt);
    if (at + 8 > size) {
        head.status = Status::Cut;
        return head;
    }
    if (Get32(bytes + at, false) != 0xE000FFFEu) return head;
    const std::uint32_t tableLength = Get32(bytes + at + 4, false);
    if (tableLength % 4 != 0 || tableLength == kUndefined) return head;
    if (tableLength > size - at - 8 || size - at - 8 - tableLength < 8) {
        head.status = Status::Cut;
        return head;
    }
    head.offsetTable.reserve(tableLength / 4);
    for (std::size_t k = 0; k < tableLength / 4; ++k) head.offsetTable.push_back(Get32(bytes + at + 8 + 4 * k, false));
    at += 8 + tableLength;
    if (Get32(bytes + at, false) != 0xE000FFFEu) return head;
    head.firstItemAt = at;
    head.firstItemLength = Get32(bytes + at + 4, false);
    head.status = Status::Read;
    return head;
}

bool HeadImageHolds(const TabDICOMFileInfo& record, std::int32_t pixelRepresentation, const TabHeadImage& head,
                    const std::uint8_t* bytes, std::size_t size)
{
    if (head.status != Status::Read || !record.HasFrameTables() || record.FFrameCount < 1) return false;
    TabImageFields is = head.fields;
    if (pixelRepresentation < 0) is.pixelRepresentation = 0;
    if (head.encapsulated) is.frames = EncapsulatedFramesAsCounted(is.frames, record.FFrameCount);
    if (!CompareImageFields(ImageFieldsOf(record, pixelRepresentation), is).empty()) return false;
    const std::uint32_t* was = record.FFrameOffsets.get();
    if (record.FCompression == 0) {
        if (head.encapsulated || head.valueAt != was[0] || head.valueAt < kPixelDataHeaderBytes || head.valueAt > size)
            return false;
        const std::size_t at = std::size_t(head.valueAt) - kPixelDataHeaderBytes;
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
    take(seen.bitsStored, is.bitsStored);
    take(seen.highBit, is.highBit);
    take(seen.planarConfiguration, is.planarConfiguration);
    // A name the record has no code for is -1 on both sides.
    if (is.photometric != -1 || head.photometricRead) seen.photometric = is.photometric;
    if (head.syntaxRead) seen.compression = is.compression;
    return CompareImageFields(was, seen, false);
}
