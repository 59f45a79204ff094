// Conformance with DCMTK over the shared sample files: every file in a syntax
// this library reads, and that DCMTK's dcmdump reads, is listed by dicomlist
// (whole and header only) with the tags, VRs, lengths and values dcmdump shows;
// saving it gives back the bytes read; converting it between implicit and
// explicit VR little endian keeps its values. Differences that are known and
// explained are listed in kKnownDifferences below.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "DicomBytes.h"
#include "dicom/elements/TanDDE.h"
#include "dicom/files/TanDicomFileObject.h"
#include "dicom/encoding/TanIODFactory.h"
#include "dicom/encoding/TanTransferSyntax.h"
#include "dicomlist/Listing.h"

using namespace QVN_dicom;
using namespace testbytes;

namespace {

struct Sample {
  std::string name;
  std::string path;
  std::string syntax;
  int dcmdumpRc = -1;
  int gdcmdumpRc = -1;
};

const std::set<std::string> kReadable = {kUIDImplicitLE,   kUIDExplicitLE, kUIDExplicitBE,  kUIDJpegLossless,
                                         kUIDJpegLosslessAnyPredictor, kUIDRle, kUIDJpegBaseline};

// Files in a syntax we read that DCMTK reads but this library refuses, and why.
// File name, why, and the reason our message gives.
const std::map<std::string, std::pair<std::string, std::string>> kRefused = {
    {"pydicom__test_files_dicomdirtests_DICOMDIR-nooffset",
     {"its last directory record item states 248 bytes, but the file ends 24 bytes earlier (DCMTK reads what is "
      "there)",
      "Unable to make DDE. (0004,1220) at byte 54: the element is malformed."}},
};

// Differences between our listing and dcmdump's that are expected.
enum Known {
  kZeroPadding,        // DCMTK lists zero bytes after the last element as an element (0000,0000)
  kDuplicateTag,       // DCMTK keeps one of two elements with the same tag; we keep both
  kEncapsulatedVR,     // DCMTK shows encapsulated Pixel Data as OB whatever VR the file states
  kOffsetVR,           // DCMTK's internal VR "up" of directory record offsets is UL
  kUnknownImplicitVR,  // DCMTK shows "??" for an implicit element it does not know; we say UN
  kImplicitDictionary, // implicit VR: the two dictionaries differ (DCMTK's private dictionaries,
                       // US-or-SS tags resolved by Pixel Representation)
  kOddLength,          // DCMTK pads an odd value length to even on reading; we keep it as read
  kUNSequence,         // UN of undefined length read as a sequence: DCMTK names its VR SQ
  kKnownCount
};

const char* const kKnownDifferences[kKnownCount] = {
    "zero padding after the last element listed by DCMTK as (0000,0000)",
    "duplicate tag: DCMTK keeps one element",
    "encapsulated Pixel Data shown as OB by DCMTK",
    "directory offsets shown with DCMTK's internal VR up",
    "implicit element unknown to DCMTK shown as ??",
    "implicit VR taken from a different dictionary",
    "odd value length padded to even by DCMTK",
    "UN of undefined length shown as SQ by DCMTK",
};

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

std::vector<Sample> LoadSamples() {
  std::vector<Sample> samples;
  std::ifstream in(SampleFile("REFERENCE.tsv"));
  std::string line;
  if (!std::getline(in, line)) return samples;
  const std::vector<std::string> header = SplitTabs(line);
  auto column = [&](const char* name) {
    return static_cast<std::size_t>(std::find(header.begin(), header.end(), name) - header.begin());
  };
  const std::size_t name = column("name"), ts = column("ts"), dcm = column("dcmdump_rc"), gdcm = column("gdcmdump_rc");
  while (std::getline(in, line)) {
    const std::vector<std::string> cells = SplitTabs(line);
    if (cells.size() < header.size()) continue;
    Sample s;
    s.name = cells[name];
    s.syntax = cells[ts];
    s.dcmdumpRc = std::atoi(cells[dcm].c_str());
    s.gdcmdumpRc = cells[gdcm].empty() ? -1 : std::atoi(cells[gdcm].c_str());
    // Listed at start-up: only the file's place is looked up here, its bytes
    // are read by the test that takes it.
    s.path = SampleFile("files/" + s.name);
    std::error_code missing;
    if (!std::filesystem::is_regular_file(s.path, missing)) s.path = SampleFile("derived/" + s.name);
    samples.push_back(s);
  }
  return samples;
}

void PrintTo(const Sample& s, std::ostream* out) { *out << s.name; }

const std::vector<Sample>& AllSamples() {
  static const std::vector<Sample> samples = LoadSamples();
  return samples;
}

// The files of the conformance table: a syntax we read, and DCMTK reads them.
std::vector<Sample> ConformanceSamples() {
  std::vector<Sample> out;
  for (const Sample& s : AllSamples())
    if (s.dcmdumpRc == 0 && kReadable.count(s.syntax) && !kRefused.count(s.name)) out.push_back(s);
  return out;
}

struct Row {
  std::string tag;  // "0008,0060", upper case
  std::string vr;
  std::string length;  // decimal or "u/l"
  std::string value;
  bool loaded = true;  // false: dcmdump did not load the value
};

std::string Unescape(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x' && std::isxdigit(static_cast<unsigned char>(text[i + 2])) &&
        std::isxdigit(static_cast<unsigned char>(text[i + 3]))) {
      out.push_back(static_cast<char>(std::stoi(text.substr(i + 2, 2), nullptr, 16)));
      i += 3;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string TrimText(const std::string& s) {
  std::size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= 0x20) ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= 0x20) --e;
  return s.substr(b, e - b);
}

