// The tool windows' places kept between runs.
#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "support/RunCommand.h"
#include "ShellFixture.h"
#include "platform/IniFile.h"

namespace {

using platform::PlatformMonitor;

class PositionsTest : public ShellFixture {
protected:
    // Replaces the positions file. The folder is made first because a stream does not create it,
    // and the temporary stream closes at the end of its statement, so the text can be read on
    // return.
    void WriteFile(const std::string& text)
    {
        std::filesystem::create_directories(std::filesystem::path(PositionsPath).parent_path());
        std::ofstream(PositionsPath, std::ios::binary) << text;
    }
};

// Top and Left are judged separately: a refused one leaves that coordinate alone while the other
// is still taken. On a monitor from 0 to 1080 the top must be at least 107 and the bottom must
// stay above the edge: 1018 + 61 = 1079 is taken, 1019 + 61 = 1080 is not. A monitor starting at
// 200 moves the upper limit with it, so 250 is refused there.
TEST_F(PositionsTest, SavedPlacesAreTestedAgainstTheMonitorHoldingThem)
{
    struct Case {
        const char* what;
        std::vector<PlatformMonitor> monitors;
        std::int32_t top, left;
        bool topTaken, leftTaken;
    } cases[] = {
        {"top 106", {{0, 0, 1920, 1080}}, 106, 10, false, true},
        {"top 107", {{0, 0, 1920, 1080}}, 107, 10, true, true},
        {"left -1", {{0, 0, 1920, 1080}}, 200, -1, true, false},
        {"left 0", {{0, 0, 1920, 1080}}, 200, 0, true, true},
        {"bottom on the edge", {{0, 0, 1920, 1080}}, 1080 - 61, 10, false, true},
        {"bottom one above", {{0, 0, 1920, 1080}}, 1080 - 62, 10, true, true},
        {"right on the edge", {{0, 0, 1920, 1080}}, 200, 1920 - 162, true, false},
        {"second monitor", {{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}}, 300, 2500, true, true},
        {"second monitor lower", {{0, 0, 1920, 1080}, {1920, 200, 1280, 1024}}, 250, 2500, false, true},
        {"on no monitor", {{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}}, 300, 4000, true, false},
        {"missing keys", {{0, 0, 1920, 1080}}, -100, -100, false, false},
    };
    for (const Case& c : cases) {
        platform::PlatformScreens::SetFakeMonitors(c.monitors, 0);
        TfmToolsBasis w;
        // The panel of 160 x 40 makes a window of 162 x 61. The edge cases in the table are
        // reckoned with these sizes, so they are asserted before use.
        w.PanelTop->SetBounds(0, 0, 160, 40);
        w.Relayout();
        ASSERT_EQ(w.Width(), 162);
        ASSERT_EQ(w.Height(), 61);
        // The place before reading. No case uses 33 or 44, so a coordinate that was left alone can
        // be told from one that was taken.
        w.SetLeft(33);
        w.SetTop(44);
        // A top of -100 marks the case whose section has neither key.
        WriteFile(c.top == -100 ? "[Zoom]\n" : "[Zoom]\nTop=" + std::to_string(c.top) + "\nLeft=" + std::to_string(c.left) + "\n");
        TanToolWindowPositions::Read(PositionsPath, {{"Zoom", &w}});
        EXPECT_EQ(w.Top(), c.topTaken ? c.top : 44) << c.what;
        EXPECT_EQ(w.Left(), c.leftTaken ? c.left : 33) << c.what;
    }
}

TEST_F(PositionsTest, SavedOnTheOrderlyStopAndReadBackByConfigparser)
{
    Create();
    fmZoom->SetLeft(400);
    fmZoom->SetTop(300);
    fmRotation->SetLeft(700);
    fmRotation->SetTop(650);
    // Moving the windows writes nothing by itself; the file appears with the stop below.
    EXPECT_FALSE(std::filesystem::exists(PositionsPath));
    Holder.reset();
    ASSERT_TRUE(std::filesystem::exists(PositionsPath));
    // A second, independent reader checks the format. optionxform=str keeps the case of the keys,
    // so "Top" and "Left" must be spelled exactly so, and getint fails on anything but a whole
    // number. The script holds only single quotes because the shell command puts it in double
    // ones.
    const std::string script =
        "import configparser,sys\n"
        "c=configparser.ConfigParser(interpolation=None)\n"
        "c.optionxform=str\n"
        "c.read(sys.argv[1])\n"
        "print(' '.join(c.sections()))\n"
        "for s in c.sections(): print(s, c.getint(s,'Top'), c.getint(s,'Left'))\n";
    const std::string out = testsupport::RunCommand("/usr/bin/python3 -c \"" + script + "\" '" + PositionsPath + "'").output;
    std::istringstream lines(out);
    std::string sections;
    std::getline(lines, sections);
    // The order of the sections is part of the check, not only their presence.
    EXPECT_EQ(sections, "Zoom Navigator WindowLevel MPRAlgorithmForm Measurement Magnifier Rotation");
    EXPECT_NE(out.find("Zoom 300 400"), std::string::npos) << out;
    EXPECT_NE(out.find("Rotation 650 700"), std::string::npos) << out;

    // The next start puts them back.
    Create();
    EXPECT_EQ(fmZoom->Left(), 400);
    EXPECT_EQ(fmZoom->Top(), 300);
    EXPECT_EQ(fmRotation->Left(), 700);
}

TEST_F(PositionsTest, ToolBarCloseSavesThenEnds)
{
    Create();
    fmMagnifier->SetLeft(123);
    fmMagnifier->SetTop(456);
    // The viewer is still held when the file is read below, so the places were written by the
    // click and not by the orderly stop.
    fmUserInterfaceShowForm->sbClose->Click();
    EXPECT_EQ(TakeLog(), std::vector<std::string>{"terminated 0"});
    const auto ini = platform::IniFile::Load(PositionsPath);
    ASSERT_TRUE(ini);
    EXPECT_EQ(ini->ReadInteger("Magnifier", "Left", 0), 123);
    EXPECT_EQ(ini->ReadInteger("Magnifier", "Top", 0), 456);
}

// A settings folder that cannot be made (a file stands where it belongs):
// the tool bar's Close and the orderly stop each say on standard error that
// the places were not written, and the program still ends.
TEST_F(PositionsTest, PlacesThatCannotBeWrittenAreSaidOnStandardError)
{
    const std::filesystem::path folder = std::filesystem::path(PositionsPath).parent_path();
    // A plain file under the folder's name makes creating the folder fail in both cases.
    std::ofstream(folder, std::ios::binary) << "not a folder";
    const std::string said = "orvenix: cannot write \"" + PositionsPath + "\": ";
    struct Case {
        const char* what;
        std::function<void()> close;
    } cases[] = {
        {"tool bar Close", [this] { fmUserInterfaceShowForm->sbClose->Click(); }},
        {"orderly stop", [this] { Holder.reset(); }},
    };
    for (const Case& c : cases) {
        Create();
        // Drops what is already logged, so nothing carries over from the round before.
        TakeLog();
        ::testing::internal::CaptureStderr();
        c.close();
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(said), std::string::npos) << c.what << ": " << err;
        // The first and the last find at the same position mean that the message stands there
        // exactly once.
        EXPECT_EQ(err.find(said), err.rfind(said)) << c.what << ": said once: " << err;
        // After the tool bar's Close the viewer still exists and is ended here, outside the
        // capture, so what its stop says is not counted. After the orderly stop there is nothing
        // left to end.
        Holder.reset();
    }
    EXPECT_TRUE(std::filesystem::is_regular_file(folder));
}

