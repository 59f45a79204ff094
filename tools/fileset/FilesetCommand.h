#pragma once
// Command table of the fileset harness: each command lives in its own source
// file and registers itself with a static FilesetCommand object.

#include <vector>

struct FilesetCommand {
    using Run = int (*)(int argc, char** argv);  // argv[0] is the command name
    FilesetCommand(const char* name, const char* usage, Run run);
    const char* name;
    const char* usage;
    Run run;
};

std::vector<const FilesetCommand*>& FilesetCommands();