// Rows of a dicomlist listing.
std::vector<Row> ParseListing(const std::string& text) {
  std::vector<Row> rows;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    const std::vector<std::string> c = SplitTabs(line);
    if (c.size() != 5 || c[0].size() != 11) {
      ADD_FAILURE() << "not a listing row: " << line;
      continue;
    }
    Row r;
    r.tag = c[0].substr(1, 9);
    r.vr = c[1];
    r.length = c[2] == "FFFFFFFFh" ? "u/l" : c[2];
    r.value = Unescape(c[4]);
    rows.push_back(r);
  }
  return rows;
}

// Rows of dcmdump's listing. A value that holds line breaks continues on the
// following lines, up to the line that ends with the length column.
std::vector<Row> ParseDcmdump(const std::string& text) {
  static const std::regex start(R"(^\s*\(([0-9a-f]{4}),([0-9a-f]{4})\) (\S\S) )");
  static const std::regex complete(R"(# *(u/l|\d+), *\d+ [^\n]*$)");
  std::vector<std::string> entries;
  bool open = false;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (open) {
      entries.back() += "\n" + line;
    } else if (std::regex_search(line, start)) {
      entries.push_back(line);
    } else {
      continue;
    }
    open = !std::regex_search(line, complete);
  }
  std::vector<Row> rows;
  for (const std::string& entry : entries) {
    std::smatch head, tail;
    std::regex_search(entry, head, start);
    if (!std::regex_search(entry, tail, complete)) continue;
    Row r;
    r.tag = Upper(head[1].str() + "," + head[2].str());
    r.vr = head[3].str();
    r.length = tail[1].str();
    const auto from = static_cast<std::size_t>(head.length(0));
    const auto to = static_cast<std::size_t>(tail.position(0));
    std::string value = TrimText(entry.substr(from, to - from));
    if (value.find("for re-encod") != std::string::npos) continue;  // DCMTK's own delimiters
    if (value == "(no value available)") value.clear();
    else if (value == "(not loaded)") r.loaded = false;
    else if (value.size() >= 2 && value.front() == '[' && value.back() == ']') value = value.substr(1, value.size() - 2);
    r.value = value;
    rows.push_back(r);
  }
  return rows;
}

