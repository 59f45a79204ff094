// Display tools: screen depth, grey palette, display area, save-under bitmap,
// keyboard language and the MPR loading window (offscreen).

#include <gtest/gtest.h>

#include <QApplication>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "display/canvas/TabFullScreenForm.h"
#include "display/mpr/TfmLoadingMPR.h"
#include "display/canvas/TiaSaveBitmap.h"
#include "display/view/TnaDisplayLog.h"
#include "display/view/TnaDisplayTools.h"
#include "display/view/TnaPaletteManager.h"
#include "display/view/TsgLocalLanguageSettings.h"
#include "platform/gui/PlatformScreens.h"

using platform::PlatformImage;
using platform::PlatformMonitor;
using platform::PlatformScreens;

namespace {

// Owns the one QApplication of the test program. GoogleTest runs SetUp before the first test and
// TearDown after the last, so all tests share it, and it must exist before a test creates a
// window.
class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        // QApplication keeps a reference to argc and the argv pointer for as long as it lives, so
        // these are static; plain locals would dangle once SetUp returns.
        static int argc = 1;
        static char name[] = "display_tests";
        static char* argv[] = {name, nullptr};
        // An application made elsewhere is used as it is. app_ then stays null, and TearDown
        // deletes nothing it does not own.
        if (!QApplication::instance()) app_ = new QApplication(argc, argv);
    }
    void TearDown() override
    {
        delete app_;
        app_ = nullptr;
    }

private:
    QApplication* app_ = nullptr;
};
::testing::Environment* const kQt = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

// Resets the injected screen answers after each test.
class DisplayTools : public ::testing::Test {
protected:
    // Runs after a failed assertion too, so a faked depth or monitor list cannot leak into the
    // next test. nullopt hands the answer back to the platform.
    void TearDown() override
    {
        PlatformScreens::SetFakeDepth(std::nullopt);
        PlatformScreens::SetFakeMonitors(std::nullopt);
    }
};

// Creates and returns a folder under the temporary directory. The process id in the path keeps
// test programs running at the same time apart; the folders of one run share a parent, so removing
// that parent removes them all.
std::filesystem::path Folder(const std::string& name)
{
    auto dir = std::filesystem::temp_directory_path() / ("display_tools_" + std::to_string(::getpid())) / name;
    std::filesystem::create_directories(dir);
    return dir;
}

}  // namespace

TEST_F(DisplayTools, DepthMapping)
{
    // Only depths 32 and 24 give 24-bit pictures of 3 bytes a pixel. The other depths tried, 30
    // included, fall to 8 bits and 1 byte.
    struct Case {
        std::int32_t depth, bits, bytes;
    } cases[] = {{32, 24, 3}, {24, 24, 3}, {16, 8, 1}, {8, 8, 1}, {30, 8, 1}, {1, 8, 1}};
    for (const Case& c : cases) {
        PlatformScreens::SetFakeDepth(c.depth);
        TnaDisplayTools tools;
        // The constructor does not ask the screen: -1 marks the depth as unknown until Detect.
        EXPECT_EQ(tools.GetBitsPerPixel(), -1);
        tools.Detect();
        EXPECT_EQ(tools.GetBitsPerPixel(), c.bits) << c.depth;
        EXPECT_EQ(tools.GetBytesPerPixel(), c.bytes) << c.depth;
    }
    // The offscreen platform's own screen answers too.
    PlatformScreens::SetFakeDepth(std::nullopt);
    TnaDisplayTools tools;
    tools.Detect();
    // The real depth depends on the machine, so the test only pins the two possible results and
    // that the byte count agrees with the bits.
    EXPECT_TRUE(tools.GetBitsPerPixel() == 24 || tools.GetBitsPerPixel() == 8);
    EXPECT_EQ(tools.GetBytesPerPixel(), tools.GetBitsPerPixel() / 8);
}

