#include "platform/FileIdPath.h"

#include <filesystem>
#include <system_error>

#include "platform/FolderListings.h"

namespace platform {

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
        // Looked up in the folder's kept listing, not by reading the folder
        // again for every file of it.
        auto match = FolderListings::Shared().FindIgnoringCase(path, part);
        if (!match) return std::nullopt;
        path /= *match;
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
