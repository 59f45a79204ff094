// The start question's answers and the About window's closing rules.
#include <QImage>
#include <QTimer>

#include "ShellFixture.h"
#include "ui/viewer/TfmExecutionQuery.h"
#include "ui/viewer/UiTexts.h"

namespace {

using platform::PlatformModalResult;

class StartAndAboutTest : public ShellFixture {};

// Runs the form modally and acts inside the run.
template <class Form, class Act>
std::int32_t RunModal(Form& form, Act act)
{
    // The timer is queued before ShowModal blocks and fires inside its event loop. The act is held
    // by reference, so it must run before ShowModal returns, and it must end the run, or the test
    // hangs.
    QTimer::singleShot(0, [&] { act(); });
    return form.ShowModal();
}

// Yes and Enter give 6; No, Escape and both ways of closing the window give 7, so leaving the
// question without an answer counts as No.
TEST_F(StartAndAboutTest, StartQuestionAnswers)
{
    struct Case {
        const char* what;
        std::function<void(TfmExecutionQuery&)> act;
        std::int32_t expected;
    } cases[] = {
        {"Enter", [](TfmExecutionQuery& q) { SendKey(q.Native(), Qt::Key_Return, Qt::NoModifier, "\r"); }, 6},
        {"Escape", [](TfmExecutionQuery& q) { SendKey(q.Native(), Qt::Key_Escape, Qt::NoModifier, "\x1b"); }, 7},
        {"title Close", [](TfmExecutionQuery& q) { q.sbClose->Click(); }, 7},
        {"Yes", [](TfmExecutionQuery& q) { q.btYes->Click(); }, 6},
        {"No", [](TfmExecutionQuery& q) { q.btNo->Click(); }, 7},
        {"window closed", [](TfmExecutionQuery& q) { q.Close(); }, 7},
    };
    for (const Case& c : cases) {
        // A new form for each case, so no result is left over from the one before.
        TfmExecutionQuery q;
        EXPECT_EQ(RunModal(q, [&] { c.act(q); }), c.expected) << c.what;
        EXPECT_FALSE(q.IsVisible()) << c.what;
    }
}

TEST_F(StartAndAboutTest, StartQuestionTextsAndPictureByDepth)
{
    TfmExecutionQuery q;
    EXPECT_EQ(q.Label1->GetText(), ui::Tr("Kaliport_OrveNIX_is_starting") + ".");
    EXPECT_EQ(q.Label2->GetText(), ui::Tr("Would_You_like_to_continue") + "?");
    // The literal English is compared only when no languages are set; the checks through Tr hold
    // either way.
    if (!ui::GetLanguages()) {
        EXPECT_EQ(q.Label1->GetText(), "Kaliport OrveNIX is starting.");
        EXPECT_EQ(q.Label2->GetText(), "Would You like to continue?");
    }
    EXPECT_EQ(q.btYes->GetCaption(), ui::Tr("Yes"));
    EXPECT_EQ(q.btNo->GetCaption(), ui::Tr("No"));
    EXPECT_EQ(q.lbCaption->GetText(), " OrveNIX v. 5.55 Unicode");
    EXPECT_FALSE(q.IsExpandable());
    EXPECT_TRUE(q.Image1->IsVisible());
    EXPECT_FALSE(q.Image2->IsVisible());
    platform::PlatformScreens::SetFakeDepth(8);
    // The picture is chosen while painting, so the handler is called by hand after the change of
    // depth.
    q.FormPaint();
    EXPECT_FALSE(q.Image1->IsVisible());
    EXPECT_TRUE(q.Image2->IsVisible());
}

TEST_F(StartAndAboutTest, AboutLoadsAboutJpgAndHidesTheLogos)
{
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(QColor(10, 200, 30));
    // The file must exist before the window is built, as UsesAboutFile is already true right after
    // construction.
    ASSERT_TRUE(picture.save(QString::fromStdString((FDir / "About.jpg").string()), "JPG"));
    TfmAbout with(FDir.string());
    EXPECT_TRUE(with.UsesAboutFile());
    EXPECT_FALSE(with.Image3->IsVisible());
    EXPECT_FALSE(with.Image4->IsVisible());
    EXPECT_EQ(with.Image1->ImageWidth(), 64);
    const std::uint8_t* px = with.Image1->ScanLine(10);
    // Byte 1 of the first pixel in row 10. JPEG is lossy, so the value may be off by up to 8.
    EXPECT_NEAR(px[1], 200, 8);  // green of a JPEG

    // A folder that does not exist stands for a missing picture file.
    TfmAbout without((FDir / "none").string());
    EXPECT_FALSE(without.UsesAboutFile());
    EXPECT_TRUE(without.Image3->IsVisible());
}

// One window serves all five cases, so each way of closing must also leave it fit to be shown
// again.
TEST_F(StartAndAboutTest, AboutClosesOnOkKeysAndPictureClick)
{
    // Left 100, width 1600, height 1000. A window 640 wide, for example, would stand at 100 + 960
    // / 2 = 580.
    SetArea(100, 1600, 1000);
    TfmAbout about((FDir / "none").string());
    struct Case {
        const char* what;
        std::function<void()> act;
    } cases[] = {
        {"OK", [&] { about.btOk->Click(); }},
        {"Enter", [&] { SendKey(about.Native(), Qt::Key_Return, Qt::NoModifier, "\r"); }},
        {"Escape", [&] { SendKey(about.Native(), Qt::Key_Escape, Qt::NoModifier, "\x1b"); }},
        {"Space", [&] { SendKey(about.Native(), Qt::Key_Space, Qt::NoModifier, " "); }},
        {"picture", [&] { about.Image1->OnClick(); }},
    };
    for (const Case& c : cases) {
        about.Show();
        ASSERT_TRUE(about.IsVisible()) << c.what;
        EXPECT_TRUE(about.IsShown());
        // Centred in the display area, not on the screen.
        EXPECT_EQ(about.Left(), 100 + (1600 - about.Width()) / 2) << c.what;
        EXPECT_EQ(about.Top(), (1000 - about.Height()) / 2) << c.what;
        c.act();
        EXPECT_FALSE(about.IsVisible()) << c.what;
        EXPECT_FALSE(about.IsShown()) << c.what;
    }
}

// About is centred in the display area, its top edge included; in an area
// lower than the window its title bar stays on the screen (1920 x 1080 from
// the top 0).
TEST_F(StartAndAboutTest, AboutCentredInTheAreaWithItsTitleBarOnTheScreen)
{
    // The last two areas differ only in their top. For a window 520 high, say, the centred top is
    // 400 - 10 = 390 in the one, which is kept, and 0 - 10 = -10 in the other, which becomes 0.
    const struct {
        std::int32_t left, top, width, height;
        bool onTheScreensTop;
    } cases[] = {
        {100, 200, 1600, 800, false},
        {300, 120, 1024, 700, false},
        {0, 400, 1024, 500, false},
        {0, 0, 1024, 500, true},
    };
    for (const auto& c : cases) {
        SetArea(c.left, c.width, c.height, c.top);
        TfmAbout about((FDir / "none").string());
        about.Show();
        const std::string what = std::to_string(c.left) + "," + std::to_string(c.top);
        EXPECT_EQ(about.Left(), c.left + (c.width - about.Width()) / 2) << what;
        EXPECT_EQ(about.Top(), c.onTheScreensTop ? 0 : c.top + (c.height - about.Height()) / 2) << what;
        about.Close();
    }
}

// The plain picture is made for each showing and given back at closing; a
// picture from "About.jpg" is kept.
TEST_F(StartAndAboutTest, AboutHoldsItsPlainPictureOnlyWhileShown)
{
    TfmAbout about((FDir / "none").string());
    // A product of 1 means a picture of 1 x 1, the placeholder held while the window is closed.
    EXPECT_EQ(about.Image1->ImageWidth() * about.Image1->ImageHeight(), 1);
    // The second round shows that the picture is made again after it was given back.
    for (int showing = 1; showing <= 2; ++showing) {
        about.Show();
        ASSERT_EQ(about.Image1->ImageWidth(), 640) << showing;
        ASSERT_EQ(about.Image1->ImageHeight(), 480) << showing;
        // The last pixel of the last row, at four bytes a pixel, so a picture filled only in part
        // would fail.
        const std::uint8_t* px = about.Image1->ScanLine(479) + 639 * 4;
        // Put together with red on top: 0x28 is red 40, 0x3C green 60 and 0x64 blue 100.
        EXPECT_EQ(px[0] | px[1] << 8 | px[2] << 16, 0x283C64) << showing;  // blue, green, red bytes
        about.Close();
        EXPECT_EQ(about.Image1->ImageWidth() * about.Image1->ImageHeight(), 1) << showing;
    }

    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(QColor(10, 200, 30));
    ASSERT_TRUE(picture.save(QString::fromStdString((FDir / "About.jpg").string()), "JPG"));
    TfmAbout with(FDir.string());
    with.Show();
    with.Close();
    // Still 64 wide after closing, where the plain picture would have shrunk to 1 x 1.
    EXPECT_EQ(with.Image1->ImageWidth(), 64);
    EXPECT_NEAR(with.Image1->ScanLine(10)[1], 200, 8);
}

TEST_F(StartAndAboutTest, ModalAboutWhileTheSplashIsVisibleDoesNothing)
{
    TfmAbout about((FDir / "none").string());
    about.Show();
    // Called directly and not through RunModal: it must return at once, as nothing here would end
    // a modal run.
    EXPECT_EQ(about.ShowModal(), PlatformModalResult::None);
    EXPECT_TRUE(about.IsVisible());
    about.Close();
    // Once closed, the same window can run modally, and its OK button reports Cancel.
    EXPECT_EQ(RunModal(about, [&] { about.btOk->Click(); }), PlatformModalResult::Cancel);
}

TEST_F(StartAndAboutTest, EightBitDisplayUsesTheGreyPictureAndBackground)
{
    // Set before the window is built, because the picture and the colour are checked without a
    // paint in between.
    platform::PlatformScreens::SetFakeDepth(8);
    TfmAbout about((FDir / "none").string());
    EXPECT_FALSE(about.Image1->IsVisible());
    EXPECT_TRUE(about.Image2->IsVisible());
    // 8421504 is 0x808080, three equal bytes and so a grey.
    EXPECT_EQ(about.GetColor(), 8421504u);
    platform::PlatformScreens::SetFakeDepth(24);
    // Painting chooses again, so a window built at 8 bits changes over when the depth rises.
    about.FormPaint();
    EXPECT_EQ(about.GetColor(), 6570280u);
    EXPECT_TRUE(about.Image1->IsVisible());
}

}  // namespace
