#pragma once
// Turns a DICOM person name into the name shown on screen: the component
// separators and a few quote-like characters become blanks.

#include <string>
#include <string_view>

class TabCleanPatientName {
public:
    // Replaces every apostrophe, grave accent, "^", "=" and double quote by a
    // blank (each replacement keeping at most 200 characters after it), then
    // trims blanks from both ends.
    std::string Clean(std::string_view name) const;
    // Replaces every occurrence of `character` by a blank; the text after a
    // replaced occurrence is cut to 200 characters. A blank or empty
    // `character` leaves the text as it is.
    std::string ReplaceByBlank(std::string_view text, std::string_view character) const;
};
