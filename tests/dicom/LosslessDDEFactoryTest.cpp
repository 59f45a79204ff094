/*
 * Exercises TanLosslessDDEFactory with encapsulated Pixel Data: reading it, writing it back byte
 * for byte, refusing malformed input, building it from fragments and converting. Small helpers
 * assemble each stream by hand from a header, items and a delimiter, so expected bytes do not
 * depend on the factory. One read helper goes through ReadElement and the other straight to
 * ReadPixelData; both put the returned pointer in an owning one, and null means refusal. The last
 * part walks sample files listed in a manifest under ORVENIX_TESTDATA, comparing each element with
 * the bytes it was read from.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "dicom/elements/TanDDE.h"
#include "dicom/elements/TanFrames.h"
#include "dicom/encoding/TanLosslessDDEFactory.h"

using namespace QVN_dicom;

namespace {

using Bytes = std::vector<std::uint8_t>;
using Owned = std::unique_ptr<iDDE>;

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Low byte first, whatever the host byte order: 12 becomes 0C 00 00 00.
Bytes Le32(std::uint32_t v) {
  return {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)};
}

// Gives the 12-byte explicit VR header: tag (7FE0,0010), two VR letters, two reserved zeros and a
// 32-bit length. The default length is the undefined one, so such a stream has to be closed with
// kSequenceEnd.
Bytes PixelHeader(const char* vr, std::uint32_t length = 0xFFFFFFFF) {
  return Cat({{0xE0, 0x7F, 0x10, 0x00, std::uint8_t(vr[0]), std::uint8_t(vr[1]), 0, 0}, Le32(length)});
}

// Declares the value's exact size and adds no padding, so "xyz" gives an 11-byte item with length
// 3.
Bytes Item(const Bytes& value) {
  return Cat({{0xFE, 0xFF, 0x00, 0xE0}, Le32(static_cast<std::uint32_t>(value.size())), value});
}
// A header without a value, which lets a test declare a length that the following bytes do not
// match. The element picks the kind: E000 item, E00D item delimiter, E0DD sequence delimiter.
Bytes ItemHeader(std::uint16_t element, std::uint32_t length) {
  return Cat({{0xFE, 0xFF, std::uint8_t(element), std::uint8_t(element >> 8)}, Le32(length)});
}
// Has to stay above kTwoFrames, which copies it: namespace-scope objects in one file are
// initialised in order of definition.
const Bytes kSequenceEnd = ItemHeader(0xE0DD, 0);

// Write receives no buffer size, so TotalSize must cover every byte it produces.
Bytes Encode(const iDDE& e) {
  Bytes out(e.TotalSize());
  e.Write(out.data());
  return out;
}

Owned ReadPixels(TanLosslessDDEFactory& f, const Bytes& b) {
  return Owned(f.ReadPixelData(b.data(), b.data() + b.size()));
}
Owned Read(iDDEFactory& f, const Bytes& b) { return Owned(f.ReadElement(b.data(), b.data() + b.size())); }

Bytes FragmentBytes(iDDE* fragment) {
  return Bytes(fragment->Data(), fragment->Data() + fragment->ByteLength());
}

// Two frames by the offset table: "abcd" and the odd "xyz" (with its pad byte).
const Bytes kTwoFrames = Cat({PixelHeader("OB"), Item(Cat({Le32(0), Le32(12)})), Item({'a', 'b', 'c', 'd'}),
                              Item({'x', 'y', 'z'}), kSequenceEnd});

}  // namespace

TEST(LosslessDDEFactoryRead, EncapsulatedPixelDataKeepsItsItemsAsRead) {
  const struct {
    const char* name;
    Bytes bytes;
    std::vector<Bytes> fragments;  // values of the items after the offset table
    // Offsets 0 and 12 split the fragments into two frames, while an empty offset table leaves all
    // three fragments in a single frame.
    int frames;
  } cases[] = {
      {"offset table and two frames", kTwoFrames, {{'a', 'b', 'c', 'd'}, {'x', 'y', 'z'}}, 2},
      {"empty offset table, three fragments kept",
       Cat({PixelHeader("OB"), Item({}), Item({1, 2}), Item({3, 4}), Item({5, 6}), kSequenceEnd}),
       {{1, 2}, {3, 4}, {5, 6}}, 1},
      {"OW", Cat({PixelHeader("OW"), Item({}), Item({1, 2}), kSequenceEnd}), {{1, 2}}, 1},
  };
  TanLosslessDDEFactory f;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Owned e = Read(f, c.bytes);
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->IsValid());
    EXPECT_EQ(e->Length(), kUndefinedLength);
    EXPECT_EQ(Encode(*e), c.bytes);
    TanEPDValue* value = e->AsEPD();
    ASSERT_NE(value, nullptr);
    // The two extra entries are the offset table in front and the sequence delimiter at the end,
    // so kTwoFrames gives 4.
    ASSERT_EQ(value->Count(), static_cast<int>(c.fragments.size()) + 2);
    EXPECT_EQ(value->At(value->Count() - 1)->Tag(), kSequenceDelimitationTag);
    for (std::size_t i = 0; i < c.fragments.size(); ++i)
      EXPECT_EQ(FragmentBytes(value->At(static_cast<int>(i) + 1)), c.fragments[i]);
    EXPECT_EQ(value->FFrames.Count(), c.frames);
  }
}

TEST(LosslessDDEFactoryRead, FramesFollowTheOffsetTable) {
  TanLosslessDDEFactory f;
  Owned e = ReadPixels(f, kTwoFrames);
  ASSERT_NE(e, nullptr);
  TanFrames& frames = e->AsEPD()->FFrames;
  ASSERT_EQ(frames.Count(), 2);
  // Offsets count from the first byte after the offset table item. "abcd" takes 8 header bytes
  // plus 4 of value, so offset 12 lands on the "xyz" item.
  TanFrame second(frames, 1);
  ASSERT_EQ(second.FragmentCount(), 1);
  EXPECT_EQ(FragmentBytes(second.Fragment(0)), (Bytes{'x', 'y', 'z'}));
  EXPECT_EQ(second.Fragment(0)->Length(), 3u);  // the odd length stays as read
}

TEST(LosslessDDEFactoryRead, ADelimiterFirstGivesOnlyTheDelimiter) {
  const Bytes bytes = Cat({PixelHeader("OB"), kSequenceEnd});
  TanLosslessDDEFactory f;
  Owned e = ReadPixels(f, bytes);
  ASSERT_NE(e, nullptr);
  ASSERT_EQ(e->AsEPD()->Count(), 1);
  EXPECT_EQ(e->AsEPD()->At(0)->Tag(), kSequenceDelimitationTag);
  // 12 bytes of element header plus 8 of delimiter.
  EXPECT_EQ(e->TotalSize(), 20u);
}

// The oversized lengths lie near the top of the signed and unsigned 32-bit ranges, so the bounds
// check has to hold for them too. Undefined length is accepted for the element itself but not for
// a fragment.
TEST(LosslessDDEFactoryRead, MalformedOrCutEncapsulatedDataIsRefused) {
  const struct {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"no delimiter", Cat({PixelHeader("OB"), Item({}), Item({1, 2})})},
      {"fragment longer than the buffer", Cat({PixelHeader("OB"), Item({}), ItemHeader(0xE000, 0x7FFFFFF0), {1, 2}})},
      {"offset table longer than the buffer", Cat({PixelHeader("OB"), ItemHeader(0xE000, 0xFFFFFFF0), kSequenceEnd})},
      {"fragment of undefined length", Cat({PixelHeader("OB"), Item({}), ItemHeader(0xE000, 0xFFFFFFFF), kSequenceEnd})},
      {"an element among the fragments",
       Cat({PixelHeader("OB"), Item({}), {0x10, 0x00, 0x10, 0x00, 'P', 'N', 0, 0}, kSequenceEnd})},
      {"item delimiter among the fragments", Cat({PixelHeader("OB"), Item({}), ItemHeader(0xE00D, 0), kSequenceEnd})},
      {"no offset table item first", Cat({PixelHeader("OB"), ItemHeader(0xE00D, 0), kSequenceEnd})},
      {"encapsulated with another VR", Cat({PixelHeader("UN"), Item({}), kSequenceEnd})},
  };
  TanLosslessDDEFactory f;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ReadPixels(f, c.bytes), nullptr);
  }
  // Cut anywhere, also through ReadElement, which must not fall back to a bare header.
  for (std::size_t cut = 0; cut < kTwoFrames.size(); ++cut) {
    SCOPED_TRACE(cut);
    // The whole stream has 59 bytes: 12 header, 16 offset table, 12 and 11 for the fragments, 8
    // delimiter. Cuts run from 0, an empty buffer, to 58, where just the last delimiter byte is
    // missing.
    const Bytes part(kTwoFrames.begin(), kTwoFrames.begin() + static_cast<std::ptrdiff_t>(cut));
    EXPECT_EQ(ReadPixels(f, part), nullptr);
    EXPECT_EQ(Read(f, part), nullptr);
  }
}

TEST(LosslessDDEFactoryRead, PixelDataInAnItemOrOfDefinedLengthIsNative) {
  TanLosslessDDEFactory f;
  const Bytes native = Cat({PixelHeader("OB", 4), {1, 2, 3, 4}});
  Owned top = Read(f, native);
  ASSERT_NE(top, nullptr);
  EXPECT_NE(top->Cast<TanOBArray>(), nullptr);
  EXPECT_EQ(Encode(*top), native);

  // An icon: native Pixel Data inside the item of (0088,0200).
  const Bytes icon = Cat({{0x88, 0x00, 0x00, 0x02, 'S', 'Q', 0, 0}, Le32(0xFFFFFFFF), ItemHeader(0xE000, 0xFFFFFFFF),
                          native, ItemHeader(0xE00D, 0), kSequenceEnd});
  Owned sequence = Read(f, icon);
  ASSERT_NE(sequence, nullptr);
  iDDE* pixels = sequence->AsSequence()->At(0)->AsItem()->Find(0x7FE00010);
  ASSERT_NE(pixels, nullptr);
  EXPECT_NE(pixels->Cast<TanOBArray>(), nullptr);
  // The sequence and its item both have undefined length, so equality also shows that their
  // delimiters are kept and no computed lengths replace them.
  EXPECT_EQ(Encode(*sequence), icon);
}

TEST(LosslessDDEFactoryNew, PixelDataFromFragmentsHasOneFramePerPair) {
  TanLosslessDDEFactory f;
  const TanBytes pairs[] = {{4, "abcd"}, {3, "xyz"}, {2, "pq"}};
  Owned e(f.NewPixelDataFromFragments(VR_OW, 3, pairs));
  ASSERT_NE(e, nullptr);
  EXPECT_TRUE(e->IsValid());
  // OW was asked for, yet the element comes out as OB.
  EXPECT_EQ(e->VR(), VR_OB);
  EXPECT_EQ(e->Length(), kUndefinedLength);
  // Building pads the odd "xyz" to 4 bytes, unlike reading, which keeps odd lengths. Its item
  // therefore takes 12 bytes as well, and the third frame starts at 24.
  const Bytes expected = Cat({PixelHeader("OB"), Item(Cat({Le32(0), Le32(12), Le32(24)})), Item({'a', 'b', 'c', 'd'}),
                              Item({'x', 'y', 'z', 0}), Item({'p', 'q'}), kSequenceEnd});
  EXPECT_EQ(Encode(*e), expected);
  TanFrames& frames = e->AsEPD()->FFrames;
  ASSERT_EQ(frames.Count(), 3);
  for (int i = 0; i < 3; ++i) {
    TanFrame frame(frames, i);
    ASSERT_EQ(frame.FragmentCount(), 1);
    // Compares the original length alone, which leaves the added pad byte out.
    EXPECT_EQ(std::memcmp(frame.Fragment(0)->Data(), pairs[i].data, pairs[i].length), 0);
  }
  // What it builds reads back the same.
  Owned again = ReadPixels(f, expected);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(Encode(*again), expected);
}

TEST(LosslessDDEFactoryNew, NoFragmentsGiveTheOffsetTableAndTheDelimiter) {
  TanLosslessDDEFactory f;
  Owned e(f.NewPixelDataFromFragments(VR_OB, 0, nullptr));
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(Encode(*e), Cat({PixelHeader("OB"), Item({}), kSequenceEnd}));
  // With no fragments an empty offset table means zero frames, not the single frame it means when
  // fragments follow.
  EXPECT_EQ(e->AsEPD()->FFrames.Count(), 0);
}

TEST(LosslessDDEFactoryConvert, IconPixelDataStaysNativeAndNothingElseIsConverted) {
  TanLosslessDDEFactory f;
  const std::uint8_t bytes[] = {1, 2, 3, 4};
  TanDDE<ImplicitLEHeader, TanOBArray> native(0x7FE0, 0x0010, VR_OB, 4u, bytes);
  EXPECT_EQ(f.ConvertPixelData(&native), nullptr);
  EXPECT_EQ(f.EncodePixelData(&native), nullptr);
  // The flag is state of the factory and holds until reset. With it set, the call that just
  // returned null yields a new element, whose header is now explicit VR although the source's was
  // implicit.
  f.FIconSequence = true;
  Owned icon(f.ConvertPixelData(&native));
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(Encode(*icon), Cat({PixelHeader("OB", 4), {1, 2, 3, 4}}));
  // Cleared so that the checks below run outside an icon.
  f.FIconSequence = false;

  Owned encapsulated = ReadPixels(f, kTwoFrames);
  ASSERT_NE(encapsulated, nullptr);
  EXPECT_EQ(f.ConvertPixelData(encapsulated.get()), nullptr);
  EXPECT_EQ(f.ConvertElement(encapsulated.get()), nullptr);
}

// ---------------------------------------------------------------------------
// Real files of the encapsulated syntaxes: every element read and written back
// byte for byte.

namespace {

// Tries the two folders in order and returns the first file that opens, or an empty string, which
// the caller must check.
std::string TestDataPath(const std::string& name) {
  for (const char* dir : {"/files/", "/derived/"}) {
    const std::string path = std::string(ORVENIX_TESTDATA) + dir + name;
    if (std::ifstream(path).good()) return path;
  }
  return {};
}

Bytes ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened gives an empty vector; the caller's size check catches that.
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> EncapsulatedSampleFiles(long maxSize) {
  std::vector<std::string> names;
  std::ifstream manifest(std::string(ORVENIX_TESTDATA) + "/MANIFEST.tsv");
  std::string line;
  // Drops the heading row.
  std::getline(manifest, line);
  while (std::getline(manifest, line)) {
    std::vector<std::string> cells;
    std::stringstream row(line);
    std::string cell;
    while (std::getline(row, cell, '\t')) cells.push_back(cell);
    // The cell count is tested first because the later conditions index up to cell 7. The size is
    // parsed for part10 rows alone, since std::stol throws on text that is not a number.
    if (cells.size() < 8 || cells[5] != "part10" || std::stol(cells[4]) > maxSize) continue;
    const std::string& ts = cells[7];
    // The final dot restricts the prefix to UIDs below the 1.2.4 branch, the JPEG family; RLE
    // Lossless has its own UID and is matched whole.
    if (ts.rfind("1.2.840.10008.1.2.4.", 0) == 0 || ts == "1.2.840.10008.1.2.5") names.push_back(cells[0]);
  }
  return names;
}

// Reads the file element by element (group 0002 with the explicit factory),
// checking that each element writes back the bytes it came from. Returns the
// number of fragments of its Pixel Data, or -1 when some element is refused.
int ReadSampleFile(const Bytes& file) {
  TanExplicitDDEFactory<TanLEV> meta;
  TanLosslessDDEFactory dataSet;
  // Skips the 128-byte preamble and the 4-byte "DICM" mark without checking them, so the file must
  // be at least 132 bytes long.
  const std::uint8_t* p = file.data() + 132;
  const std::uint8_t* end = file.data() + file.size();
  int fragments = 0;
  while (p < end) {
    // The group is the first two bytes, low byte first: 02 00 selects the meta factory. The choice
    // is made anew for each element.
    iDDEFactory& f = (p[0] | p[1] << 8) == 0x0002 ? static_cast<iDDEFactory&>(meta) : dataSet;
    Owned e(f.ReadElement(p, end));
    if (!e) return -1;
    const Bytes encoded = Encode(*e);
    EXPECT_TRUE(std::equal(encoded.begin(), encoded.end(), p)) << e->TagText();
    // Leaves out the offset table and the delimiter. Native Pixel Data, having a defined length,
    // keeps the count at 0.
    if (e->Tag() == 0x7FE00010u && e->Length() == kUndefinedLength) fragments = e->AsEPD()->Count() - 2;
    // Relies on TotalSize matching the bytes consumed; otherwise the next read would start in the
    // middle of an element.
    p += e->TotalSize();
  }
  return fragments;
}

}  // namespace

TEST(LosslessDDEFactoryFiles, EncapsulatedSampleFilesReadWholeAndWriteBackUnchanged) {
  // Its meta group says explicit VR, but its data set is implicit VR.
  const std::string mislabelled = "pydicom__test_files_SC_rgb_jpeg.dcm";
  // A data set of one UN sequence and no Pixel Data.
  const std::string noPixels = "pydicom__test_files_UN_sequence.dcm";
  const std::vector<std::string> names = EncapsulatedSampleFiles(500000);
  // Keeps the test from passing on an empty list when the manifest is missing or the filter
  // matches too little.
  ASSERT_GT(names.size(), 30u);
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const std::string path = TestDataPath(name);
    ASSERT_FALSE(path.empty());
    const Bytes file = ReadWholeFile(path);
    ASSERT_GT(file.size(), 132u);
    if (name == mislabelled) {
      // Reading implicit VR data as explicit must end in a refused element.
      EXPECT_EQ(ReadSampleFile(file), -1);
    } else {
      // The file without Pixel Data must still read to its end, giving 0 rather than -1; the
      // others need at least one fragment.
      EXPECT_GE(ReadSampleFile(file), name == noPixels ? 0 : 1);
    }
  }
}
