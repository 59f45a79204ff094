#pragma once
// The language table of the viewer's windows: captions and hints are
// language keys translated when each window is created.

#include <set>
#include <string>
#include <string_view>

class TvsLanguages;

namespace ui {

// The table the windows translate with (null: each key's own text, its
// underscores turned into blanks). Set before the windows are created.
void SetLanguages(const TvsLanguages* languages);
const TvsLanguages* GetLanguages();
// The translation of the key, in UTF-8.
std::string Tr(std::string_view key);
// Every key translated so far (for checking a language file's coverage).
const std::set<std::string, std::less<>>& RequestedKeys();

}  // namespace ui