TEST_F(DisplayTools, GreyPalette)
{
    // Attach turns a 24-bit picture into an 8-bit one with a grey colour table, in place. The
    // pixel 30, 60, 90 becomes 60, its plain mean (30 + 60 + 90) / 3; weighting the channels as
    // luma would give another value.
    PlatformImage colour(4, 2, 24);
    colour.ScanLine(0)[0] = 30;
    colour.ScanLine(0)[1] = 60;
    colour.ScanLine(0)[2] = 90;
    TnaPaletteManager manager;
    manager.Attach(colour);
    EXPECT_EQ(colour.BitsPerPixel(), 8);
    platform::PlatformColorTable table = colour.ColorTable();
    ASSERT_EQ(table.size(), 256u);
    // Entry i must be grey level i in all three channels; the mask leaves the top byte, alpha, out
    // of the comparison.
    for (std::uint32_t i = 0; i < 256; ++i) ASSERT_EQ(table[i] & 0xFFFFFFu, (i << 16) | (i << 8) | i);
    EXPECT_EQ(colour.ScanLine(0)[0], 60);  // the grey of the pixel
    // The record is laid out in bytes like the Windows LOGPALETTE: a low-byte-first version word
    // 0x300, a word with the entry count, then four bytes per entry. Entry 200 therefore starts at
    // 4 + 4 * 200 = 804, and its flags byte is 807.
    const TnaPaletteManager::TLogPalette* record = manager.GetLogPalette();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ((*record)[0] | ((*record)[1] << 8), 0x300);
    EXPECT_EQ((*record)[2] | ((*record)[3] << 8), 256);
    EXPECT_EQ((*record)[4 + 4 * 200], 200);
    EXPECT_EQ((*record)[4 + 4 * 200 + 3], 0);

    // An 8-bit bitmap is left as it is, its own colour table included.
    PlatformImage grey(4, 2, 8);
    grey.SetColorTable({0xFF112233u, 0xFF445566u});
    grey.ScanLine(1)[3] = 1;
    TnaPaletteManager other;
    other.Attach(grey);
    EXPECT_EQ(grey.ColorTable(), (platform::PlatformColorTable{0xFF112233u, 0xFF445566u}));
    EXPECT_EQ(grey.ScanLine(1)[3], 1);
    // No palette was built for this picture, so there is no record. ReleasePalette still takes the
    // colour table off the bitmap, although the manager did not put it there.
    EXPECT_EQ(other.GetLogPalette(), nullptr);
    other.ReleasePalette(grey);
    EXPECT_FALSE(grey.HasColorTable());
}

