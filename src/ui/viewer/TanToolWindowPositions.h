#pragma once
// The last places of the floating tool windows, kept in "PositionForms.pfs"
// of the user's configuration folder ($XDG_CONFIG_HOME/OrveNix, else
// ~/.config/OrveNix): one section per window with "Top" and "Left".
//
// A saved coordinate is taken only when it keeps the window on the monitor
// holding the saved point (the primary monitor when none does): the top more
// than 106 pixels below that monitor's top edge and the window's bottom above
// its bottom edge, the left on or right of its left edge and the window's
// right edge left of its right edge. The window is measured as it opens (a
// window that opens with its bottom panel shown, with that panel). Saving
// writes a new file and renames it over the old one; nothing is saved while
// the working folder is read-only (a program started from a CD leaves no
// trace).

#include <cstdint>
#include <string>
#include <vector>

class TfmToolsBasis;

class TanToolWindowPositions {
public:
    static constexpr const char* kFileName = "PositionForms.pfs";
    static constexpr std::int32_t kMissing = -100;

    struct Entry {
        const char* section;
        TfmToolsBasis* window;
    };

    // The file in the configuration folder.
    static std::string DefaultPath();
    // Moves each window to its saved place where the tests pass; a missing,
    // unreadable or oversized file moves nothing.
    static void Read(const std::string& path, const std::vector<Entry>& windows);
    // Writes every window's place; false when nothing was written (the
    // working folder read-only, or the file could not be written). Only the
    // latter is a problem: `problem` then names the file and why.
    static bool Save(const std::string& path, const std::vector<Entry>& windows, const std::string& workingFolder,
                     std::string* problem = nullptr);
};
