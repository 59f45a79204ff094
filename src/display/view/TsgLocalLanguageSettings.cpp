/*
 * Answers "HEBREW" or "ENGLISH" from a list of layout handles that the layout source supplies
 * afresh on each query, since nothing is cached here.
 */
#include "display/view/TsgLocalLanguageSettings.h"

#include <algorithm>

#include "platform/gui/KeyboardLayouts.h"

TsgLocalLanguageSettings::TsgLocalLanguageSettings()
    : FSource([] {
          std::vector<std::uint32_t> handles;
          for (const std::string& name : platform::InstalledKeyboardLayouts()) handles.push_back(LayoutHandle(name));
          return handles;
      })
{
}

TsgLocalLanguageSettings::TsgLocalLanguageSettings(TLayoutSource source) : FSource(std::move(source)) {}

std::uint32_t TsgLocalLanguageSettings::LayoutHandle(std::string_view xkbName)
{
    return xkbName == "il" ? kHebrewLayout : 0u;
}

std::string TsgLocalLanguageSettings::GetKeyboardLanguage() const
{
    // An empty source is not called, since that would throw std::bad_function_call; it counts as
    // no layouts and gives "ENGLISH".
    std::vector<std::uint32_t> layouts = FSource ? FSource() : std::vector<std::uint32_t>{};
    bool hebrew = std::find(layouts.begin(), layouts.end(), kHebrewLayout) != layouts.end();
    return hebrew ? "HEBREW" : "ENGLISH";
}
