// Runs a shell command for a test, its standard error joined to its output
// (RunCommand) or apart (RunCommandSplit): oracles (dcmdump, pydicom
// scripts), the harnesses and the program.
#pragma once

#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace testsupport {

struct CommandResult {
    std::string output;
    int status = -1;  // the exit code; -1 when the command could not run or was killed
};

// Runs a shell command line as it stands; its standard output and exit code.
inline CommandResult CaptureOutput(const std::string& commandLine)
{
    CommandResult r;
    FILE* pipe = ::popen(commandLine.c_str(), "r");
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

inline CommandResult RunCommand(const std::string& command) { return CaptureOutput(command + " 2>&1"); }

// A command's standard output and error apart.
struct SplitResult {
    std::string out;
    std::string err;
    int status = -1;  // as CommandResult's
};

inline SplitResult RunCommandSplit(const std::string& command)
{
    SplitResult r;
    char name[] = "/tmp/orvenix_stderr_XXXXXX";
    const int fd = ::mkstemp(name);
    if (fd < 0) {
        r.err = "mkstemp failed";
        return r;
    }
    ::close(fd);
    // The command in a subshell: its own redirections stay its own.
    const CommandResult run = CaptureOutput("(" + command + ") 2>" + name);
    r.out = run.output;
    r.status = run.status;
    std::ifstream in(name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    r.err = text.str();
    ::unlink(name);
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
