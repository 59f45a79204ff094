#pragma once
// Where an image file's pixel data lies, as its record's frame tables say:
// checked against the file's bytes before frames are read from it, and taken
// again from the file's header when it was written anew with its pixels
// elsewhere (a longer or shorter header, another byte order or encoding of
// the same image).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

class TabDICOMFileInfo;
class TanImageDicomFileInfo;

// Where the bytes that hold a native Pixel Data element's header lie, when
// the record says: the kPixelDataHeaderBytes before its first frame (an
// explicit VR header fills them, an implicit VR one their last 8). Nothing
// for compressed pixel data or a record without frame tables.
std::optional<std::uint64_t> PixelDataHeaderAt(const TabDICOMFileInfo& record);

// Whether the kPixelDataHeaderBytes at `bytes` (read from PixelDataHeaderAt)
// end with the Pixel Data element's header, explicit (OB, OW or UN) or
// implicit VR, in the
// record's byte order (either, while the record does not know it), whose
// value holds the record's frames as a record made from the file divides it
// (NativeFrames): FFrameCount frames, the first of FFrameSizes[0] bytes.
// False when fewer bytes are given.
bool PixelDataHeaderHolds(const TabDICOMFileInfo& record, const std::uint8_t* bytes, std::size_t size);

// Whether the kPixelDataHeaderBytes at `bytes`, read just before the record's
// lookup table data (FLUTDataOffset), end with the LUT Data element's header
// (explicit VR US, SS or OW, or implicit VR; in the record's byte order, or
// either while it does not know it) whose value holds at least the `size`
// bytes read for the table (exactly FLUTDataLength when the record knows
// it). False when fewer bytes are given.
bool LUTDataHeaderHolds(const TabDICOMFileInfo& record, std::int64_t size, const std::uint8_t* bytes,
                        std::size_t count);

// The bytes of the RLE header that opens each RLE frame's first fragment
// (64), which a record's frame places and sizes leave out; 0 for other
// compressions.
std::uint64_t FragmentHeadBytes(const TabDICOMFileInfo& record);
// From a compressed frame's first fragment item header to where the record
// places the frame: the item's tag and length (8), and the RLE header.
std::uint64_t FragmentLead(const TabDICOMFileInfo& record);

// Whether the bytes of a compressed frame's read (from 8 bytes before the
// first fragment's data, or 72 for RLE, on) start with a fragment item whose
// length fits the frame (its whole size in one fragment, or a part of it).
// False when fewer than 8 bytes are given.
bool FragmentItemHolds(const TabDICOMFileInfo& record, std::uint32_t frameSize, const std::uint8_t* bytes,
                       std::size_t size);

// Takes into `record` what a record made from its file's head as it now is
// (`now`, TanImageDicomFileInfo's Head read) says of where the image lies:
// where each frame lies and its size (a native value as divided into the
// record's frames, from where it now lies), the byte order, where the lookup table's and the
// icon's data lie. Only when `now` shows the same image as it is drawn:
// rows, columns, samples, bits allocated, stored and high, pixel
// representation (`pixelRepresentation`, the one the record is drawn with;
// -1 when not known), planar configuration, photometric interpretation,
// compression, frame count and sizes, rescale, window presets, lookup table
// (entries, first value, the bytes read for it), shutter and orientation.
// Encapsulated data, whose frame places the head does not give, is taken as
// its items moved whole: its first fragment item where the frames' first
// now lies, of a length that fits the first frame (the offset table is not
// compared: the record's places are the items a whole read walked; each
// frame's read checks its own item). Otherwise the record is left as it is
// and what differs is returned ("" when taken).
std::string TakeLayout(const TabDICOMFileInfo& record, std::int32_t pixelRepresentation,
                       const TanImageDicomFileInfo& now);
