// Reconstructions of synthetic volumes written as DICOM files, drawn through
// the plane show ports of the loaded volume (file-set order, eligibility
// check, slice preparation, plane objects, plane buffer) and through the
// render harness, and compared byte for byte with a numpy reference that
// follows the same integer rules.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "MPRVolumeFixture.h"
#include "RenderOracle.h"
#include "display/mpr/TabCanvasProcessMPR.h"
#include "display/mpr/TiaShowPortMPR.h"
#include "display/mpr/TnaAvailableDicomObjectMPR.h"
#include "platform/gui/PlatformControls.h"
#include "records/filesets/TanGeneralDirectoryInfo.h"
#include "records/filesets/TanPatientIE.h"
#include "records/filesets/TanStudyIE.h"
#include "support/RunCommand.h"

namespace {

const std::string kRender = std::string(ORVENIX_BINARY_DIR) + "/tools/render";
const std::string kPython = "/usr/bin/python3";
const std::string kTests = ORVENIX_DISPLAY_TESTS_DIR;

std::string Quote(const std::string& s) { return "'" + s + "'"; }

// Exit status and everything the command wrote.


std::string ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct VolumeSpec {
    const char* name;
    int bits;
    int isSigned;
    int count, rows, columns;
    const char* order;   // ascending, descending or time (see mpr_volume_maker.py)
    bool reduced;        // fewer slab cases (the long stacks)
    bool lut = false;    // slices with a Modality LUT Sequence (see mpr_volume_maker.py)
};

std::ostream& operator<<(std::ostream& os, const VolumeSpec& v) { return os << v.name; }

// One plane to draw and its place in the reference's output.
struct PlaneCase {
    int plane;           // 0 axial, 1 coronal, 2 sagittal
    int index;
    int first;           // as asked
    int window;          // slices of the coronal and sagittal planes (-1: all)
    int depth;
    const char* mode;    // copy, max, mean
    bool weighted;

