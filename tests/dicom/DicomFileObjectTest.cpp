#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "DicomBytes.h"
#include "dicom/elements/TanDDE.h"
#include "dicom/encoding/TanDDEFactory.h"
#include "dicom/files/TanDicomFileObject.h"
#include "dicom/encoding/TanIODFactory.h"
#include "dicom/encoding/TanTransferSyntax.h"

using namespace QVN_dicom;
using namespace testbytes;

namespace {

const Bytes kModality = Explicit(0x0008, 0x0060, "CS", Text("MR"));
const Bytes kName = Explicit(0x0010, 0x0010, "PN", Text("DOE^JOHN"));
const Bytes kRows = Explicit(0x0028, 0x0010, "US", U16(4));
const Bytes kPixels = Explicit(0x7FE0, 0x0010, "OW", Bytes(32, 0x5A));

std::string Q(const std::string& path) { return "\"" + path + "\""; }

std::vector<std::uint32_t> Tags(const TanDDESet& s) {
  std::vector<std::uint32_t> out;
  for (int i = 0; i < s.Count(); ++i) out.push_back(s.At(i)->Tag());
  return out;
}

// A file whose data set is `data` in explicit VR little endian.
std::string WriteFile(const TempDir& dir, const std::string& name, const Bytes& bytes) {
  const std::string path = dir.File(name);
  EXPECT_TRUE(WriteBytes(path, bytes));
  return path;
}

}  // namespace

TEST(TanPreamble, HoldsTheBytesReadButWritesZerosAndThePrefix) {
  TanPreamble fresh;
  EXPECT_EQ(fresh.GetPrefix(), "DICM");
  EXPECT_TRUE(fresh.IsDicom());
  Bytes read(132, 0xEE);
  read[128] = 'D', read[129] = 'I', read[130] = 'C', read[131] = 'X';
  TanPreamble p(read.data());
  EXPECT_EQ(p.GetPrefix(), "DICX");
  EXPECT_FALSE(p.IsDicom());
  EXPECT_EQ(Bytes(p.FBytes, p.FBytes + 132), read);
  Bytes out(132, 0x77);
  p.Write(out.data());
  EXPECT_EQ(out, Join({Bytes(128, 0), Text("DICM")}));
  p.Assign(nullptr);
  EXPECT_TRUE(p.IsDicom());
}

