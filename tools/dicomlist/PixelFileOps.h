// What `dicomlist --raw` and `dicomlist --convert` do, as functions: the
// harness calls them, and tests that only need this library's side call them
// in their own process instead of starting the harness once per file.
#pragma once

#include <string>
#include <vector>

namespace dicomlist {

// Decodes every frame of the file `name` to native pixels: frames x rows x
// columns x samples (colour by pixel), samples of more than one byte little
// endian, cut to the bytes that rows x columns x frames x samples x bits
// allocated bits take (a partial last byte of 1-bit data is kept). Stored
// values are given as they are: no inversion of MONOCHROME1, no palette
// lookup, no rescale; baseline JPEG colour comes as the decoder gives it
// (RGB). Returns an empty text, or the reason it failed.
std::string DecodeRaw(const std::string& name, std::vector<unsigned char>& pixels);

// DecodeRaw, written to the file `outName`.
std::string WriteRaw(const std::string& name, const std::string& outName);

// Converts the file `name` to the transfer syntax `uid` and saves it as
// `outName`. Returns an empty text, or the reason it failed.
std::string Convert(const std::string& uid, const std::string& name, const std::string& outName);

}  // namespace dicomlist
