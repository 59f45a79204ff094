// The viewer's "Image not loaded" box on the real program: `orvenix` of this
// build starts as a child process on the X server of the test (Xvfb) in a
// file set of the 20-slice MR volume whose image files were overwritten
// after the set was made, before the program started: the first image as
// another patient's image carrying the record's UIDs, images 3 to 10 as
// 128 x 512 images of the same bytes, images 12 to 19 as MONOCHROME1. The
// first image is refused at the start view while About is shown: its box
// lies above About (the X server's stacking order, no window manager) and
// has the keyboard, and About's Ok works after it. Stepping through images
// 3 to 10 gives one box, and so does cine over 12 to 19: one box for each
// series and cause. Each refused file is still said on standard error.
#include <gtest/gtest.h>

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "support/ProgramOnScreen.h"
#include "support/ProgramViewer.h"
#include "support/RunCommand.h"

namespace fs = std::filesystem;
using testsupport::CommandResult;
using testsupport::RunCommand;
using testsupport::ShellQuote;
using testsupport::WindowGeometry;

namespace {

// A cell of the header window's grid as it draws it: `text` in Arial 8 pt at
// the cell's top left, on `background`.
QImage TextCell(const std::string& text, QColor background)
{
    testsupport::EnsureGuiApplication();
    const QFont font(QStringLiteral("Arial"), 8);
    const QString s = QString::fromStdString(text);
    QImage cell(QFontMetrics(font).horizontalAdvance(s) + 1, 20, QImage::Format_RGB32);
    cell.fill(background);
    QPainter p(&cell);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(cell.rect(), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, s);
    p.end();
    return cell;
}

// Images (from 0) overwritten for each cause.
constexpr int kAnotherPatient = 0;
constexpr int kGeometryFirst = 2, kGeometryLast = 9;
constexpr int kMonochromeFirst = 11, kMonochromeLast = 18;

class ProgramRefusalBox : public testsupport::ProgramViewerTest {
protected:
    ProgramRefusalBox() : ProgramViewerTest("app_roads_medium") {}

    // Writes `file` anew in place (layout_maker.py `kind`).
    void Rewrite(const std::string& kind, const std::string& file)
    {
        const CommandResult r = RunCommand("/usr/bin/python3 " +
                                           ShellQuote(std::string(ORVENIX_SOURCE_DIR) + "/tests/viewer/layout_maker.py") +
                                           " " + kind + " " + ShellQuote(file) + " " + ShellQuote(file) + " 2>&1");
        ASSERT_EQ(r.status, 0) << r.output;
    }

    static std::string Name(int index, const std::vector<std::string>& stack)
    {
        return fs::path(stack[std::size_t(index)]).filename().string();
    }

    // The top-level windows of the X server from the top of the stack down
    // (xwininfo lists the root's children so).
    static std::vector<long> Stacking()
    {
        const CommandResult r = RunCommand("xwininfo -root -children");
        std::vector<long> ids;
        std::istringstream lines(r.output);
        for (std::string line; std::getline(lines, line);) {
            const std::size_t at = line.find("0x");
            if (at == std::string::npos || line.find_first_not_of(' ') != at) continue;
            ids.push_back(std::stol(line.substr(at), nullptr, 16));
        }
        return ids;
    }

    // The shown "Image not loaded" box, within `ms`.
    std::optional<WindowGeometry> WaitForBox(int ms)
    {
        std::optional<WindowGeometry> box;
        for (int waited = 0; waited < ms && !(box = Named("^Image not loaded: ")); waited += 100)
            testsupport::SleepMs(100);
        return box;
    }

    // Closes the "Image not loaded" boxes that come within `ms` (OK, by
    // Return), keeping each one's title once.
    void AnswerBoxes(int ms)
    {
        for (int waited = 0; waited < ms; waited += 100) {
            const std::optional<WindowGeometry> box = Named("^Image not loaded: ");
            if (!box) {
                testsupport::SleepMs(100);
                continue;
            }
            if (std::find(FBoxIds.begin(), FBoxIds.end(), box->id) == FBoxIds.end()) {
                FBoxIds.push_back(box->id);
                FTitles.push_back(testsupport::WindowName(box->id));
                Grab("box_" + std::to_string(FTitles.size()));
            }
            testsupport::Xdotool("windowfocus --sync " + std::to_string(box->id), 100);
            testsupport::KeyPress("Return");
        }
    }
    // The titles of the boxes that came from the `from`th on.
    std::vector<std::string> TitlesFrom(std::size_t from) const
    {
        return std::vector<std::string>(FTitles.begin() + std::ptrdiff_t(std::min(from, FTitles.size())),
                                        FTitles.end());
    }
    // Whether `title` is the box's title for the file `name` (the platform
    // may add the program's name after the box's own title).
    static bool TitleOf(const std::string& title, const std::string& name)
    {
        const std::string own = "Image not loaded: " + name;
        return title == own || title.rfind(own + " ", 0) == 0;
    }
    static std::string Listed(const std::vector<std::string>& titles)
    {
        std::string text;
        for (const std::string& t : titles) text += "\n  " + t;
        return text.empty() ? std::string(" none") : text;
    }

