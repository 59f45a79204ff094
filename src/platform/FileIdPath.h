// Turns a file ID of a DICOM file set (components joined by "\", as stored in
// Referenced File ID) into a native path under the file-set folder.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The components of a file ID, split at "\" (and "/"). Nothing when a
// component is empty, ".", "..", or holds a drive or root marker (":" or
// a leading "/"), or when the ID itself is empty.
std::optional<std::vector<std::string>> SplitFileId(std::string_view fileId);

// The native path of the file ID under `folder`: every component is taken as
// it stands when that name exists, else the one entry of the folder whose name
// matches it case-insensitively (ASCII; the first in sorted order when several
// do). Nothing when the ID is refused by SplitFileId or a component matches no
// entry. The case-insensitive match comes from the folder's listing kept by
// FolderListings::Shared(), read again only when the folder has changed.
std::optional<std::string> FileIdToPath(const std::string& folder, std::string_view fileId);

// Whether `path` lies strictly inside `folder`, component by component (both
// taken as they stand: resolve links first where they matter).
bool IsStrictlyInside(const std::filesystem::path& path, const std::filesystem::path& folder);

}  // namespace platform
