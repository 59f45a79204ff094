// The window/level window: the edits, the preset file and the preset menu
// it builds per modality, with the events recorded.
#include <fstream>

#include "ToolWindowHelpers.h"
#include "platform/IniFile.h"
#include "ui/tools/TfmWindowLevel.h"
#include "viewer/TnaViewerLog.h"

namespace {

// Each test writes its own preset file and builds its own window, and the window's four callbacks
// append one text per event to Log. TakeLog hands back what has gathered since the last call, so
// an expectation sees the events of its own step and checks their order as well.
class WindowLevelWindowTest : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        // The tool bar takes 37 pixels of the height, so 737 leaves a round 700 for the canvas
        // container.
        SetArea(0, 1000, 737);
    }
    // Replaces the whole file on each call. The stream is a temporary that closes at the end of
    // the statement, so the text is on disk before a menu reads it. Binary mode keeps "\n" as one
    // byte, which the size test relies on.
    void WritePresets(const std::string& text)
    {
        std::ofstream(FDir / "PresetWL.ini", std::ios::binary) << text;
    }
    // The tests that need presets call WritePresets first, because no separate load follows here.
    // The callbacks hold this, so the window has to go before the fixture does; the local
    // unique_ptr in each test sees to that.
    std::unique_ptr<TfmWindowLevel> MakeWindow()
    {
        auto w = std::make_unique<TfmWindowLevel>(FDir.string());
        w->OnWindow = [this](std::int32_t v) { Log.push_back("Window " + std::to_string(v)); };
        w->OnLevel = [this](std::int32_t v) { Log.push_back("Level " + std::to_string(v)); };
        w->OnPreset = [this](std::int32_t i) { Log.push_back("Preset " + std::to_string(i)); };
        w->OnReset = [this] { Log.push_back("Reset"); };
        return w;
    }
    // Keeps the menu order, so one vector comparison checks the number, the texts and the order of
    // the items together.
    static std::vector<std::string> Captions(const std::vector<std::unique_ptr<platform::PlatformMenuItem>>& items)
    {
        std::vector<std::string> out;
        for (const auto& i : items) out.push_back(i->GetCaption());
        return out;
    }

    // CT twice, MR between, a record without a level, another with a level
    // beyond 32 bits, and a record whose level stands for "absent".
    const std::string kFile =
        "[0]\ns_id=\ns_modality=\ns_caption=\ns_window=\ns_level=\n"
        "[1]\ns_id=1\ns_modality=CT\ns_caption=Lung\ns_window=1500\ns_level=-600\n"
        "[2]\ns_id=2\ns_modality=MR\ns_caption=Brain\ns_window=400\ns_level=200\n"
        "[3]\ns_id=3\ns_modality=CT\ns_caption=Broken\ns_window=80\ns_level=\n"
        "[4]\ns_id=4\ns_modality=CT\ns_caption=Huge\ns_window=80\ns_level=99999999999\n"
        "[5]\ns_id=5\ns_modality=CT\ns_caption=Bone\ns_window=2000\ns_level=300\n"
        "[6]\ns_id=6\ns_modality=CT\ns_caption=AsPreset\ns_window=2\ns_level=-100000\n"
        "[7]\ns_id=7\ns_modality=CT\ns_caption=AsReset\ns_window=-100000\ns_level=-100000\n";
};

// Record 0 has no modality and opens no submenu. CT comes first because of record 1, and record 5
// joins that same submenu although MR lies between. Records 3 and 4 are dropped: one level is
// blank, the other is above 2147483647.
TEST_F(WindowLevelWindowTest, PresetFileBuildsSubmenusInOrderOfFirstAppearance)
{
    WritePresets(kFile);
    auto w = MakeWindow();
    TabPopupMenuPresetWL& menu = w->Presets();
    ASSERT_EQ(menu.Packages().size(), 2u);
    EXPECT_EQ(menu.Packages()[0]->GetModality(), "CT");
    EXPECT_EQ(menu.Packages()[1]->GetModality(), "MR");
    EXPECT_EQ(Captions(menu.Packages()[0]->GetSubmenu()->Items()),
              (std::vector<std::string>{"Lung", "Bone", "AsPreset", "AsReset"}));
    EXPECT_TRUE(menu.Items().empty());  // nothing shown before an image
    EXPECT_EQ(menu.GetPath(), (FDir / "PresetWL.ini").string());
}

