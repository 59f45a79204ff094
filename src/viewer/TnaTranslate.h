// A language key in the user's language (UTF-8): the translation table's
// text, or the key with blanks for "_" when there is no table.
#pragma once

#include <string>
#include <string_view>

class TvsLanguages;

std::string TranslateKey(const TvsLanguages* languages, std::string_view key);
