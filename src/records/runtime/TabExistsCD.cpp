#include "records/runtime/TabExistsCD.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

namespace {

const char kImageRecordFile[] = "StatInfo.dat";

bool IsRegularFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool EqualNoCase(const std::string& a, const char* b) {
    std::size_t i = 0;
    for (; i < a.size() && b[i] != '\0'; ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return i == a.size() && b[i] == '\0';
}

// "StatInfo.dat" in the folder: the exact name, else the name in any case
// (media written on systems that change the case of file names).
bool HoldsImageRecordFile(const std::string& root) {
    if (IsRegularFile(root + kImageRecordFile)) return true;
    std::error_code ec;
    std::filesystem::directory_iterator it(root, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (EqualNoCase(name, kImageRecordFile) && IsRegularFile(root + name)) return true;
    }
    return false;
}

std::vector<std::string> MachineDrives() {
    std::vector<std::string> drives;
    for (const platform::OpticalDrive& drive : platform::ListOpticalDrives()) drives.push_back(drive.Device);
    return drives;
}

}  // namespace

TabExistsCD::TabExistsCD(std::unique_ptr<platform::PlatformTimer> timer)
    : TabExistsCD(std::move(timer), MachineDrives(), [] { return platform::ReadMountTable(); }) {}

TabExistsCD::TabExistsCD(std::unique_ptr<platform::PlatformTimer> timer, std::vector<std::string> drives,
                         MountTableSource mountTable)
    : FDrives(std::move(drives)), FTimer(std::move(timer)), FMountTable(std::move(mountTable)) {
    FTimer->Stop();
    FTimer->SetInterval(kIntervalMs);
    FTimer->SetSingleShot(false);
    FTimer->SetHandler([this] { OnTimer(); });
    InitFlags();
}

TabExistsCD::~TabExistsCD() {
    FTimer->Stop();
    FTimer->SetHandler(nullptr);
    OnMediaChanged = nullptr;
}

void TabExistsCD::InitFlags() {
    FPresent.assign(FDrives.size(), 0);
    FRoots.assign(FDrives.size(), std::string());
    FMountIds.assign(FDrives.size(), 0);
}

void TabExistsCD::Start() { FTimer->Start(); }

void TabExistsCD::Stop() { FTimer->Stop(); }

std::string TabExistsCD::FileSetRoot(const std::string& device, const std::vector<platform::MountEntry>& table,
                                     unsigned long& mountId) const {
    const platform::MountEntry* mount = platform::MountOf(device, table);
    mountId = mount ? mount->MountId : 0;
    if (!mount || mount->MountPoint.empty()) return {};
    std::string root = mount->MountPoint;
    if (root.back() != '/') root += '/';
    return HoldsImageRecordFile(root) ? root : std::string();
}

void TabExistsCD::OnTimer() {
    std::vector<platform::MountEntry> table = FMountTable ? FMountTable() : std::vector<platform::MountEntry>();
    for (std::size_t i = 0; i < FDrives.size(); ++i) {
        unsigned long mountId = 0;
        std::string root = FileSetRoot(FDrives[i], table, mountId);
        bool present = !root.empty();
        // A medium that went away, is now mounted elsewhere, or was swapped
        // for another at the same place (another mount) is reported gone first.
        if (FPresent[i] != 0 && (root != FRoots[i] || mountId != FMountIds[i])) {
            std::string oldRoot = std::move(FRoots[i]);
            FPresent[i] = 0;
            FRoots[i].clear();
            FMountIds[i] = 0;
            if (OnMediaChanged) OnMediaChanged(false, oldRoot);
        }
        if (present && FPresent[i] == 0) {
            FPresent[i] = 1;
            FRoots[i] = root;
            FMountIds[i] = mountId;
            if (OnMediaChanged) OnMediaChanged(true, root);
        }
    }
}
