// Tests of the transfer-syntax table against pydicom's knowledge of each UID.
#include "dicom/encoding/TanTransferSyntax.h"

#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "DicomBytes.h"
#include "dicom/encoding/TanPixelDataCompressor.h"

using namespace QVN_dicom;

TEST(TransferSyntaxTable, RowsAgreeWithPydicom) {
  // Walks through every value the 8-bit code can hold, so codes without a row are tested too.
  for (int code = 0; code < 256; ++code) {
    const TanTransferSyntaxInfo* row = TransferSyntaxInfo(static_cast<std::uint8_t>(code));
    if (!row) {
      EXPECT_EQ(UIDOfTransferSyntax(static_cast<std::uint8_t>(code)), "");
      continue;
    }
    SCOPED_TRACE(row->name);
    EXPECT_EQ(row->code, code);
    EXPECT_EQ(UIDOfTransferSyntax(row->code), row->uid);
    if (!*row->uid) {
      // Lossless compression chosen by the image: no UID, nothing read.
      EXPECT_TRUE(row->encapsulated);
      EXPECT_FALSE(row->lossy);
      EXPECT_FALSE(row->readable);
      continue;
    }
    // The lookup has to ignore a leading space and a trailing zero byte around the UID.
    EXPECT_EQ(TypeOfTransferSyntax(std::string(" ") + row->uid + std::string(1, '\0')), row->code);
    // Pointers are compared: both lookups must lead to the same row, not to an equal copy.
    EXPECT_EQ(TransferSyntaxInfoOfUID(row->uid), row);
    std::string out;
    // A separate Python process prints four flags as 0 or 1. The UID is passed as an argument, and
    // without a successful run there is nothing to compare, hence the ASSERT.
    ASSERT_EQ(testbytes::RunCommand("/usr/bin/python3 -c " +
                                        testbytes::Quote("import sys\nfrom pydicom.uid import UID\nu = UID(sys.argv[1])\n"
                                                         "print(int(u.is_implicit_VR), int(u.is_little_endian), "
                                                         "int(u.is_encapsulated), int(u.is_transfer_syntax))") +
                                        " " + row->uid,
                                    &out),
              0);
    std::istringstream in(out);
    // If the output stops short, isSyntax cannot become 1 and the first check below fails.
    int implicitVR = -1, little = -1, encapsulated = -1, isSyntax = -1;
    in >> implicitVR >> little >> encapsulated >> isSyntax;
    EXPECT_EQ(isSyntax, 1);
    // The table stores explicit and big endian where pydicom answers implicit and little endian,
    // so both flags are compared inverted.
    EXPECT_EQ(row->explicitVR, implicitVR == 0);
    EXPECT_EQ(row->bigEndian, little == 0);
    EXPECT_EQ(row->encapsulated, encapsulated == 1);
    // A codec is named exactly for the encapsulated syntaxes.
    EXPECT_EQ(row->codec != TanPixelCodec::Unknown, row->encapsulated);
    EXPECT_EQ(row->lossy, row->codec == TanPixelCodec::BaselineJpeg);
    EXPECT_TRUE(row->readable);
  }
  EXPECT_EQ(TransferSyntaxInfoOfUID(""), nullptr);
  EXPECT_EQ(TransferSyntaxInfoOfUID("1.2.840.10008.1.2.4.90"), nullptr);
  // For an unlisted UID the row lookup gives null, while the type lookup gives a code of its own.
  EXPECT_EQ(TypeOfTransferSyntax("1.2.840.10008.1.2.1.99"), TS_UNSUPPORTED);
}