    std::string Describe() const
    {
        std::ostringstream s;
        s << "plane " << plane << " index " << index << " first " << first << " window " << window << " depth "
          << depth << ' ' << mode << (weighted ? " weighted" : "");
        return s.str();
    }
};

class TempDir {
public:
    explicit TempDir(const std::string& tag)
        : FPath(std::filesystem::temp_directory_path() / ("mpr_volume_" + tag + "_" + std::to_string(::getpid())))
    {
        std::filesystem::remove_all(FPath);
        std::filesystem::create_directories(FPath);
    }
    ~TempDir() { std::filesystem::remove_all(FPath); }
    const std::filesystem::path& Path() const { return FPath; }

private:
    std::filesystem::path FPath;
};

std::filesystem::path MakeVolume(const TempDir& dir, int bits, int isSigned, int count, int rows, int columns,
                                 const std::string& order, int seed, const std::string& photometric = "MONOCHROME2",
                                 bool lut = false)
{
    const std::string command = kPython + " " + Quote(kTests + "/mpr_volume_maker.py") + " " +
                                Quote(dir.Path().string()) + " " + std::to_string(bits) + " " +
                                std::to_string(isSigned) + " " + std::to_string(count) + " " + std::to_string(rows) +
                                " " + std::to_string(columns) + " " + order + " " + std::to_string(seed) + " " +
                                photometric + (lut ? " lut" : "");
    const testsupport::CommandResult r = testsupport::RunCommand(command);
    EXPECT_EQ(r.status, 0) << command << "\n" << r.output;
    return dir.Path() / "slices";
}

class MPRVolume : public ::testing::TestWithParam<VolumeSpec> {};

std::vector<PlaneCase> CasesFor(const VolumeSpec& v)
{
    std::vector<PlaneCase> cases;
    const int beyond = std::max({v.count, v.rows, v.columns}) + 3;
    struct Slab {
        int depth;
        const char* mode;
        bool weighted;
    };
    std::vector<Slab> slabs = {{1, "copy", false}};
    const std::vector<int> depths = v.reduced ? std::vector<int>{3, beyond} : std::vector<int>{3, 8, beyond};
    for (int depth : depths)
        for (const char* mode : {"max", "mean"})
            for (bool weighted : {false, true}) slabs.push_back({depth, mode, weighted});
    for (int plane : {0, 1, 2}) {
        const int last = plane == 0 ? v.count - 1 : plane == 1 ? v.rows - 1 : v.columns - 1;
        for (int index : {0, last / 2, last})
            for (const Slab& s : slabs) cases.push_back({plane, index, 0, -1, s.depth, s.mode, s.weighted});
    }
    // A window of half the slices, inside the list and asked to start past its end.
    const int half = v.count / 2;
    for (int plane : {1, 2}) {
        const int mid = (plane == 1 ? v.rows : v.columns) / 2;
        for (int first : {v.count / 3, v.count + 5}) {
            cases.push_back({plane, mid, first, half, 1, "copy", false});
            cases.push_back({plane, mid, first, half, 3, "max", true});
            cases.push_back({plane, mid, first, half, 8, "mean", false});
        }
    }
    return cases;
}

// The slices' file names in the order of the instances of a file set built
// from the folder, as the viewer core lists a series.
std::vector<std::string> SeriesOrder(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    QVN_dicom::TanGeneralDirectoryInfo directory;
    for (const std::string& name : names) EXPECT_EQ(directory.AddFile(folder.string(), name), "") << name;
    std::vector<std::string> order;
    const auto& patients = directory.FRecords.FPatient;
    if (patients.Count() != 1 || patients.At(0)->FStudy.Count() != 1 ||
        patients.At(0)->FStudy.At(0)->FSeries.Count() != 1) {
        ADD_FAILURE() << folder << " does not hold one series";
        return order;
    }
    const auto& images = patients.At(0)->FStudy.At(0)->FSeries.At(0)->FImage;
    for (int i = 0; i < images.Count(); ++i) order.push_back(images.At(i)->GetReferencedFileID());
    return order;
}

// The plane's samples as filled, top row first (the main buffer holds them
// bottom row first).
std::string PlaneSamples(const TnaPixelsBuffer& buffer)
{
    std::string out;
    if (buffer.GetBuffer() == nullptr) return out;
    const std::size_t rowBytes = std::size_t(buffer.GetWidth()) * std::size_t(buffer.GetBytesPerPixel());
    for (std::int32_t r = buffer.GetHeight() - 1; r >= 0; --r)
        out.append(reinterpret_cast<const char*>(buffer.GetBuffer() + std::size_t(r) * rowBytes), rowBytes);
    return out;
}

// Every case is drawn through the plane show ports of one loaded volume (the
// slices prepared once, as the viewer core prepares them); a few cases also
// through the render harness, which loads the series itself. Slices mapped
// by a Modality LUT give the table's entries, unsigned whatever the stored
// values' sign, as pydicom's apply_modality_lut gives them.
TEST_P(MPRVolume, PlanesMatchNumpyByteForByte)
{
    const VolumeSpec& v = GetParam();
    TempDir dir(v.name);
    const std::filesystem::path slices =
        MakeVolume(dir, v.bits, v.isSigned, v.count, v.rows, v.columns, v.order, 11, "MONOCHROME2", v.lut);
    ASSERT_FALSE(HasFailure());

    const std::vector<PlaneCase> cases = CasesFor(v);
    const int bytes = v.bits / 8;
    std::vector<std::size_t> sizes, offsets;
    {
        std::ofstream list(dir.Path() / "cases.txt");
        std::size_t offset = 0;
        for (const PlaneCase& c : cases) {
            const int window = c.window < 0 ? v.count : c.window;
            const int first = c.plane == 0 ? 0 : std::clamp(c.first, 0, v.count - window);
            const bool uniform = !c.weighted;
            const bool average = std::string(c.mode) == "mean";
            list << c.plane << ' ' << c.index << ' ' << first << ' ' << (std::string(c.mode) == "copy" ? 1 : c.depth)
                 << ' ' << int(uniform) << ' ' << int(average) << ' ' << window << '\n';
            const std::size_t rows = c.plane == 0 ? v.rows : window;
            const std::size_t columns = c.plane == 2 ? v.rows : v.columns;
            sizes.push_back(rows * columns * std::size_t(bytes));
            offsets.push_back(offset);
            offset += sizes.back();
        }
    }
    // A lookup table's entries are unsigned, whatever the stored values' sign.
    const std::string dtype = std::string(v.isSigned && !v.lut ? "i" : "u") + std::to_string(bytes);
    const std::string reference = kPython + " " + Quote(kTests + "/mpr_slab_reference.py") + " " +
                                  Quote((dir.Path() / "volume.raw").string()) + " " + dtype + " " +
                                  std::to_string(v.count) + " " + std::to_string(v.rows) + " " +
                                  std::to_string(v.columns) + " " + Quote((dir.Path() / "cases.txt").string()) + " " +
                                  Quote((dir.Path() / "expected.raw").string());
    const testsupport::CommandResult made = testsupport::RunCommand(reference);
    ASSERT_EQ(made.status, 0) << reference << "\n" << made.output;
    const std::string expected = ReadAll(dir.Path() / "expected.raw");
    ASSERT_EQ(expected.size(), offsets.back() + sizes.back());
    auto check = [&](std::size_t k, const std::string& plane, const std::string& road) {
        const std::string want = expected.substr(offsets[k], sizes[k]);
        ASSERT_EQ(plane.size(), want.size()) << road << ": " << cases[k].Describe();
        const auto diff = std::mismatch(plane.begin(), plane.end(), want.begin());
        EXPECT_TRUE(diff.first == plane.end())
            << road << ": " << cases[k].Describe() << ": first difference at byte " << (diff.first - plane.begin());
    };

    const std::vector<std::string> order = SeriesOrder(slices);
    ASSERT_EQ(order.size(), std::size_t(v.count));
    fixture::Volume volume(slices.string() + "/", order);
    ASSERT_EQ(volume.refusal, "");
    platform::PlatformPanel owner(nullptr);
    owner.SetBounds(0, 0, 1200, 1000);
    TabCanvasProcessMPR canvas(&owner, 0);
    canvas.SetWidth(1100);
    canvas.SetHeight(900);
    for (std::size_t k = 0; k < cases.size(); ++k) {
        const PlaneCase& c = cases[k];
        TnaAvailableDicomObjectMPR& object = *volume.planes[c.plane];
        object.SetSliceCount(c.window < 0 ? v.count : std::min(c.window, v.count));
        TiaShowPortMPR* port = volume.Port(c.plane);
        TnaMPRProcessing* processing = port->GetMPRProcessing();
        TsgMPRSingleAlgorithmContainer* slab = processing->GetAlgorithm();
        const bool copy = std::string(c.mode) == "copy";
        slab->FDepth = copy ? 1 : c.depth;
        slab->FUniform = c.weighted ? 0 : 1;
        slab->FAverage = std::string(c.mode) == "max" ? 0 : 1;
        slab->FChanged = 1;
        processing->SetFirstSlice(c.first);
        processing->SetIndex(c.index);
        port->AttachCanvas(&canvas);
        port->Draw();
        ASSERT_NE(port->GetPixelsBuffer(), nullptr);
        check(k, PlaneSamples(*port->GetPixelsBuffer()), "show port");
    }

    // The harness's own road (file-set order, slice preparation, plane
    // objects) for a case of each plane and a window of slices.
    const std::size_t harnessCases[] = {cases.size() / 6, cases.size() / 2, cases.size() * 5 / 6, cases.size() - 1};
    for (std::size_t k : harnessCases) {
        const PlaneCase& c = cases[k];
        static const char* const names[] = {"axial", "coronal", "sagittal"};
        const std::filesystem::path out = dir.Path() / "harness.raw";
        std::string command = kRender + " --series " + Quote(slices.string()) + " --plane " + names[c.plane] +
                              " --index " + std::to_string(c.index) + " --first " + std::to_string(c.first) +
                              " --depth " + std::to_string(c.depth) + " --mode " + c.mode +
                              (c.weighted ? " --weighted" : "") + " -o " + Quote(out.string());
        if (c.window >= 0) command += " --window " + std::to_string(c.window);
        const testsupport::CommandResult run = testsupport::RunCommand(command);
        ASSERT_EQ(run.status, 0) << command << "\n" << run.output;
        check(k, ReadAll(out), "render harness");
        std::filesystem::remove(out);
    }
}

INSTANTIATE_TEST_SUITE_P(Volumes, MPRVolume,
                         ::testing::Values(VolumeSpec{"u8_ascending", 8, 0, 64, 24, 40, "ascending", false},
                                           VolumeSpec{"s8_descending", 8, 1, 72, 20, 28, "descending", false},
                                           VolumeSpec{"u16_descending", 16, 0, 96, 30, 22, "descending", false},
                                           VolumeSpec{"s16_by_creation_time", 16, 1, 64, 26, 34, "time", false},
                                           VolumeSpec{"s16_512_slices", 16, 1, 512, 8, 12, "ascending", true},
                                           VolumeSpec{"u16_wide_rows", 16, 0, 64, 6, 300, "ascending", true},
                                           VolumeSpec{"s16_modality_lut", 16, 1, 12, 20, 24, "ascending", false, true}),
                         [](const ::testing::TestParamInfo<VolumeSpec>& info) { return info.param.name; });

// Output sizes of the planes drawn to .pgm: the rows of the coronal and
// sagittal planes are scaled by slice spacing / pixel spacing (2.5 / 0.8),
// vertically, or horizontally when the view is turned; every column is drawn.
TEST(MPRVolumeRender, PlaneImagesCarryTheAspectOnTheRowsAxis)
{
    TempDir dir("pgm");
    const std::filesystem::path slices = MakeVolume(dir, 16, 0, 40, 30, 22, "ascending", 3);
    ASSERT_FALSE(HasFailure());
    struct Case {
        const char* plane;
        const char* rotate;
        int width, height;
    };
    const int scaled = int(40 * (2.5f / 0.8f));  // 125
    const Case cases[] = {
        {"axial", "", 22, 30},
        {"coronal", "", 22, scaled},
        {"sagittal", "", 30, scaled},
        {"coronal", "left", scaled, 22},
        {"sagittal", "right", scaled, 30},
    };
    for (const Case& c : cases) {
        const std::filesystem::path out = dir.Path() / "plane.pgm";
        std::string command = kRender + " --series " + Quote(slices.string()) + " --plane " + c.plane +
                              " --index 3 -o " + Quote(out.string());
        if (*c.rotate) command += std::string(" --rotate ") + c.rotate;
        const testsupport::CommandResult r = testsupport::RunCommand(command);
        ASSERT_EQ(r.status, 0) << command << "\n" << r.output;
        std::istringstream pgm(ReadAll(out));
        std::string magic;
        int w = 0, h = 0, maxval = 0;
        pgm >> magic >> w >> h >> maxval;
        EXPECT_EQ(magic, "P5");
        EXPECT_EQ(w, c.width) << c.plane << ' ' << c.rotate;
        EXPECT_EQ(h, c.height) << c.plane << ' ' << c.rotate;
    }
}

// A plane of slices mapped by a Modality LUT holds the table's entries and is
// windowed as they are: the axial plane of a slice is DCMTK's picture of the
// slice's file in the same window.
TEST(MPRVolumeRender, PlaneOfLookupTableEntriesIsWindowedAsItsSlice)
{
    TempDir dir("lut_window");
    const std::filesystem::path slices = MakeVolume(dir, 16, 1, 6, 20, 24, "ascending", 7, "MONOCHROME2", true);
    ASSERT_FALSE(HasFailure());
    const std::vector<std::string> order = SeriesOrder(slices);
    ASSERT_EQ(order.size(), 6u);
    const std::string ours = (dir.Path() / "plane.pgm").string(), theirs = (dir.Path() / "dcmtk.pgm").string();
    const std::string command = kRender + " --series " + Quote(slices.string()) +
                                " --plane axial --index 2 --wl 40000,40000 -o " + Quote(ours);
    const testsupport::CommandResult r = testsupport::RunCommand(command);
    ASSERT_EQ(r.status, 0) << command << "\n" << r.output;
    const QImage expected = oracle::PictureOf(
        "dcmj2pnm -q +Ww 40000 40000 " + Quote((slices / order[2]).string()) + " " + Quote(theirs), theirs);
    const int worst = oracle::WorstDifference(QImage(QString::fromStdString(ours)), expected);
    EXPECT_GE(worst, 0);
    EXPECT_LE(worst, 1);
}

// MONOCHROME1 slices keep their samples; the plane shows them inverted
// through the output grey ramp, as any MONOCHROME1 image: the same samples
// as MONOCHROME2 give the same .raw plane and complementary greys.
TEST(MPRVolumeRender, MonochromeOnePlanesInvertAtTheOutputOnly)
{
    std::string raw[2], pgm[2];
    const char* const kinds[] = {"MONOCHROME2", "MONOCHROME1"};
    for (int m = 0; m < 2; ++m) {
        TempDir dir(kinds[m]);
        const std::filesystem::path slices = MakeVolume(dir, 16, 1, 24, 18, 20, "ascending", 9, kinds[m]);
        ASSERT_FALSE(HasFailure());
        for (const char* ext : {".raw", ".pgm"}) {
            const std::filesystem::path out = dir.Path() / (std::string("plane") + ext);
            const std::string command = kRender + " --series " + Quote(slices.string()) +
                                        " --plane sagittal --index 9 --depth 3 --mode mean -o " + Quote(out.string());
            const testsupport::CommandResult r = testsupport::RunCommand(command);
            ASSERT_EQ(r.status, 0) << command << "\n" << r.output;
            (std::string(ext) == ".raw" ? raw[m] : pgm[m]) = ReadAll(out);
        }
    }
    EXPECT_EQ(raw[0], raw[1]);
    ASSERT_EQ(pgm[0].size(), pgm[1].size());
    // "P5\n18 75\n255\n": all 18 columns, 24 rows scaled by 2.5 / 0.8.
    const std::string head = "P5\n18 " + std::to_string(int(24 * (2.5f / 0.8f))) + "\n255\n";
    ASSERT_EQ(pgm[0].substr(0, head.size()), head);
    const std::size_t header = head.size();
    ASSERT_EQ(pgm[0].substr(0, header), pgm[1].substr(0, header));
    int complementary = 0;
    for (std::size_t i = header; i < pgm[0].size(); ++i)
        complementary += std::uint8_t(pgm[0][i]) + std::uint8_t(pgm[1][i]) == 255;
    EXPECT_EQ(complementary, int(pgm[0].size() - header));
}

// A folder that is no volume is refused with the check's text.
TEST(MPRVolumeRender, SingleSliceSeriesIsRefused)
{
    TempDir dir("single");
    const std::filesystem::path slices = MakeVolume(dir, 16, 1, 1, 16, 16, "ascending", 5);
    ASSERT_FALSE(HasFailure());
    const testsupport::CommandResult r = testsupport::RunCommand(kRender + " --series " + Quote(slices.string()) +
                          " --plane axial --index 0 -o " + Quote((dir.Path() / "x.raw").string()));
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.output.find("MPR Error! Inconsistent Slice Increments!"), std::string::npos) << r.output;
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "x.raw"));
}

}  // namespace
