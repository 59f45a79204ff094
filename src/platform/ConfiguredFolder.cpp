#include "platform/ConfiguredFolder.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>

namespace platform {

namespace fs = std::filesystem;

namespace {

std::string WithoutTrailingSlash(std::string path)
{
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

}  // namespace

std::string UserDataFolder()
{
    fs::path folder;
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data && *data && fs::path(data).is_absolute()) {
        folder = data;
    } else {
        const char* home = std::getenv("HOME");
        folder = fs::path(home && *home ? home : "/tmp") / ".local" / "share";
    }
    return (folder / "OrveNix").string();
}

std::string ConfiguredFolder(const std::string& text, const std::string& base)
{
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return std::string();
    const std::size_t last = text.find_last_not_of(" \t");
    std::string path = text.substr(first, last - first + 1);
    std::replace(path.begin(), path.end(), '\\', '/');

    if (path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]))) {
        const char drive = static_cast<char>(std::toupper(static_cast<unsigned char>(path[0])));
        // Rooted at the drive's own top, so ".." cannot leave it.
        const fs::path inside = (fs::path("/") / path.substr(2)).lexically_normal();
        return WithoutTrailingSlash((fs::path(UserDataFolder()) / std::string(1, drive) / inside.relative_path()).string());
    }
    const fs::path native(path);
    if (native.is_absolute()) return WithoutTrailingSlash(native.lexically_normal().string());
    return WithoutTrailingSlash((fs::path(base) / native).lexically_normal().string());
}

}  // namespace platform
