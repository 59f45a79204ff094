/*
 * Reads the table of image samples and gives the tests several ways to get and compare pixels. The
 * table is loaded on the first request and kept. Decoding and conversion run either in this
 * process, where an empty error text means success, or through a command line whose standard error
 * is captured; both end in a RunResult. The DCMTK helpers pick a tool from the Transfer Syntax
 * UID, which is itself read from dcmdump output. The comparison functions at the end work on plain
 * byte vectors and expect both sides in the same layout.
 */
#include "PixelSamples.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include <gtest/gtest.h>

#include "DicomBytes.h"
#include "dicom/encoding/TanTransferSyntax.h"
#include "dicomlist/PixelFileOps.h"

namespace pixeltest {

namespace {

// Empty cells are kept so that a cell's index stays its column number: "a\t\tb" gives "a", "" and
// "b". An empty line gives one empty cell, never an empty vector.
std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> cells;
  std::size_t start = 0;
  for (;;) {
    const std::size_t tab = line.find('\t', start);
    cells.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) return cells;
    start = tab + 1;
  }
}

bool IsReadableSyntax(const std::string& uid) {
  return QVN_dicom::TypeOfTransferSyntax(uid) != QVN_dicom::TS_UNSUPPORTED;
}

std::string SamplePath(const std::string& name) {
  // The first directory that holds a readable file of this name wins, so a file in files/ hides
  // one of the same name in derived/.
  for (const char* dir : {"files/", "derived/"}) {
    const std::string path = testbytes::SampleFile(dir + name);
    if (std::ifstream(path).good()) return path;
  }
  return {};
}

std::vector<ImageSample> LoadImageSamples() {
  std::vector<ImageSample> out;
  std::ifstream in(testbytes::SampleFile("REFERENCE.tsv"));
  std::string line;
  // A missing or empty table gives an empty list, not an error.
  if (!std::getline(in, line)) return out;
  const std::vector<std::string> header = SplitTabs(line);
  std::map<std::string, std::size_t> column;
  // Cells are found by header name, so the columns of the table may be reordered or extended
  // without a change here.
  for (std::size_t i = 0; i < header.size(); ++i) column[header[i]] = i;
  auto cell = [&](const std::vector<std::string>& row, const char* name) {
    const auto it = column.find(name);
    // An absent column and a row that is too short both read as "", which keeps the index in
    // range. Without a reference_canon column the test below therefore skips each row.
    return it != column.end() && it->second < row.size() ? row[it->second] : std::string();
  };
  while (std::getline(in, line)) {
    const std::vector<std::string> row = SplitTabs(line);
    ImageSample s;
    s.name = cell(row, "name");
    s.syntax = cell(row, "ts");
    s.reference = cell(row, "reference_canon");
    s.dcmtkCanon = cell(row, "dcmtk_canon");
    if (s.reference.empty() || !IsReadableSyntax(s.syntax)) continue;
    s.path = SamplePath(s.name);
    // A row whose file is in neither directory is left out, so the number of samples depends on
    // the test data present.
    if (!s.path.empty()) out.push_back(s);
  }
  return out;
}

RunResult Run(const std::string& command) {
  testbytes::TempDir dir;
  const std::string errors = dir.File("stderr");
  RunResult r;
  r.status = testbytes::RunCommand(command + " 2>" + testbytes::Quote(errors));
  // The text must be read while `dir` is in scope, as the file lies in that temporary directory.
  // If it cannot be read, the error stays empty and the status alone tells the outcome.
  if (auto bytes = testbytes::ReadBytes(errors)) r.error.assign(bytes->begin(), bytes->end());
  while (!r.error.empty() && std::isspace(static_cast<unsigned char>(r.error.back()))) r.error.pop_back();
  return r;
}

}  // namespace

const std::vector<ImageSample>& ImageSamples() {
  static const std::vector<ImageSample> samples = LoadImageSamples();
  return samples;
}

void PrintTo(const ImageSample& sample, std::ostream* os) { *os << sample.name; }

// gtest accepts letters, digits and underscores in a parameter name, so "MR-1.dcm" becomes
// "MR_1_dcm". Names that differ only in punctuation turn into the same text, and gtest refuses
// duplicates within a suite.
std::string ParamName(const std::string& fileName) {
  std::string out;
  // isalnum is undefined for negative values, which a plain char may hold for bytes above 127;
  // hence the cast.
  for (char c : fileName) out.push_back(std::isalnum(static_cast<unsigned char>(c)) ? c : '_');
  return out;
}

