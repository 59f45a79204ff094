// The session's layouts read from a real X server: a virtual server whose
// root property names the layouts "us,il". The test runs itself again inside
// the server, sets the property there and reads it back.

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/gui/KeyboardLayouts.h"

namespace {

// Sets the property over a connection the caller keeps open: the virtual
// server resets its root properties when its last client leaves.
bool SetRulesNames(xcb_connection_t* connection, const std::string& value)
{
    if (!connection || xcb_connection_has_error(connection)) return false;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const char* name = "_XKB_RULES_NAMES";
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, std::uint16_t(std::strlen(name)), name), nullptr);
    bool ok = atom && screen;
    if (ok) {
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, screen->root, atom->atom, XCB_ATOM_STRING, 8,
                            std::uint32_t(value.size()), value.data());
        ok = xcb_flush(connection) > 0;
    }
    std::free(atom);
    return ok;
}

}  // namespace

TEST(KeyboardLayouts, FromTheXServer)
{
    if (std::getenv("ORVENIX_XKB_CHILD")) {
        using namespace std::string_literals;
        xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
        EXPECT_TRUE(SetRulesNames(connection, "evdev\0pc105\0us,il\0,\0grp:alt_shift_toggle\0"s));
        EXPECT_EQ(platform::InstalledKeyboardLayouts(), (std::vector<std::string>{"us", "il"}));
        xcb_disconnect(connection);
        return;
    }
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string command = "sh \"" ORVENIX_SOURCE_DIR "/tests/support/on_xvfb.sh\" 1280x1024x24 env ORVENIX_XKB_CHILD=1 \"" + self +
                          "\" --gtest_filter=KeyboardLayouts.FromTheXServer > /dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
}
