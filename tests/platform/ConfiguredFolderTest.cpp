// Folders named in settings: Windows folders with a drive letter land in a
// folder per drive under the user's data folder, native paths stay, relative
// ones are taken under the settings file's folder.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <optional>
#include <string>

#include "platform/ConfiguredFolder.h"

namespace {

class ConfiguredFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Save("XDG_DATA_HOME", FOldData);
        Save("HOME", FOldHome);
    }
    void TearDown() override
    {
        Restore("XDG_DATA_HOME", FOldData);
        Restore("HOME", FOldHome);
    }
    static void Save(const char* name, std::optional<std::string>& into)
    {
        if (const char* v = std::getenv(name)) into = v;
    }
    static void Restore(const char* name, const std::optional<std::string>& value)
    {
        if (value) ::setenv(name, value->c_str(), 1);
        else ::unsetenv(name);
    }
    std::optional<std::string> FOldData, FOldHome;
};

TEST_F(ConfiguredFolderTest, DataFolderFollowsTheEnvironment)
{
    ::setenv("HOME", "/home/user", 1);
    ::setenv("XDG_DATA_HOME", "/data/xdg", 1);
    EXPECT_EQ(platform::UserDataFolder(), "/data/xdg/OrveNix");
    ::setenv("XDG_DATA_HOME", "relative/data", 1);  // not absolute: ignored
    EXPECT_EQ(platform::UserDataFolder(), "/home/user/.local/share/OrveNix");
    ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(platform::UserDataFolder(), "/home/user/.local/share/OrveNix");
}

TEST_F(ConfiguredFolderTest, FolderTexts)
{
    ::setenv("XDG_DATA_HOME", "/data", 1);
    const struct {
        const char* text;
        const char* folder;
    } cases[] = {
        {"D:\\ArchiveErrors", "/data/OrveNix/D/ArchiveErrors"},
        {"D:\\QVN\\ErrorFiles\\", "/data/OrveNix/D/QVN/ErrorFiles"},
        {"D:\\QVN\\WorkLogs\\LocalDB", "/data/OrveNix/D/QVN/WorkLogs/LocalDB"},
        {"d:/qvn/x", "/data/OrveNix/D/qvn/x"},
        {"  E:\\a\\.\\b\\..\\c  ", "/data/OrveNix/E/a/c"},
        {"D:\\..\\..\\etc", "/data/OrveNix/D/etc"},  // ".." stops at the drive's top
        {"D:\\", "/data/OrveNix/D"},
        {"D:", "/data/OrveNix/D"},
        {"/var/lib/errors/", "/var/lib/errors"},
        {"/var//lib/./errors", "/var/lib/errors"},
        {"errors\\files", "/settings/errors/files"},
        {"errors/files/", "/settings/errors/files"},
        {"", ""},
        {"   ", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(platform::ConfiguredFolder(c.text, "/settings"), c.folder);
    }
}

}  // namespace
