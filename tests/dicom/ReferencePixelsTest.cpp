// Decoded pixels of every image sample file in a syntax this library reads:
// `dicomlist --raw` gives the pixels whose hash REFERENCE.tsv holds, and for
// baseline JPEG the pixels DCMTK's dcmdjpeg decodes (RGB for colour), each
// sample within two levels.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "DicomBytes.h"
#include "PixelSamples.h"
#include "dicom/encoding/TanTransferSyntax.h"

using namespace pixeltest;

namespace {

// Files that other toolkits disagree on and that this library refuses to
// read, with the reason.
const std::map<std::string, std::string> kUnreadable = {
    {"pydicom__test_files_MR_truncated.dcm",
     "Pixel Data runs past the end of the file; DCMTK refuses it too, GDCM pads it (the reference)"},
    {"pydicom__test_files_SC_rgb_jpeg.dcm",
     "the meta group says explicit VR but the data set is implicit VR; DCMTK refuses it too"},
};

class ReferencePixels : public testing::TestWithParam<ImageSample> {};

TEST_P(ReferencePixels, RawPixelsAreTheReferencePixels) {
  const ImageSample& s = GetParam();
  testbytes::TempDir dir;
  Bytes ours;
  const RunResult raw = RawPixels(s.path, dir.File("ours.raw"), &ours);

  if (const auto it = kUnreadable.find(s.name); it != kUnreadable.end()) {
    SCOPED_TRACE(it->second);
    EXPECT_NE(raw.status, 0);
    EXPECT_NE(raw.error.find("Unable to read a content of the file"), std::string::npos) << raw.error;
    return;
  }
  ASSERT_EQ(raw.status, 0) << raw.error;

  if (s.syntax != QVN_dicom::kUIDJpegBaseline) {
    EXPECT_EQ(Sha256Prefix(dir.File("ours.raw")), s.reference);
    return;
  }
  // Lossy JPEG: dcmdjpeg's pixels, in the same colour space, sample by sample.
  ASSERT_TRUE(HaveDcmtk()) << "DCMTK is needed: the test command installs it";
  const RunResult decoded = DcmtkDecode(s.path, dir.File("dcmtk.dcm"));
  ASSERT_EQ(decoded.status, 0) << decoded.error;
  Bytes theirs;
  const RunResult theirRaw = RawPixels(dir.File("dcmtk.dcm"), dir.File("dcmtk.raw"), &theirs);
  ASSERT_EQ(theirRaw.status, 0) << theirRaw.error;
  ExpectCloseToIntegerDecoder(ours, theirs);
}

INSTANTIATE_TEST_SUITE_P(SampleFiles, ReferencePixels, testing::ValuesIn(ImageSamples()),
                         [](const testing::TestParamInfo<ImageSample>& info) { return ParamName(info.param.name); });

}  // namespace
