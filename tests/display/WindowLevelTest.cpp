// Colour table and window/level.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "display/view/TnaColorTable.h"
#include "display/view/TnaDicomProcessingBasis.h"
#include "display/view/TnaLUTProcessing.h"
#include "display/view/TnaWindowLevel.h"
#include "records/images/TabDICOMFileInfo.h"

namespace {

// Checks how stored pixel values become 8-bit greys: the colour table's integer ramp, and the
// window and level that choose its ends. Records are built in memory and bound to a window level
// through Attach, which picks the starting window; a test then changes window, level, preset or
// inversion and calls Update for a table to look values up in. That table is shared and goes away
// when a window level is destroyed. The last test compares the greys with DCMTK's rendering of the
// same ramp.
std::unique_ptr<TabDICOMFileInfo> CtRecord(std::int32_t bitsStored = 12, float slope = 1.0f,
                                           float intercept = -1024.0f, std::int32_t photometric = 2)
{
    auto record = std::make_unique<TabDICOMFileInfo>();
    record->FRows = record->FColumns = 64;
    record->FBitsStored = bitsStored;
    record->FBytesPerSample = 2;
    record->FRescaleSlope = slope;
    record->FRescaleIntercept = intercept;
    record->FPhotometric = photometric;
    return record;
}

// The window level keeps pointers to the record and the geometry, and later edits to either take
// effect through them. It is declared last so that it is destroyed first, and Attach runs only
// once the record sits in its member.
struct View {
    std::unique_ptr<TabDICOMFileInfo> record;
    TnaDicomProcessingUsual geometry{64, 64, false};
    TnaWindowLevel wl;
    explicit View(std::unique_ptr<TabDICOMFileInfo> r) : record(std::move(r)) { wl.Attach(record.get(), &geometry, nullptr); }
};

}  // namespace

TEST(TnaColorTable, RampAndLookup)
{
    TnaColorTable table;
    table.Build(864, 1264, false);
    EXPECT_EQ(table.GetSize(), 400);
    EXPECT_EQ(table.Lookup(864), 0);
    // The last entry is 399 * 255 / 400 = 254 after truncation, so full white starts only at high
    // itself.
    EXPECT_EQ(table.Lookup(1263), 254);
    EXPECT_EQ(table.Lookup(1264), 255);
    EXPECT_EQ(table.Lookup(863), 0);
    EXPECT_EQ(table.Lookup(100000), 255);
    for (int i = 0; i < 400; ++i) ASSERT_EQ(table.Lookup(864 + i), (i * 255) / 400);
    for (std::int32_t n : {1, 2, 3, 254, 255, 256, 4095, 65536, 98304}) {
        table.Build(-32768, -32768 + n, false);
        for (std::int64_t i = 0; i < n; ++i) ASSERT_EQ(table.GetData()[i], (i * 255) / n) << n << " " << i;
    }
    table.Build(864, 1264, true);
    EXPECT_EQ(table.Lookup(864), 255);
    EXPECT_EQ(table.Lookup(1263), 1);
    EXPECT_EQ(table.Lookup(1264), 0);
    EXPECT_EQ(table.Lookup(863), 255);
    // A negative window: no entries; below low the mask, all others its complement.
    table.Build(10, 5, false);
    EXPECT_EQ(table.GetSize(), 0);
    EXPECT_EQ(table.Lookup(9), 0);
    EXPECT_EQ(table.Lookup(10), 255);
    EXPECT_EQ(table.Lookup(7), 0);
}

