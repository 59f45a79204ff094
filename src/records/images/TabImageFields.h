#pragma once
// The fields of an image that its drawing rests on (geometry, samples, bits,
// pixel representation, planar configuration, photometric interpretation,
// compression, frames), compared one way wherever a record is held against
// its file: when the file is judged by a record made from its head, and at a
// record's first read, from the head bytes that read brings, stepped over
// element by element without parsing them into a data set.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TabDICOMFileInfo;

struct TabImageFields {
    std::int64_t rows = -1;
    std::int64_t columns = -1;
    std::int64_t samplesPerPixel = -1;
    std::int64_t bytesPerSample = -1;
    // Bits Allocated itself (bytesPerSample is its whole bytes); -1 when not
    // known (a record read from "StatInfo.dat" keeps only the bytes).
    std::int64_t bitsAllocated = -1;
    std::int64_t bitsStored = -1;
    std::int64_t highBit = -1;
    // As the record is drawn: 0 when not known.
    std::int64_t pixelRepresentation = 0;
    std::int64_t planarConfiguration = -1;
    std::int64_t photometric = -1;
    std::int64_t compression = 0;
    std::int64_t frames = -1;
};

// The record's code of a Photometric Interpretation (1 MONOCHROME1,
// 2 MONOCHROME2, 3 RGB, ... 10 YBR_PARTIAL_422); -1 for any other name.
std::int32_t PhotometricCode(std::string_view name);

// A record's fields; `pixelRepresentation` the one it is drawn with (-1 when
// not known: then 0 is compared on both sides, see CompareImageFields).
TabImageFields ImageFieldsOf(const TabDICOMFileInfo& record, std::int32_t pixelRepresentation);

// The first field in which `is` differs from `was`, as "rows 128 (was 512)";
// "" when they agree. With `representationKnown` false the pixel
// representation is not compared; bits allocated are compared only where
// both sides know them (the bytes per sample always are).
std::string CompareImageFields(const TabImageFields& was, const TabImageFields& is, bool representationKnown = true);

// What the first `size` bytes of a file (from its start) say of its image
// when they hold its header up to the Pixel Data element (for encapsulated
// data, up to its first fragment item's header), read by stepping over the
// data set's elements: a whole read stopped at the Pixel Data. The elements
// the fields and names rest on are read by the data set's own reader and
// taken as a whole read of the file takes them (an empty value, a number
// written with leading zeros, a value of another VR); the others are
// stepped over, each header once: a value of defined length by its length,
// a sequence or item of undefined length entered, as deep as the data set's
// reader reads (deeper is unusual, its cause in `why`). Every read stays
// inside the bytes given.
struct TabHeadImage {
    enum class Status {
        Read,      // the fields below are the file's
        Cut,       // the bytes end before the Pixel Data (more would tell)
        Unusual,   // something a whole read does not read either (no meta
                   // group, an element its reader does not take, an odd
                   // Pixel Data element): a record made from the head must
                   // tell
    };
    Status status = Status::Unusual;
    TabImageFields fields;
    // The Pixel Data element: where its value starts, and its length (native).
    std::uint64_t valueAt = 0;
    std::uint32_t valueLength = 0;
    bool encapsulated = false;
    // Encapsulated: the offset table's entries, and the first fragment item
    // (the place of its header and its length).
    std::vector<std::uint32_t> offsetTable;
    std::uint64_t firstItemAt = 0;
    std::uint32_t firstItemLength = 0;
    // Who the image is, as a record made from the same head names it:
    // Patient ID, Study and Series Instance UID of the data set's top level,
    // without padding; "" for one the head does not hold.
    std::string patientId, study, series;
    // The Pixel Representation (0028,0103) as the head gives it; -1 when the
    // bytes hold none (fields.pixelRepresentation is then 0, as drawn).
    std::int32_t pixelRepresentationRead = -1;
    // The head gave a Photometric Interpretation (fields.photometric is -1
    // for a name without a code too).
    bool photometricRead = false;
    // The meta group's transfer syntax was read (fields.compression is its).
    bool syntaxRead = false;
    // Cut: the place in the file from which further bytes let the walk go
    // on (ContinueHeadImage): the element the bytes ended in, or the end of
    // its value when the walk does not read its value (it is passed by its
    // length); 0 when no further bytes can (the meta group cut, or an element
    // that starts the bytes given and does not end in them).
    std::uint64_t resumeAt = 0;
    // The walk's own: its transfer syntax's code and the names it found.
    std::uint8_t syntaxCode = 0;
    bool named[3] = {false, false, false};
    // The sequences and items of undefined length the walk is inside where
    // it was cut (outermost first): it goes on stepping through them item by
    // item. Each body's own encoding (an explicit UN sequence holds its items
    // in implicit VR little endian), and the nesting the data set's reader
    // counts for the elements in it: in explicit VR the items around them, in
    // implicit VR the sequences around them (counted anew inside an explicit
    // UN sequence, whose items a reader of their own reads).
    struct Body {
        bool item;
        bool explicitVR;
        bool bigEndian;
        std::uint16_t depth = 0;
    };
    std::vector<Body> open;
    // Unusual: the cause, when the walk names it (items or sequences nested
    // deeper than the data set's reader reads them); "" otherwise.
    std::string why;
};

TabHeadImage ReadHeadImage(const std::uint8_t* bytes, std::size_t size);

// Goes on with the walk of a head that was cut (status Cut, resumeAt set)
// through `size` bytes of the file from `head.resumeAt`: the fields and
// names they reach are added; its status and places (file offsets) are
// those of the walk as it now ends. Nothing for another head.
void ContinueHeadImage(TabHeadImage& head, const std::uint8_t* bytes, std::size_t size);

// Whether the head read off a file's first bytes shows the record's image
// where the record says it lies: its fields as CompareImageFields compares
// them, a native value holding the record's frames at its first frame's
// place (PixelDataHeaderHolds), or encapsulated data whose first fragment
// item is where the record's first frame says, of a length that fits it.
// The offset table is not compared: a whole read places the frames by the
// items it walks and takes the table only where it agrees with them, and
// tables in real files are empty, short, long or a few bytes off; each
// compressed frame's read checks its own item. Frames are compared as the
// record counts them (EncapsulatedFramesAsCounted). False when they do not
// hold, or cannot tell. `bytes` are the file's from `base` (the bytes the
// walk ended in).
bool HeadImageHolds(const TabDICOMFileInfo& record, std::int32_t pixelRepresentation, const TabHeadImage& head,
                    const std::uint8_t* bytes, std::size_t size, std::uint64_t base = 0);

// A whole read counts the frames of encapsulated data as the declared number
// bounded by the frames its items hold. A head holds only the first item: a
// declared number above the record's count is the count of a record made
// from items that hold fewer frames, so it is compared as the record's.
std::int64_t EncapsulatedFramesAsCounted(std::int64_t declared, std::int64_t recorded);

// Whether a first fragment item of `length` bytes (its RLE header included)
// fits the record's first frame: at least the RLE header, and no longer than
// the first frame (which spans one item or several). An empty item fits an
// empty first frame, as a whole read made it. False without frame tables.
bool FirstFragmentFits(const TabDICOMFileInfo& record, std::uint64_t length);

// The first field of the record's image in which the fields a head gave
// (even a head cut before its Pixel Data: those it reached) differ from the
// record's, as "rows 128 (was 512)"; "" when they agree. Fields the head did
// not reach, the pixel representation and the frame count (which needs the
// Pixel Data) are not compared.
std::string CompareFieldsRead(const TabDICOMFileInfo& record, const TabHeadImage& head);
