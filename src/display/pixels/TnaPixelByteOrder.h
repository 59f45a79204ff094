#pragma once
// The byte order of an image file's pixel data and lookup-table data, for
// records that do not know it (those read from "StatInfo.dat"): taken once
// from the Transfer Syntax UID of the file's meta group.

#include <cstdint>
#include <optional>
#include <string>

class TabDICOMFileInfo;

// True for explicit VR big endian, false for any other transfer syntax;
// nothing when the file cannot be read or has no readable meta group (the
// read stops at the end of group 0002 and never passes the bytes it read).
std::optional<bool> ReadBigEndianFromMetaGroup(const std::string& path);

// True when the native Pixel Data element whose value starts at
// `valueOffset` of the big-endian file `path` has the VR OW.
bool PixelDataIsWords(const std::string& path, std::uint64_t valueOffset);

// Fills the record's byte order (and whether 8-bit samples come as swapped
// byte pairs) from the file when the record does not know
// it yet; a file without a meta group counts as little endian, a file that
// does not exist leaves the record unknowing. Remote images (no file) are
// little endian and need no call.
void CompleteByteOrder(TabDICOMFileInfo& record, const std::string& path);
