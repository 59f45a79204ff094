// Removing and moving the entries of a folder open as a descriptor, without
// ever following a link: a link is removed or moved itself, never what it
// points at.
#pragma once

#include <string>

namespace platform {

// Removes the entry `name` of the folder open as `folderFd`: a folder with
// everything in it, depth first, each folder opened from its parent's
// descriptor without following a link; anything else (a link too) is
// unlinked itself. True when the entry is gone.
bool RemoveTreeAt(int folderFd, const std::string& name);

// Moves the entry `name` of the folder `fromFd` to `toName` in the folder
// `toFd`, never replacing an entry there: renamed on one file system; across
// file systems made again (a link as a link to the same target, a regular
// file by copying its bytes) and then removed. Other kinds of entry stay
// across file systems. False, errno set, when the entry stayed (a copy
// half made is removed again).
bool MoveEntryAt(int fromFd, const std::string& name, int toFd, const std::string& toName);

// MoveEntryAt with each side given as a path: the folders of both paths are
// opened by their paths, the last names never followed.
bool MoveEntry(const std::string& from, const std::string& to);

}  // namespace platform