bool IsText(const std::string& vr) {
  static const std::set<std::string> k = {"AE", "AS", "CS", "DA", "DS", "DT", "IS", "LO", "LT",
                                          "PN", "SH", "ST", "TM", "UI", "UT", "UC", "UR"};
  return k.count(vr) > 0;
}
bool IsInteger(const std::string& vr) { return vr == "US" || vr == "SS" || vr == "UL" || vr == "SL" || vr == "up"; }
bool IsReal(const std::string& vr) { return vr == "FL" || vr == "FD"; }

std::vector<std::string> SplitOn(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t at = text.find(separator, start);
    parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) return parts;
    start = at + 1;
  }
}

// Our numbers are joined by "|" (at most 46, then "..."), DCMTK's by "\".
bool SameNumbers(const std::string& ours, const std::string& theirs, bool real) {
  std::vector<std::string> a = SplitOn(ours, '|');
  const std::vector<std::string> b = SplitOn(theirs, '\\');
  if (ours.empty() || theirs.empty()) return ours.empty() && theirs.empty();
  if (!a.empty() && a.back() == "...") {
    a.pop_back();
    if (b.size() < a.size()) return false;
  } else if (a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!real) {
      if (a[i] != b[i]) return false;
      continue;
    }
    const double x = std::strtod(a[i].c_str(), nullptr), y = std::strtod(b[i].c_str(), nullptr);
    if (std::isnan(x) && std::isnan(y)) continue;
    if (std::fabs(x - y) > 1e-6 * std::max(1.0, std::fabs(y))) return false;
  }
  return true;
}

// Pairs of positions (ours, theirs) with equal tags, by longest common subsequence.
std::vector<std::pair<int, int>> Align(const std::vector<Row>& a, const std::vector<Row>& b) {
  const std::size_t n = a.size(), m = b.size();
  std::vector<std::uint16_t> lcs((n + 1) * (m + 1), 0);
  auto at = [&](std::size_t i, std::size_t j) -> std::uint16_t& { return lcs[i * (m + 1) + j]; };
  for (std::size_t i = n; i-- > 0;)
    for (std::size_t j = m; j-- > 0;)
      at(i, j) = a[i].tag == b[j].tag ? static_cast<std::uint16_t>(at(i + 1, j + 1) + 1)
                                      : std::max(at(i + 1, j), at(i, j + 1));
  std::vector<std::pair<int, int>> pairs;
  std::size_t i = 0, j = 0;
  while (i < n && j < m) {
    if (a[i].tag == b[j].tag) pairs.emplace_back(static_cast<int>(i++), static_cast<int>(j++));
    else if (at(i + 1, j) >= at(i, j + 1)) ++i;
    else ++j;
  }
  return pairs;
}

struct Comparison {
  std::vector<std::string> failures;
  std::set<Known> used;
};

