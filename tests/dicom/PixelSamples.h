// Test helpers for decoded pixels: the image sample files with their reference
// hashes, the pixels that `dicomlist --raw` writes, and DCMTK's decoders and
// encoders run on a file.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace pixeltest {

using Bytes = std::vector<unsigned char>;

// One image file of the shared test data in a transfer syntax this library
// reads, with what REFERENCE.tsv says of its pixels.
struct ImageSample {
  std::string name;
  std::string path;
  std::string syntax;       // Transfer Syntax UID of the file
  std::string reference;    // reference_canon: 16 hex digits
  std::string dcmtkCanon;   // the same hash of DCMTK's decoding (RGB for colour baseline JPEG)
};

// Every such sample, in REFERENCE.tsv order.
const std::vector<ImageSample>& ImageSamples();
// Test parameters show as their file name.
void PrintTo(const ImageSample& sample, std::ostream* os);

// A gtest parameter name made of the file name.
std::string ParamName(const std::string& fileName);

// The outcome of one run of a program: exit status and standard error.
struct RunResult {
  int status = -1;
  std::string error;
};

// What `dicomlist --raw` does, run in this process: the pixels of a file
// written into `out`, and given in `pixels` when it succeeded. Status 0, or 1
// with the harness's message.
RunResult RawPixels(const std::string& file, const std::string& out, Bytes* pixels);
// The same without the file.
RunResult RawPixels(const std::string& file, Bytes* pixels);
// What `dicomlist --convert` does, run in this process.
RunResult ConvertWithDicomList(const std::string& uid, const std::string& in, const std::string& out);
// The same two through the harness itself (a process each), for the tests of
// the harness.
RunResult HarnessRawPixels(const std::string& file, const std::string& out, Bytes* pixels);
RunResult HarnessConvert(const std::string& uid, const std::string& in, const std::string& out);

// DCMTK: decompresses `in` into explicit VR little endian (dcmdjpeg, dcmdrle
// or dcmconv by the file's syntax); compresses or converts native `in` into
// the syntax `uid` (dcmcjpeg +e1, +el, +eb; dcmcrle; dcmconv +ti, +te, +tb).
RunResult DcmtkDecode(const std::string& in, const std::string& out);
// The same for a file whose Transfer Syntax UID DCMTK has already read.
RunResult DcmtkDecode(const std::string& in, const std::string& syntax, const std::string& out);
RunResult DcmtkEncode(const std::string& uid, const std::string& in, const std::string& out);
bool HaveDcmtk();

// The Transfer Syntax UID of a file as DCMTK's dcmdump reads it ("" when it cannot).
std::string SyntaxOfFile(const std::string& path);
// The same for several files in one run of dcmdump, in the order given.
std::vector<std::string> SyntaxesOfFiles(const std::vector<std::string>& paths);

// The first 16 hexadecimal digits of the SHA-256 of a file ("" when it cannot be read).
std::string Sha256Prefix(const std::string& path);

// Largest absolute difference of two byte strings of equal size; nullopt when
// the sizes differ.
std::optional<int> MaxDifference(const Bytes& a, const Bytes& b);
// Baseline JPEG decoded here (floating-point inverse DCT) against an IJG
// decoder using the integer transform: within two levels, except that the
// colour conversion may widen a one-level difference in Y, Cb or Cr to three
// on at most one sample in 10,000.
void ExpectCloseToIntegerDecoder(const Bytes& ours, const Bytes& theirs);
double MeanDifference(const Bytes& a, const Bytes& b);

}  // namespace pixeltest
