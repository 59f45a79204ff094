#pragma once
// The display area of the workstation window: which monitors it spans and
// its rectangle, read from "QVNQRClient.ini" where the settings files are
// found (the current folder's, else the user's settings folder's) ([Qvnqrclient] CountMonitors, [Monitors] NumberMonitor0.., [Display] Left,
// Top, Width, Height) and completed from the monitors: a zero left takes the
// first monitor's left, a zero width the sum of the monitors' widths, a zero
// height the smallest monitor height.
//
// Monitor number n is entry n of the platform's screen list; a number the
// list lacks stands for the primary screen. At most five monitors count, and
// at least one.
//
// A rectangle from the file that does not lie on the screens (an edge outside
// them, or a size reaching past them) is dropped with a log line: the area is
// then completed as if the file gave none, the whole screen.

#include <cstdint>
#include <string>
#include <vector>

namespace platform {
struct PlatformMonitor;
}

class TabFullScreenForm {
public:
    static constexpr std::int32_t kMaxMonitors = 5;
    static constexpr const char* kFileName = "QVNQRClient.ini";

    // Reads "QVNQRClient.ini" where the settings files are found (the
    // current folder's, else the user's settings folder's), then completes.
    void Load();
    // Reads "QVNQRClient.ini" of the given folder, then completes.
    void LoadFrom(const std::string& folder);
    void CompleteFromMonitors();

    std::int32_t GetTop() const { return FTop; }
    std::int32_t GetLeft() const { return FLeft; }
    std::int32_t GetHeight() const { return FHeight; }
    std::int32_t GetWidth() const { return FWidth; }
    std::int32_t GetMonitorCount() const { return FMonitorCount; }
    std::int32_t GetMonitorNumber(std::int32_t i) const
    {
        return i >= 0 && i < kMaxMonitors ? FMonitorNumbers[i] : 0;
    }
    // Moves a window of `width` x `height` at (`left`, `top`) inside the area
    // in each direction in which it fits there, else inside the monitor that
    // holds the area's middle (the primary one when none does), so that all
    // of it can be reached; a window larger than that monitor keeps its top
    // or left edge on the monitor's.
    void KeepInside(std::int32_t& left, std::int32_t& top, std::int32_t width, std::int32_t height) const;

private:
    void LoadFile(const std::string& path);
    void KeepOnScreens(const std::vector<platform::PlatformMonitor>& monitors);

    std::int32_t FMonitorCount = 1;
    std::int32_t FMonitorNumbers[kMaxMonitors] = {0, 0, 0, 0, 0};
    std::int32_t FTop = 0;
    std::int32_t FLeft = 0;
    std::int32_t FHeight = 0;
    std::int32_t FWidth = 0;
};

// The program's one display area, created and loaded by the main window at start.
extern TabFullScreenForm* FullScreenForm;