// A preset file as large as a table may be is not a settings file: above the
// settings limit it is refused (nothing read); below it, the menu takes the
// first kMaxPresets presets, in file order, and says so once in the log.
TEST_F(WindowLevelWindowTest, PresetFileReadUnderTheSettingsLimitAndMenuCapped)
{
    // Record 0 is left blank and numbering starts at 1. Odd numbers become CT and even ones MR, so
    // i = 3 gives CT, caption P3, window 103, level 3. The padding lengthens each caption equally,
    // which lets the caller steer the file size.
    const auto presets = [](int count, std::size_t padding) {
        std::string text = "[0]\ns_id=\ns_modality=\ns_caption=\ns_window=\ns_level=\n";
        for (int i = 1; i <= count; ++i)
            text += "[" + std::to_string(i) + "]\ns_id=" + std::to_string(i) + "\ns_modality=" + (i % 2 ? "CT" : "MR") +
                    "\ns_caption=P" + std::to_string(i) + std::string(padding, 'x') + "\ns_window=" +
                    std::to_string(100 + i) + "\ns_level=" + std::to_string(i) + "\n";
        return text;
    };
    std::vector<std::string> logged;
    // Installed before both loads, so the single entry expected at the end also shows that the
    // refused file logs nothing here.
    SetViewerLogHandler([&](std::string_view m) { logged.emplace_back(m); });
    const std::string path = (FDir / "PresetWL.ini").string();

    // Just over 1 MiB of 200 presets: not read.
    std::string big = presets(200, 0);
    // The unpadded text is measured first and the missing bytes are shared among 200 captions.
    // Integer division loses up to 199 bytes; adding 2 per caption makes up for that and lands 201
    // to 400 bytes over the limit.
    big = presets(200, (platform::IniFile::kMaxFileSize - big.size()) / 200 + 2);
    ASSERT_GT(big.size(), platform::IniFile::kMaxFileSize);
    WritePresets(big);
    {
        TabPopupMenuPresetWL menu(FDir.string());
        // A refused file gives the same message as a missing one, with the path added, and leaves
        // the menu without packages.
        EXPECT_EQ(menu.LoadPresets(), ui::Tr("Not_Open_Data_Base") + " " + path);
        EXPECT_TRUE(menu.Packages().empty());
    }

    // 1000 presets under the limit: the first 256, alternately CT and MR.
    WritePresets(presets(1000, 0));
    TabPopupMenuPresetWL menu(FDir.string());
    EXPECT_EQ(menu.LoadPresets(), "");
    ASSERT_EQ(menu.Packages().size(), 2u);
    const auto& ct = menu.Packages()[0]->GetSubmenu()->Items();
    const auto& mr = menu.Packages()[1]->GetSubmenu()->Items();
    EXPECT_EQ(ct.size() + mr.size(), std::size_t(TabPopupMenuPresetWL::kMaxPresets));
    // The cap counts presets across both submenus, not for each one. Of the first 256, the 128 odd
    // numbers are CT and end at P255, the 128 even ones are MR and end at P256.
    EXPECT_EQ(ct.back()->GetCaption(), "P" + std::to_string(TabPopupMenuPresetWL::kMaxPresets - 1));
    EXPECT_EQ(mr.back()->GetCaption(), "P" + std::to_string(TabPopupMenuPresetWL::kMaxPresets));
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("more than 256 presets"), std::string::npos) << logged[0];
    // The handler refers to the local vector, so it is taken out before that vector goes out of
    // scope.
    SetViewerLogHandler(nullptr);
}

