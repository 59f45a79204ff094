// Runs a shell command for a test, with its standard error joined to its
// output: oracles (dcmdump, pydicom scripts) and the harnesses.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace testsupport {

struct CommandResult {
    std::string output;
    int status = -1;  // the exit code; -1 when the command could not run or was killed
};

inline CommandResult RunCommand(const std::string& command)
{
    CommandResult r;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) {
        r.output = "popen failed";
        return r;
    }
    char chunk[4096];
    std::size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) r.output.append(chunk, n);
    const int status = ::pclose(pipe);
    r.status = status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// The output, with "\nfailed" appended when the command did not exit with 0.
inline std::string RunCommandOrMarkFailure(const std::string& command)
{
    CommandResult r = RunCommand(command);
    if (r.status != 0) r.output += "\nfailed";
    return r.output;
}

}  // namespace testsupport
