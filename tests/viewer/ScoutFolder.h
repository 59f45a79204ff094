// The MR volume and three scouts of it (sagittal, coronal and a slanted
// one, placed in patient space), linked into one folder of the build tree, made once (into a
// folder of its own, then renamed into place, so that test programs running
// side by side share it).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <unistd.h>

#include "ViewerFixture.h"
#include "support/RunCommand.h"

namespace viewertest {

class ScoutFolder {
public:
    ScoutFolder() : FPath(std::filesystem::path(ORVENIX_BINARY_DIR) / "viewer_scouts_placed_4")
    {
        if (std::filesystem::exists(FPath / "scout_2.dcm")) return;
        const std::filesystem::path made = FPath.string() + "." + std::to_string(::getpid());
        std::error_code ec;
        std::filesystem::remove_all(made, ec);
        std::filesystem::create_directories(made);
        for (const std::string& name : VolumeNames())
            std::filesystem::create_symlink(DataFolder() + name, made / name, ec);
        const std::string command = "/usr/bin/python3 " + std::string(ORVENIX_VIEWER_TESTS_DIR) + "/make_scouts.py " +
                                    DataFolder() + " " + made.string() + " 3";
        testsupport::CommandResult r = testsupport::RunCommand(command);
        if (r.status != 0) error = command + ": " + r.output;
        std::filesystem::rename(made, FPath, ec);
        if (ec) std::filesystem::remove_all(made, ec);  // another program made it first
    }
    std::string Folder() const { return FPath.string() + "/"; }
    std::string error;

private:
    std::filesystem::path FPath;
};

inline const ScoutFolder& Scouts()
{
    static ScoutFolder folder;
    return folder;
}

// Loads the named files of `folder` as an ordinary series into `slot`.
inline TnaDicomPackageUsual* Load(Road& road, const std::string& folder, const std::vector<std::string>& names,
                           const std::string& modality, std::int32_t slot = 1)
{
    TnaRecordList records;
    auto node = MakeSeries(folder, names, modality, records);
    EXPECT_EQ(road.packages->LoadPackage(std::move(node), records, slot, false), "");
    road.Settle();
    return dynamic_cast<TnaDicomPackageUsual*>(road.packages->GetPackage(slot));
}

inline std::vector<std::string> WithScouts(std::int32_t scouts)
{
    std::vector<std::string> names = VolumeNames();
    for (std::int32_t k = 0; k < scouts; ++k) names.push_back("scout_" + std::to_string(k) + ".dcm");
    return names;
}

}  // namespace viewertest
