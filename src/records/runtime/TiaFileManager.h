#pragma once
// File and folder operations of the file-set service and the local database:
// listing a folder tree, copying and moving files, moving and deleting whole
// folders, whole-file reads and writes, free space and the optical drives.
//
// Paths are native paths; the folder delimiter is "/". Lists are plain
// vectors of paths.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class TiaFileManager {
public:
    using TStringList = std::vector<std::string>;

    // Events of a file-by-file folder move; each is called only when set.
    std::function<void(int count)> OnTotal;
    std::function<void(int moved, const std::string& destination)> OnFileMoved;
    std::function<void()> OnDone;

    // Called between the chunks of a whole-file read or write, so that the
    // caller's event loop keeps running while the disk works.
    std::function<void()> OnPump;

    // Folders under which DeleteFolder may delete. Empty: it deletes nothing.
    TStringList FDeleteRoots;

    // The rename used by folder moves (tests inject cross-device failures).
    std::function<int(const char* from, const char* to)> FRename;
    // The delete of a moved file's source (tests inject failures).
    std::function<void(const std::string& path)> FDeleteSource;
    // Called by DeleteFolder with the folder after it was found deletable,
    // just before it is deleted (tests change the folders there).
    std::function<void(const std::string& folder)> FBeforeRemove;

    TiaFileManager();

    // Listing.
    std::uint64_t ListFilesRecursive(TStringList& list, const std::string& folder);
    std::uint64_t ListFiles(TStringList& list, const std::string& folder);
    static void MakeRelative(TStringList& list, const std::string& folder);
    static void PrefixAll(TStringList& list, const std::string& folder);
    static void CopyList(const TStringList& source, TStringList& destination);
    static std::string WithBackslash(const std::string& text);

    // Files. A copy or move whose destination is the source itself (the same
    // device and inode, under any name) does nothing and fails, with the
    // reason in LastError().
    static bool EnsureFolderOf(const std::string& path);
    bool CopyFile(const std::string& source, const std::string& destination);
    bool MoveFile(const std::string& source, const std::string& destination);
    // Why the last CopyFile or MoveFile failed by a rule of its own; "" otherwise.
    const std::string& LastError() const { return FLastError; }
    static void DeleteFile(const std::string& path);
    bool CopyFileCore(const std::string& source, const std::string& destination);
    bool MoveFileCore(const std::string& source, const std::string& destination);
    bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes);
    bool WriteWholeFile(std::vector<std::uint8_t>&& bytes, const std::string& path);

    // Folders.
    bool DeleteFolder(const std::string& folder);
    bool MoveFolder(const std::string& source, const std::string& destination);
    int ShellMoveFolder(const std::string& source, const std::string& destination);
    bool MoveFolderByFiles(const std::string& source, const std::string& destination);

    // Drives.
    static std::int32_t DiskFreeInUnits(const std::string& path, std::uint64_t unit);
    // The bytes free to the user on the file system of the path (statvfs);
    // nothing when it cannot be asked.
    static std::optional<std::uint64_t> FreeBytes(const std::string& path);
    // Whole units of a free byte count; -1 for no count or a zero unit.
    static std::int32_t UnitsOf(std::optional<std::uint64_t> bytes, std::uint64_t unit);
    static void ListCDDrives(TStringList& list);

private:
    // A deletable folder: the root it lies in and the folder itself, both
    // with every link resolved.
    struct Place {
        std::filesystem::path root;
        std::filesystem::path real;
    };
    // Where the folder lies when it may be deleted: a real folder (not a
    // link) strictly inside one of FDeleteRoots; nothing otherwise.
    std::optional<Place> DeletablePlace(const std::string& folder) const;
    // False, with the reason in FLastError, when both names are one file.
    bool DistinctFiles(const std::string& source, const std::string& destination);

    std::string FLastError;
};
