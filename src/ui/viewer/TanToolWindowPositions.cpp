/*
 * Restores and saves the places of the tool windows through a small INI file. Read tests each
 * saved coordinate against the monitor at the saved point and the window's laid-out size before
 * moving the window. Save first checks that the working folder is writable, then builds the whole
 * text in memory and hands it to an atomic writer, so a failed write does not leave half a file.
 */
#include "ui/viewer/TanToolWindowPositions.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/AtomicFileWriter.h"
#include "platform/IniFile.h"
#include "platform/UserSettings.h"
#include "platform/gui/PlatformForm.h"
#include "platform/gui/PlatformScreens.h"
#include "ui/viewer/TfmToolsBasis.h"

namespace {

// When no monitor is returned for the point, a 1920 x 1080 one at 0,0 stands in, so the tests in
// Read have bounds to work with.
platform::PlatformMonitor MonitorAt(std::int32_t x, std::int32_t y)
{
    return platform::PlatformScreens::MonitorAt(x, y).value_or(platform::PlatformMonitor{0, 0, 1920, 1080});
}

// A folder on a read-only file system, one without any write permission, or
// one the user may not write is read-only; nothing is created to find out.
bool IsWritableFolder(const std::string& folder)
{
    struct statvfs fs {};
    if (::statvfs(folder.c_str(), &fs) == 0 && (fs.f_flag & ST_RDONLY)) return false;
    struct stat st {};
    // The mode bits are tested apart from access, because access grants root writing even where no
    // write bit is set.
    if (::stat(folder.c_str(), &st) != 0 || (st.st_mode & 0222) == 0) return false;
    return ::access(folder.c_str(), W_OK) == 0;
}

}  // namespace

std::string TanToolWindowPositions::DefaultPath()
{
    return (std::filesystem::path(platform::UserSettingsFolder()) / kFileName).string();
}

void TanToolWindowPositions::Read(const std::string& path, const std::vector<Entry>& windows)
{
    std::error_code ec;
    // The error code form reports a failure as "not there" instead of throwing.
    if (!std::filesystem::exists(path, ec)) return;
    const std::optional<platform::IniFile> ini = platform::IniFile::Load(path);
    if (!ini) return;
    for (const Entry& e : windows) {
        if (!e.window) continue;
        const std::int32_t top = ini->ReadInteger(e.section, "Top", kMissing);
        const std::int32_t left = ini->ReadInteger(e.section, "Left", kMissing);
        const platform::PlatformMonitor m = MonitorAt(left, top);
        const std::int64_t height = e.window->LaidOutHeight(), width = e.window->LaidOutWidth();
        // Top and left are judged apart, so one may be taken and the other left. On a 1920 x 1080
        // monitor at 0,0, a window 300 high and 200 wide accepts tops 107 to 779 and lefts 0 to
        // 1719; a missing value, -100, fails both. The sums are 64-bit so that they cannot
        // overflow.
        if (std::int64_t(top) > std::int64_t(m.Top) + 106 && std::int64_t(top) < std::int64_t(m.Top) + m.Height - height)
            e.window->SetTop(top);
        if (left >= m.Left && std::int64_t(left) < std::int64_t(m.Left) + m.Width - width) e.window->SetLeft(left);
    }
}

bool TanToolWindowPositions::Save(const std::string& path, const std::vector<Entry>& windows,
                                  const std::string& workingFolder, std::string* problem)
{
    if (!IsWritableFolder(workingFolder.empty() ? "." : workingFolder)) return false;
    std::string text;
    for (const Entry& e : windows) {
        if (!e.window) continue;
        text.append("[").append(e.section).append("]\n");
        text.append("Top=").append(std::to_string(e.window->Top())).append("\n");
        text.append("Left=").append(std::to_string(e.window->Left())).append("\n");
    }
    std::error_code ec;
    const std::filesystem::path target(path);
    // An error here is not tested: if the folder is still lacking, the writer fails and supplies
    // the message.
    if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), ec);
    platform::AtomicFileWriter writer(path);
    bool written = writer.Begin(text.size());
    if (written && !text.empty()) std::copy(text.begin(), text.end(), writer.Data());
    written = written && writer.Commit();
    if (!written && problem) *problem = "cannot write \"" + path + "\": " + writer.ErrorText();
    return written;
}