RunResult RawPixels(const std::string& file, Bytes* pixels) {
  Bytes decoded;
  RunResult r;
  r.error = dicomlist::DecodeRaw(file, decoded);
  r.status = r.error.empty() ? 0 : 1;
  // On failure the caller's buffer is emptied, so pixels of an earlier call cannot be taken for
  // this one's. A null `pixels` asks for the outcome alone.
  if (pixels) *pixels = r.status == 0 ? std::move(decoded) : Bytes();
  return r;
}

RunResult RawPixels(const std::string& file, const std::string& out, Bytes* pixels) {
  Bytes decoded;
  // A local buffer is decoded into, since the bytes are needed for the file even when `pixels` is
  // null.
  RunResult r = RawPixels(file, &decoded);
  // A failed write counts as a failed run: it sets status 1 and, below, leaves the caller without
  // pixels although decoding worked.
  if (r.status == 0 && !testbytes::WriteBytes(out, decoded)) {
    r.status = 1;
    r.error = "Unable to write the file \"" + out + "\".";
  }
  if (pixels) *pixels = r.status == 0 ? std::move(decoded) : Bytes();
  return r;
}

RunResult ConvertWithDicomList(const std::string& uid, const std::string& in, const std::string& out) {
  RunResult r;
  r.error = dicomlist::Convert(uid, in, out);
  r.status = r.error.empty() ? 0 : 1;
  return r;
}

RunResult HarnessRawPixels(const std::string& file, const std::string& out, Bytes* pixels) {
  const RunResult r = Run(testbytes::Quote(testbytes::DicomListPath()) + " --raw " + testbytes::Quote(file) + " " +
                          testbytes::Quote(out));
  if (pixels) {
    // The pixels come from the file the child process wrote. They are read back after status 0
    // alone, so a file left by a failed run is not mistaken for a result.
    pixels->clear();
    if (r.status == 0)
      if (auto bytes = testbytes::ReadBytes(out)) *pixels = std::move(*bytes);
  }
  return r;
}

RunResult HarnessConvert(const std::string& uid, const std::string& in, const std::string& out) {
  return Run(testbytes::Quote(testbytes::DicomListPath()) + " --convert " + testbytes::Quote(uid) + " " +
             testbytes::Quote(in) + " " + testbytes::Quote(out));
}

std::string SyntaxOfFile(const std::string& path) {
  std::string out;
  // -Un keeps the UID as a number in square brackets; a name printed in its place would have no
  // brackets to search for.
  if (testbytes::RunCommand("dcmdump -q -Un +P 0002,0010 " + testbytes::Quote(path) + " 2>/dev/null", &out) != 0)
    return {};
  const std::size_t open = out.find('[');
  const std::size_t close = out.find(']', open);
  if (open == std::string::npos || close == std::string::npos) return {};
  // With '[' at 15 and ']' at 35, 35 - 15 - 1 = 19 characters are taken, the length of
  // "1.2.840.10008.1.2.1". Padding that evens out the value's length is trimmed next.
  std::string uid = out.substr(open + 1, close - open - 1);
  while (!uid.empty() && (uid.back() == '\0' || uid.back() == ' ')) uid.pop_back();
  return uid;
}

std::vector<std::string> SyntaxesOfFiles(const std::vector<std::string>& paths) {
  std::vector<std::string> uids(paths.size());
  if (paths.empty()) return uids;
  // +F puts "# dcmdump (i/n): FILE" before each file's rows; a file that
  // cannot be read has no rows.
  std::string command = "dcmdump -q -Un +F +P 0002,0010";
  for (const std::string& path : paths) command += " " + testbytes::Quote(path);
  std::string out;
  // The exit status is not used, because one unreadable file must not discard the answers for the
  // others; such a file keeps its empty string.
  testbytes::RunCommand(command + " 2>/dev/null", &out);
  std::istringstream lines(out);
  std::string line;
  std::size_t file = 0;  // 1-based; 0 before the first marker
  while (std::getline(lines, line)) {
    if (line.rfind("# dcmdump (", 0) == 0) {
      // The prefix is 11 characters long and strtoul stops at the slash, so "# dcmdump (2/3):
      // b.dcm" gives 2 and the rows that follow fill uids[1].
      file = std::strtoul(line.c_str() + 11, nullptr, 10);
      continue;
    }
    const std::size_t open = line.find('[');
    const std::size_t close = line.find(']', open);
    // The range test protects the index file - 1, both before the first marker and for a number
    // beyond the list. The first value found for a file is kept.
    if (file < 1 || file > paths.size() || line.rfind("(0002,0010)", 0) != 0 || open == std::string::npos ||
        close == std::string::npos || !uids[file - 1].empty())
      continue;
    std::string uid = line.substr(open + 1, close - open - 1);
    while (!uid.empty() && (uid.back() == '\0' || uid.back() == ' ')) uid.pop_back();
    uids[file - 1] = uid;
  }
  return uids;
}

