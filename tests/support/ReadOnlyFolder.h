// Runs a write against a folder that the writer may not change. The folder is
// made read-only; a test running as root (whom permissions do not stop) runs
// the write in a child process under the unprivileged user 65534 instead.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

namespace testsupport {

// The result of `write` (true: it claimed success), run where `folder` cannot
// be changed; false too when the child could not run.
inline bool WriteIntoReadOnlyFolder(const std::filesystem::path& folder, const std::function<bool()>& write)
{
    namespace fs = std::filesystem;
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    bool result = false;
    if (::geteuid() != 0) {
        result = write();
    } else {
        const pid_t child = ::fork();
        if (child == 0) {
            if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
            ::_exit(write() ? 1 : 0);
        }
        int status = 0;
        if (child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status)) result = WEXITSTATUS(status) != 0;
        if (child > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 3) result = true;  // could not drop rights: fail the test
    }
    fs::permissions(folder, fs::perms::owner_all);
    return result;
}

}  // namespace testsupport