// The count decides what stands above the modality's submenu: 0 gives the reset item, 1 a single
// unnumbered preset, 3 three presets numbered from 1, and -1 nothing at all.
TEST_F(WindowLevelWindowTest, TopLevelsByCountOfImagePresets)
{
    WritePresets(kFile);
    auto w = MakeWindow();
    TabPopupMenuPresetWL& menu = w->Presets();
    const std::string preset = ui::Tr("Preset");
    const struct {
        std::int32_t count;
        std::vector<std::string> captions;
    } cases[] = {
        {0, {ui::Tr("Reset"), "CT"}},
        {1, {preset, "CT"}},
        {3, {preset + "1", preset + "2", preset + "3", "CT"}},
        {-1, {"CT"}},
    };
    // Set on the first pass and compared from then on. The later steps use it to show that
    // switching to MR and US and back does not rebuild the CT submenu.
    platform::PlatformMenuItem* ct = nullptr;
    for (const auto& c : cases) {
        w->SetPresets("CT", c.count);
        EXPECT_EQ(Captions(menu.Items()), c.captions) << c.count;
        // The same modality keeps the same submenu object.
        if (!ct) ct = menu.Items().back().get();
        EXPECT_EQ(menu.Items().back().get(), ct);
    }
    w->SetPresets("MR", 0);
    EXPECT_EQ(Captions(menu.Items()), (std::vector<std::string>{ui::Tr("Reset"), "MR"}));
    // The file has no US preset, so the menu ends with the image presets and no submenu follows
    // them.
    w->SetPresets("US", 2);
    EXPECT_EQ(Captions(menu.Items()), (std::vector<std::string>{preset + "1", preset + "2"}));
    w->SetPresets("CT", 0);
    EXPECT_EQ(menu.Items().back().get(), ct);  // kept for later use
    EXPECT_EQ(menu.Items().back()->Items().size(), 4u);
}

TEST_F(WindowLevelWindowTest, ItemsFireByTheirHints)
{
    WritePresets(kFile);
    auto w = MakeWindow();
    w->SetPresets("CT", 2);
    TabPopupMenuPresetWL& menu = w->Presets();
    // The second item is captioned with a 2 but reports index 1: captions count from 1, the event
    // from 0.
    menu.Items()[1]->Click();
    EXPECT_EQ(TakeLog(), std::vector<std::string>{"Preset 1"});
    // This reference is still used after the next SetPresets call. That works because the submenu
    // of a modality is kept, not rebuilt.
    const auto& ct = menu.Items().back()->Items();
    // A normal record fires window first, then level. With a level of -100000 the window value is
    // passed on as a preset index, so AsPreset with window 2 gives "Preset 2". With -100000 in
    // both fields the item resets.
    const std::vector<std::vector<std::string>> expected = {
        {"Window 1500", "Level -600"}, {"Window 2000", "Level 300"}, {"Preset 2"}, {"Reset"}};
    for (std::size_t i = 0; i < ct.size(); ++i) {
        ct[i]->Click();
        EXPECT_EQ(TakeLog(), expected[i]) << ct[i]->GetCaption();
    }
    w->SetPresets("CT", 0);
    menu.Items()[0]->Click();
    EXPECT_EQ(TakeLog(), std::vector<std::string>{"Reset"});
    // Names are unique.
    EXPECT_NE(menu.Items()[0]->GetName(), ct[0]->GetName());
    // rfind with position 0 can match only at the start, so a result of 0 means that the name
    // begins with this text.
    EXPECT_EQ(menu.Items()[0]->GetName().rfind("menuitem", 0), 0u);
}

// The two failures have different messages: a file that cannot be opened, and one that opens but
// holds only the blank record 0. The menu stays usable after either, with the reset item and no CT
// submenu.
TEST_F(WindowLevelWindowTest, MissingOrEmptyFileGivesNoSubmenu)
{
    const struct {
        const char* text;  // null: no file
        std::string error;
    } cases[] = {
        {nullptr, ui::Tr("Not_Open_Data_Base") + " " + (FDir / "PresetWL.ini").string()},
        {"[0]\ns_modality=\n", ui::Tr("Data_Base") + " " + (FDir / "PresetWL.ini").string() + " " + ui::Tr("is_empty")},
    };
    for (const auto& c : cases) {
        // Clears what the fixture or the previous row left behind. Removing a file that is not
        // there is no error, so the first row needs no special case.
        std::filesystem::remove(FDir / "PresetWL.ini");
        if (c.text) WritePresets(c.text);
        TabPopupMenuPresetWL menu(FDir.string());
        EXPECT_EQ(menu.LoadPresets(), c.error);
        menu.ShowPresets("CT", 0);
        EXPECT_EQ(Captions(menu.Items()), std::vector<std::string>{ui::Tr("Reset")});
    }
}

