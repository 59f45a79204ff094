// The memory the process may use: cgroup v2 texts, the override for tests,
// and the process end that tests replace.

#include <gtest/gtest.h>

#include "platform/PhysicalMemory.h"
#include "platform/ProcessExit.h"

namespace {

// No limit and a limit of zero are different results: "max" gives an empty optional, "0" gives the
// number 0. Malformed text also counts as no limit, as does 18446744073709551616, which is 2^64
// and so one more than 64 bits can hold.
TEST(PhysicalMemory, CgroupMemoryMaxTexts)
{
    struct Case {
        const char* text;
        std::optional<std::uint64_t> limit;
    };
    for (const Case& c : {Case{"max\n", std::nullopt}, Case{"1073741824\n", 1073741824u}, Case{"0", 0u},
                          Case{"", std::nullopt}, Case{"12ab", std::nullopt}, Case{"-5", std::nullopt},
                          Case{"99999999999999999999999", std::nullopt}, Case{"18446744073709551616", std::nullopt}})
        EXPECT_EQ(platform::ParseCgroupMemoryMax(c.text), c.limit) << c.text;
}

TEST(PhysicalMemory, CgroupPathFromTheUnifiedLine)
{
    EXPECT_EQ(platform::ParseCgroupPath("0::/user.slice/session-1.scope\n"), "/user.slice/session-1.scope");
    // The unified entry is the one starting with "0::", wherever it stands among the lines.
    EXPECT_EQ(platform::ParseCgroupPath("12:memory:/x\n0::/\n"), "/");
    EXPECT_EQ(platform::ParseCgroupPath("12:memory:/x\n"), std::nullopt);
    // A path that climbs upwards with ".." is refused.
    EXPECT_EQ(platform::ParseCgroupPath("0::/../../etc\n"), std::nullopt);
    EXPECT_EQ(platform::ParseCgroupPath(""), std::nullopt);
}

TEST(PhysicalMemory, OverrideAndSystemFigure)
{
    const std::uint64_t system = platform::PhysicalMemoryBytes();
    EXPECT_GT(system, 0u);
    platform::SetPhysicalMemoryOverride(64000000u);
    EXPECT_EQ(platform::PhysicalMemoryBytes(), 64000000u);
    // The override is shared by the whole process, so it is taken off again, which brings back the
    // system's figure.
    platform::SetPhysicalMemoryOverride(std::nullopt);
    EXPECT_EQ(platform::PhysicalMemoryBytes(), system);
}

TEST(ProcessExit, AnInstalledHandlerTakesTheCode)
{
    int code = -1;
    platform::SetExitHandler([&](int c) { code = c; });
    // With a handler installed the call returns, so the test can go on.
    platform::ExitProcess(1);
    EXPECT_EQ(code, 1);
    // The handler refers to a local variable and must be removed before the test ends. The real
    // exit then runs in the child process that EXPECT_EXIT starts.
    platform::SetExitHandler({});
    EXPECT_EXIT(platform::ExitProcess(3), ::testing::ExitedWithCode(3), "");
}

}  // namespace
