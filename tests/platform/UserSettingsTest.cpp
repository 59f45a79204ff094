// Where a settings file is found: the current folder's (any case of the
// name) before the user's configuration folder, which follows
// XDG_CONFIG_HOME when that is an absolute path, else HOME/.config.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/UserSettings.h"

namespace fs = std::filesystem;

namespace {

class UserSettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "user_settings_XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        FRoot = pattern;
        fs::create_directories(FRoot / "work");
        fs::create_directories(FRoot / "config" / "OrveNix");
        FOldCurrent = fs::current_path();
        fs::current_path(FRoot / "work");
        Save("XDG_CONFIG_HOME", FOldConfig);
        Save("HOME", FOldHome);
    }
    void TearDown() override
    {
        fs::current_path(FOldCurrent);
        Restore("XDG_CONFIG_HOME", FOldConfig);
        Restore("HOME", FOldHome);
        std::error_code ec;
        fs::remove_all(FRoot, ec);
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
    void Touch(const fs::path& path) { std::ofstream(path) << "[a]\n"; }

    fs::path FRoot, FOldCurrent;
    std::optional<std::string> FOldConfig, FOldHome;
};

TEST_F(UserSettingsTest, ConfigurationFolderFollowsTheEnvironment)
{
    const struct {
        std::optional<std::string> config;
        std::string home;
        std::string expected;
    } cases[] = {
        {std::string("/srv/conf"), "/home/u", "/srv/conf/OrveNix"},
        {std::string("relative/conf"), "/home/u", "/home/u/.config/OrveNix"},
        {std::string(""), "/home/u", "/home/u/.config/OrveNix"},
        {std::nullopt, "/home/v", "/home/v/.config/OrveNix"},
    };
    for (const auto& c : cases) {
        if (c.config) ::setenv("XDG_CONFIG_HOME", c.config->c_str(), 1);
        else ::unsetenv("XDG_CONFIG_HOME");
        ::setenv("HOME", c.home.c_str(), 1);
        EXPECT_EQ(platform::UserSettingsFolder(), c.expected) << c.config.value_or("(unset)");
    }
}

TEST_F(UserSettingsTest, CurrentFolderFileWinsOverTheConfigurationFolder)
{
    ::setenv("XDG_CONFIG_HOME", (FRoot / "config").c_str(), 1);
    const std::string config = (FRoot / "config" / "OrveNix").string();
    // Neither folder has it: the configuration folder's path.
    EXPECT_EQ(platform::FindSettingsFile("PresetWL.ini"), config + "/PresetWL.ini");
    // Only the configuration folder, under another case of the name.
    Touch(FRoot / "config" / "OrveNix" / "presetwl.INI");
    EXPECT_EQ(platform::FindSettingsFile("PresetWL.ini"), config + "/presetwl.INI");
    // The current folder's file comes first.
    Touch(FRoot / "work" / "PRESETWL.ini");
    EXPECT_EQ(platform::FindSettingsFile("PresetWL.ini"), (FRoot / "work" / "PRESETWL.ini").string());
    // A folder of that name in the current folder is not a settings file.
    fs::create_directories(FRoot / "work" / "InfoCaption.ini");
    EXPECT_EQ(platform::FindSettingsFile("InfoCaption.ini"), config + "/InfoCaption.ini");
}

}  // namespace
