// Path rules of the local database: free names for new files and folders
// (created exclusively, so two writers never share one), moving a file out of
// the way under a free name, and the test that a series folder lies inside the
// database root under its record's ID.
#pragma once

#include <string>

#include "platform/FileDescriptor.h"

namespace localdb {

// The folder part of a path without its trailing "/" ("" when there is none).
std::string FolderOf(const std::string& path);
// The last component of a path (a trailing "/" ignored).
std::string LastComponentOf(const std::string& path);
// `folder` with one trailing "/".
std::string WithSlash(const std::string& folder);

// Creates an empty file folder/name, or folder/name_1, _2 ... when taken, with
// exclusive creation; its path, or "" when none could be created.
std::string CreateFreeFile(const std::string& folder, const std::string& name);
// Creates an empty file `name`, or name_1, _2 ... when taken, in the folder
// open as `folderFd`, with exclusive creation; `file` receives it open for
// writing. Its name, or "" when none could be created.
std::string CreateFreeFileAt(int folderFd, const std::string& name, platform::FileDescriptor& file);
// Creates the folder folder/name, or name_1, _2 ... when taken (the parent is
// created when missing); its path without a trailing "/", or "".
std::string CreateFreeFolder(const std::string& folder, const std::string& name);
// Moves a file into `folder` under its own name or a free variant of it
// (creating the folder when missing). The destination, or "" when the file
// stayed where it was.
// The entry itself is moved: a link as a link, never what it points at.
std::string MoveToFreeName(const std::string& file, const std::string& folder);
// The same for the file at `relative` beneath the folder open as `baseFd`,
// whose folders are reached from that descriptor without following a link.
std::string MoveToFreeNameAt(int baseFd, const std::string& relative, const std::string& folder);

// Whether `folder` is a real folder (not a link) strictly inside `root`, with
// no link on the way, whose last component is `id`; the folder the kernel
// reaches by the path (every link and ".." resolved) must be that one too, and
// lie strictly inside the resolved root. `reason` says why not; `resolved`
// receives that resolved folder, the one to act on.
bool IsSeriesFolderOf(const std::string& folder, const std::string& root, const std::string& id, std::string* reason,
                      std::string* resolved = nullptr);

// The local time formatted for a new name ("yyyymmddhhnnsszzz" and the like).
std::string NowText(const char* format);

}  // namespace localdb
