// The MPR cross lines on the 20-slice MR volume, loaded as an MPR series:
// for each pair of planes, the samples of one plane under the line the other
// plane draws on it (the plane's row or column at the line's place) are the
// voxels the two planes share, by numpy over the volume, at the first,
// middle and last index of every plane and at zoom 1 and 2. The plane the
// viewer fills is also the plane the render harness writes.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <climits>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "ViewerFixture.h"
#include "display/canvas/TabCanvasBasis.h"
#include "display/canvas/TiaShowPortBasis.h"
#include "display/canvas/TnaAvailableDicomObject.h"
#include "display/mpr/TabCanvasManagerMPR.h"
#include "display/overlays/TiaShapeCoordinatesProcessing.h"
#include "display/pixels/TnaPixelsBuffer.h"
#include "display/view/TnaDicomProcessingBasis.h"
#include "support/RunCommand.h"
#include "viewer/TnaDicomPackageMPR.h"
#include "viewer/TnaMPRManager.h"

namespace {

using viewertest::Road;
using Samples = std::vector<std::int32_t>;

// A plane as stored samples, top row first.
struct Plane {
    std::int32_t width = 0;
    std::int32_t height = 0;
    Samples samples;
    std::int32_t At(std::int32_t x, std::int32_t y) const { return samples[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
    Samples Row(std::int32_t y) const
    {
        Samples r;
        for (std::int32_t x = 0; x < width; ++x) r.push_back(At(x, y));
        return r;
    }
    Samples Column(std::int32_t x) const
    {
        Samples c;
        for (std::int32_t y = 0; y < height; ++y) c.push_back(At(x, y));
        return c;
    }
};

// The viewer's plane as the show port reads its samples back.
Plane FromPort(TiaShowPortBasis& port)
{
    Plane p;
    p.width = port.GetFileInfo()->FColumns;
    p.height = port.GetFileInfo()->FRows;
    for (std::int32_t y = 0; y < p.height; ++y)
        for (std::int32_t x = 0; x < p.width; ++x) p.samples.push_back(port.GetPixelValue(x, y).value_or(INT32_MIN));
    return p;
}

Samples Reversed(Samples s)
{
    std::reverse(s.begin(), s.end());
    return s;
}

// The shared voxels by numpy for each (axial, coronal, sagittal) triple:
// axial with coronal, axial with sagittal, coronal with sagittal.
std::vector<std::vector<Samples>> Shared(const std::vector<std::array<std::int32_t, 3>>& triples,
                                         const std::vector<std::string>& slices)
{
    std::string command = "/usr/bin/python3 '" ORVENIX_VIEWER_TESTS_DIR "/mpr_cross_reference.py' ";
    for (std::size_t t = 0; t < triples.size(); ++t)
        command += (t ? "," : "") + std::to_string(triples[t][0]) + ":" + std::to_string(triples[t][1]) + ":" +
                   std::to_string(triples[t][2]);
    for (const std::string& name : slices) command += " '" + viewertest::DataFolder() + name + "'";
    const std::string out = testsupport::RunCommandOrMarkFailure(command);
    std::vector<std::vector<Samples>> result(triples.size());
    std::istringstream in(out);
    std::string line;
    for (std::size_t n = 0; std::getline(in, line); ++n) {
        std::istringstream values(line);
        if (n / 3 < result.size())
            result[n / 3].emplace_back(std::istream_iterator<std::int32_t>(values), std::istream_iterator<std::int32_t>());
    }
    return result;
}

// The volume's files alone in one folder, for the render harness.
std::string VolumeFolder()
{
    static const std::string folder = [] {
        const std::filesystem::path path = std::filesystem::path(ORVENIX_BINARY_DIR) / "viewer_mpr_volume";
        std::filesystem::create_directories(path);
        std::error_code ec;
        for (const std::string& name : viewertest::VolumeNames())
            std::filesystem::create_symlink(viewertest::DataFolder() + name, path / name, ec);
        return path.string();
    }();
    return folder;
}

Plane Rendered(const char* plane, std::int32_t index, std::int32_t width, std::int32_t height)
{
    const std::string out = testing::TempDir() + "mpr_cross_" + std::to_string(::getpid()) + ".raw";
    testsupport::RunCommandOrMarkFailure(std::string(ORVENIX_BINARY_DIR) + "/tools/render --series '" + VolumeFolder() +
                                         "' --plane " + plane + " --index " + std::to_string(index) + " -o '" + out + "'");
    std::ifstream in(out, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::filesystem::remove(out);
    Plane p;
    p.width = width;
    p.height = height;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        p.samples.push_back(std::int16_t(std::uint16_t(std::uint8_t(bytes[i]) | (std::uint8_t(bytes[i + 1]) << 8))));
    return p;
}

TEST(MPRCrossLines, SamplesUnderEachLineAreTheVoxelsBothPlanesShare)
{
    Road road;
    TnaRecordList records;
    auto node = viewertest::MakeSeries(viewertest::DataFolder(), viewertest::VolumeNames(), "MR", records);
    ASSERT_EQ(road.packages->LoadPackage(std::move(node), records, 1, true), "");
    road.Settle();
    auto* package = dynamic_cast<TnaDicomPackageMPR*>(road.packages->GetPackage(1));
    ASSERT_NE(package, nullptr);
    TnaMPRManager* mpr = package->GetMPRManager();
    ASSERT_EQ(mpr->GetWindowSize(), 20) << "the whole volume fits";
    road.memory.Activate(package);
    mpr->StartLoading();
    for (int i = 0; i < 1000 && !mpr->AreWindowSlicesLoaded(); ++i) {
        road.source.Turn();
        road.clock.Advance(TnaMPRManager::kPollMs);
    }
    ASSERT_TRUE(mpr->AreWindowSlicesLoaded());

    platform::PlatformPanel owner(nullptr);
    TabCanvasManagerMPR canvases(&owner, 4, 1);
    canvases.SetWidth(1200);
    canvases.SetHeight(1200);
    // Axial, sagittal and coronal, as the series shows them.
    TiaShowPortBasis* ports[3];
    for (std::int32_t i = 0; i < 3; ++i) {
        ports[i] = package->GetObject(i)->GetShowPort();
        ports[i]->AttachCanvas(canvases.GetCanvas(i));
    }
    const std::int32_t last[3] = {mpr->GetSliceCount() - 1, mpr->GetSideLastIndex(), mpr->GetFrontLastIndex()};
    ASSERT_EQ(last[0], 19);

    auto pick = [&](int at, std::int32_t l) { return at == 0 ? 0 : at == 1 ? l / 2 : l; };
    std::vector<std::array<std::int32_t, 3>> triples;
    for (const int at : {0, 1, 2}) triples.push_back({pick(at, last[0]), pick(at, last[2]), pick(at, last[1])});
    // The slices in the order the series holds them (by position, which
    // here runs against the files' order).
    std::vector<std::string> slices;
    for (TnaAvailableDicomObjectBasis* o : package->GetMemoryView()->GetPrimaryList())
        slices.push_back(std::filesystem::path(o->GetShowPort()->GetFilePath()).filename().string());
    ASSERT_EQ(slices.size(), 20u);
    auto fileIndex = [&](std::int32_t k) {
        const auto names = viewertest::VolumeNames();
        return std::int32_t(std::find(names.begin(), names.end(), slices[std::size_t(k)]) - names.begin());
    };
    const std::vector<std::vector<Samples>> reference = Shared(triples, slices);
    for (const float zoom : {1.0f, 2.0f})
        for (const int at : {0, 1, 2}) {
            const std::int32_t k = pick(at, last[0]), s = pick(at, last[1]), c = pick(at, last[2]);
            mpr->SetTopIndex(k);
            mpr->SetSideIndex(s);
            mpr->SetFrontIndex(c);
            Plane planes[3];
            for (std::int32_t i = 0; i < 3; ++i) {
                ports[i]->GetDicomProcessing()->SetZoom(zoom);
                ports[i]->Draw();
                planes[i] = FromPort(*ports[i]);
            }
            SCOPED_TRACE("zoom " + std::to_string(zoom) + " axial " + std::to_string(k) + " sagittal " +
                         std::to_string(s) + " coronal " + std::to_string(c));
            if (zoom == 1.0f && at == 1) {
                // The axial plane is the render harness's (its slices in the
                // files' order).
                const Plane r = Rendered("axial", fileIndex(k), planes[0].width, planes[0].height);
                EXPECT_EQ(r.samples, planes[0].samples) << "the render harness's axial plane";
            }
            // The canvas line back to the plane's column or row.
            auto column = [&](std::int32_t i, std::int32_t x) {
                TiaShapeCoordinatesProcessing m(ports[i]->GetPixelsBuffer(), ports[i]->GetDicomProcessing()->GetAspect());
                return m.CanvasToImage(x, 0).X;
            };
            auto row = [&](std::int32_t i, std::int32_t y) {
                TiaShapeCoordinatesProcessing m(ports[i]->GetPixelsBuffer(), ports[i]->GetDicomProcessing()->GetAspect());
                return m.CanvasToImage(0, y).Y;
            };
            const std::vector<Samples>& shared = reference[std::size_t(at)];
            ASSERT_EQ(shared.size(), 3u);
            const Samples& axialCoronal = shared[0];
            const Samples& axialSagittal = shared[1];
            const Samples& coronalSagittal = shared[2];
            // Axial: the sagittal line is a column, the coronal line a row.
            EXPECT_EQ(planes[0].Column(column(0, mpr->GetTopSagittalLine())), axialSagittal)
                << "column " << column(0, mpr->GetTopSagittalLine());
            EXPECT_EQ(planes[0].Row(row(0, mpr->GetTopCoronalLine())), axialCoronal)
                << "row " << row(0, mpr->GetTopCoronalLine());
            // Coronal (slices down the plane, last slice at the top): the
            // sagittal line is a column, the axial line a row.
            const Samples frontColumn = planes[2].Column(column(2, mpr->GetFrontSagittalLine()));
            EXPECT_TRUE(frontColumn == coronalSagittal || frontColumn == Reversed(coronalSagittal))
                << "column " << column(2, mpr->GetFrontSagittalLine());
            EXPECT_EQ(planes[2].Row(row(2, mpr->GetFrontAxialLine())), axialCoronal)
                << "row " << row(2, mpr->GetFrontAxialLine());
            // Sagittal (each slice's column, bottom row first): the coronal
            // line is a column, the axial line a row.
            const Samples sideColumn = planes[1].Column(column(1, mpr->GetSideCoronalLine()));
            EXPECT_TRUE(sideColumn == coronalSagittal || sideColumn == Reversed(coronalSagittal))
                << "column " << column(1, mpr->GetSideCoronalLine());
            const Samples sideRow = planes[1].Row(row(1, mpr->GetSideAxialLine()));
            EXPECT_TRUE(sideRow == axialSagittal || sideRow == Reversed(axialSagittal))
                << "row " << row(1, mpr->GetSideAxialLine());
        }
}

}  // namespace
