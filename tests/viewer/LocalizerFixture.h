// The MR volume with its two placed scouts loaded as one series and given
// to the program's localizer object, and the pydicom/numpy reference of the
// slice lines.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ScoutFolder.h"
#include "ViewerFixture.h"
#include "platform/gui/PlatformScreens.h"
#include "support/RunCommand.h"
#include "viewer/localizer/TanOldLocolizerObject.h"
#include "viewer/localizer/TfmLocalizer.h"
#include "viewer/localizer/TnaCanvasLocalizerOld.h"

namespace viewertest {

// The MR volume with its two scouts loaded as one series, the scouts' frames
// read, given to the program's localizer object.
struct LocalizerSeries {
    Road road;
    TnaDicomPackageUsual* package = nullptr;
    TnaRecordList records;
    std::unique_ptr<TanOldLocolizerObject> localizer;
    std::vector<std::int32_t> goTo;
    std::int32_t changes = 0;

    // The first `scouts` scouts (sagittal, then coronal).
    explicit LocalizerSeries(std::int32_t scouts = 2) : LocalizerSeries(Names{WithScouts(scouts)}) {}
    // The volume and the named scouts.
    explicit LocalizerSeries(const std::vector<std::string>& scouts) : LocalizerSeries(Names{WithNames(scouts)}) {}

    static std::vector<std::string> WithNames(const std::vector<std::string>& scouts)
    {
        std::vector<std::string> names = VolumeNames();
        names.insert(names.end(), scouts.begin(), scouts.end());
        return names;
    }

    struct Names {
        std::vector<std::string> all;
    };
    explicit LocalizerSeries(Names names)
    {
        platform::PlatformScreens::SetFakeMonitors(std::vector<platform::PlatformMonitor>{{0, 0, 1280, 1024}});
        auto node = MakeSeries(Scouts().Folder(), names.all, "MR", records);
        EXPECT_EQ(road.packages->LoadPackage(std::move(node), records, 1, false), "");
        road.Settle();
        package = dynamic_cast<TnaDicomPackageUsual*>(road.packages->GetPackage(1));
        if (!package) return;
        for (TnaAvailableDicomObjectBasis* scout : package->GetLocalizerList()) scout->GetShowPort()->AllocateBuffer();
        localizer = std::make_unique<TanOldLocolizerObject>();
        localizer->OnGoToImage = [this](std::int32_t i) { goTo.push_back(i); };
        localizer->OnLocalizerChanged = [this] { ++changes; };
        // The show manager's part: the view's invert flag is toggled.
        localizer->OnInvert = [](TnaDicomProcessingUsual* view) { view->SetInvert(!view->GetInvert()); };
        localizer->SetPackage(package, true);
        road.Settle();
    }
    TfmLocalizer& Window() const { return *localizer->GetWindow(); }
    TnaCanvasLocalizerOld& Canvas() const { return *Window().GetCanvas(); }
    // The canvas picture's pixel (32-bit: blue, green, red, unused).
    std::uint32_t Pixel(std::int32_t x, std::int32_t y) const
    {
        const std::uint8_t* p = Canvas().GetBitmap()->Picture().ScanLine(y) + 4 * x;
        return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16);
    }
    std::vector<std::uint8_t> Picture() const
    {
        const platform::PlatformImage& picture = Canvas().GetBitmap()->Picture();
        std::vector<std::uint8_t> bytes;
        for (std::int32_t y = 0; y < picture.Height(); ++y)
            bytes.insert(bytes.end(), picture.ScanLine(y), picture.ScanLine(y) + 4 * picture.Width());
        return bytes;
    }
    void GoTo(std::int32_t i) { package->GetNavigatorManager()->GoTo(i); }
};

// The reference end points of every image's line on the scout at `zoom`.
inline std::vector<std::array<std::int32_t, 5>> ReferenceLines(const std::string& scout, float zoom)
{
    std::string command = "/usr/bin/python3 '" ORVENIX_VIEWER_TESTS_DIR "/localizer_lines_reference.py' '" + scout +
                          "' " + std::to_string(zoom);
    for (const std::string& name : VolumeNames()) command += " '" + Scouts().Folder() + name + "'";
    const testsupport::CommandResult r = testsupport::RunCommand(command);
    EXPECT_EQ(r.status, 0) << r.output;
    std::istringstream in(r.output);
    std::vector<std::array<std::int32_t, 5>> lines;
    std::int32_t valid;
    while (in >> valid) {
        std::array<std::int32_t, 5> l{valid, 0, 0, 0, 0};
        if (valid) in >> l[1] >> l[2] >> l[3] >> l[4];
        lines.push_back(l);
    }
    return lines;
}

}  // namespace viewertest
