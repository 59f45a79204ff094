#pragma once
// One run of the real program for a test: a scratch folder holding its
// working folder ("work"), its home, configuration, cache, data and state
// folders and its standard output and error ("output.out", "output.err"),
// all removed afterwards; the program itself a child process on the test's
// X server (tests/support/ProgramOnScreen.h).

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/ProgramOnScreen.h"

namespace remotetest {

namespace fs = std::filesystem;

class ProgramRun {
public:
    explicit ProgramRun(const std::string& tag)
    {
        std::string pattern = (fs::temp_directory_path() / ("orvenix_remote_" + tag + "_XXXXXX")).string();
        const char* made = ::mkdtemp(pattern.data());
        FRoot = made ? made : "";
        fs::create_directories(Work());
    }
    ~ProgramRun()
    {
        FChild.reset();
        std::error_code ec;
        if (!FRoot.empty()) fs::remove_all(FRoot, ec);
    }
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    const fs::path& Root() const { return FRoot; }
    fs::path Work() const { return FRoot / "work"; }

    bool Start(std::vector<std::pair<std::string, std::string>> environment)
    {
        environment.emplace_back("XDG_DATA_HOME", (FRoot / "data").string());
        environment.emplace_back("XDG_STATE_HOME", (FRoot / "state").string());
        environment.emplace_back("QT_QPA_PLATFORM", "xcb");
        FChild = std::make_unique<testsupport::ChildProgram>();
        return FChild->Start({ORVENIX_EXE, {}, Work().string(), FRoot.string(), (FRoot / "output").string(),
                              std::move(environment)});
    }
    testsupport::ChildProgram& Child() { return *FChild; }
    pid_t Pid() const { return FChild ? FChild->Pid() : -1; }
    std::string Stderr() const { return FChild ? FChild->Stderr() : std::string(); }

private:
    fs::path FRoot;
    std::unique_ptr<testsupport::ChildProgram> FChild;
};

}  // namespace remotetest
