// The keyboard layouts configured for the session, as XKB layout names
// ("us", "il", ...): the layout field of the X server's root property
// _XKB_RULES_NAMES, else XKBLAYOUT of /etc/default/keyboard.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The layouts of a _XKB_RULES_NAMES value: five zero-terminated fields
// (rules, model, layout, variant, options); the layout field is a
// comma-separated list.
std::vector<std::string> XkbLayoutsFromRulesNames(std::string_view property);
// The layouts of the text of /etc/default/keyboard (XKBLAYOUT="us,il").
std::vector<std::string> XkbLayoutsFromKeyboardFile(std::string_view text);

// The session's layouts; empty when neither source answers.
std::vector<std::string> InstalledKeyboardLayouts();

}  // namespace platform
