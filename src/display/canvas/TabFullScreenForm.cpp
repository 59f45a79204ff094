/*
 * Works out the window's display rectangle in a fixed order: values are read from the settings
 * file, checked against the screens, and the zeros left over are filled in from the monitors. Zero
 * means "not given" throughout, which is how the check can reject a rectangle simply by zeroing
 * it. KeepInside works on the finished rectangle, so it belongs after a load.
 */
#include "display/canvas/TabFullScreenForm.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "display/view/TnaDisplayLog.h"
#include "platform/IniFile.h"
#include "platform/UserSettings.h"
#include "platform/gui/PlatformScreens.h"

TabFullScreenForm* FullScreenForm = nullptr;

void TabFullScreenForm::Load() { LoadFile(platform::FindSettingsFile(kFileName)); }

void TabFullScreenForm::LoadFrom(const std::string& folder)
{
    LoadFile(platform::IniFile::FindInFolder(folder, kFileName));
}

// When the file cannot be read, the fields keep their present values and completion still runs.
void TabFullScreenForm::LoadFile(const std::string& path)
{
    if (std::optional<platform::IniFile> ini = platform::IniFile::Load(path)) {
        // A missing count reads as 0 and becomes 1; a count of 9 becomes 5, which keeps the loop
        // below within the array.
        FMonitorCount = std::clamp(ini->ReadInteger("Qvnqrclient", "CountMonitors", 0), 1, kMaxMonitors);
        for (std::int32_t i = 0; i < FMonitorCount; ++i)
            FMonitorNumbers[i] = ini->ReadInteger("Monitors", "NumberMonitor" + std::to_string(i), 0);
        FLeft = ini->ReadInteger("Display", "Left", 0);
        FWidth = ini->ReadInteger("Display", "Width", 0);
        FTop = ini->ReadInteger("Display", "Top", 0);
        FHeight = ini->ReadInteger("Display", "Height", 0);
    }
    CompleteFromMonitors();
}

void TabFullScreenForm::CompleteFromMonitors()
{
    std::vector<platform::PlatformMonitor> monitors = platform::PlatformScreens::Monitors();
    std::int32_t primary = platform::PlatformScreens::PrimaryIndex();
    auto monitor = [&](std::int32_t number) -> platform::PlatformMonitor {
        if (number >= 0 && std::size_t(number) < monitors.size()) return monitors[std::size_t(number)];
        if (primary >= 0 && std::size_t(primary) < monitors.size()) return monitors[std::size_t(primary)];
        // With an empty screen list there is no primary screen to fall back on, so a default
        // monitor is returned.
        return {};
    };
    // This must come before the zeros are filled in, since it may reset the rectangle to zeros.
    KeepOnScreens(monitors);
    std::int32_t count = std::clamp(FMonitorCount, 1, kMaxMonitors);
    platform::PlatformMonitor first = monitor(FMonitorNumbers[0]);
    std::int32_t left0 = first.Left;
    std::int32_t hmin = first.Height;
    std::int64_t wsum = 0;
    // Monitors of 1920 x 1080 and 1280 x 1024 give a width of 3200 and a height of 1024, the
    // tallest that fits on both.
    for (std::int32_t i = 0; i < count; ++i) {
        platform::PlatformMonitor m = monitor(FMonitorNumbers[i]);
        wsum += m.Width;
        hmin = std::min(hmin, m.Height);
    }
    if (FLeft == 0) FLeft = left0;
    // The sum is kept in 64 bits and capped, so the narrowing cannot wrap.
    if (FWidth == 0) FWidth = static_cast<std::int32_t>(std::min<std::int64_t>(wsum, INT32_MAX));
    if (FHeight == 0) FHeight = hmin;
}

void TabFullScreenForm::KeepOnScreens(const std::vector<platform::PlatformMonitor>& monitors)
{
    // Without screens there is nothing to compare with, and the values stand.
    if (monitors.empty()) return;
    // The rectangle that holds every screen.
    std::int64_t left = INT64_MAX, top = INT64_MAX, right = INT64_MIN, bottom = INT64_MIN;
    for (const platform::PlatformMonitor& m : monitors) {
        left = std::min<std::int64_t>(left, m.Left);
        top = std::min<std::int64_t>(top, m.Top);
        right = std::max<std::int64_t>(right, std::int64_t(m.Left) + m.Width);
        bottom = std::max<std::int64_t>(bottom, std::int64_t(m.Top) + m.Height);
    }
    // A zero stands for "from the monitors" and is completed afterwards; every
    // other value, and the edges it gives with the left or top, lies on the screens.
    const auto edgeOutside = [](std::int64_t edge, std::int64_t low, std::int64_t high) {
        // The far edge is exclusive: on screens spanning 0 to 1920, a left of 1919 passes and 1920
        // does not.
        return edge != 0 && (edge < low || edge >= high);
    };
    const auto sizeOutside = [](std::int64_t start, std::int64_t size, std::int64_t high) {
        // Here the far edge is allowed: a start of 0 with a size of 1920 ends exactly at 1920 and
        // passes.
        return size != 0 && (size < 0 || start + size > high);
    };
    // A size given without its left or top is measured from the outermost screen edge.
    const std::int64_t startX = FLeft != 0 ? FLeft : left, startY = FTop != 0 ? FTop : top;
    if (!edgeOutside(FLeft, left, right) && !edgeOutside(FTop, top, bottom) && !sizeOutside(startX, FWidth, right) &&
        !sizeOutside(startY, FHeight, bottom))
        return;
    DisplayLog("The display area of \"" + std::string(kFileName) + "\" (Left " + std::to_string(FLeft) + ", Top " +
               std::to_string(FTop) + ", Width " + std::to_string(FWidth) + ", Height " + std::to_string(FHeight) +
               ") lies outside the screens (" + std::to_string(left) + ", " + std::to_string(top) + ", " +
               std::to_string(right - left) + " x " + std::to_string(bottom - top) + "): the whole screen is used");
    // One bad value discards all four, even if the others would have passed.
    FLeft = FTop = FWidth = FHeight = 0;
}

void TabFullScreenForm::KeepInside(std::int32_t& left, std::int32_t& top, std::int32_t width,
                                   std::int32_t height) const
{
    // The middle is computed in 64 bits, since the left or top plus half the size could overflow
    // 32.
    const std::optional<platform::PlatformMonitor> screen =
        platform::PlatformScreens::MonitorAt(std::int64_t(FLeft) + FWidth / 2, std::int64_t(FTop) + FHeight / 2);
    // One direction: within the area's span when the window fits in it, else
    // within the monitor's; without a monitor the window stays where it is.
    const auto keep = [screen](std::int32_t& start, std::int32_t size, std::int32_t areaStart, std::int32_t areaSize,
                               bool across) {
        // The highest start at which the window still fits: an area from 0 of size 1920 and a
        // window of 800 give 1120, so a start of 1500 becomes 1120.
        std::int64_t low = areaStart, high = std::int64_t(areaStart) + areaSize - size;
        if (size > areaSize) {
            if (!screen) return;
            low = across ? screen->Left : screen->Top;
            high = low + (across ? screen->Width : screen->Height) - size;
        }
        // The lower bound is applied last so that it wins when the window is too large: 2000 on a
        // 1920 monitor at 0 gives a high of -80, yet the start is 0.
        start = std::int32_t(std::max(low, std::min<std::int64_t>(start, high)));
    };
    keep(left, width, FLeft, FWidth, true);
    keep(top, height, FTop, FHeight, false);
}
