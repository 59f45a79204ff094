#include "display/canvas/TabFullScreenForm.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/IniFile.h"
#include "platform/gui/PlatformScreens.h"

TabFullScreenForm* FullScreenForm = nullptr;

void TabFullScreenForm::Load()
{
    std::error_code error;
    std::filesystem::path folder = std::filesystem::current_path(error);
    LoadFrom(error ? std::string(".") : folder.string());
}

void TabFullScreenForm::LoadFrom(const std::string& folder)
{
    const std::string path = platform::IniFile::FindInFolder(folder, kFileName);
    if (std::optional<platform::IniFile> ini = platform::IniFile::Load(path)) {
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
        return {};
    };
    std::int32_t count = std::clamp(FMonitorCount, 1, kMaxMonitors);
    platform::PlatformMonitor first = monitor(FMonitorNumbers[0]);
    std::int32_t left0 = first.Left;
    std::int32_t hmin = first.Height;
    std::int64_t wsum = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        platform::PlatformMonitor m = monitor(FMonitorNumbers[i]);
        wsum += m.Width;
        hmin = std::min(hmin, m.Height);
    }
    if (FLeft == 0) FLeft = left0;
    if (FWidth == 0) FWidth = static_cast<std::int32_t>(std::min<std::int64_t>(wsum, INT32_MAX));
    if (FHeight == 0) FHeight = hmin;
}
