/*
 * Builds the title and text of a warning box about a refused image file and shows it with no
 * parent window.
 */
#include "ui/viewer/TabRefusalNotice.h"

#include "platform/gui/PlatformDialogs.h"

std::string TabRefusalNotice::Title(const std::string& path)
{
    // Either separator ends the folder part: "a/b\c.dcm" gives "c.dcm", and a path with no
    // separator is kept whole.
    const std::size_t slash = path.find_last_of("/\\");
    return "Image not loaded: " + (slash == std::string::npos ? path : path.substr(slash + 1));
}

std::string TabRefusalNotice::Text(const std::string& path, const std::string& why)
{
    return "\"" + path + "\" " + why +
           ".\nNothing of it is drawn. The other files of its series refused for the same cause are not drawn "
           "either; they are not told one by one.";
}

void TabRefusalNotice::Tell(const std::string& path, const std::string& why)
{
    platform::PlatformDialogs::ShowMessage(nullptr, Title(path), Text(path, why),
                                           platform::PlatformMessageIcon::Warning);
}
