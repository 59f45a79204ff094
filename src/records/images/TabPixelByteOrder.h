#pragma once
// The byte order of an image file's pixel data (and lookup-table data), read
// from bytes of the file that its source handed over: for records that do not
// know it (those read from "StatInfo.dat" or a local database), which learn
// it when their file's bytes are first read.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

class TabDICOMFileInfo;

// Bytes of a file's start that reach its Transfer Syntax UID: the meta group
// puts it after the group length, the version and the SOP class and instance
// UIDs (64 characters at most each).
constexpr std::size_t kByteOrderHeadBytes = 4096;
// Bytes before a native Pixel Data value that hold its element header
// (explicit VR with a 4-byte length).
constexpr std::size_t kPixelDataHeaderBytes = 12;

// The Transfer Syntax UID (its padding trimmed) of the meta group in the
// first `size` bytes of a file (preamble, "DICM", meta group); nothing when
// they hold no readable meta group with one. `dataSetAt`, when given, is set
// to where the data set starts when the whole meta group lies within the
// bytes, else to 0; then the whole group is stepped over. Every read stays
// inside the bytes given; the text lies in them.
std::optional<std::string_view> TransferSyntaxFromMetaGroup(const std::uint8_t* bytes, std::size_t size,
                                                            std::size_t* dataSetAt = nullptr);

// True for explicit VR big endian, false for any other transfer syntax, read
// from the first `size` bytes of a file (preamble, "DICM", meta group);
// nothing when they hold no readable meta group with a Transfer Syntax UID.
// Every read stays inside the bytes given.
std::optional<bool> BigEndianFromMetaGroup(const std::uint8_t* bytes, std::size_t size);

// True when the kPixelDataHeaderBytes before a big-endian file's Pixel Data
// value are the element's header with the VR OW.
bool PixelDataHeaderIsWords(const std::uint8_t* bytes, std::size_t size);

// Whether a record of a big-endian file needs its Pixel Data header
// (PixelDataHeaderIsWords) to know its samples' order: native 8-bit samples,
// which an OW value holds as swapped byte pairs. Where that header starts in
// the file, when the record says.
std::optional<std::uint64_t> PixelDataHeaderOffset(const TabDICOMFileInfo& record, bool bigEndian);

// Sets the record's byte order: big endian or not, and whether its 8-bit
// samples lie as swapped byte pairs (`words`: the Pixel Data value is OW).
// These fields are the record's learnt, in-memory part (mutable), set through
// the viewer's read-only hold of it.
void SetByteOrder(const TabDICOMFileInfo& record, bool bigEndian, bool words);
