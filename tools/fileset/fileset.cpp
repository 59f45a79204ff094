// fileset: command-line harness of the records layer for tests and
// benchmarks (not part of the program).
#include <cstdio>
#include <cstring>

#include "FilesetCommand.h"

std::vector<const FilesetCommand*>& FilesetCommands()
{
    static std::vector<const FilesetCommand*> commands;
    return commands;
}

FilesetCommand::FilesetCommand(const char* n, const char* u, Run r) : name(n), usage(u), run(r)
{
    FilesetCommands().push_back(this);
}

int main(int argc, char** argv)
{
    if (argc >= 2) {
        for (const FilesetCommand* c : FilesetCommands())
            if (std::strcmp(c->name, argv[1]) == 0) return c->run(argc - 1, argv + 1);
    }
    std::fprintf(stderr, "usage:\n");
    for (const FilesetCommand* c : FilesetCommands()) std::fprintf(stderr, "  fileset %s\n", c->usage);
    return 2;
}