TEST_F(WindowLevelWindowTest, EditsTakeDigitsAndFireOnEnterOrLeaving)
{
    auto w = MakeWindow();
    w->Show();
    QWidget* window = w->edWindow->Native();
    QWidget* level = w->edLevel->Native();
    // Values pushed from outside fill the edits without firing. Otherwise the viewer would get its
    // own value back as a new request.
    w->SetWindow(400);
    w->SetLevel(-100000);
    EXPECT_EQ(w->edWindow->GetText(), "400");
    EXPECT_EQ(w->edLevel->GetText(), "-100000");
    EXPECT_TRUE(TakeLog().empty());

    w->edWindow->SetText("");
    // The minus sign, the letter and the point are dropped one by one as they are typed, and the
    // digits 1, 5 and 0 remain.
    TypeInto(window, "-1a5.0");
    EXPECT_EQ(w->edWindow->GetText(), "150");
    PressKey(window, Qt::Key_Return);
    EXPECT_EQ(TakeLog(), std::vector<std::string>{"Window 150"});
    // The pushed negative level is applied as it stands.
    PressKey(level, Qt::Key_Return);
    EXPECT_EQ(TakeLog(), std::vector<std::string>{"Level -100000"});

    // Leaving applies; an empty edit or a value beyond 32 bits fires nothing.
    w->edLevel->SetText("40");
    // The argument names the edit that was left: 1 for the window, 2 for the level. The handler is
    // called directly, so no real change of focus is needed.
    w->edExit(2);
    w->edWindow->SetText("");
    w->edExit(1);
    PressKey(window, Qt::Key_Return);
    w->edWindow->SetText("99999999999");
    PressKey(window, Qt::Key_Return);
    // The log is read once for all four steps, so the lone "Level 40" also proves that the blank
    // edit, left or entered, and the oversized number stayed silent.
    EXPECT_EQ(TakeLog(), std::vector<std::string>{"Level 40"});
    w->tbResetWL->Click();
    EXPECT_EQ(TakeLog(), std::vector<std::string>{"Reset"});
}

// Follows the binding in both directions: a value set through the interface appears in the edit,
// and Return or the reset button comes back as an interface event.
TEST_F(WindowLevelWindowTest, ManagerBindsWindowAndToolBar)
{
    Create();
    TanIWindowLevel& wl = *UI->GetWindowLevel();
    wl.OnWindow = [this](std::int32_t v) { Log.push_back("Window " + std::to_string(v)); };
    wl.OnReset = [this] { Log.push_back("Reset"); };
    wl.SetWindow(350);
    EXPECT_EQ(fmWindowLevel->edWindow->GetText(), "350");
    PressKey(fmWindowLevel->edWindow->Native(), Qt::Key_Return);
    fmWindowLevel->tbResetWL->Click();
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"Window 350", "Reset"}));
    // This is the mouse mode the viewports take when the window is activated, as the container
    // test for mouse modes shows.
    EXPECT_EQ(fmWindowLevel->FActivationMode, 7);
    EXPECT_FALSE(fmWindowLevel->IsExpandable());
    EXPECT_EQ(fmWindowLevel->GetCaption(), ui::Tr("WindowLevel"));
    EXPECT_EQ(fmWindowLevel->lbCaption->GetText(), "  " + ui::Tr("WindowLevel"));

    fmUserInterfaceShowForm->tbWindowLevel->Click();
    EXPECT_TRUE(fmWindowLevel->IsVisible());
    // The window is opened first so that its closing can be seen: disabling hides the open window
    // as well as greying the button.
    wl.SetEnabled(false);
    EXPECT_FALSE(fmWindowLevel->IsVisible());
    EXPECT_FALSE(fmUserInterfaceShowForm->tbWindowLevel->IsEnabled());
}

}  // namespace
