#pragma once
// Tells the user interface whether a Hebrew keyboard layout is installed.
// Layouts are Windows layout handles; the session's XKB layouts are turned
// into handles ("il" is the Hebrew layout 0x040D040D, names without a known
// handle give 0). The layout source can be replaced.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class TsgLocalLanguageSettings {
public:
    static constexpr std::uint32_t kHebrewLayout = 0x040D040Du;
    using TLayoutSource = std::function<std::vector<std::uint32_t>()>;

    // The session's layouts.
    TsgLocalLanguageSettings();
    explicit TsgLocalLanguageSettings(TLayoutSource source);

    // "HEBREW" when any installed layout is the Hebrew one, else "ENGLISH".
    std::string GetKeyboardLanguage() const;

    static std::uint32_t LayoutHandle(std::string_view xkbName);

private:
    TLayoutSource FSource;
};