// Compares our rows with dcmdump's rows of the same file.
Comparison Compare(const std::vector<Row>& ours, const std::vector<Row>& theirs, bool implicitVR) {
  Comparison c;
  const auto pairs = Align(ours, theirs);
  std::vector<bool> ourMatched(ours.size()), theirMatched(theirs.size());
  for (auto [i, j] : pairs) ourMatched[static_cast<std::size_t>(i)] = theirMatched[static_cast<std::size_t>(j)] = true;
  for (std::size_t i = 0; i < ours.size(); ++i) {
    if (ourMatched[i]) continue;
    if (i > 0 && ours[i - 1].tag == ours[i].tag) c.used.insert(kDuplicateTag);
    else c.failures.push_back("only in our listing: (" + ours[i].tag + ") " + ours[i].vr + " " + ours[i].length);
  }
  for (std::size_t j = 0; j < theirs.size(); ++j) {
    if (theirMatched[j]) continue;
    if (theirs[j].tag == "0000,0000" && theirs[j].length == "0") c.used.insert(kZeroPadding);
    else c.failures.push_back("only in dcmdump's listing: (" + theirs[j].tag + ") " + theirs[j].vr + " " + theirs[j].length);
  }
  for (auto [i, j] : pairs) {
    const Row& a = ours[static_cast<std::size_t>(i)];
    const Row& b = theirs[static_cast<std::size_t>(j)];
    const std::string where = "(" + a.tag + ") row " + std::to_string(i) + ": ";
    std::string ourVR = a.vr == "no" || a.vr == "NO" ? "na" : a.vr;
    std::string theirVR = b.vr == "pi" ? "na" : b.vr;
    bool compareValue = true;
    if (ourVR != theirVR) {
      if (a.tag == "7FE0,0010" && a.length == "u/l" && theirVR == "OB") c.used.insert(kEncapsulatedVR);
      else if (theirVR == "up" && ourVR == "UL") c.used.insert(kOffsetVR);
      else if (theirVR == "??" && ourVR == "UN") c.used.insert(kUnknownImplicitVR), compareValue = false;
      else if (ourVR == "UN" && theirVR == "SQ" && a.length == "u/l") c.used.insert(kUNSequence);
      else if (implicitVR) c.used.insert(kImplicitDictionary), compareValue = false;
      else c.failures.push_back(where + "VR " + a.vr + " against " + b.vr);
    }
    if (a.length != b.length) {
      const long x = std::atol(a.length.c_str()), y = std::atol(b.length.c_str());
      if (a.length != "u/l" && b.length != "u/l" && (x & 1) && y == x + 1) c.used.insert(kOddLength);
      else c.failures.push_back(where + "length " + a.length + " against " + b.length);
    }
    if (!compareValue || !b.loaded) continue;
    const std::string& vr = theirVR == "up" ? theirVR : ourVR;
    if (IsText(vr) && IsText(theirVR)) {
      if (TrimText(a.value) != TrimText(b.value))
        c.failures.push_back(where + "value [" + a.value + "] against [" + b.value + "]");
    } else if ((IsInteger(vr) || IsReal(vr)) && (IsInteger(theirVR) || IsReal(theirVR))) {
      if (!SameNumbers(a.value, b.value, IsReal(vr)))
        c.failures.push_back(where + "value [" + a.value + "] against [" + b.value + "]");
    }
  }
  return c;
}

std::string ParamName(const testing::TestParamInfo<Sample>& info) {
  std::string name;
  for (char ch : info.param.name) name.push_back(std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_');
  return name;
}

std::string DcmdumpCommand(const std::string& path) {
  return "dcmdump -q -Un +L -M " + Quote(path) + " 2>/dev/null";
}

// Looked up once for all the files.
bool HaveTools() {
  static const bool have = HaveProgram("dcmdump") && HaveProgram("gdcminfo");
  return have;
}

class DcmtkConformance : public testing::TestWithParam<Sample> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(HaveTools()) << "dcmdump and gdcminfo are needed: the test command installs them";
  }
};

}  // namespace

