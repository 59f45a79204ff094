#pragma once
// The program's command line (Usage() lists it): its own options, taken out
// of the argument list before the rest goes to the window system; Qt's own
// options (-platform NAME, -display NAME, -style NAME, ...) are left for Qt;
// anything else is refused.

#include <string>

struct RunOptions {
    static constexpr int kDefaultExportWaitSeconds = 60;

    std::string exportFolder;
    int exportWaitSeconds = kDefaultExportWaitSeconds;
    // --help was given: the program prints Usage() and ends.
    bool help = false;
    // A malformed or unknown option; the program then says it with Usage()
    // and ends.
    std::string error;

    // Reads and removes the options from argv (argc shrinks accordingly).
    static RunOptions Take(int& argc, char** argv);
    // The program's options and the run command's, one line each.
    static const char* Usage();
};