RunResult DcmtkDecode(const std::string& in, const std::string& out) { return DcmtkDecode(in, SyntaxOfFile(in), out); }

RunResult DcmtkDecode(const std::string& in, const std::string& uid, const std::string& out) {
  // A syntax not named below, the empty string included, goes to dcmconv.
  std::string tool = "dcmconv +te";
  if (uid == QVN_dicom::kUIDJpegLossless || uid == QVN_dicom::kUIDJpegLosslessAnyPredictor ||
      uid == QVN_dicom::kUIDJpegBaseline)
    tool = "dcmdjpeg";
  else if (uid == QVN_dicom::kUIDRle)
    tool = "dcmdrle";
  return Run(tool + " " + testbytes::Quote(in) + " " + testbytes::Quote(out));
}

RunResult DcmtkEncode(const std::string& uid, const std::string& in, const std::string& out) {
  static const std::map<std::string, std::string> kTools = {
      {QVN_dicom::kUIDImplicitLE, "dcmconv +ti"},
      {QVN_dicom::kUIDExplicitLE, "dcmconv +te"},
      {QVN_dicom::kUIDExplicitBE, "dcmconv +tb"},
      {QVN_dicom::kUIDJpegLossless, "dcmcjpeg +e1"},
      {QVN_dicom::kUIDJpegLosslessAnyPredictor, "dcmcjpeg +el"},
      {QVN_dicom::kUIDRle, "dcmcrle"},
      {QVN_dicom::kUIDJpegBaseline, "dcmcjpeg +eb"},
  };
  const auto it = kTools.find(uid);
  // For a syntax without a tool nothing is run, and the default status of -1 reports the failure.
  if (it == kTools.end()) return {};
  return Run(it->second + " " + testbytes::Quote(in) + " " + testbytes::Quote(out));
}

bool HaveDcmtk() {
  // Looked up once for all the files.
  static const bool have = [] {
    for (const char* tool : {"dcmdump", "dcmconv", "dcmdjpeg", "dcmcjpeg", "dcmdrle", "dcmcrle"})
      if (!testbytes::HaveProgram(tool)) return false;
    return true;
  }();
  return have;
}

std::string Sha256Prefix(const std::string& path) {
  std::string out;
  // sha256sum prints the digest first and the file name after it, so the first 16 characters are
  // the leading digits of the hash.
  if (testbytes::RunCommand("sha256sum " + testbytes::Quote(path), &out) != 0 || out.size() < 16) return {};
  return out.substr(0, 16);
}

std::optional<int> MaxDifference(const Bytes& a, const Bytes& b) {
  // nullopt keeps a size mismatch apart from a difference of 0, which two empty inputs also give.
  if (a.size() != b.size()) return std::nullopt;
  int most = 0;
  for (std::size_t i = 0; i < a.size(); ++i) most = std::max(most, std::abs(int(a[i]) - int(b[i])));
  return most;
}

void ExpectCloseToIntegerDecoder(const Bytes& ours, const Bytes& theirs) {
  // ASSERT_EQ returns from this function alone; the calling test goes on after the failure is
  // recorded.
  ASSERT_EQ(ours.size(), theirs.size());
  int most = 0;
  std::size_t beyondTwo = 0;
  for (std::size_t i = 0; i < ours.size(); ++i) {
    const int d = std::abs(int(ours[i]) - int(theirs[i]));
    most = std::max(most, d);
    if (d > 2) ++beyondTwo;
  }
  EXPECT_LE(most, 3);
  // Tests a share of one in 10,000 without division. Of 25,000 samples two may differ by more than
  // two (20,000 <= 25,000) but not three (30,000); below 10,000 samples none may.
  EXPECT_LE(beyondTwo * 10000, ours.size()) << beyondTwo << " samples differ by more than two";
}

double MeanDifference(const Bytes& a, const Bytes& b) {
  // 0 also stands for empty or unequally long inputs, so the result measures likeness only once
  // the caller knows that the sizes match.
  if (a.empty() || a.size() != b.size()) return 0;
  double sum = 0;
  for (std::size_t i = 0; i < a.size(); ++i) sum += std::abs(int(a[i]) - int(b[i]));
  return sum / static_cast<double>(a.size());
}

}  // namespace pixeltest
