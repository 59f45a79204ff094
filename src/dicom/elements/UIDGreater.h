// Numeric order of UID texts.
#pragma once

#include <string_view>

namespace QVN_utility {

// True when UID a orders after UID b. Components are compared one by one: the
// one with more characters is greater, equal lengths compare character codes
// from the first (numeric order for digits); a UID that continues after an
// otherwise equal one is greater; a non-empty text is greater than an empty
// one. Equal texts give false both ways. Any characters are accepted.
// Examples: "1.2.10" > "1.2.9", "1.2.0" > "1.2", "01" > "2".
bool UIDGreater(std::string_view a, std::string_view b);
// The same for C texts; null counts as empty.
bool UIDGreater(const char* a, const char* b);

}  // namespace QVN_utility