TEST(TanDicomFileObject, EachFailureHasItsMessage) {
  TempDir dir;
  const Bytes good = Part10(Meta(kUIDExplicitLE), Join({kModality, kName}));
  const Bytes badMetaOrder =
      Part10(Join({Explicit(0x0002, 0x0010, "UI", Text("1.2.840.10008.1.2.1")), Explicit(0x0002, 0x0001, "OB", {0, 1})}),
             kModality);
  const Bytes noUID = Part10(Explicit(0x0002, 0x0001, "OB", {0, 1}), kModality);
  Bytes noPrefix = good;
  noPrefix[131] = 'X';
  const struct {
    const char* name;
    Bytes bytes;  // none: the file is not made
    std::string message;  // with NAME standing for the quoted path
    bool headerToo;
  } cases[] = {
      {"missing", {}, "Unable to open the file NAME to read.", true},
      {"empty", {}, "The file NAME is empty.", true},
      {"short", Bytes(131, 0), "The file NAME doesn't correspond with DICOM 3.0.", true},
      {"prefix", noPrefix, "The file NAME doesn't correspond with DICOM 3.0.", true},
      {"metaorder", badMetaOrder,
       "Unable to read a header of the file NAME (Unrecognized or unexpected DDE. (0002,0001) follows (0002,0010).).",
       true},
      {"nouid", noUID, "Transfer Syntax UID is not presented for the file NAME .", true},
      {"j2k", Part10(Meta("1.2.840.10008.1.2.4.91"), kModality),
       "The file NAME has an unsupported representation type (1.2.840.10008.1.2.4.91) .", true},
      {"jpegls", Part10(Meta("1.2.840.10008.1.2.4.80"), kModality),
       "The file NAME has an unsupported representation type (1.2.840.10008.1.2.4.80) .", true},
      {"order", Part10(Meta(kUIDExplicitLE), Join({kName, kModality})),
       "Unable to read a content of the file NAME (Unrecognized or unexpected DDE. (0008,0060) follows (0010,0010).).",
       true},
      {"cut", Part10(Meta(kUIDExplicitLE), Join({kModality, kName, Bytes(kPixels.begin(), kPixels.end() - 7)})),
       "Unable to read a content of the file NAME (Unable to make DDE. (7FE0,0010) at byte 26: the element runs past "
       "the end of the data.).",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.File(c.name);
    if (std::string(c.name) == "empty") {
      ASSERT_TRUE(WriteBytes(path, {}));
    } else if (!c.bytes.empty()) {
      ASSERT_TRUE(WriteBytes(path, c.bytes));
    }
    std::string expected = c.message;
    expected.replace(expected.find("NAME"), 4, Q(path));
    TanDicomFileObject whole;
    EXPECT_EQ(whole.ReadFile(path), expected);
    TanDicomFileObject header;
    EXPECT_EQ(header.ReadHeader(path), c.headerToo ? expected : "");
  }
  TanDicomFileObject folder;
  EXPECT_EQ(folder.ReadFile(dir.Path()), "Unable to open the file " + Q(dir.Path()) + " to read.");
}

TEST(TanDicomFileObject, AFailedReadKeepsWhatWasParsed) {
  TempDir dir;
  const std::string path = WriteFile(dir, "f", Part10(Meta(kUIDExplicitLE), Join({kName, kModality, kRows})));
  TanDicomFileObject file;
  EXPECT_NE(file.ReadFile(path), "");
  EXPECT_EQ(file.FType, TS_EXPLICIT_LE);
  EXPECT_EQ(file.FMeta.Count(), 7);
  EXPECT_EQ(Tags(file.FData), (std::vector<std::uint32_t>{0x00100010, 0x00080060}));

  const std::string j2k = WriteFile(dir, "j", Part10(Meta("1.2.840.10008.1.2.4.91"), kModality));
  EXPECT_NE(file.ReadFile(j2k), "");
  EXPECT_EQ(file.FType, 0);
  EXPECT_TRUE(file.FData.IsEmpty());  // the next read started by clearing
  EXPECT_EQ(file.GetTransferSyntaxType(), 0);
}

TEST(TanDicomFileObject, ReadsWholeOrUpToThePixelData) {
  TempDir dir;
  const Bytes data = Join({kModality, kName, kRows, Explicit(0x7FE0, 0x0000, "UL", U32(44)), kPixels,
                           Explicit(0xFFFA, 0xFFFA, "SQ", {})});
  const std::string path = WriteFile(dir, "f", Part10(Meta(kUIDExplicitLE), data));
  TanDicomFileObject whole;
  ASSERT_EQ(whole.ReadFile(path), "");
  EXPECT_EQ(whole.FType, TS_EXPLICIT_LE);
  EXPECT_EQ(whole.GetTransferSyntaxType(), TS_EXPLICIT_LE);
  EXPECT_EQ(whole.FData.GetType(), TS_EXPLICIT_LE);
  EXPECT_EQ(whole.FData.GetUID(), kUIDExplicitLE);
  EXPECT_EQ(whole.FMeta.GetType(), TS_EXPLICIT_LE);
  EXPECT_EQ(whole.FData.Count(), 6);
  EXPECT_EQ(whole.FData.ByteLength(), data.size());
  TanDicomFileObject header;
  ASSERT_EQ(header.ReadHeader(path), "");
  EXPECT_EQ(Tags(header.FData), (std::vector<std::uint32_t>{0x00080060, 0x00100010, 0x00280010, 0x7FE00000}));
  header.Clear();
  EXPECT_TRUE(header.FData.IsEmpty());
  EXPECT_TRUE(header.FMeta.IsEmpty());
  EXPECT_EQ(header.FData.GetType(), TS_EXPLICIT_LE);  // codes stay
}

TEST(TanDicomFileObject, AHeaderReadSeesOnlyTheFirst100KiB) {
  TempDir dir;
  const Bytes before = Join({kModality, kName, kRows});
  const Bytes nested = Join({Explicit(0x0040, 0xA730, "SQ", {}, kUndefined),
                             Item(Join({Explicit(0x0040, 0xA160, "UT", Bytes(60000, 'x')),
                                        Explicit(0x0040, 0xA730, "SQ", {}, kUndefined),
                                        Item(Explicit(0x0040, 0xA160, "UT", Bytes(60000, 'y')), true), SequenceEnd()}),
                                  true),
                             SequenceEnd()});
  for (const Bytes& big : {Explicit(0x0029, 0x1001, "OB", Bytes(120000, 1)), nested}) {
    const std::string path = WriteFile(dir, "f", Part10(Meta(kUIDExplicitLE), Join({before, big, kPixels})));
    TanDicomFileObject header;
    ASSERT_EQ(header.ReadHeader(path), "");
    EXPECT_EQ(Tags(header.FData), (std::vector<std::uint32_t>{0x00080060, 0x00100010, 0x00280010}));
    TanDicomFileObject whole;
    ASSERT_EQ(whole.ReadFile(path), "");
    EXPECT_EQ(whole.FData.Count(), 5);
  }
}

// A header read looks at the first part of the window first; headers that end
// right before, at or after the end of that part read as from the whole window.
TEST(TanDicomFileObject, HeadersAroundTheFirstPartOfTheWindow) {
  TempDir dir;
  const std::size_t part = TanDicomFileObject::kHeaderFirstPart;
  const Bytes meta = Meta(kUIDExplicitLE);
  const std::size_t before = 132 + meta.size() + kModality.size() + 12;  // up to the value of the big element
  for (std::ptrdiff_t shift = -14; shift <= 14; ++shift) {
    SCOPED_TRACE(shift);
    // Rows ends `shift` bytes after the end of the first part.
    const std::size_t value = part + static_cast<std::size_t>(shift) - before - kRows.size();
    const Bytes data = Join({kModality, Explicit(0x0019, 0x1001, "OB", Bytes(value, 0)), kRows, kPixels});
    const std::string path = WriteFile(dir, "f", Part10(meta, data));
    TanDicomFileObject header;
    ASSERT_EQ(header.ReadHeader(path), "");
    EXPECT_EQ(Tags(header.FData), (std::vector<std::uint32_t>{0x00080060, 0x00191001, 0x00280010}));
  }
  // A meta group longer than the first part.
  const Bytes bigMeta = Join({Meta(kUIDExplicitLE), Explicit(0x0002, 0x0102, "OB", Bytes(part, 7))});
  const std::string path = WriteFile(dir, "m", Part10(bigMeta, Join({kModality, kRows, kPixels})));
  TanDicomFileObject header;
  ASSERT_EQ(header.ReadHeader(path), "");
  EXPECT_EQ(header.FMeta.Count(), 8);
  EXPECT_EQ(Tags(header.FData), (std::vector<std::uint32_t>{0x00080060, 0x00280010}));

  // An element after the meta group's own, cut by the first part's end, whose
  // bytes, read as a big endian data set, make an element and then the Pixel
  // Data's tag: the header is still read over the whole window. The meta
  // group's parse goes on through groups 0000 and 0001 as through 0002. Its
  // length, 19996 (1C 4E), reads as 7246 in big endian. Groups 0000 and 0001
  // after group 0002 are out of tag order: elements so are skipped.
  for (const std::uint16_t group : {0x0000, 0x0001, 0x0002}) {
    SCOPED_TRACE(group);
    const bool skip = group != 0x0002;
    Bytes cut(19996, 0);
    const Bytes pixelTag = ExplicitBE(0x7FE0, 0x0010, "OB", {});
    std::copy(pixelTag.begin(), pixelTag.end(), cut.begin() + 7246);
    const Bytes crossing = Join({Meta(kUIDExplicitBE), Explicit(group, 0x0013, "LO", cut)});
    const Bytes bigEndian = Part10(
        crossing, Join({ExplicitBE(0x0008, 0x0060, "CS", Text("MR")), ExplicitBE(0x7FE0, 0x0010, "OB", Bytes(32, 1))}));
    const std::string crossed = WriteFile(dir, "b", bigEndian);
    TanDicomFileObject fromFile, fromMemory;
    ASSERT_EQ(fromFile.ReadHeader(crossed, skip), "");
    ASSERT_EQ(fromMemory.ReadBytes(bigEndian.data(), bigEndian.size(), crossed, true, skip), "");
    EXPECT_EQ(fromFile.FMeta.Count(), fromMemory.FMeta.Count());
    EXPECT_EQ(Tags(fromFile.FData), (std::vector<std::uint32_t>{0x00080060}));
    EXPECT_EQ(Tags(fromFile.FData), Tags(fromMemory.FData));
  }
}

TEST(TanDicomFileObject, EdgeCasesOfTheMetaGroupAndTheDataSet) {
  TempDir dir;
  const struct {
    const char* name;
    Bytes bytes;
    std::uint8_t type;
    int elements;
  } cases[] = {
      {"meta only", Part10(Meta(kUIDExplicitLE), {}), TS_EXPLICIT_LE, 0},
      {"uid with a trailing space", Part10(Meta("1.2.840.10008.1.2.1 "), kModality), TS_EXPLICIT_LE, 1},
      {"uid with NUL padding", Part10(Meta(std::string("1.2.840.10008.1.2.1") + '\0'), kModality), TS_EXPLICIT_LE, 1},
      {"implicit", Part10(Meta(kUIDImplicitLE), Implicit(0x0008, 0x0060, Text("MR"))), TS_IMPLICIT_LE, 1},
      {"zero padding after the last element", Part10(Meta(kUIDExplicitLE), Join({kModality, Bytes(5000, 0)})),
       TS_EXPLICIT_LE, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = WriteFile(dir, "f", c.bytes);
    for (bool headerOnly : {false, true}) {
      TanDicomFileObject file;
      EXPECT_EQ(headerOnly ? file.ReadHeader(path) : file.ReadFile(path), "");
      EXPECT_EQ(file.FType, c.type);
      EXPECT_EQ(file.FData.Count(), c.elements);
    }
  }
  TanDicomFileObject fresh;
  EXPECT_EQ(fresh.GetTransferSyntaxType(), 0);
  EXPECT_EQ(TanDicomFileObject::TypeOfTransferSyntax(" 1.2.840.10008.1.2.1 "), TS_EXPLICIT_LE);
  EXPECT_EQ(TanDicomFileObject::TypeOfTransferSyntax("1.2.840.10008.1.2.4.57"), TS_JPEG_LOSSLESS_ANY);
}

TEST(TanDicomFileObject, FilesOfFourGibibytesAreRefusedWholeButTheirHeaderReads) {
  TempDir dir;
  const std::string path = dir.File("huge.dcm");
  const Bytes head = Part10(Meta(kUIDExplicitLE), Join({kModality, Explicit(0x7FE0, 0x0010, "OB", {}, 0xFFFFFFF0u)}));
  const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY, 0644);
  ASSERT_GE(fd, 0);
  const bool made = ::pwrite(fd, head.data(), head.size(), 0) == static_cast<ssize_t>(head.size()) &&
                    ::ftruncate(fd, static_cast<off_t>(head.size() + 0xFFFFFFF0ull)) == 0;
  ::close(fd);
  ASSERT_TRUE(made) << "the temporary folder cannot hold a sparse 4 GiB file";
  TanDicomFileObject file;
  EXPECT_EQ(file.ReadFile(path), "The file " + Q(path) + " is too large to read (4 GiB or more).");
  EXPECT_EQ(file.ReadHeader(path), "");
  EXPECT_EQ(Tags(file.FData), std::vector<std::uint32_t>{0x00080060});
}

TEST(TanDicomFileObject, SaveBuildsAMissingMetaGroup) {
  TempDir dir;
  TanDicomFileObject file;
  TanDDEFactory maker(TS_EXPLICIT_LE);
  file.FData.SetType(TS_EXPLICIT_LE);
  for (iDDE* e : {maker.Get()->NewElement(0x0008, 0x0016, {"1.2.840.10008.5.1.4.1.1.7"}),
                  maker.Get()->NewElement(0x0008, 0x0018, {"1.2.3.4.5"}),
                  maker.Get()->NewElement(0x0010, 0x0010, {"DOE^JOHN"}),
                  maker.Get()->NewElement(0x0028, 0x0010, {512})})
    ASSERT_TRUE(file.FData.InsertSorted(e));
  const std::string path = dir.File("new.dcm");
  ASSERT_TRUE(file.Save(path)) << file.GetSaveError();
  EXPECT_EQ(Tags(file.FMeta), (std::vector<std::uint32_t>{0x00020000, 0x00020001, 0x00020002, 0x00020003, 0x00020010,
                                                           0x00020012, 0x00020013, 0x00020016}));
  EXPECT_EQ(file.FMeta.At(0)->GetULong(), file.FMeta.ByteLength() - file.FMeta.At(0)->TotalSize());
  const auto bytes = ReadBytes(path);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(bytes->size(), 132 + file.FMeta.ByteLength() + file.FData.ByteLength());

  TanDicomFileObject back;
  ASSERT_EQ(back.ReadFile(path), "");
  EXPECT_EQ(back.FMeta.Find(0x00020002)->GetText(), "1.2.840.10008.5.1.4.1.1.7");
  EXPECT_EQ(back.FMeta.Find(0x00020003)->GetText(), "1.2.3.4.5");
  EXPECT_EQ(back.FMeta.Find(0x00020010)->GetText(), kUIDExplicitLE);
  EXPECT_EQ(back.FMeta.Find(0x00020012)->GetText(), "1.2.376.99999.1.1.20041017");
  EXPECT_EQ(back.FMeta.Find(0x00020013)->GetText(), "QVN_V3");
  EXPECT_EQ(back.FMeta.Find(0x00020016)->GetText(), "No AETitle");
  EXPECT_EQ(back.FData.Find(0x00280010)->GetUShort(), 512);

  if (HaveProgram("dcmdump")) {
    std::string out;
    EXPECT_EQ(RunCommand("dcmdump -q " + Quote(path) + " 2>&1", &out), 0) << out;
    EXPECT_EQ(out.find("E:"), std::string::npos) << out;
  }
}

TEST(TanDicomFileObject, SaveAfterReadWritesTheSameBytesWithAZeroPreamble) {
  TempDir dir;
  Bytes input = Part10(Meta(kUIDExplicitLE), Join({kModality, kName, kRows, kPixels}));
  for (int i = 0; i < 128; ++i) input[static_cast<std::size_t>(i)] = static_cast<unsigned char>(i + 1);
  const std::string path = WriteFile(dir, "in.dcm", input);
  TanDicomFileObject file;
  ASSERT_EQ(file.ReadFile(path), "");
  const std::string out = dir.File("out.dcm");
  ASSERT_TRUE(file.Save(out)) << file.GetSaveError();
  Bytes expected = input;
  std::fill(expected.begin(), expected.begin() + 128, 0);
  EXPECT_EQ(ReadBytes(out), expected);
  ASSERT_TRUE(file.Save(path));  // over the file that was read
  EXPECT_EQ(ReadBytes(path), expected);
}

TEST(TanDicomFileObject, ASaveOverTheFileSizeLimitFailsWithItsReasonAndKeepsTheOldFile) {
  TempDir dir;
  const Bytes old = Part10(Meta(kUIDExplicitLE), Join({kModality, kName}));
  const std::string path = WriteFile(dir, "limited.dcm", old);
  TanDicomFileObject file;
  ASSERT_EQ(file.ReadFile(path), "");
  file.FData.Remove(0x00100010);
  if (iDDE* big = TanDDEFactory(TS_EXPLICIT_LE).Get()->NewElement(0x0020, 0x4000, {std::string(60000, 'A')}))
    if (!file.FData.InsertSorted(big)) delete big;
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit lowered = saved;
  lowered.rlim_cur = 8192;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &lowered), 0);
  // Without SIGXFSZ ignored by the writer, the program would end here.
  const bool saved_ok = file.Save(path);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  EXPECT_FALSE(saved_ok);
  EXPECT_EQ(file.GetSaveError().rfind("Unable to save the file \"" + path + "\" (", 0), 0u) << file.GetSaveError();
  EXPECT_NE(file.GetSaveError().find(std::strerror(EFBIG)), std::string::npos) << file.GetSaveError();
  EXPECT_EQ(ReadBytes(path), old);
}