TEST(TnaWindowLevel, CtDefaultsAndWindow)
{
    View v(CtRecord());
    // Twelve stored bits give 2^12 - 1 = 4095, and slope 1 makes the widest window the same. The
    // default level is the middle stored value, 4095 / 2 = 2047, plus the intercept: 2047 - 1024 =
    // 1023.
    EXPECT_EQ(v.wl.GetMaxStoredValue(), 4095);
    EXPECT_EQ(v.wl.GetMaxWindow(), 4095);
    EXPECT_EQ(v.wl.GetWindow(), 4095);
    EXPECT_EQ(v.wl.GetLevel(), 1023);
    EXPECT_EQ(v.wl.GetPreset(), -1);
    std::int32_t low, high;
    v.wl.GetStoredRange(low, high);
    // Half the width, truncated to 2047, on each side of the stored centre 2047 gives 0 and 4094.
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 4094);

    // Window and level are in rescaled units, the table in stored ones. Level 40 is stored 40 +
    // 1024 = 1064, and 200 either side gives 864 to 1264.
    v.wl.SetWindow(400);
    v.wl.SetLevel(40);
    TnaColorTable& table = v.wl.Update();
    EXPECT_EQ(&table, TnaColorTable::Shared());
    EXPECT_EQ(table.GetLow(), 864);
    EXPECT_EQ(table.GetHigh(), 1264);
    EXPECT_EQ(table.Lookup(864), 0);
    EXPECT_EQ(table.Lookup(1263), 254);
    EXPECT_EQ(table.Lookup(1264), 255);
    EXPECT_EQ(table.Lookup(863), 0);

    // Width 1 (and 0, clamped to 1): a two-level threshold at the centre.
    for (std::int32_t width : {1, 0, -5}) {
        v.wl.SetWindow(width);
        EXPECT_EQ(v.wl.GetWindow(), 1);
        TnaColorTable& t = v.wl.Update();
        // Half of width 1 truncates to 0, which alone would leave no entries. One must remain, so
        // 1064 is black and 1065 already white.
        EXPECT_EQ(t.GetHigh() - t.GetLow(), 1);
        EXPECT_EQ(t.GetLow(), 1064);
        EXPECT_EQ(t.Lookup(1064), 0);
        EXPECT_EQ(t.Lookup(1065), 255);
    }
    v.wl.SetWindow(100000);
    EXPECT_EQ(v.wl.GetWindow(), 4095);
    v.wl.SelectPreset(0);
    v.wl.SetLevel(7);
    EXPECT_EQ(v.wl.GetPreset(), -1);
    EXPECT_EQ(v.wl.GetLevel(), 7);
}

TEST(TnaWindowLevel, Inversions)
{
    // plain, view inverted, MONOCHROME1, MONOCHROME1 with the view inverted
    struct Case {
        std::int32_t photometric;
        bool invert;
        std::uint8_t at864, at1263, at1264, at863;
    } cases[] = {{2, false, 0, 254, 255, 0}, {2, true, 255, 1, 0, 255}, {1, false, 255, 1, 0, 255},
                 {1, true, 0, 254, 255, 0}};
    for (const Case& c : cases) {
        View v(CtRecord(12, 1.0f, -1024.0f, c.photometric));
        // Set after Attach but before Update, which reads the flag when it builds the table. The
        // flag and MONOCHROME1 combine as an exclusive or: either one inverts the ramp, both
        // together cancel out.
        v.geometry.SetInvert(c.invert);
        v.wl.SetWindow(400);
        v.wl.SetLevel(40);
        TnaColorTable& t = v.wl.Update();
        EXPECT_EQ(t.Lookup(864), c.at864) << c.photometric << c.invert;
        EXPECT_EQ(t.Lookup(1263), c.at1263);
        EXPECT_EQ(t.Lookup(1264), c.at1264);
        EXPECT_EQ(t.Lookup(863), c.at863);
        // The window itself stays in the record's units.
        EXPECT_EQ(v.wl.GetWindow(), 400);
        EXPECT_EQ(v.wl.GetLevel(), 40);
    }
}

TEST(TnaWindowLevel, PresetsAndCopy)
{
    auto record = CtRecord();
    record->FWindowCount = 2;
    record->FWindowWidth[0] = 2500.9;
    // Fractions are dropped towards zero: 2500.9 gives 2500 and -600.7 gives -600, where rounding
    // or flooring would give -601.
    record->FWindowCenter[0] = -600.7;
    record->FWindowWidth[1] = 400;
    record->FWindowCenter[1] = 40;
    View v(std::move(record));
    EXPECT_EQ(v.wl.GetPresetCount(), 2);
    EXPECT_EQ(v.wl.GetPreset(), 0);
    EXPECT_EQ(v.wl.GetWindow(), 2500);
    EXPECT_EQ(v.wl.GetLevel(), -600);
    struct Case {
        std::int32_t select, preset;
    } cases[] = {{9, 1}, {-2, 0}, {1, 1}, {0, 0}};
    for (const Case& c : cases) {
        v.wl.SelectPreset(c.select);
        EXPECT_EQ(v.wl.GetPreset(), c.preset) << c.select;
    }
    // A preset is not limited by the maximum window.
    v.record->FWindowWidth[1] = 90000;
    // Selecting reads the record afresh, so the width edited after Attach counts. 90000 stays
    // although SetWindow would cut it to 4095.
    v.wl.SelectPreset(1);
    EXPECT_EQ(v.wl.GetWindow(), 90000);

    // Copying from a view showing a preset applies this view's own default.
    View other(CtRecord());
    other.record->FWindowCount = 3;
    other.record->FWindowWidth[2] = 1;
    other.record->FWindowCenter[2] = 2;
    other.wl.SelectPreset(2);
    // Eight bits without rescaling make this view's default 255 wide at 255 / 2 = 127. The width
    // of 10 is set first to show that CopyFrom really restores that default.
    View target(CtRecord(8, 1.0f, 0.0f));
    target.wl.SetWindow(10);
    target.wl.CopyFrom(&other.wl);
    EXPECT_EQ(target.wl.GetWindow(), 255);
    EXPECT_EQ(target.wl.GetLevel(), 127);
    // A custom window is copied, its width limited by this image.
    other.wl.SetWindow(3000);
    other.wl.SetLevel(-77);
    target.wl.CopyFrom(&other.wl);
    EXPECT_EQ(target.wl.GetLevel(), -77);
    EXPECT_EQ(target.wl.GetWindow(), 255);
    EXPECT_EQ(target.wl.GetPreset(), -1);
    target.wl.CopyFrom(nullptr);
    EXPECT_EQ(target.wl.GetLevel(), -77);
}

