// Where the window/level window's preset menu finds "PresetWL.ini" when the
// program names no folder: the working folder's file, else the one in the
// user's configuration folder (where the program writes its first-run
// defaults).
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "ShellFixture.h"
#include "ui/tools/TabPopupMenuPresetWL.h"

namespace {

// Checks which of two preset files the menu picks, using folders made under FDir. SetUp points the
// process's working folder and XDG_CONFIG_HOME there, and TearDown puts both back, since they
// outlast a single test. The two files differ only in modality, so the loaded value tells which
// file was read.
class PresetFolderTest : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        if (const char* v = std::getenv("XDG_CONFIG_HOME")) FOldConfig = v;
        FOldCurrent = std::filesystem::current_path();
        std::filesystem::create_directories(FDir / "work");
        std::filesystem::create_directories(FDir / "cfg" / "OrveNix");
        ::setenv("XDG_CONFIG_HOME", (FDir / "cfg").c_str(), 1);
        std::filesystem::current_path(FDir / "work");
    }
    void TearDown() override
    {
        // Done before the base TearDown, so that the process no longer stands inside FDir when
        // that runs.
        std::filesystem::current_path(FOldCurrent);
        // An empty optional means the variable was not set before, so it is removed and not left
        // as an empty value.
        if (FOldConfig) ::setenv("XDG_CONFIG_HOME", FOldConfig->c_str(), 1);
        else ::unsetenv("XDG_CONFIG_HOME");
        ShellFixture::TearDown();
    }
    static void Write(const std::filesystem::path& path, const std::string& modality)
    {
        // The stream is a temporary, so the file is flushed and closed when this statement ends
        // and a menu can read it at once.
        std::ofstream(path, std::ios::binary) << "[0]\ns_id=\ns_modality=\ns_caption=\ns_window=\ns_level=\n"
                                                 "[1]\ns_id=1\ns_modality=" << modality
                                              << "\ns_caption=One\ns_window=400\ns_level=40\n";
    }

    std::optional<std::string> FOldConfig;
    std::filesystem::path FOldCurrent;
};

TEST_F(PresetFolderTest, WorkingFolderFileFirstElseTheConfigurationFolders)
{
    Write(FDir / "cfg" / "OrveNix" / "PresetWL.ini", "CT");
    {
        TabPopupMenuPresetWL menu;
        EXPECT_EQ(menu.GetPath(), (FDir / "cfg" / "OrveNix" / "PresetWL.ini").string());
        EXPECT_EQ(menu.LoadPresets(), "");
        // The file has two sections but only one counts as a package. ASSERT ends the test on a
        // wrong size, before the element is read.
        ASSERT_EQ(menu.Packages().size(), 1u);
        EXPECT_EQ(menu.Packages()[0]->GetModality(), "CT");
    }
    Write(FDir / "work" / "PresetWL.ini", "MR");
    // A new menu, made now that both files exist, so its choice shows which folder comes first.
    TabPopupMenuPresetWL menu;
    EXPECT_EQ(menu.GetPath(), (FDir / "work" / "PresetWL.ini").string());
    EXPECT_EQ(menu.LoadPresets(), "");
    ASSERT_EQ(menu.Packages().size(), 1u);
    EXPECT_EQ(menu.Packages()[0]->GetModality(), "MR");
}

}  // namespace