// Started from a folder without write permission, the viewer must leave no places behind, neither
// at PositionsPath nor in that folder, although the same orderly stop writes them elsewhere.
TEST_F(PositionsTest, ReadOnlyWorkingFolderWritesNothing)
{
    const auto readOnly = FDir / "cd";
    std::filesystem::create_directories(readOnly);
    const auto before = std::filesystem::current_path();
    std::filesystem::current_path(readOnly);
    ::chmod(readOnly.c_str(), 0555);
    Create();
    Holder.reset();
    // The working folder belongs to the whole process, so it is put back before anything is
    // checked.
    std::filesystem::current_path(before);
    ::chmod(readOnly.c_str(), 0755);
    EXPECT_FALSE(std::filesystem::exists(PositionsPath));
    EXPECT_TRUE(std::filesystem::is_empty(readOnly));
}

TEST_F(PositionsTest, OversizedFileMovesNothing)
{
    std::string text = "[Zoom]\nTop=300\nLeft=400\n";
    // The 24 bytes of settings plus the padding exceed the limit by 24. The values are ones the
    // round trip above accepts, so only the size can be the reason for refusing them.
    text.append(platform::IniFile::kMaxFileSize, ';');
    WriteFile(text);
    Create();
    EXPECT_NE(fmZoom->Left(), 400);
    EXPECT_NE(fmZoom->Top(), 300);
}

}  // namespace
