#pragma once
// The program's own command-line options, taken out of the argument list
// before the rest goes to the window system:
//   --export-views DIR    draw what the start shows and save each viewport
//                         of the screen to DIR/viewport_K.bmp, then end
//   --export-wait SECONDS how long the export waits for something to show
//                         (default 60)

#include <string>

struct RunOptions {
    static constexpr int kDefaultExportWaitSeconds = 60;

    std::string exportFolder;
    int exportWaitSeconds = kDefaultExportWaitSeconds;
    // A malformed option; the program then says it and ends.
    std::string error;

    // Reads and removes the options from argv (argc shrinks accordingly).
    static RunOptions Take(int& argc, char** argv);
};
