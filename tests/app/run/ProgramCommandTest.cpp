// The program as a command: `orvenix --help`, the options it refuses, Qt's
// own options, and a start without a screen, run as a process in a scratch
// folder and judged by its exit code, standard output and standard error.
// Each run is bounded by `timeout`: a program that ignores its command line
// and waits for good ends as 124.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "support/RunCommand.h"

namespace fs = std::filesystem;

namespace {

std::string Quote(const std::string& s) { return "'" + s + "'"; }

class ProgramCommand : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "orvenix_command_XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        FFolder = pattern;
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::remove_all(FFolder, ec);
    }

    // The program with `arguments` in the scratch folder, its environment
    // changed by `environment` (env's arguments: -u NAME, NAME=value).
    testsupport::SplitResult Run(const std::string& arguments, const std::string& environment) const
    {
        return testsupport::RunCommandSplit("cd " + Quote(FFolder) + " && env " + environment + " timeout 60 " +
                                            Quote(std::string(ORVENIX_BINARY_DIR) + "/src/app/orvenix") + " " +
                                            arguments);
    }

    std::string FFolder;
};

// Every option of the program and of the run command, one line each.
void ExpectUsage(const std::string& text)
{
    for (const char* line : {"\n  --export-views DIR ", "\n  --export-wait SECONDS ", "\n  --help ",
                             "\n  bash scripts/run [--data DIR] [--offscreen] [--out DIR]\n", "\n  --data DIR ",
                             "\n  --offscreen ", "\n  --out DIR "})
        EXPECT_NE(text.find(line), std::string::npos) << "no line \"" << line << "\" in:\n" << text;
}

TEST_F(ProgramCommand, HelpPrintsTheUsageAndEnds)
{
    const testsupport::SplitResult r = Run("--help", "QT_QPA_PLATFORM=offscreen");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.out.starts_with("usage: orvenix ")) << r.out;
    ExpectUsage(r.out);
    EXPECT_EQ(r.err, "");
}

// The run command's options and any other unknown argument: the reason and
// the usage on standard error, nothing else, exit code 2.
TEST_F(ProgramCommand, UnknownOptionsAreRefusedWithTheUsage)
{
    const struct {
        const char* arguments;
        const char* said;
    } cases[] = {
        {"--offscreen", "orvenix: unknown option \"--offscreen\"\n"},
        {"--data .", "orvenix: unknown option \"--data\"\n"},
        {"-q", "orvenix: unknown option \"-q\"\n"},
        {"somewhere", "orvenix: unknown argument \"somewhere\"\n"},
        {"--export-views", "orvenix: --export-views needs a value\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        const testsupport::SplitResult r = Run(c.arguments, "QT_QPA_PLATFORM=offscreen");
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_TRUE(r.err.starts_with(std::string(c.said) + "usage: orvenix ")) << r.err;
        ExpectUsage(r.err);
        EXPECT_EQ(r.out, "");
    }
}

// Qt's own options still reach Qt: "-platform offscreen" without a display
// and without QT_QPA_PLATFORM draws offscreen, and the export then ends as it
// does over an empty folder.
TEST_F(ProgramCommand, QtsOwnOptionsReachQt)
{
    const testsupport::SplitResult r =
        Run("-platform offscreen --export-views out --export-wait 1", "-u DISPLAY -u QT_QPA_PLATFORM");
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find("orvenix: nothing is viewed: there is no patient list"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("unknown"), std::string::npos) << r.err;
}

// Without a reachable X display the program says so in one line, naming the
// offscreen road, and ends with 2 (not Qt's plugin messages and abort).
TEST_F(ProgramCommand, NoDisplayIsSaidInOneLine)
{
    const struct {
        const char* environment;
        const char* why;
    } cases[] = {
        {"-u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb", "(DISPLAY is not set)"},
        {"-u WAYLAND_DISPLAY DISPLAY=:59123 QT_QPA_PLATFORM=xcb", "(the X display \":59123\" cannot be reached)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.environment);
        const testsupport::SplitResult r = Run("", c.environment);
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_EQ(r.err, std::string("orvenix: needs an X display ") + c.why +
                             "; without one, `bash scripts/run --offscreen` draws offscreen\n");
        EXPECT_EQ(r.out, "");
    }
}

}  // namespace