namespace {

// dicomlist's listing (called here rather than started once per file) is the
// one dcmdump gives.
void CheckListing(const Sample& s, const std::vector<Row>& theirs) {
  std::string listing;
  ASSERT_EQ(dicomlist::AppendFileListing(s.path, false, listing), "") << "dicomlist failed";
  const std::vector<Row> ours = ParseListing(listing);
  const Comparison c = Compare(ours, theirs, s.syntax == kUIDImplicitLE);
  for (const std::string& f : c.failures) ADD_FAILURE() << f;
  for (Known k : c.used)
    testing::Test::RecordProperty(std::string("known_difference_") + std::to_string(k), kKnownDifferences[k]);
}

// A header read holds the part of the whole read before the Pixel Data.
void CheckHeaderRead(const Sample& s) {
  TanDicomFileObject whole, header;
  ASSERT_EQ(whole.ReadFile(s.path), "");
  ASSERT_EQ(header.ReadHeader(s.path), "");
  ASSERT_EQ(header.FMeta.ByteLength(), whole.FMeta.ByteLength());
  EXPECT_EQ(header.FType, whole.FType);
  // The header holds the elements of the whole read that lie wholly in the
  // window and come before the Pixel Data, in the same order and sizes.
  std::uint64_t end = 132 + whole.FMeta.ByteLength();
  int expected = 0;
  for (; expected < whole.FData.Count(); ++expected) {
    const iDDE* e = whole.FData.At(expected);
    end += e->TotalSize();
    if (e->Tag() > 0x7FE00000u || end > TanDicomFileObject::kHeaderWindow) break;
  }
  ASSERT_EQ(header.FData.Count(), expected);
  for (int i = 0; i < expected; ++i) {
    EXPECT_EQ(header.FData.At(i)->Tag(), whole.FData.At(i)->Tag());
    EXPECT_EQ(header.FData.At(i)->TotalSize(), whole.FData.At(i)->TotalSize());
  }
}

// Saving the file read gives back its bytes, and DCMTK and GDCM read the result.
void CheckSave(const Sample& s) {
  const auto input = ReadBytes(s.path);
  ASSERT_TRUE(input);
  TanDicomFileObject file;
  ASSERT_EQ(file.ReadFile(s.path), "");
  const iDDE* length = file.FMeta.Find(0x00020000);
  const bool consistent = length && length->GetULong() == file.FMeta.ByteLength() - length->TotalSize();
  const std::size_t metaEnd = 132 + file.FMeta.ByteLength();
  const std::size_t dataEnd = metaEnd + file.FData.ByteLength();
  ASSERT_LE(dataEnd, input->size());
  for (std::size_t i = dataEnd; i < input->size(); ++i) ASSERT_EQ((*input)[i], 0) << "trailing byte at " << i;

  TempDir dir;
  const std::string out = dir.File("saved.dcm");
  ASSERT_TRUE(file.Save(out)) << file.GetSaveError();
  const auto saved = ReadBytes(out);
  ASSERT_TRUE(saved);
  EXPECT_TRUE(std::all_of(saved->begin(), saved->begin() + 128, [](unsigned char b) { return b == 0; }));
  if (consistent) {
    ASSERT_EQ(saved->size(), dataEnd);
    EXPECT_TRUE(std::equal(saved->begin() + 128, saved->end(), input->begin() + 128)) << "the bytes differ";
  } else {
    // The meta group was brought in line; the data set is as read.
    const std::size_t savedMeta = saved->size() - file.FData.ByteLength();
    EXPECT_TRUE(std::equal(saved->begin() + static_cast<std::ptrdiff_t>(savedMeta), saved->end(),
                           input->begin() + static_cast<std::ptrdiff_t>(metaEnd)));
  }
  std::string messages;
  EXPECT_EQ(RunCommand("dcmdump -q " + Quote(out) + " 2>&1 >/dev/null", &messages), 0) << messages;
  EXPECT_EQ(messages.find("E: "), std::string::npos) << messages;
  // gdcminfo answers our file as it answers the file that was read (a file
  // equal to the one read byte for byte has its answer already).
  if (*saved != *input) {
    EXPECT_EQ(RunCommand("gdcminfo " + Quote(out) + " >/dev/null 2>&1"),
              RunCommand("gdcminfo " + Quote(s.path) + " >/dev/null 2>&1"));
  }
}

// Converted between implicit and explicit VR little endian and saved, the file
// lists with the same values.
void CheckConversion(const Sample& s, std::vector<Row> a) {
  const std::uint8_t to = s.syntax == kUIDImplicitLE ? TS_EXPLICIT_LE : TS_IMPLICIT_LE;
  TanDicomFileObject file;
  ASSERT_EQ(file.ReadFile(s.path), "");
  TanDicomFileObject converted;
  converted.FData.SetType(to);
  TanIODFactory factory(to);
  ASSERT_TRUE(factory.Get()->ConvertIOD(converted.FData, file.FData, false)) << factory.Get()->GetLastError();
  TempDir dir;
  const std::string out = dir.File("converted.dcm");
  ASSERT_TRUE(converted.Save(out)) << converted.GetSaveError();

  std::string after;
  ASSERT_EQ(RunCommand("dcmdump -q -Un +L -M " + Quote(out) + " 2>&1", &after), 0) << after;
  EXPECT_EQ(after.find("E: "), std::string::npos);
  std::vector<Row> b = ParseDcmdump(after);
  // Group lengths other than the meta group's are not carried over; the meta
  // group is new.
  // Converted sequences and items have defined lengths, so their delimiters go.
  auto dropped = [](const Row& r) {
    return r.tag.substr(5) == "0000" || r.tag.rfind("0002,", 0) == 0 || r.tag == "FFFE,E00D" || r.tag == "FFFE,E0DD";
  };
  a.erase(std::remove_if(a.begin(), a.end(), dropped), a.end());
  b.erase(std::remove_if(b.begin(), b.end(), dropped), b.end());
  for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
    ASSERT_TRUE(i < a.size() && i < b.size() && a[i].tag == b[i].tag)
        << "row " << i << ": " << (i < a.size() ? a[i].tag : "end") << " against " << (i < b.size() ? b[i].tag : "end");
    if (!a[i].loaded || !b[i].loaded || a[i].vr != b[i].vr) continue;
    if (IsText(a[i].vr)) {
      EXPECT_EQ(TrimText(a[i].value), TrimText(b[i].value)) << a[i].tag;
    } else if (a[i].vr != "SQ" && a[i].vr != "na") {
      EXPECT_EQ(a[i].value, b[i].value) << a[i].tag;
    }
  }
}

}  // namespace

