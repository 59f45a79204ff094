#pragma once
// Set-up shared by the viewer benchmarks: Qt's offscreen application, and the
// 300-slice 512 x 512 CT series of make_ct_series.py, written once into the
// temporary folder and reused by later runs.

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace benchsupport {

constexpr int kCachedSlices = 300;

// The one application of the process, on the offscreen platform unless
// QT_QPA_PLATFORM says otherwise. It is left to the process's end: destroyed
// at exit it would outlive the platform plugin's input devices.
inline QApplication& OffscreenApp(const char* programName)
{
    static int argc = 1;
    static char* argv[] = {const_cast<char*>(programName), nullptr};
    static QApplication* app = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        return new QApplication(argc, argv);
    }();
    return *app;
}

// The folder of the series ("…/", files ct_000.dcm to ct_299.dcm), written
// when missing.
inline const std::string& CachedCtSeriesFolder()
{
    static const std::string folder = [] {
        const std::string dir = (std::filesystem::temp_directory_path() / "viewer_load_bench_ct").string();
        if (!std::filesystem::exists(dir + "/ct_299.dcm")) {
            const std::string command = "/usr/bin/python3 " + std::string(ORVENIX_BENCH_DIR) + "/make_ct_series.py " +
                                        dir + " " + std::to_string(kCachedSlices);
            if (std::system(command.c_str()) != 0) std::fprintf(stderr, "failed: %s\n", command.c_str());
        }
        return dir + "/";
    }();
    return folder;
}

}  // namespace benchsupport
