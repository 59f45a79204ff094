/*
 * Sorts the command line in one pass from left to right. The program's own options are parsed into
 * a RunOptions, while Qt's are packed towards the front of the same argv, in their order.
 * QtOptionName reduces an argument to a bare name, and the two tables then tell whether a value
 * follows it. A refusal does not end the pass, so the caller has to look at error before relying
 * on the other fields.
 */
#include "app/RunOptions.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <string_view>

namespace {

// Qt's own options (QGuiApplication, QApplication and the X11 platform), with
// one dash or two; those of the first list take a value ("-style fusion" or
// "-style=fusion").
constexpr std::array<std::string_view, 15> kQtOptionsWithValue = {
    "platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry", "qwindowicon", "qwindowtitle",
    "session",  "display",            "geometry",      "name",   "title",           "visual",      "style",
    "stylesheet"};
// These take no value: a name put in the wrong table would make the pass swallow, or leave behind,
// the argument after it.
constexpr std::array<std::string_view, 6> kQtFlags = {"reverse", "widgetcount", "nograb", "dograb", "sync", "qmljsdebugger"};

bool Listed(const auto& list, std::string_view name) { return std::find(list.begin(), list.end(), name) != list.end(); }

// The name of a Qt option without its dashes and "=value"; empty for another argument.
std::string_view QtOptionName(std::string_view arg)
{
    // "--style=fusion" gives "style"; a lone "-" or a plain word gives an empty name, which
    // neither table holds.
    if (arg.size() < 2 || arg[0] != '-') return {};
    arg.remove_prefix(arg[1] == '-' ? 2 : 1);
    return arg.substr(0, arg.find('='));
}

}  // namespace

const char* RunOptions::Usage()
{
    return "usage: orvenix [--export-views DIR [--export-wait SECONDS]] [Qt's options]\n"
           "  --export-views DIR     draw what the start shows, save each viewport as DIR/viewport_K.bmp, end\n"
           "  --export-wait SECONDS  how long the export waits for something to show (1 to 3600, default 60)\n"
           "  --help                 print this text and end\n"
           "  -platform NAME, -display NAME, -style NAME, ...  Qt's own options, for the window system\n"
           "The run command builds the program and starts it on the demo folder:\n"
           "  bash scripts/run [--data DIR] [--offscreen] [--out DIR]\n"
           "  --data DIR             start in DIR instead of the demo folder\n"
           "  --offscreen            draw without a display: save the first series' viewports, print their paths\n"
           "  --out DIR              where --offscreen saves the viewports (default: the cache folder's \"views\")\n";
}

RunOptions RunOptions::Take(int& argc, char** argv)
{
    RunOptions options;
    const auto refuse = [&options](const std::string& error) {
        // The first error is kept, as later ones may only follow from it.
        if (options.error.empty()) options.error = error;
    };
    // Index 0, the program's name, stays. The write position never passes the read position, so no
    // unread argument is overwritten.
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const bool folder = arg == "--export-views";
        const bool wait = arg == "--export-wait";
        if (arg == "--help" || arg == "-h") {
            options.help = true;
            continue;
        }
        if (!folder && !wait) {
            const std::string_view qt = QtOptionName(arg);
            const bool valued = Listed(kQtOptionsWithValue, qt);
            if (!valued && !Listed(kQtFlags, qt)) {
                refuse((arg.starts_with('-') ? "unknown option \"" : "unknown argument \"") + std::string(arg) + "\"");
                continue;
            }
            argv[kept++] = argv[i];
            if (valued && arg.find('=') == std::string_view::npos) {
                // The next argument goes along as the value, whatever it looks like;
                // "-style=fusion" already carries its own.
                if (i + 1 >= argc) refuse(std::string(arg) + " needs a value");
                else argv[kept++] = argv[++i];
            }
            continue;
        }
        // The program's own options take their value only as a separate argument:
        // "--export-views=DIR" matches neither name and is refused above as unknown.
        if (i + 1 >= argc || std::string_view(argv[i + 1]).empty()) {
            refuse(std::string(arg) + " needs a value");
            continue;
        }
        const std::string_view value = argv[++i];
        if (folder) {
            options.exportFolder = std::string(value);
        } else {
            int seconds = 0;
            const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), seconds);
            // The whole text must be a number: "60s" stops the parse at "s" and is refused, as is
            // a value too large for an int. The earlier wait then stays.
            if (ec != std::errc() || end != value.data() + value.size() || seconds < 1 || seconds > 3600)
                refuse("--export-wait takes whole seconds from 1 to 3600, not \"" + std::string(value) + "\"");
            else
                options.exportWaitSeconds = seconds;
        }
    }
    argc = kept;
    // Keeps the list null-terminated at its new length: "orvenix --help -style fusion" leaves
    // three arguments and a null at index 3.
    argv[argc] = nullptr;
    return options;
}