    std::vector<long> FBoxIds;
    std::vector<std::string> FTitles;
};

TEST_F(ProgramRefusalBox, AboveAboutAndToldOncePerCauseSteppingAndInCine)
{
    ASSERT_NO_FATAL_FAILURE(MakeVolume());
    ASSERT_NO_FATAL_FAILURE(Rewrite("patient", FStack[std::size_t(kAnotherPatient)]));
    for (int i = kGeometryFirst; i <= kGeometryLast; ++i)
        ASSERT_NO_FATAL_FAILURE(Rewrite("geometry 128 512", FStack[std::size_t(i)]));
    for (int i = kMonochromeFirst; i <= kMonochromeLast; ++i)
        ASSERT_NO_FATAL_FAILURE(Rewrite("mono1", FStack[std::size_t(i)]));

    // The start view, About left up over it.
    ASSERT_TRUE(FProgram.Start(testsupport::ProgramOptions(FRoot, Data()))) << FProgram.Error();
    ASSERT_EQ(testsupport::AnswerWithEnter(FProgram, testsupport::kProgramTitle, 60000), "");
    const std::optional<WindowGeometry> toolBar = testsupport::WaitForWindowOf(
        FProgram.Pid(), [](const WindowGeometry& g) { return g.y == 0 && g.height == kToolBarHeight; }, 60000);
    ASSERT_TRUE(toolBar) << "nothing was viewed; standard error:\n" << FProgram.Stderr();
    FToolBar = *toolBar;

    // The first image's box, above About and every other window.
    const std::optional<WindowGeometry> box = WaitForBox(30000);
    ASSERT_TRUE(box) << "no box for the first image; standard error:\n" << FProgram.Stderr();
    EXPECT_TRUE(TitleOf(testsupport::WindowName(box->id), Name(kAnotherPatient, FStack)))
        << testsupport::WindowName(box->id);
    const std::optional<WindowGeometry> about = Named(testsupport::kProgramTitle);
    ASSERT_TRUE(about) << "About is not shown with the box";
    testsupport::SleepMs(500);
    Grab("start_box");
    const std::vector<long> stacking = Stacking();
    const auto place = [&](long id) { return std::find(stacking.begin(), stacking.end(), id) - stacking.begin(); };
    ASSERT_LT(place(box->id), std::ptrdiff_t(stacking.size())) << "the box is not a window of the screen";
    EXPECT_LT(place(box->id), place(about->id)) << "the box lies under About";
    for (long id : Windows())
        if (id != box->id) EXPECT_LT(place(box->id), place(id)) << "the box lies under window " << id;
    // It has the keyboard: Return, sent to no window of the test's choice,
    // is its OK.
    testsupport::KeyPress("Return");
    for (int i = 0; i < 30 && IsShown(box->id); ++i) testsupport::SleepMs(100);
    EXPECT_FALSE(IsShown(box->id)) << "Return did not close the box: it has no keyboard";
    if (IsShown(box->id)) {
        testsupport::Xdotool("windowfocus --sync " + std::to_string(box->id), 100);
        testsupport::KeyPress("Return");
    }
    FBoxIds.push_back(box->id);
    FTitles.push_back(testsupport::WindowName(box->id));
    // About's Ok works after it.
    ASSERT_EQ(testsupport::CloseAbout(FProgram.Pid()), "");
    AnswerBoxes(500);
    EXPECT_EQ(FTitles.size(), 1u) << "boxes at the start:" << Listed(FTitles);

    // Stepping from image 1 to image 11: one box, for image 3.
    std::size_t before = FTitles.size();
    for (int i = 1; i <= kGeometryLast + 1; ++i) {
        testsupport::ClickAt(200, 300);
        testsupport::KeyPress("Next");
        AnswerBoxes(600);
    }
    AnswerBoxes(1000);
    const std::vector<std::string> stepping = TitlesFrom(before);
    EXPECT_EQ(stepping.size(), 1u) << "boxes while stepping:" << Listed(stepping);
    if (!stepping.empty()) EXPECT_TRUE(TitleOf(stepping[0], Name(kGeometryFirst, FStack))) << stepping[0];

    // Cine from image 11, round the stack: one box, for image 12.
    std::optional<WindowGeometry> navigator;
    for (int i = 0; i < 50 && !(navigator = Named("^Navigator ")); ++i) testsupport::SleepMs(100);
    ASSERT_TRUE(navigator) << "no navigator";
    ASSERT_GT(navigator->height, 1 + kToolTitle + 40 + 1) << "the cine row is closed";
    const QPoint play = InPanel(*navigator, 4 + 11, 40 + 4 + 11);
    before = FTitles.size();
    testsupport::ClickAt(play.x(), play.y());
    AnswerBoxes(8000);
    testsupport::ClickAt(play.x(), play.y());
    AnswerBoxes(1000);
    const std::vector<std::string> cine = TitlesFrom(before);
    EXPECT_EQ(cine.size(), 1u) << "boxes in cine:" << Listed(cine);
    if (!cine.empty()) EXPECT_TRUE(TitleOf(cine[0], Name(kMonochromeFirst, FStack))) << cine[0];
    CloseProgram();

    // Each refused file said once on standard error.
    const std::string err = FProgram.Stderr();
    std::vector<int> refused{kAnotherPatient};
    for (int i = kGeometryFirst; i <= kGeometryLast; ++i) refused.push_back(i);
    for (int i = kMonochromeFirst; i <= kMonochromeLast; ++i) refused.push_back(i);
    for (int i : refused) {
        const std::string said = "Image not loaded: \"" + FStack[std::size_t(i)] + "\" ";
        std::size_t count = 0;
        for (std::size_t at = err.find(said); at != std::string::npos; at = err.find(said, at + 1)) ++count;
        EXPECT_EQ(count, 1u) << Name(i, FStack) << "; standard error:\n" << err;
    }
}

// Images 3 to 20 overwritten under the view by another patient's images
// carrying the record's UIDs: the step to image 3 brings its box, and the
// header window opened after it lists nothing of the file as it now is (the
// other patient's) as image 3's: it says that the image is not loaded (a box
// with its caption) and its grid stays empty.
TEST_F(ProgramRefusalBox, TheHeaderWindowOfARefusedImageListsNotTheOtherPatient)
{
    constexpr int kFirst = 2;
    ASSERT_NO_FATAL_FAILURE(MakeVolume());
    ASSERT_NO_FATAL_FAILURE(StartViewer());
    for (int i = kFirst; i < int(FStack.size()); ++i) ASSERT_NO_FATAL_FAILURE(Rewrite("patient", FStack[std::size_t(i)]));
    const std::string otherId = testsupport::DumpValue(FStack[kFirst], "0010,0020");
    ASSERT_FALSE(otherId.empty());
    ASSERT_NE(otherId, testsupport::DumpValue(FStack[0], "0010,0020"));

    // Two steps: the box for image 3, closed.
    testsupport::ClickAt(200, 300);
    testsupport::KeyPress("Next");
    AnswerBoxes(1500);
    testsupport::KeyPress("Next");
    AnswerBoxes(6000);
    ASSERT_EQ(FTitles.size(), 1u) << "boxes while stepping:" << Listed(FTitles);
    EXPECT_TRUE(TitleOf(FTitles[0], Name(kFirst, FStack))) << FTitles[0];

    // Info: its header window, and a box with its caption above it.
    ClickToolBar(kInfoButton);
    std::optional<WindowGeometry> info, box;
    for (int waited = 0; waited < 6000 && !(info && box); waited += 100) {
        testsupport::SleepMs(100);
        for (long id : testsupport::FindWindows(FProgram.Pid(), "^ *Info( |$)")) {
            const std::optional<WindowGeometry> g = testsupport::GeometryOf(id);
            if (!g) continue;
            // The header window holds a grid of 420 x 300; the box is smaller.
            if (g->width >= 420 && g->height >= 300) info = g;
            else box = g;
        }
    }
    ASSERT_TRUE(info) << "Info opened no header window";
    Grab("info_opened");
    EXPECT_TRUE(box) << "the header window did not say that image 3 is not loaded";
    if (box) {
        testsupport::Xdotool("windowfocus --sync " + std::to_string(box->id), 100);
        testsupport::KeyPress("Return");
        for (int i = 0; i < 30 && IsShown(box->id); ++i) testsupport::SleepMs(100);
        EXPECT_FALSE(IsShown(box->id)) << "the box stayed up";
    }

    // The grid (420 x 300 under the title) lists no element of the file as
    // it now is: none of the first rows' tag cells is drawn.
    const QRect grid(info->x + 1, info->y + 1 + kToolTitle, 420, 300);
    const QColor grey(0xC0, 0xC0, 0xC0);
    const QImage screen = Grab("info_after_box");
    for (const char* tag : {"0002,0013", "0008,0020", "0008,0021"}) {
        const std::pair<QPoint, int> at = testsupport::FindPicture(
            screen, TextCell(std::string(" (") + tag + ")", grey), [](int, int, QRgb) { return false; }, grid);
        EXPECT_NE(at.second, 0) << "the header window lists " << tag << " of the file that now holds patient "
                                << otherId;
    }
    CloseProgram();
}

}  // namespace
