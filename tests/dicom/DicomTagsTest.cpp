// Tests of the named tag constants generated with the dictionary table.
#include "dicom/elements/DicomTags.h"

#include <cstdint>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "DicomBytes.h"
#include "dicom/elements/DDEInfoTable.h"
#include "dicom/elements/TanDDE.h"

using namespace QVN_dicom;

namespace {

// One constant under test, with the two independent sources it is checked against: `keyword` is
// looked up in pydicom, `name` in the dictionary table.
struct Named {
  const char* keyword;
  std::uint32_t tag;
  const char* name;  // the dictionary row's name
};

// The one token k gives both the keyword string and the constant, so the two can't drift apart:
// Rows becomes {"Rows", tags::Rows, "Rows"}.
#define TAN_NAMED(k, n) {#k, tags::k, n}
const Named kNamed[] = {
    TAN_NAMED(FileMetaInformationGroupLength, "File Meta Information Group Length"),
    TAN_NAMED(TransferSyntaxUID, "Transfer Syntax UID"),
    TAN_NAMED(SpecificCharacterSet, "Specific Character Set"),
    TAN_NAMED(SOPInstanceUID, "SOP Instance UID"),
    TAN_NAMED(Modality, "Modality"),
    TAN_NAMED(PatientName, "Patient's Name"),
    TAN_NAMED(PatientAge, "Patient's Age"),
    TAN_NAMED(LensSpecification, "Lens Specification"),
    TAN_NAMED(ImagePositionPatient, "Image Position (Patient)"),
    TAN_NAMED(ImageOrientationPatient, "Image Orientation (Patient)"),
    TAN_NAMED(Rows, "Rows"),
    TAN_NAMED(Columns, "Columns"),
    TAN_NAMED(PixelSpacing, "Pixel Spacing"),
    TAN_NAMED(WindowCenter, "Window Center"),
    TAN_NAMED(LUTData, "LUT Data"),
    TAN_NAMED(IconImageSequence, "Icon Image Sequence"),
    TAN_NAMED(DirectoryRecordSequence, "Directory Record Sequence"),
    TAN_NAMED(OffsetOfTheNextDirectoryRecord, "Offset of the Next Directory Record"),
    TAN_NAMED(dBdt, "dB/dt"),
    TAN_NAMED(PixelData, "Pixel Data"),
    TAN_NAMED(Item, "Item"),
    TAN_NAMED(SequenceDelimitationItem, "Sequence Delimitation Item"),
};
#undef TAN_NAMED

// keyword -> tag from pydicom's dictionary, for the keywords of kNamed.
std::map<std::string, std::uint32_t> PydicomTags() {
  // Builds a Python program that prints one "keyword tag" line per entry, the tag in decimal:
  // Rows, 0x00280010, comes out as 2621456. Python accepts the comma left after the last keyword.
  std::string script = "from pydicom.datadict import tag_for_keyword\nfor k in [";
  for (const Named& n : kNamed) script += std::string("'") + n.keyword + "',";
  script += "]:\n    print(k, tag_for_keyword(k))\n";
  std::string out;
  // EXPECT and not ASSERT, because gtest's ASSERT macros can only be used in functions returning
  // void.
  EXPECT_EQ(testbytes::RunCommand("/usr/bin/python3 -c " + testbytes::Quote(script), &out), 0);
  std::map<std::string, std::uint32_t> tags;
  std::istringstream in(out);
  // A keyword unknown to pydicom prints None, which is no number and ends the loop below. It and
  // the keywords after it are then missing from the map, and the test's count check reports them.
  std::string keyword;
  unsigned long tag = 0;
  while (in >> keyword >> tag) tags[keyword] = static_cast<std::uint32_t>(tag);
  return tags;
}

}  // namespace

TEST(DicomTags, ConstantsAgreeWithTheDictionaryAndPydicom) {
  const auto oracle = PydicomTags();
  ndl::DDEInfoTable table;
  for (const Named& n : kNamed) {
    SCOPED_TRACE(n.keyword);
    // The tag is split into group and element: 0x7FE00010 gives 0x7FE0 from the shift and 0x0010
    // from the narrowing cast.
    const ndl::DDE_ENTRY* e = table.Find(static_cast<std::uint16_t>(n.tag >> 16), static_cast<std::uint16_t>(n.tag));
    EXPECT_STREQ(e->name, n.name);
    // Stops here when the keyword is missing, as at() would throw on the next line.
    ASSERT_EQ(oracle.count(n.keyword), 1u);
    EXPECT_EQ(oracle.at(n.keyword), n.tag);
  }
}

TEST(DicomTags, RepeatingGroupsAreNamedByTheGroupTheDictionaryHolds) {
  // Overlay and curve groups repeat, as 60xx and 50xx; the constant carries the first group of the
  // range.
  EXPECT_EQ(tags::OverlayRows, 0x60000010u);
  EXPECT_EQ(tags::CurveData, 0x50003000u);
  // Here the element number repeats and not the group: (0020,31xx) is held as 3100.
  EXPECT_EQ(tags::SourceImageIDs, 0x00203100u);
  EXPECT_EQ(kPixelDataTag, tags::PixelData);
}

// The committed generated files match what the generator makes now.
TEST(DicomTags, GeneratedFilesAreUpToDate) {
  const std::string source = ORVENIX_SOURCE_DIR;
  std::string out;
  // Standard error is merged into `out`, so that a failing check prints the generator's own
  // messages with the test result.
  EXPECT_EQ(testbytes::RunCommand("/usr/bin/python3 " + testbytes::Quote(source + "/tools/gen_dictionary.py") +
                                      " --check 2>&1",
                                  &out),
            0)
      << out;
}