TEST_P(DcmtkConformance, ReadsListsSavesAndConvertsLikeDcmtk) {
  const Sample& s = GetParam();
  std::string reference;
  ASSERT_EQ(RunCommand(DcmdumpCommand(s.path), &reference), 0);
  const std::vector<Row> theirs = ParseDcmdump(reference);
  ASSERT_FALSE(theirs.empty());
  {
    SCOPED_TRACE("listing");
    CheckListing(s, theirs);
  }
  {
    SCOPED_TRACE("header read");
    CheckHeaderRead(s);
  }
  {
    SCOPED_TRACE("save");
    CheckSave(s);
  }
  if (s.syntax == kUIDImplicitLE || s.syntax == kUIDExplicitLE) {
    SCOPED_TRACE("conversion");
    CheckConversion(s, theirs);
  }
}

INSTANTIATE_TEST_SUITE_P(SampleFiles, DcmtkConformance, testing::ValuesIn(ConformanceSamples()), ParamName);

TEST(DcmtkConformanceRefusals, FilesInOtherSyntaxesAreRefusedWithTheUnsupportedMessage) {
  int refused = 0;
  for (const Sample& s : AllSamples()) {
    if (s.syntax.empty() || kReadable.count(s.syntax)) continue;
    SCOPED_TRACE(s.name);
    TanDicomFileObject file;
    const std::string expected =
        "The file \"" + s.path + "\" has an unsupported representation type (" + s.syntax + ") .";
    EXPECT_EQ(file.ReadHeader(s.path), expected);
    EXPECT_EQ(file.ReadFile(s.path), expected);
    ++refused;
  }
  EXPECT_GT(refused, 0);
}

TEST(DcmtkConformanceRefusals, KnownRefusalsFailWithTheContentMessage) {
  for (const auto& [name, why] : kRefused) {
    SCOPED_TRACE(name + ": " + why.first);
    const std::string path = SampleFile("files/" + name);
    TanDicomFileObject file;
    EXPECT_EQ(file.ReadFile(path), "Unable to read a content of the file \"" + path + "\" (" + why.second + ").");
  }
}

TEST(DcmtkConformanceRefusals, FilesDcmtkCannotReadFailCleanly) {
  for (const Sample& s : AllSamples()) {
    if (s.dcmdumpRc == 0 || !kReadable.count(s.syntax)) continue;
    SCOPED_TRACE(s.name);
    TanDicomFileObject file;
    EXPECT_NE(file.ReadFile(s.path), "");
  }
}
