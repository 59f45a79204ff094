// A list of texts used before, kept in a small INI file: section `section`,
// "Count", then one key per entry, `prefix` followed by the entry's position
// in the sorted list (empty entries are not written). Texts in the file are
// in the system's ANSI code page.
#pragma once

#include <string>
#include <vector>

class TabRememberedList {
public:
    TabRememberedList(std::string folder, std::string fileName, std::string section, std::string prefix);

    // The entries of the file that are not blank, as written (UTF-8). Only
    // keys the section holds are read, numbers from 0 below "Count". A
    // missing file gives none; a file that cannot be read is marked so that
    // it is never rewritten.
    std::vector<std::string> Load();
    // Rewrites the section with the sorted entries (UTF-8); false when the
    // file was refused on reading or cannot be written.
    bool Save(const std::vector<std::string>& sortedEntries);

    std::string Path() const;
    bool IsRefused() const { return FRefused; }

private:
    std::string FFolder;
    std::string FFileName;
    std::string FSection;
    std::string FPrefix;
    bool FRefused = false;
};
