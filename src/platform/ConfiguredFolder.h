// Folders named in settings files. A workstation's settings write them as
// Windows folders ("D:\ArchiveErrors", "D:\QVN\ErrorFiles\"); they may also
// be written as native paths.
//
// A drive letter stands for a folder of its own under the user's data folder
// ("D:\QVN\ErrorFiles\" is <data>/D/QVN/ErrorFiles), so a workstation's
// settings work unchanged and their folders stay in the user's files.
#pragma once

#include <string>

namespace platform {

// The user's data folder of the program: $XDG_DATA_HOME/OrveNix, else
// ~/.local/share/OrveNix (not created here).
std::string UserDataFolder();

// The native folder of a folder text, without a trailing "/": "\" separates
// components like "/"; "X:" at the start is drive X's folder under
// UserDataFolder() (the letter upper-cased; ".." stops at the drive's top);
// an absolute path stays; a relative one is taken under `base`. "" for a
// text of blanks.
std::string ConfiguredFolder(const std::string& text, const std::string& base);

}  // namespace platform
