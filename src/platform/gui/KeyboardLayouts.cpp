/*
 * Finds the session's keyboard layouts from two sources, tried in order. InstalledKeyboardLayouts
 * first asks the X server through ReadRulesNames and XkbLayoutsFromRulesNames, and reads the
 * keyboard file only if that gives no layout. Both parsers work on text alone and share
 * SplitLayouts for the comma-separated list.
 */
#include "platform/gui/KeyboardLayouts.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/IniFile.h"

#ifdef ORVENIX_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace platform {

namespace {

// Blanks around a name are cut and empty names dropped, so "us, il,," gives "us" and "il".
std::vector<std::string> SplitLayouts(std::string_view list)
{
    std::vector<std::string> layouts;
    std::size_t pos = 0;
    while (pos <= list.size()) {
        std::size_t comma = list.find(',', pos);
        if (comma == std::string_view::npos) comma = list.size();
        std::string_view name = list.substr(pos, comma - pos);
        while (!name.empty() && (name.front() == ' ' || name.front() == '\t')) name.remove_prefix(1);
        while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.remove_suffix(1);
        if (!name.empty()) layouts.emplace_back(name);
        // For the last name comma equals list.size(), so pos moves one past the size and ends the
        // loop.
        pos = comma + 1;
    }
    return layouts;
}

#ifdef ORVENIX_HAVE_XCB
// The _XKB_RULES_NAMES property of the first screen's root window, or empty.
std::string ReadRulesNames()
{
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) return {};
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    std::string value;
    if (connection && !xcb_connection_has_error(connection)) {
        const xcb_setup_t* setup = xcb_get_setup(connection);
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
        const char* name = "_XKB_RULES_NAMES";
        // The 1 asks for the atom only if it already exists; a server without the property then
        // answers XCB_ATOM_NONE instead of creating the name.
        xcb_intern_atom_reply_t* atom =
            xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, std::uint16_t(std::strlen(name)), name), nullptr);
        if (atom && atom->atom != XCB_ATOM_NONE && screens.rem > 0) {
            // At most 4 KiB of property text.
            xcb_get_property_reply_t* reply = xcb_get_property_reply(
                connection,
                xcb_get_property(connection, 0, screens.data->root, atom->atom, XCB_ATOM_STRING, 0, 1024), nullptr);
            // Format 8 means the value is made of single bytes, so its length can be used as a
            // character count.
            if (reply && reply->format == 8) {
                int length = xcb_get_property_value_length(reply);
                if (length > 0) value.assign(static_cast<const char*>(xcb_get_property_value(reply)), std::size_t(length));
            }
            std::free(reply);
        }
        std::free(atom);
    }
    if (connection) xcb_disconnect(connection);
    return value;
}
#else
// Without XCB the empty value makes InstalledKeyboardLayouts go on to the keyboard file.
std::string ReadRulesNames() { return {}; }
#endif

}  // namespace

std::vector<std::string> XkbLayoutsFromRulesNames(std::string_view property)
{
    // Fields: rules, model, layout.
    std::size_t start = 0;
    // Skips two fields by their terminators. In "evdev\0pc105\0us,il\0" start moves from 0 to 6
    // and then to 12, where the layouts begin. A value that ends before its third field gives no
    // layouts.
    for (int field = 0; field < 2; ++field) {
        std::size_t end = property.find('\0', start);
        if (end == std::string_view::npos) return {};
        start = end + 1;
    }
    std::size_t end = property.find('\0', start);
    // A layout field without a terminator runs to the end of the value.
    if (end == std::string_view::npos) end = property.size();
    return SplitLayouts(property.substr(start, end - start));
}

std::vector<std::string> XkbLayoutsFromKeyboardFile(std::string_view text)
{
    // Shell assignments read like keys of a section-less INI file.
    std::string ini = "[keyboard]\n";
    ini.append(text);
    std::optional<std::string> value = IniFile::Parse(ini).ReadString("keyboard", "XKBLAYOUT");
    return value ? SplitLayouts(*value) : std::vector<std::string>{};
}

std::vector<std::string> InstalledKeyboardLayouts()
{
    std::vector<std::string> layouts = XkbLayoutsFromRulesNames(ReadRulesNames());
    if (!layouts.empty()) return layouts;
    std::FILE* file = std::fopen("/etc/default/keyboard", "rb");
    if (!file) return {};
    std::string text(64 * 1024, '\0');  // far beyond any such file
    // Cutting the buffer to the count read keeps the unused zero bytes out of the parser.
    text.resize(std::fread(text.data(), 1, text.size(), file));
    std::fclose(file);
    return XkbLayoutsFromKeyboardFile(text);
}

}  // namespace platform