TEST(TnaWindowLevel, AbsentRescaleValues)
{
    // A pair of -1 and -1 counts as no rescaling and becomes 1 and 0. A slope of 0 becomes 1,
    // since converting a level to a stored value divides by it, but the intercept of 5 is kept.
    struct Case {
        float slope, intercept, wantSlope, wantIntercept;
    } cases[] = {{-1.0f, -1.0f, 1.0f, 0.0f}, {0.0f, 5.0f, 1.0f, 5.0f}, {2.0f, -1024.0f, 2.0f, -1024.0f}};
    for (const Case& c : cases) {
        View v(CtRecord(12, c.slope, c.intercept));
        EXPECT_EQ(v.wl.GetSlope(), c.wantSlope);
        EXPECT_EQ(v.wl.GetIntercept(), c.wantIntercept);
    }
}

TEST(TnaWindowLevel, LookupTableDefaults)
{
    auto record = CtRecord(16, 1.0f, 0.0f);
    record->FLUTEntries = 4;
    record->FLUTDataOffset = 100;
    TnaLUTProcessing lut(record.get(), 0);
    std::uint8_t bytes[] = {96, 0, 0, 1, 0, 2, 0xA0, 0x0F};  // 96, 256, 512, 4000
    // Entries are 16 bits, low byte first: 0xA0, 0x0F is 0x0FA0 = 4000. They must be in place and
    // marked loaded before Attach derives the defaults from them.
    std::copy(std::begin(bytes), std::end(bytes), lut.GetTable());
    lut.SetLoaded();
    TnaDicomProcessingUsual geometry(64, 64, false);
    TnaWindowLevel wl;
    wl.Attach(record.get(), &geometry, &lut);
    // The limits come from the table's values, not from the 16 stored bits: 4000 - 96 = 3904 wide,
    // centred on 96 + 3904 / 2 = 2048.
    EXPECT_EQ(wl.GetMaxWindow(), 3904);
    EXPECT_EQ(wl.GetWindow(), 3904);
    EXPECT_EQ(wl.GetLevel(), 2048);
    EXPECT_EQ(wl.GetPreset(), -1);
}

