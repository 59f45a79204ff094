// A modal message box with the error icon, a title and a text, closed by its
// OK button.
#pragma once

#include <string>

namespace platform::gui {

// Shows the box and returns when the user has closed it. Texts are UTF-8.
void ShowErrorBox(const std::string& title, const std::string& text);

}  // namespace platform::gui
