// What `dicomlist [--header] FILE` prints for one file, as a function: the
// harness calls it, and tests call it in their own process instead of
// starting the harness once per file.
#pragma once

#include <string>

namespace dicomlist {

// Reads the file `name` whole, or with `headerOnly` up to its Pixel Data, and
// appends its listing to `out`: one row per line with the five columns (tag,
// VR, length, name, value) separated by tabs, control characters in a cell
// written as \xNN. Returns an empty text, or the reason the file could not be
// read (nothing is appended then).
std::string AppendFileListing(const std::string& name, bool headerOnly, std::string& out);

// Appends `text` to `out` with its control characters written as \xNN.
void AppendCell(std::string& out, const std::string& text);

}  // namespace dicomlist
