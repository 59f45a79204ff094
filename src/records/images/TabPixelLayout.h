#pragma once
// Where an image file's pixel data lies, as its record's frame tables say:
// checked against the file's bytes before frames are read from it, and taken
// again from the file when it was written anew with its pixels elsewhere
// (a longer or shorter header, another encoding of the same image).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

class TabDICOMFileInfo;

// Where the bytes that hold a native Pixel Data element's header lie, when
// the record says: the kPixelDataHeaderBytes before its first frame (an
// explicit VR header fills them, an implicit VR one their last 8). Nothing
// for compressed pixel data or a record without frame tables.
std::optional<std::uint64_t> PixelDataHeaderAt(const TabDICOMFileInfo& record);

// Whether the kPixelDataHeaderBytes at `bytes` (read from PixelDataHeaderAt)
// end with the Pixel Data element's header, explicit (OB, OW or UN) or
// implicit VR, in the
// record's byte order (either, while the record does not know it), whose
// value holds the record's frames: FFrameCount frames of FFrameSizes[0]
// bytes, as a record made from the file divides the value. False when fewer
// bytes are given.
bool PixelDataHeaderHolds(const TabDICOMFileInfo& record, const std::uint8_t* bytes, std::size_t size);

// Whether the bytes of a compressed frame's read (from 8 bytes before the
// first fragment's data, or 72 for RLE, on) start with a fragment item whose
// length fits the frame (its whole size in one fragment, or a part of it).
// False when fewer than 8 bytes are given.
bool FragmentItemHolds(const TabDICOMFileInfo& record, std::uint32_t frameSize, const std::uint8_t* bytes,
                       std::size_t size);

// Takes the layout of `file` (a record made from the file as it is now) into
// `record`: where each frame lies, and the byte order. Only when the two
// show the same image layout (rows, columns, samples, bits, compression and
// frame count and sizes); otherwise the record is left as it is and what
// differs is returned ("" when taken).
std::string TakePixelLayout(const TabDICOMFileInfo& record, const TabDICOMFileInfo& file);