// Absurd inputs never size more than a sample range's ramp and stay clean
// under the undefined-behaviour sanitizer.
TEST(TnaWindowLevel, ClampedInputs)
{
    const std::int64_t kRange = TnaWindowLevel::kHighestStored - TnaWindowLevel::kLowestStored;
    // maxStored follows bitsStored where that is usable, as 12 and 16 are. Otherwise (-1, 0, 40)
    // the bytes per sample decide: 1 gives 255, and 2, 0 or -1 give 65535.
    struct Case {
        float slope, intercept;
        std::int32_t bitsStored, bytesPerSample;
        double presetWidth, presetCentre;
        std::int32_t maxStored;
    } cases[] = {
        {0.0f, 0.0f, 12, 2, 0, 0, 4095},           {1e-6f, 0.0f, 12, 2, 0, 0, 4095},
        {1e-6f, 0.0f, 12, 2, 1e9, 1e9, 4095},      {1.0f, 0.0f, -1, 2, 0, 0, 65535},
        {1.0f, 0.0f, 40, 1, 0, 0, 255},            {1.0f, 0.0f, 40, -1, 0, 0, 65535},
        {1.0f, 0.0f, 12, 2, 1e12, -1e12, 4095},    {1e30f, 1e30f, 16, 2, 1e300, 0, 65535},
        {NAN, NAN, 16, 2, NAN, NAN, 65535},        {-3.0f, 0.0f, 12, 2, 0, 0, 4095},
        {1.0f, 0.0f, 12, 2, -5e9, 2e9, 4095},      {INFINITY, -INFINITY, 0, 0, INFINITY, -INFINITY, 65535},
    };
    for (const Case& c : cases) {
        auto record = CtRecord(c.bitsStored, c.slope, c.intercept);
        record->FBytesPerSample = c.bytesPerSample;
        if (c.presetWidth != 0 || c.presetCentre != 0 || std::isnan(c.presetWidth)) {
            record->FWindowCount = 1;
            record->FWindowWidth[0] = c.presetWidth;
            record->FWindowCenter[0] = c.presetCentre;
        }
        View v(std::move(record));
        SCOPED_TRACE(::testing::Message() << c.slope << " " << c.bitsStored << " " << c.presetWidth);
        EXPECT_EQ(v.wl.GetMaxStoredValue(), c.maxStored);
        // The list is evaluated once, before the first pass, so its first width is the one Attach
        // chose. It is not passed to SetWindow, which would limit a preset's width and hide the
        // case under test.
        for (std::int32_t width : {v.wl.GetWindow(), 1, INT32_MAX}) {
            if (width != v.wl.GetWindow()) v.wl.SetWindow(width);
            TnaColorTable& t = v.wl.Update();
            EXPECT_GE(t.GetLow(), TnaWindowLevel::kLowestStored);
            EXPECT_LE(t.GetHigh(), TnaWindowLevel::kHighestStored);
            // The ends are held to the sample range, so the length stays bounded even for a preset
            // 1e9 wide at slope 1e-6, which would span 1e15 stored values.
            EXPECT_LE(t.GetSize(), kRange);
            for (std::int32_t s : {-40000, -32768, -1, 0, 1, 4095, 65535, 70000}) (void)t.Lookup(s);
        }
    }
}

TEST(TnaWindowLevel, DestroyingAnyWindowLevelDropsTheSharedTable)
{
    View a(CtRecord());
    a.wl.Update();
    ASSERT_NE(TnaColorTable::Shared(), nullptr);
    {
        // This one never calls Update, yet its destruction drops the table built for the first
        // view. References from an earlier Update must not be used past that point; the next
        // Update provides a table again.
        View b(CtRecord());
    }
    EXPECT_EQ(TnaColorTable::Shared(), nullptr);
    a.wl.Update();
    EXPECT_NE(TnaColorTable::Shared(), nullptr);
}

// ---- against DCMTK ----

namespace {

// The process id and test name keep parallel runs apart. current_test_info is null outside a
// running test, so call this only from a test body.
std::filesystem::path TempDir()
{
    auto dir = std::filesystem::temp_directory_path() /
               ("wl_ramp_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir);
    return dir;
}

int RunCommand(const std::string& command) { return std::system(command.c_str()); }

// Reads an 8-bit binary PGM.
std::vector<std::uint8_t> ReadPgm(const std::filesystem::path& path, int& width, int& height)
{
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maxval = 0;
    in >> magic >> width >> height >> maxval;
    // Exactly one whitespace byte separates maxval from the pixels. Skipping more would eat
    // leading pixels whose grey equals a whitespace code, such as 10 or 32.
    in.get();
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width > 0 && height > 0 ? width * height : 0));
    in.read(reinterpret_cast<char*>(pixels.data()), static_cast<std::streamsize>(pixels.size()));
    // A short read sets the stream's fail state, so a truncated file also comes back empty and
    // fails the caller's size check.
    if (magic != "P5" || maxval != 255 || !in) pixels.clear();
    return pixels;
}

}  // namespace

