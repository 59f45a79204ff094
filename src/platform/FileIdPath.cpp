#include "platform/FileIdPath.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace platform {

namespace {

bool SameIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

}  // namespace

std::optional<std::vector<std::string>> SplitFileId(std::string_view fileId)
{
    std::vector<std::string> parts;
    if (fileId.empty()) return std::nullopt;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = fileId.find_first_of("\\/", start);
        std::string_view part = fileId.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (part.empty() || part == "." || part == ".." || part.find(':') != std::string_view::npos ||
            part.find('\0') != std::string_view::npos)
            return std::nullopt;
        parts.emplace_back(part);
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return parts;
}

std::optional<std::string> FileIdToPath(const std::string& folder, std::string_view fileId)
{
    auto parts = SplitFileId(fileId);
    if (!parts) return std::nullopt;
    std::filesystem::path path = folder.empty() ? std::filesystem::path(".") : std::filesystem::path(folder);
    for (const std::string& part : *parts) {
        std::error_code ec;
        std::filesystem::path exact = path / part;
        if (std::filesystem::exists(std::filesystem::symlink_status(exact, ec))) {
            path = std::move(exact);
            continue;
        }
        std::vector<std::string> matches;
        for (std::filesystem::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) {
            std::string name = it->path().filename().string();
            if (SameIgnoringCase(name, part)) matches.push_back(std::move(name));
        }
        if (matches.empty()) return std::nullopt;
        std::sort(matches.begin(), matches.end());
        path /= matches.front();
    }
    return path.string();
}

bool IsStrictlyInside(const std::filesystem::path& path, const std::filesystem::path& folder)
{
    auto f = folder.begin();
    auto p = path.begin();
    for (; f != folder.end() && p != path.end() && *f == *p; ++f, ++p) {}
    // A trailing "/" of the folder leaves an empty last component.
    if (f != folder.end() && f->empty() && std::next(f) == folder.end()) f = folder.end();
    return f == folder.end() && p != path.end() && !p->empty();
}

}  // namespace platform