TEST_F(DisplayTools, DisplayAreaKeptOnTheScreens)
{
    // Monitors are left, top, width, height. The left screen has negative coordinates, so an area
    // starting at 0 is not the same as one starting on the first monitor.
    const std::vector<PlatformMonitor> twoMonitors{{-1280, 0, 1280, 1024}, {0, 0, 1600, 1200}};
    std::vector<PlatformMonitor> six;
    // Each height differs, so the result tells which monitors were used: numbers 1 to 5 give left
    // 100, width 5 * 100 = 500 and the smallest height, 701.
    for (int i = 0; i < 6; ++i) six.push_back({100 * i, 0, 100, 700 + i});
    // Without a [Display] value, the area starts at the left of the first monitor named, its width
    // is the sum of the widths and its height the smallest height: 1280 + 1600 = 2880 by 1024. A
    // monitor number that does not exist stands for the primary one, so 7 and -1 with primary 1
    // give 1600 + 1600 = 3200 by 1200.
    struct Case {
        const char* name;
        const char* ini;  // null: no file
        std::vector<PlatformMonitor> monitors;
        std::int32_t primary;
        std::int32_t count, left, top, width, height;
        bool logged = false;  // the file's rectangle refused as off the screens
    } cases[] = {
        {"no file", nullptr, twoMonitors, 0, 1, -1280, 0, 1280, 1024},
        {"two monitors", "[Qvnqrclient]\nCountMonitors=2\n[Monitors]\nNumberMonitor0=0\nNumberMonitor1=1\n",
         twoMonitors, 0, 2, -1280, 0, 2880, 1024},
        {"given width",
         "[Qvnqrclient]\nCountMonitors=2\n[Monitors]\nNumberMonitor0=0\nNumberMonitor1=1\n[Display]\nWidth=2000\n",
         twoMonitors, 0, 2, -1280, 0, 2000, 1024},
        {"all given", "[Qvnqrclient]\nCountMonitors=1\n[Display]\nLeft=7\nTop=9\nWidth=800\nHeight=600\n",
         twoMonitors, 0, 1, 7, 9, 800, 600},
        {"no count", "[Monitors]\nNumberMonitor0=1\n", twoMonitors, 0, 1, 0, 0, 1600, 1200},
        {"negative count", "[Qvnqrclient]\nCountMonitors=-4\n", twoMonitors, 0, 1, -1280, 0, 1280, 1024},
        {"names in any case", "[QVNQRCLIENT]\r\ncountmonitors = 2xyz\r\n[monitors]\r\nNUMBERMONITOR0=1\r\n"
                              "numbermonitor1=0\r\n[DISPLAY]\r\ntop=20\r\n",
         twoMonitors, 0, 2, 0, 20, 2880, 1024},
        {"at most five", "[Qvnqrclient]\nCountMonitors=9\n[Monitors]\nNumberMonitor0=1\nNumberMonitor1=2\n"
                         "NumberMonitor2=3\nNumberMonitor3=4\nNumberMonitor4=5\nNumberMonitor5=0\n",
         six, 0, 5, 100, 0, 500, 701},
        {"missing monitor means primary", "[Qvnqrclient]\nCountMonitors=2\n[Monitors]\nNumberMonitor0=7\n"
                                          "NumberMonitor1=-1\n",
         twoMonitors, 1, 2, 0, 0, 3200, 1200},
        {"no screens", "[Qvnqrclient]\nCountMonitors=2\n", {}, 0, 2, 0, 0, 0, 0},
        {"the whole left screen", "[Display]\nLeft=-1280\nTop=0\nWidth=1280\nHeight=1024\n", twoMonitors, 0, 1,
         -1280, 0, 1280, 1024},
        // Sizes and places off the screens: the whole screen, as without a file.
        {"a million square", "[Display]\nWidth=1000000\nHeight=1000000\n", twoMonitors, 0, 1, -1280, 0, 1280, 1024,
         true},
        {"overflowing values", "[Display]\nLeft=2147483647\nTop=99999999999\nWidth=2147483647\nHeight=2147483647\n",
         twoMonitors, 0, 1, -1280, 0, 1280, 1024, true},
        {"past the right edge", "[Display]\nLeft=1000\nWidth=601\n", twoMonitors, 0, 1, -1280, 0, 1280, 1024, true},
        {"above the top", "[Display]\nTop=-20\n", twoMonitors, 0, 1, -1280, 0, 1280, 1024, true},
        {"negative size", "[Display]\nHeight=-5\n", twoMonitors, 0, 1, -1280, 0, 1280, 1024, true},
        {"left of the screens", "[Display]\nLeft=-1281\nWidth=100\n", twoMonitors, 0, 1, -1280, 0, 1280, 1024,
         true},
    };
    // Static, so that the handler's lambda can reach it without a capture.
    static std::vector<std::string> logged;
    SetDisplayLogHandler([](std::string_view m) { logged.emplace_back(m); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlatformScreens::SetFakeMonitors(c.monitors, c.primary);
        // A folder per case, numbered by the case's place in the array, keeps an earlier case's
        // file from being found; "no file" depends on its folder being empty.
        std::filesystem::path dir = Folder(std::string("area_") + std::to_string(&c - cases));
        // Binary mode keeps the \r\n line ends as written. The temporary stream closes at the end
        // of the statement, so the file is complete before LoadFrom reads it.
        if (c.ini) std::ofstream(dir / "QVNQRClient.ini", std::ios::binary) << c.ini;
        TabFullScreenForm area;
        // Cleared after the form is built, so only messages from LoadFrom are counted.
        logged.clear();
        area.LoadFrom(dir.string());
        EXPECT_EQ(area.GetMonitorCount(), c.count);
        EXPECT_EQ(area.GetLeft(), c.left);
        EXPECT_EQ(area.GetTop(), c.top);
        EXPECT_EQ(area.GetWidth(), c.width);
        EXPECT_EQ(area.GetHeight(), c.height);
        // An assertion that ends the test, because the next check reads logged[0].
        ASSERT_EQ(logged.size(), c.logged ? 1u : 0u);
        if (c.logged) {
            EXPECT_NE(logged[0].find("outside the screens"), std::string::npos) << logged[0];
        }
    }
    SetDisplayLogHandler(nullptr);
    // Load reads the file of the current folder.
    PlatformScreens::SetFakeMonitors(twoMonitors);
    std::filesystem::path dir = Folder("current");
    // The name as another system wrote it: found whatever its case.
    std::ofstream(dir / "Qvnqrclient.ini") << "[Qvnqrclient]\nCountMonitors=2\n[Monitors]\nNumberMonitor1=1\n";
    // The current folder belongs to the whole process. It is put back right after Load, before the
    // checks and before the folder is deleted.
    std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    TabFullScreenForm area;
    area.Load();
    std::filesystem::current_path(previous);
    // NumberMonitor0 is absent from the file and monitor 0 is taken for it: 1280 + 1600 = 2880.
    EXPECT_EQ(area.GetWidth(), 2880);
    EXPECT_EQ(area.GetHeight(), 1024);
    std::filesystem::remove_all(dir.parent_path());
}

TEST_F(DisplayTools, SaveUnderRestoresByteForByte)
{
    for (std::int32_t depth : {32, 16}) {
        SCOPED_TRACE(depth);
        // Set before the TiaSaveBitmap is built, which takes its pixel format from the screen at
        // construction: 24 bits for depth 32, 8 bits with a colour table for depth 16.
        PlatformScreens::SetFakeDepth(depth);
        std::int32_t bits = depth == 32 ? 24 : 8;
        PlatformImage picture(100, 80, bits);
        // Neighbouring bytes and rows differ in this pattern, so pixels put back a column or a row
        // off would show.
        for (std::int32_t y = 0; y < 80; ++y)
            for (std::int32_t x = 0; x < 100 * bits / 8; ++x) picture.ScanLine(y)[x] = std::uint8_t(x * 7 + y * 13);
        const PlatformImage original = picture;

        TiaSaveBitmap save;
        EXPECT_EQ(save.GetSaved().BitsPerPixel(), bits);
        EXPECT_EQ(save.GetSaved().HasColorTable(), bits == 8);
        save.SetImage(&picture);
        save.SetPenWidth(3);
        EXPECT_EQ(save.GetPenWidth(), 3);
        TnaPoint points[] = {{10, 10}, {50, 40}};
        save.Save(points, 2);
        // The box around the points grows by half the pen width plus one on each side: 3 / 2 + 1 =
        // 2, so 10..50 becomes 8..52 and 10..40 becomes 8..42. Right and bottom are exclusive,
        // which gives 44 by 34 pixels.
        EXPECT_EQ(save.GetSavedRect(), (TnaRect{8, 8, 52, 42}));
        EXPECT_EQ(save.GetSaved().Width(), 44);
        EXPECT_EQ(save.GetSaved().Height(), 34);

        // Overwrites exactly the saved box, as a drawing tool might, and nothing beyond it.
        for (std::int32_t y = 8; y < 42; ++y)
            for (std::int32_t x = 8 * bits / 8; x < 52 * bits / 8; ++x) picture.ScanLine(y)[x] = 0xEE;
        save.Restore();
        // Whole rows are compared, so this also shows that Restore left the pixels around the box
        // alone.
        for (std::int32_t y = 0; y < 80; ++y)
            ASSERT_EQ(std::memcmp(picture.ScanLine(y), original.ScanLine(y), std::size_t(100 * bits / 8)), 0) << y;

        // Clear forgets: a later restore puts nothing back.
        save.Clear();
        picture.ScanLine(20)[20] = 1;
        save.Restore();
        EXPECT_EQ(picture.ScanLine(20)[20], 1);
    }
}

TEST_F(DisplayTools, SaveUnderClipsToThePicture)
{
    PlatformScreens::SetFakeDepth(24);
    PlatformImage picture(100, 80, 24);
    TiaSaveBitmap save;
    save.SetImage(&picture);
    // The grown box is cut to the 100 by 80 picture. A box wholly outside collapses onto the edge:
    // x from 150 to 160 becomes 100..100, with no width left to save. Pen 255 grows the box by 128
    // and covers the whole picture.
    struct Case {
        std::vector<TnaPoint> points;
        std::uint8_t pen;
        TnaRect rect;
    } cases[] = {
        {{{-5, 2}, {200, 300}}, 1, {0, 1, 100, 80}},
        {{{150, 10}, {160, 20}}, 0, {100, 9, 100, 21}},
        {{{10, 100}, {20, 120}}, 0, {9, 80, 21, 80}},
        {{}, 0, {1, 1, 1, 1}},  // the empty box grown by one, clipped
        {{{0, 0}}, 255, {0, 0, 100, 80}},
    };
    // One object serves all cases, so each Save must replace the rectangle of the one before.
    for (const Case& c : cases) {
        save.SetPenWidth(c.pen);
        save.Save(c.points.data(), std::int32_t(c.points.size()));
        EXPECT_EQ(save.GetSavedRect(), c.rect) << c.points.size();
        save.Restore();  // never writes outside the picture
    }
    // Without a picture, Save and Restore have nothing to work on; the test passes if both simply
    // return.
    TiaSaveBitmap unbound;
    TnaPoint p{1, 1};
    unbound.Save(&p, 1);
    unbound.Restore();
}

TEST_F(DisplayTools, KeyboardLanguage)
{
    // The answer is HEBREW when one of the layouts, at any place in the list, is exactly
    // 0x040D040D. A handle with 0x040D in only one of its halves does not count, and an empty list
    // means ENGLISH.
    struct Case {
        std::vector<std::uint32_t> layouts;
        const char* language;
    } cases[] = {{{0x04090409u, 0x040D040Du, 0x04070407u}, "HEBREW"},
                 {{0x040D040Du}, "HEBREW"},
                 {{0x04090409u}, "ENGLISH"},
                 {{}, "ENGLISH"},
                 {{0x040D0409u, 0x0409040Du}, "ENGLISH"}};
    for (const Case& c : cases) {
        TsgLocalLanguageSettings settings([&] { return c.layouts; });
        EXPECT_EQ(settings.GetKeyboardLanguage(), c.language);
    }
    EXPECT_EQ(TsgLocalLanguageSettings::LayoutHandle("il"), 0x040D040Du);
    // The US layout has no handle of its own here; 0 is enough, since ENGLISH is the answer
    // whenever the Hebrew handle is absent.
    EXPECT_EQ(TsgLocalLanguageSettings::LayoutHandle("us"), 0u);
    // The session's own answer is one of the two.
    std::string own = TsgLocalLanguageSettings().GetKeyboardLanguage();
    EXPECT_TRUE(own == "HEBREW" || own == "ENGLISH");
}

TEST_F(DisplayTools, LoadingWindowStepsItsBar)
{
    PlatformScreens::SetFakeMonitors(std::vector<PlatformMonitor>{{0, 0, 1280, 1024}});
    TabFullScreenForm area;
    // Fills the area from the monitors alone, without reading a settings file.
    area.CompleteFromMonitors();
    {
        // The window is given a pointer to the area, so the area is declared outside this block
        // and outlives it.
        TfmLoadingMPR loading(&area);
        platform::PlatformLoadingWindow& w = loading.Window();
        EXPECT_EQ(w.Caption(), "...Loading...");
        EXPECT_EQ(w.Geometry(), (platform::PlatformRect{0, 0, 1280, 1024}));
        EXPECT_TRUE(w.IsFrameless());
        EXPECT_TRUE(w.IsStayOnTop());
        EXPECT_EQ(w.FontPixels(), 19);
        EXPECT_EQ(w.PanelCursor(), platform::PlatformCursorShape::Busy);
        EXPECT_EQ(platform::PlatformCursors::Get(26), platform::PlatformCursorShape::Busy);
        EXPECT_FALSE(w.IsBarVisible());
        // The bar is half the window's width and centred: 1280 / 4 = 320 from the left, 640 wide.
        // It stays hidden until Initialize sets its range.
        EXPECT_EQ(w.BarGeometry(), (platform::PlatformRect{320, 462, 640, 25}));

        loading.Show();
        loading.Initialize(5);
        EXPECT_TRUE(w.IsVisible());
        EXPECT_TRUE(w.IsBarVisible());
        EXPECT_EQ(w.BarMinimum(), 0);
        EXPECT_EQ(w.BarMaximum(), 5);
        EXPECT_EQ(w.BarPosition(), 0);
        // Two steps more than the range holds: the bar must stop at 5 instead of running past its
        // maximum. Events are processed after each step, so the position is read with the window's
        // pending work done.
        for (int i = 1; i <= 7; ++i) {
            loading.Increase();
            QApplication::processEvents();
            EXPECT_EQ(w.BarPosition(), std::min(i, 5));
        }
        loading.ClearProcess();
        // ClearProcess takes away only the bar; the window itself is closed by Hide.
        EXPECT_FALSE(w.IsBarVisible());
        loading.Hide();
    }
    // A translation of the key, and the program's display area.
    TabFullScreenForm programArea;
    programArea.CompleteFromMonitors();
    // A null area makes the window use this global, so it must be set before the constructor runs.
    FullScreenForm = &programArea;
    // Any key other than "Loading" would turn into "?" and show up in the caption.
    TfmLoadingMPR translated(nullptr, [](std::string_view key) { return key == "Loading" ? "Laden" : "?"; });
    EXPECT_EQ(translated.Window().Caption(), "...Laden...");
    EXPECT_EQ(translated.Window().Geometry().Width, 1280);
    // programArea is a local; the global must not keep pointing at it after the test.
    FullScreenForm = nullptr;
}
