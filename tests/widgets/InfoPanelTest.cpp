/*
 * Runs the info panel through its placement, configuration, filling and hiding, against an owner
 * of 500 by 400 pixels. Every test gets a new owner and an empty temporary folder. A test that
 * wants captions writes the caption file first and constructs the panel after it, since the
 * configuration is checked straight after construction. Values then come from a small patient,
 * study and series tree linked by hand, and visibility depends on both Show and the panel's own
 * show request.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "records/patients/TabPatientList.h"
#include "widgets/TabInfoPanelOrveNixPackage.h"

namespace fs = std::filesystem;

namespace {

class InfoPanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        owner = std::make_unique<platform::PlatformPanel>(nullptr);
        owner->SetBounds(0, 0, 500, 400);
        // The process id keeps test processes that run side by side out of each other's folder.
        // Within one process the tests run in turn and TearDown empties the folder, so a caption
        // file does not leak into the next test.
        folder = fs::temp_directory_path() / ("infopanel_" + std::to_string(::getpid()));
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }
    // Written in another case than the panel asks for: the name is found whatever its case.
    void Write(const std::string& text) { std::ofstream(folder / "infocaption.INI") << text; }

    // Panels are locals of the test bodies and get this raw pointer, so they are destroyed before
    // the owner is.
    std::unique_ptr<platform::PlatformPanel> owner;
    fs::path folder;
};

TEST_F(InfoPanelTest, EmptyBasePanelIsFortyByForty)
{
    TabInfoPanel panel(owner.get());
    panel.Layout();
    EXPECT_EQ(panel.GetPanel()->Height(), 40);
    EXPECT_EQ(panel.GetPanel()->Width(), 40);
    EXPECT_FALSE(panel.GetPanel()->IsVisible());
    panel.Show();
    EXPECT_TRUE(panel.GetPanel()->IsVisible());
    panel.GetPanel()->OnClick();  // a click hides it
    EXPECT_FALSE(panel.GetPanel()->IsVisible());
}

TEST_F(InfoPanelTest, KeepsTwoPixelsInsideItsOwnerBottomFirst)
{
    TabInfoPanel panel(owner.get());
    panel.Layout();
    panel.MoveTo(390, 480);
    // The first argument is the top: 390 + 40 passes 398, so it becomes 358, and 480 + 40 passes
    // 498, so the left becomes 458. Were 390 the left, it would fit and stay.
    EXPECT_EQ(panel.GetPanel()->Top(), 400 - 40 - 2);
    EXPECT_EQ(panel.GetPanel()->Left(), 500 - 40 - 2);
    panel.MoveTo(10, 10);
    EXPECT_EQ(panel.GetPanel()->Top(), 10);
}

TEST_F(InfoPanelTest, WithoutCaptionFileNeverShows)
{
    TabInfoPanelOrveNixPackage panel(owner.get(), nullptr, folder.string());
    EXPECT_FALSE(panel.IsConfigured());
    EXPECT_FALSE(panel.IsShowRequested());
    EXPECT_EQ(panel.GetCloseButton(), nullptr);
    for (int i = 0; i < TabInfoPanelOrveNixPackage::kItemCount; ++i) EXPECT_EQ(panel.GetItemCaption(i), "-1");
    TabSeriesContainerNode series;
    panel.FillFromSeries(&series);
    // Show is called after a fill, so it is the missing configuration that keeps the panel hidden,
    // not missing data.
    panel.Show();
    EXPECT_FALSE(panel.IsVisible());
}

TEST_F(InfoPanelTest, CaptionsLinesAndValuesFromTheTree)
{
    // A caption is the trimmed text before the "*", and what follows the star is dropped. A size
    // that is not a number gives 12 points.
    Write("[InfoCaption]\nFontSize=abc\nPatientName=  Name * shown\nPatientID=ID\nStudyDate=*\n"
          "SeriesDescription=Description*\nStudyInstitutionName=Hospital *x\nSeriesNumber=\n");
    TabInfoPanelOrveNixPackage panel(owner.get(), nullptr, folder.string());
    ASSERT_TRUE(panel.IsConfigured());
    EXPECT_TRUE(panel.IsShowRequested());
    EXPECT_EQ(panel.GetFontSize(), 12);
    EXPECT_EQ(panel.GetItemCaption(0), "Name");
    EXPECT_EQ(panel.GetItemCaption(1), "-1");  // no "*": off
    EXPECT_EQ(panel.GetItemCaption(5), "");    // "*" alone: empty caption
    EXPECT_EQ(panel.GetItemCaption(12), "-1");
    // Four entries have a star. Lines follow the panel's item order, not the file's: the
    // institution comes before the series description although the file has them the other way
    // round.
    ASSERT_EQ(panel.GetCaptions().size(), 4u);
    EXPECT_EQ(panel.GetCaptions()[1]->GetText(), "");
    EXPECT_EQ(panel.GetCaptions()[2]->GetText(), "Hospital");
    // 3 * 12 * 1.6 + 5 is 62.6, cut to 62.
    EXPECT_EQ(panel.GetValues()[3]->Top(), int(3 * 12 * 1.6 + 5));

    TabPatientContainerNode patient;
    patient.SetField(1, "Doe^John");
    TabStudyContainerNode study;
    study.SetField(2, "20240102");
    // The fill climbs from series to study to patient through these links, so both must be set
    // before it runs.
    study.FPatient = &patient;
    TabSeriesContainerNode series;
    series.SetField(5, "Axial");
    series.SetField(6, "General");
    series.FStudy = &study;
    panel.FillFromSeries(&series);
    // The "^" between name parts is shown as a space.
    EXPECT_EQ(panel.GetValues()[0]->GetText(), "Doe John");
    EXPECT_EQ(panel.GetValues()[1]->GetText(), "20240102");
    EXPECT_EQ(panel.GetValues()[2]->GetText(), "General");
    EXPECT_EQ(panel.GetValues()[3]->GetText(), "Axial");
    EXPECT_FALSE(panel.IsVisible());  // filling does not show
    EXPECT_EQ(panel.GetPanel()->Top(), 24);
    EXPECT_EQ(panel.GetPanel()->Left(), 500 - panel.GetPanel()->Width() - 6);
    EXPECT_EQ(panel.GetCloseButton()->Left(), panel.GetPanel()->Width() - 17 - 6);
    panel.Show();
    EXPECT_TRUE(panel.IsVisible());
    // The close button also withdraws the show request, which is why the later Show has no effect.
    panel.GetCloseButton()->OnClick();
    EXPECT_FALSE(panel.IsVisible());
    EXPECT_FALSE(panel.IsShowRequested());
    panel.Show();
    EXPECT_FALSE(panel.IsVisible());
    // No refill lies between this call and the check, so the charset must reach value labels that
    // are already filled.
    panel.SetCharset("ISO_IR 138");
    EXPECT_EQ(panel.GetValueCharsets()[0], 177);
    panel.FillFromSeries(nullptr);  // nothing
}

TEST_F(InfoPanelTest, FontSizeKeptInASaneRange)
{
    // Sizes are held to 6 to 72 points. 99999999999 does not fit 32 bits and must still end at 72,
    // not at the default of 12 that unreadable text gets.
    const struct {
        const char* size;
        std::int32_t points;
    } cases[] = {{"2147483647", 72}, {"99999999999", 72}, {"73", 72}, {"72", 72}, {"40", 40},
                 {"6", 6},           {"5", 6},            {"0", 6},   {"-2147483648", 6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        // Opening the stream truncates the file, so each case replaces the one before.
        Write(std::string("[InfoCaption]\nFontSize=") + c.size + "\nPatientName=Name*\nPatientID=ID*\n");
        TabInfoPanelOrveNixPackage panel(owner.get(), nullptr, folder.string());
        EXPECT_EQ(panel.GetFontSize(), c.points);
        TabSeriesContainerNode series;
        panel.FillFromSeries(&series);
        // Two lines of at most 72 points: the panel stays a few hundred pixels tall.
        EXPECT_LE(panel.GetPanel()->Height(), 400);
        // The second line starts one line height down: 72 points give 115.2 + 5, cut to 120, and 6
        // points give 9.6 + 5, cut to 14.
        EXPECT_EQ(panel.GetValues()[1]->Top(), int(c.points * 1.6 + 5));
    }
}

}  // namespace
