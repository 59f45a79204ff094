#include "app/RunOptions.h"

#include <charconv>
#include <string_view>

RunOptions RunOptions::Take(int& argc, char** argv)
{
    RunOptions options;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const bool folder = arg == "--export-views";
        const bool wait = arg == "--export-wait";
        if (!folder && !wait) {
            argv[kept++] = argv[i];
            continue;
        }
        if (i + 1 >= argc || std::string_view(argv[i + 1]).empty()) {
            options.error = std::string(arg) + " needs a value";
            continue;
        }
        const std::string_view value = argv[++i];
        if (folder) {
            options.exportFolder = std::string(value);
        } else {
            int seconds = 0;
            const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), seconds);
            if (ec != std::errc() || end != value.data() + value.size() || seconds < 1 || seconds > 3600)
                options.error = "--export-wait takes whole seconds from 1 to 3600, not \"" + std::string(value) + "\"";
            else
                options.exportWaitSeconds = seconds;
        }
    }
    argc = kept;
    argv[argc] = nullptr;
    return options;
}