TEST(TanDicomFileObject, SaveBringsTheMetaGroupInLineWithTheDataSet) {
  TempDir dir;
  const Bytes input = Part10(Meta(kUIDExplicitLE), Join({kModality, kName, kRows}));
  const std::string path = WriteFile(dir, "in.dcm", input);
  TanDicomFileObject file;
  ASSERT_EQ(file.ReadFile(path), "");
  const std::string implementation = file.FMeta.Find(0x00020012)->GetText();

  // Convert the data set to implicit VR in place.
  TanIODFactory implicit(TS_IMPLICIT_LE);
  std::unique_ptr<TanIOD> converted(implicit.Get()->NewIOD());
  ASSERT_TRUE(implicit.Get()->ConvertIOD(*converted, file.FData, false));
  file.FData.Clear();
  while (!converted->IsEmpty()) {
    iDDE* e = nullptr;
    converted->Extract(0, e);
    ASSERT_TRUE(file.FData.Append(e));
  }
  file.FData.SetType(TS_IMPLICIT_LE);
  const std::string out = dir.File("out.dcm");
  ASSERT_TRUE(file.Save(out)) << file.GetSaveError();

  TanDicomFileObject back;
  ASSERT_EQ(back.ReadFile(out), "");
  EXPECT_EQ(back.FType, TS_IMPLICIT_LE);
  EXPECT_EQ(back.FMeta.Find(0x00020010)->GetText(), kUIDImplicitLE);
  const iDDE* length = back.FMeta.Find(0x00020000);
  EXPECT_EQ(length->GetULong(), back.FMeta.ByteLength() - length->TotalSize());
  EXPECT_EQ(back.FMeta.Find(0x00020012)->GetText(), implementation);
  EXPECT_EQ(back.FMeta.Count(), 7);
  EXPECT_EQ(back.FData.Find(0x00100010)->GetText(), "DOE^JOHN");
  EXPECT_EQ(back.FData.Find(0x00280010)->GetUShort(), 4);

  // A meta group without a group length gets one, first.
  const std::string bare = WriteFile(dir, "bare.dcm", Part10(Join({Explicit(0x0002, 0x0001, "OB", {0, 1}),
                                                                   Explicit(0x0002, 0x0010, "UI", Text(std::string("1.2.840.10008.1.2.1", 20)))}),
                                                             kModality));
  TanDicomFileObject noLength;
  ASSERT_EQ(noLength.ReadFile(bare), "");
  ASSERT_TRUE(noLength.Save(out)) << noLength.GetSaveError();
  TanDicomFileObject fixed;
  ASSERT_EQ(fixed.ReadFile(out), "");
  EXPECT_EQ(Tags(fixed.FMeta), (std::vector<std::uint32_t>{0x00020000, 0x00020001, 0x00020010}));
  EXPECT_EQ(fixed.FMeta.At(0)->GetULong(), 14u + 28u);
}

TEST(TanDicomFileObject, AFailedSaveKeepsTheOldFile) {
  TempDir dir;
  const std::string path = WriteFile(dir, "keep.dcm", Text("old content"));
  {
    TanDicomFileObject file;  // a data set without a transfer syntax
    EXPECT_FALSE(file.Save(path));
    EXPECT_EQ(file.GetSaveError(),
              "Unable to save the file " + Q(path) + " (the data set has no transfer syntax UID).");
  }
  {
    TanDicomFileObject file;  // an element too long for its 16-bit length
    file.FData.SetType(TS_EXPLICIT_LE);
    ASSERT_TRUE(file.FData.Append(new TanDDE<ExplicitShortLEHeader, TanTextArray>(0x0020, 0x4000, VR_LT,
                                                                                   std::string(70000, 'x'))));
    EXPECT_FALSE(file.Save(path));
    EXPECT_NE(file.GetSaveError(), "");
  }
  {
    TanDicomFileObject file;  // a folder that does not exist
    file.FData.SetType(TS_EXPLICIT_LE);
    EXPECT_FALSE(file.Save(dir.File("missing/x.dcm")));
    EXPECT_NE(file.GetSaveError(), "");
  }
  EXPECT_EQ(ReadBytes(path), Text("old content"));
}
