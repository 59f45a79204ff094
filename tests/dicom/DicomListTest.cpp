// The dicomlist harness: options, listings of one or several files, messages
// and exit status.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "DicomBytes.h"
#include "dicom/encoding/TanTransferSyntax.h"

using namespace testbytes;

namespace {

// std::getline yields no extra empty line after a final newline, so the result's size is the
// number of rows printed.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

struct Outcome {
  int status;
  std::string out;
  std::string err;
};

// Runs the tool through a shell command line, so file names in `arguments` must already be quoted.
// Standard error goes to a file in `dir`, which keeps it apart from the rows captured in `out`; if
// that file can't be read, `err` stays empty.
Outcome DicomList(const std::string& arguments, const TempDir& dir) {
  Outcome r;
  const std::string err = dir.File("stderr.txt");
  r.status = RunCommand(Quote(DicomListPath()) + " " + arguments + " 2>" + Quote(err), &r.out);
  const Bytes text = ReadBytes(err).value_or(Bytes());
  r.err.assign(text.begin(), text.end());
  return r;
}

}  // namespace

TEST(DicomList, ListsWholeOrHeaderOnlyFiveColumnsARow) {
  TempDir dir;
  const Bytes data = Join({Explicit(0x0008, 0x0060, "CS", Text("MR")),
                           Explicit(0x0010, 0x0010, "PN", Text("TAB\tAND\nLINE")),
                           Explicit(0x0028, 0x0010, "US", U16(512)), Explicit(0x7FE0, 0x0010, "OW", Bytes(4, 0))});
  const std::string path = dir.File("a.dcm");
  ASSERT_TRUE(WriteBytes(path, Part10(Meta(QVN_dicom::kUIDExplicitLE), data)));

  const Outcome whole = DicomList(Quote(path), dir);
  ASSERT_EQ(whole.status, 0) << whole.err;
  const std::vector<std::string> rows = Lines(whole.out);
  ASSERT_EQ(rows.size(), 7u + 4u);  // the meta group of seven, then the data set
  // The group length element takes 12 bytes, 8 of header and 4 of value, and counts only the bytes
  // that follow it.
  EXPECT_EQ(rows[0], "(0002,0000)\tUL\t4\tFile Meta Information Group Length\t" + std::to_string(Meta("1.2.840.10008.1.2.1").size() - 12));
  EXPECT_EQ(rows[7], "(0008,0060)\tCS\t2\tModality\tMR");
  // Control characters in a value are written as \xNN: every row stays one line.
  EXPECT_EQ(rows[8].substr(rows[8].rfind('\t') + 1), "TAB\\x09AND\\x0ALINE");
  EXPECT_EQ(rows[9], "(0028,0010)\tUS\t2\tRows\t512");
  // The four bytes of pixels are counted in the length column, but the value column stays empty.
  EXPECT_EQ(rows[10], "(7FE0,0010)\tOW\t4\tPixel Data\t");

  const Outcome header = DicomList("--header " + Quote(path), dir);
  ASSERT_EQ(header.status, 0);
  // Pixel Data is the last row here, so the header listing must equal the whole one less that row.
  EXPECT_EQ(Lines(header.out), std::vector<std::string>(rows.begin(), rows.end() - 1));
}

TEST(DicomList, NamesEachFileWhenSeveralAreGivenAndReportsFailures) {
  TempDir dir;
  const std::string good = dir.File("good.dcm");
  ASSERT_TRUE(WriteBytes(good, Part10(Meta(QVN_dicom::kUIDImplicitLE), Implicit(0x0008, 0x0060, Text("CT")))));
  const std::string bad = dir.File("bad.dcm");
  // 200 zero bytes are long enough for the 128-byte preamble and the prefix, so the file is
  // refused for its content and not for being short.
  ASSERT_TRUE(WriteBytes(bad, Bytes(200, 0)));

  // The bad file stands in the middle, to show that a failure doesn't stop the files after it.
  const Outcome r = DicomList(Quote(good) + " " + Quote(bad) + " " + Quote(good), dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "The file \"" + bad + "\" doesn't correspond with DICOM 3.0.\n");
  const std::vector<std::string> lines = Lines(r.out);
  // The bad file adds nothing to standard output, not even its name line. Each good one gives 9
  // lines: name, seven meta rows, one data row.
  ASSERT_EQ(lines.size(), 2u * (1 + 7 + 1));
  EXPECT_EQ(lines[0], "== " + good);
  // The file is implicit VR, so CS is not in its data set.
  EXPECT_EQ(lines[8], "(0008,0060)\tCS\t2\tModality\tCT");
  EXPECT_EQ(lines[9], "== " + good);

  const Outcome one = DicomList(Quote(good), dir);
  EXPECT_EQ(one.status, 0);
  EXPECT_EQ(Lines(one.out).size(), 8u);  // no name line for a single file
}

TEST(DicomList, UsageErrors) {
  TempDir dir;
  // No argument at all, an option without a file, and an unknown option. Status 2 keeps these
  // apart from the 1 of an unreadable file.
  for (const char* arguments : {"", "--header", "--no-such-option x.dcm"}) {
    SCOPED_TRACE(arguments);
    const Outcome r = DicomList(arguments, dir);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("usage: dicomlist"), std::string::npos);
    EXPECT_EQ(r.out, "");
  }
  const Outcome help = DicomList("--help", dir);
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("usage: dicomlist"), std::string::npos);
}