// A 12-bit ramp of every stored value, looked up through the table, equals
// DCMTK's rendering at the same explicit window within 2 grey levels.
TEST(TnaWindowLevel, TwelveBitRampMatchesDcmtk)
{
    auto dir = TempDir();
    // Each image has 64 x 64 = 4096 pixels and holds each 12-bit value once in ascending order, so
    // a pixel's index identifies its stored value.
    const char* script = R"PY(
import sys, numpy as np
from pydicom.dataset import Dataset, FileMetaDataset
from pydicom.uid import ExplicitVRLittleEndian, generate_uid
def make(path, signed, slope, intercept, photometric):
    meta = FileMetaDataset()
    meta.MediaStorageSOPClassUID = '1.2.840.10008.5.1.4.1.1.7'
    meta.MediaStorageSOPInstanceUID = generate_uid()
    meta.TransferSyntaxUID = ExplicitVRLittleEndian
    ds = Dataset(); ds.file_meta = meta
    ds.SOPClassUID = meta.MediaStorageSOPClassUID; ds.SOPInstanceUID = meta.MediaStorageSOPInstanceUID
    ds.Modality = 'OT'; ds.PatientName = 'Ramp'; ds.PatientID = '1'
    ds.Rows = 64; ds.Columns = 64; ds.SamplesPerPixel = 1
    ds.PhotometricInterpretation = photometric
    ds.BitsAllocated = 16; ds.BitsStored = 12; ds.HighBit = 11
    ds.PixelRepresentation = 1 if signed else 0
    ds.RescaleSlope = str(slope); ds.RescaleIntercept = str(intercept)
    values = np.arange(4096) - (2048 if signed else 0)
    ds.PixelData = values.astype('<i2' if signed else '<u2').tobytes()
    ds.is_little_endian = True; ds.is_implicit_VR = False
    ds.save_as(path, write_like_original=False)
d = sys.argv[1]
make(d + '/unsigned.dcm', False, 1, 0, 'MONOCHROME2')
make(d + '/signed.dcm', True, 2, -1024, 'MONOCHROME2')
make(d + '/mono1.dcm', False, 1, 0, 'MONOCHROME1')
)PY";
    {
        std::ofstream(dir / "make.py") << script;
    }
    ASSERT_EQ(RunCommand("/usr/bin/python3 '" + (dir / "make.py").string() + "' '" + dir.string() + "'"), 0);

    struct Case {
        const char* file;
        bool isSigned;
        float slope, intercept;
        std::int32_t photometric;
        // Widths stay within the view's maximum: 4095 at slope 1, and 4095 * 2 = 8190 at slope 2.
        std::int32_t centre, width;
    } cases[] = {
        {"unsigned", false, 1, 0, 2, 2048, 4095}, {"unsigned", false, 1, 0, 2, 1000, 500},
        {"unsigned", false, 1, 0, 2, 40, 400},    {"signed", true, 2, -1024, 2, 40, 400},
        {"signed", true, 2, -1024, 2, -1000, 3000}, {"signed", true, 2, -1024, 2, 0, 8190},
        {"mono1", false, 1, 0, 1, 2048, 4095},    {"mono1", false, 1, 0, 1, 3000, 800},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.file << " " << c.centre << "/" << c.width);
        auto out = dir / (std::string(c.file) + "_" + std::to_string(c.centre) + "_" + std::to_string(c.width) + ".pgm");
        ASSERT_EQ(RunCommand("dcmj2pnm +Ww " + std::to_string(c.centre) + " " + std::to_string(c.width) + " +op '" +
                      (dir / (std::string(c.file) + ".dcm")).string() + "' '" + out.string() + "'"),
                  0);
        int w = 0, h = 0;
        std::vector<std::uint8_t> dcmtk = ReadPgm(out, w, h);
        ASSERT_EQ(w, 64);
        ASSERT_EQ(h, 64);
        ASSERT_EQ(dcmtk.size(), 4096u);

        auto record = CtRecord(12, c.slope, c.intercept, c.photometric);
        View v(std::move(record));
        v.wl.SetLevel(c.centre);
        v.wl.SetWindow(c.width);
        // SetWindow limits silently, and a reduced width would compare two different windows.
        ASSERT_EQ(v.wl.GetWindow(), c.width);
        TnaColorTable& table = v.wl.Update();
        int worst = 0;
        for (int i = 0; i < 4096; ++i) {
            // Pixel 0 of a signed file is stored -2048. At 40/400 the signed ramp runs from (40 +
            // 1024) / 2 - 100 = 432 to 632.
            std::int32_t stored = c.isSigned ? i - 2048 : i;
            int diff = std::abs(int(table.Lookup(stored)) - int(dcmtk[static_cast<std::size_t>(i)]));
            worst = std::max(worst, diff);
            ASSERT_LE(diff, 2) << "stored " << stored << " ours " << int(table.Lookup(stored)) << " dcmtk "
                               << int(dcmtk[static_cast<std::size_t>(i)]);
        }
        RecordProperty(std::string(c.file) + "_worst", worst);
    }
    std::filesystem::remove_all(dir);
}
