/*
 * Fills a row container from patient lists, built by hand or read from DICOMDIR file sets, and
 * checks which rows come into view, where they sit and what they show. Opening a patient brings
 * its studies and series into view; ticking a patient runs down to its series, while unticking the
 * last series runs back up. The rows point at the list's own nodes, so the tests find a row by its
 * node's address and keep a list alive while its rows are used. Counts and decoded names are
 * compared with what Python reports for the same data.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>
#include <sstream>

#include "platform/gui/PlatformCursorPosition.h"
#include "platform/gui/PlatformListControls.h"
#include "platform/gui/PlatformScreens.h"
#include "records/filesets/TanDicomFileSet.h"
#include "records/patients/TabPatientList.h"
#include "support/RunCommand.h"
#include "ui/patientlist/TabListColours.h"
#include "ui/patientlist/TabProxyContainerContains.h"
#include "widgets/TabInfoPanelKinds.h"
#include "widgets/TabWidgetServices.h"

namespace {

// The path goes both to the service and into Python source between single quotes within a shell
// command, so it must hold no quote character.
const std::string kDicomDir = std::string(ORVENIX_TESTDATA) + "/filesets/pydicom_dicomdirtests/DICOMDIR";

// A list of `patients` patients with `studies` studies of `series` series each.
std::unique_ptr<TabPatientList> MakeList(int patients, int studies, int series)
{
    // MakeList(2, 2, 3) gives 2 patients, 4 studies and 12 series, which makes 18 rows once
    // filled.
    auto list = std::make_unique<TabPatientList>();
    for (int p = 0; p < patients; ++p) {
        auto patient = std::make_unique<TabPatientContainerNode>();
        patient->SetField(0, "ID" + std::to_string(p));
        patient->SetField(1, "PATIENT^" + std::to_string(p));
        for (int s = 0; s < studies; ++s) {
            auto study = std::make_unique<TabStudyContainerNode>();
            study->SetField(1, "1.2." + std::to_string(p) + "." + std::to_string(s));
            study->SetField(4, "CT");
            for (int r = 0; r < series; ++r) {
                auto node = std::make_unique<TabSeriesContainerNode>(r + 1);
                node->SetField(0, std::to_string(r + 1));
                // Modalities alternate by index: series 0 is CT, 1 is MR, 2 is CT. The ticking
                // test relies on this when it expects "MR" from series 1 alone.
                node->SetField(4, r % 2 ? "MR" : "CT");
                // The three indices make each folder name unique, so a folder in a result tells
                // exactly which series it came from.
                node->FFolder = "folder" + std::to_string(p) + "_" + std::to_string(s) + "_" + std::to_string(r);
                // Each node gets its fields before it is moved into its parent, because the local
                // pointer is empty afterwards.
                study->AddSeries(std::move(node));
            }
            patient->AddStudy(std::move(study));
        }
        list->FPatients.push_back(std::move(patient));
    }
    return list;
}

// Gives each test a container on a host panel, with the info panels in place and every tick report
// of the container kept in ticks. Screen and pointer are faked, so results do not depend on the
// machine.
class RowContainerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // This comes before the container is built, because font and row height follow the screen
        // width: 1024 gives font size 10 and rows 20 high.
        platform::PlatformScreens::SetFakeMonitors(std::vector<platform::PlatformMonitor>{{0, 0, 1024, 768}});
        // A point off the screen keeps the pointer from resting on a row by chance.
        platform::PlatformCursorPosition::SetFake(platform::PlatformScreenPoint{-10, -10});
        host = std::make_unique<platform::PlatformPanel>(nullptr);
        host->SetBounds(0, 0, 600, 900);
        // These three pointers are globals and not members of the fixture, so TearDown has to
        // delete them itself.
        InfoPanelPatient = new TabInfoPanelPatient(host.get());
        InfoPanelStudy = new TabInfoPanelStudy(host.get());
        InfoPanelSeries = new TabInfoPanelSeries(host.get());
        // The 40 is the last line: positions run from 0 to 40, so at most 41 rows are on screen.
        container = std::make_unique<TabProxyContainerContains>(host.get(), false, 40);
        container->OnSeriesTicked = [this](TabSeriesContainerNode* s, bool v) { ticks.emplace_back(s, v); };
    }
    void TearDown() override
    {
        // The container goes before the panels and the host it was built with. Its callback also
        // writes to ticks, which is declared after it and would be destroyed first if this were
        // left to the members' destructors.
        container.reset();
        delete InfoPanelSeries;
        delete InfoPanelStudy;
        delete InfoPanelPatient;
        // Cleared so that tests without this fixture, such as RowFontTest, do not find pointers to
        // deleted panels.
        InfoPanelSeries = nullptr;
        InfoPanelStudy = nullptr;
        InfoPanelPatient = nullptr;
        host.reset();
        platform::PlatformCursorPosition::SetFake(std::nullopt);
    }
    std::vector<TiaProxyPanelNodeBasisContains*> OnScreen() const
    {
        // A row off the screen has a negative position. The result keeps the order of GetRows and
        // is a snapshot, so it has to be asked for again after opening, closing or scrolling.
        std::vector<TiaProxyPanelNodeBasisContains*> rows;
        for (const auto& r : container->GetRows())
            if (r->GetPosition() >= 0) rows.push_back(r.get());
        return rows;
    }
    TiaProxyPanelNodeBasisContains* RowOf(const void* node) const
    {
        // The level decides which cast is valid: 1 is a patient row, 2 a study row, the rest
        // series rows. The result is null for a node that has no row, and callers use it
        // unchecked, so the node must belong to the list filled last.
        for (const auto& r : container->GetRows()) {
            const void* n = r->GetLevel() == 1   ? static_cast<const void*>(static_cast<TiaProxyPanelNodePatient*>(r.get())->GetNode())
                            : r->GetLevel() == 2 ? static_cast<const void*>(static_cast<TiaProxyPanelNodeStudy*>(r.get())->GetNode())
                                                 : static_cast<const void*>(static_cast<TiaProxyPanelNodeSeries*>(r.get())->GetNode());
            if (n == node) return r.get();
        }
        return nullptr;
    }

    std::unique_ptr<platform::PlatformPanel> host;
    std::unique_ptr<TabProxyContainerContains> container;
    std::vector<std::pair<TabSeriesContainerNode*, bool>> ticks;
};

TEST_F(RowContainerTest, RowsOfARealDicomDirMatchPydicomsCounts)
{
    QVN_dicom::TanDicomFileSet service("");
    ASSERT_TRUE(service.OpenDicomDir(kDicomDir));
    TabPatientList list;
    ASSERT_TRUE(service.FillPatientList(list));
    container->Fill(&list);

    // The script climbs from each image to its series, study and patient and collects their
    // identities in sets, so a parent shared by many images counts once. It prints the numbers of
    // patients, studies, series and images.
    const auto oracle = testsupport::RunCommandOrMarkFailure(
        "/usr/bin/python3 -c \"\nfrom pydicom import dcmread\nfrom pydicom.fileset import FileSet\n"
        "fs = FileSet(dcmread('" + kDicomDir + "'))\n"
        "p = set(); st = set(); se = {}\n"
        "for i in fs:\n"
        "    r = i.node\n"
        "    s = r.parent; t = s.parent; q = t.parent\n"
        "    p.add(id(q)); st.add(id(t)); se[id(s)] = se.get(id(s), 0) + 1\n"
        "print(len(p), len(st), len(se), sum(se.values()))\n\"");
    std::istringstream in(oracle);
    // Empty output leaves patients at -1 and text that is no number sets it to 0, so the check
    // below stops the test in both cases and prints the output.
    int patients = -1, studies = -1, series = -1, images = -1;
    in >> patients >> studies >> series >> images;
    ASSERT_GT(patients, 0) << oracle;

    std::map<int, int> levels;
    int imageSum = 0;
    for (const auto& r : container->GetRows()) {
        levels[r->GetLevel()]++;
        // Only series rows carry an image count, and the level test is also what makes the cast
        // valid.
        if (r->GetLevel() == 3) imageSum += static_cast<TiaProxyPanelNodeSeries*>(r.get())->GetNode()->GetImageCount();
    }
    EXPECT_EQ(levels[1], patients);
    EXPECT_EQ(levels[2], studies);
    EXPECT_EQ(levels[3], series);
    EXPECT_EQ(imageSum, images);

    // Closed patient rows only, in list order.
    const auto shown = OnScreen();
    ASSERT_EQ(int(shown.size()), patients);
    for (std::size_t i = 0; i < shown.size(); ++i) {
        EXPECT_EQ(shown[i]->GetLevel(), 1);
        EXPECT_FALSE(shown[i]->IsOpened());
        EXPECT_EQ(shown[i]->GetPosition(), int(i));
        EXPECT_EQ(shown[i]->GetPanel()->Top(), int(i) * container->GetRowHeight());
    }
    EXPECT_EQ(container->CountInView(), patients);

    // Opening the first patient shows its studies opened, with their series.
    auto* first = static_cast<TiaProxyPanelNodePatient*>(shown[0]);
    first->ToggleOpen();
    // The 1 is the patient's own row; each study adds itself and its series. Two studies of three
    // series would give 1 + 4 + 4 = 9.
    int expected = 1;
    for (const auto& s : first->GetNode()->FStudies) expected += 1 + int(s->FSeriesList.size());
    // The opened patient is already counted in expected, hence the other patients are patients -
    // 1.
    EXPECT_EQ(container->CountInView(), patients - 1 + expected);
    EXPECT_EQ(OnScreen()[1]->GetLevel(), 2);
    EXPECT_TRUE(OnScreen()[1]->IsOpened());
    // The texts of a series row.
    auto* seriesRow = static_cast<TiaProxyPanelNodeSeries*>(OnScreen()[2]);
    TabSeriesContainerNode* node = seriesRow->GetNode();
    EXPECT_EQ(seriesRow->GetHoverLabel()->GetCaption(), "# " + node->GetUnicodeField(0));
    auto text = [&](std::size_t i) { return static_cast<platform::PlatformLabel*>(seriesRow->GetColumns()[i])->GetText(); };
    EXPECT_EQ(text(1), "\u00AB" + node->GetField(4) + "\u00BB");
    EXPECT_EQ(text(3), std::to_string(node->GetImageCount()));
    // Columns of one level line up.
    auto* otherSeries = static_cast<TiaProxyPanelNodeSeries*>(OnScreen()[3]);
    // The row after the first series is again a series only if the first study has at least two;
    // other data would stop here.
    ASSERT_EQ(otherSeries->GetLevel(), 3);
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(seriesRow->GetColumns()[i]->Left(), otherSeries->GetColumns()[i]->Left());
    EXPECT_EQ(seriesRow->GetColumns()[0]->Left(), 99);
    // The location square sits where a series row's hidden open button would be.
    EXPECT_EQ(seriesRow->GetTickBox()->Left(), 72);
    // The mark is as wide as the font size. With size 10 on this screen it starts at 72 - 10 - 12
    // = 50.
    EXPECT_EQ(seriesRow->GetLocationMark()->Width(), container->GetLabelSetup().Font.Size);
    EXPECT_EQ(seriesRow->GetLocationMark()->Left(), 72 - seriesRow->GetLocationMark()->Width() - 12);
    EXPECT_FALSE(seriesRow->GetOpenButton()->IsVisible());

    // Closing the patient takes its studies and series out of view too, although the studies were
    // open.
    first->ToggleOpen();
    EXPECT_EQ(container->CountInView(), patients);
    EXPECT_EQ(int(OnScreen().size()), patients);
}

TEST_F(RowContainerTest, TickingCascadesAndReportsEachChangedSeriesOnce)
{
    auto list = MakeList(2, 2, 3);
    TabSeriesContainerNode* offLine = list->FPatients[0]->FStudies[1]->FSeriesList[2].get();
    // Status 3 keeps this series out of the cascade: it is neither ticked nor reported.
    offLine->FLocationStatus = 3;
    container->Fill(list.get());
    auto* patientRow = RowOf(list->FPatients[0].get());
    patientRow->SetTicked(true);
    EXPECT_TRUE(patientRow->IsOpened());
    EXPECT_EQ(ticks.size(), 5u);  // six series, one off line
    std::map<TabSeriesContainerNode*, int> perSeries;
    for (const auto& [s, v] : ticks) {
        EXPECT_TRUE(v);
        perSeries[s]++;
    }
    // Five reports spread over five different series means that none was reported twice.
    EXPECT_EQ(perSeries.size(), 5u);
    EXPECT_EQ(perSeries.count(offLine), 0u);
    EXPECT_FALSE(RowOf(offLine)->IsTicked());
    EXPECT_EQ(container->GetTickedCount(), 5);
    // MR series are ticked as well; the answer is the modality of the first ticked series.
    EXPECT_EQ(container->GetTickedModality(), "CT");
    std::vector<std::string> folders;
    container->GetTickedFolders(folders);
    EXPECT_EQ(folders.front(), "folder0_0_0");

    // Status 3 is never ticked, by the user's box or by SetTicked.
    RowOf(offLine)->SetTicked(true);
    EXPECT_FALSE(RowOf(offLine)->IsTicked());

    // Unticking the last ticked series of a study unticks the study; the
    // patient stays while another study has ticked series.
    ticks.clear();
    auto* study0 = list->FPatients[0]->FStudies[0].get();
    // Only series reach the callback, so three unticked series give three reports even though the
    // study's tick goes with them.
    for (auto& s : study0->FSeriesList) RowOf(s.get())->SetTicked(false);
    EXPECT_FALSE(RowOf(study0)->IsTicked());
    EXPECT_TRUE(RowOf(list->FPatients[0].get())->IsTicked());
    EXPECT_EQ(ticks.size(), 3u);
    auto* study1 = list->FPatients[0]->FStudies[1].get();
    // The third series here is the one off line. It was never ticked, and unticking it does not
    // keep the study or the patient ticked.
    for (auto& s : study1->FSeriesList) RowOf(s.get())->SetTicked(false);
    EXPECT_FALSE(RowOf(study1)->IsTicked());
    EXPECT_FALSE(RowOf(list->FPatients[0].get())->IsTicked());
    EXPECT_EQ(container->GetTickedModality(), "");

    // Ticking one series alone ticks nothing above it.
    RowOf(list->FPatients[1]->FStudies[0]->FSeriesList[1].get())->SetTicked(true);
    EXPECT_FALSE(RowOf(list->FPatients[1]->FStudies[0].get())->IsTicked());
    EXPECT_EQ(container->GetTickedModality(), "MR");
    container->UntickAll();
    EXPECT_EQ(container->GetTickedCount(), 0);
}

TEST_F(RowContainerTest, TickingAllOpensTheTreeAndLaysItOutOnce)
{
    auto list = MakeList(3, 2, 2);
    container->Fill(list.get());
    int layouts = 0;
    // Set after Fill, so only the layouts caused by the calls below are counted.
    container->OnLayoutChanged = [&layouts] { ++layouts; };
    container->TickAll();
    EXPECT_EQ(layouts, 1);
    EXPECT_EQ(ticks.size(), 12u);
    // Every row is in view and on screen in tree order, each ticked and opened.
    ASSERT_EQ(container->CountInView(), 21);
    const auto shown = OnScreen();
    ASSERT_EQ(shown.size(), 21u);
    for (std::size_t i = 0; i < shown.size(); ++i) {
        EXPECT_EQ(shown[i], container->GetRows()[i].get());
        EXPECT_EQ(shown[i]->GetPosition(), std::int32_t(i));
        EXPECT_TRUE(shown[i]->IsTicked());
        EXPECT_EQ(shown[i]->IsOpened(), shown[i]->GetLevel() < 3);
    }
    // Unticking a patient's last series unticks its study and patient only.
    for (auto& study : list->FPatients[1]->FStudies)
        for (auto& s : study->FSeriesList) RowOf(s.get())->SetTicked(false);
    for (int p = 0; p < 3; ++p) EXPECT_EQ(RowOf(list->FPatients[std::size_t(p)].get())->IsTicked(), p != 1);
    // Patient 1 lost its 2 x 2 series, so 12 - 4 = 8 stay ticked.
    EXPECT_EQ(container->GetTickedCount(), 8);
    // Ticks alone do not move rows, so unticking has caused no further layout.
    EXPECT_EQ(layouts, 1);

    container->CollapseAll();
    EXPECT_EQ(layouts, 2);
    EXPECT_EQ(container->CountInView(), 3);
    EXPECT_EQ(OnScreen().size(), 3u);
}

TEST_F(RowContainerTest, AtMostLastLinePlusOneRowsOnScreenAndScrolling)
{
    // There are 300 rows, but with every patient closed only the 100 patient rows are in view.
    auto list = MakeList(100, 1, 1);
    container->Fill(list.get());
    EXPECT_EQ(container->CountInView(), 100);
    auto shown = OnScreen();
    ASSERT_EQ(shown.size(), 41u);
    EXPECT_EQ(shown.back()->GetPosition(), 40);
    container->SetFirstShown(10);
    shown = OnScreen();
    ASSERT_EQ(shown.size(), 41u);
    EXPECT_EQ(static_cast<TiaProxyPanelNodePatient*>(shown[0])->GetNode(), list->FPatients[10].get());
    // The last row in view has index 99, so starting at 100 leaves nothing to show.
    container->SetFirstShown(100);
    EXPECT_TRUE(OnScreen().empty());
    // Rows never shown have no windows.
    EXPECT_EQ(container->GetRows().back()->GetPanel(), nullptr);

    TabPatientList empty;
    container->Fill(&empty);
    EXPECT_TRUE(OnScreen().empty());
    EXPECT_EQ(container->CountInView(), 0);
}

TEST_F(RowContainerTest, RefillsRecycleRowsAndWindows)
{
    auto cycle = [this](int patients) {
        auto list = MakeList(patients, 2, 2);
        container->Fill(list.get());
        container->TickAll();  // opens every patient
        // A step of 41 is one full screen, so every row in view is shown once and gets its
        // windows. Twelve patients make 84 rows, shown from 0, 41 and 82.
        for (std::int32_t first = 0; first < container->CountInView(); first += 41) container->SetFirstShown(first);
        container->CollapseAll();
        container->UntickAll();
        return list;
    };
    auto first = cycle(12);
    // The first cycle is the largest, so its counts are the ceiling for the later ones with 12, 11
    // or 10 patients.
    const std::int32_t windows = platform::PlatformDescendantCount(*host);
    const std::size_t rows = container->GetRows().size() + container->SpareCount();
    // Keeping the lists means that the rows' nodes still exist while the next Fill takes the rows
    // back.
    std::vector<std::unique_ptr<TabPatientList>> kept;
    for (int i = 0; i < 10; ++i) kept.push_back(cycle(12 - i % 3));
    EXPECT_LE(platform::PlatformDescendantCount(*host), windows);
    // Ten patients need only 70 rows; the rest wait as spares, so the sum stays the same.
    EXPECT_EQ(container->GetRows().size() + container->SpareCount(), rows);
    // Recycled rows come back closed and only patients are in view.
    for (const auto& r : container->GetRows()) {
        EXPECT_FALSE(r->IsOpened());
        EXPECT_EQ(r->IsInView(), r->GetLevel() == 1);
    }
}

TEST(RowFontTest, FontAndRowHeightByScreenWidth)
{
    const struct {
        // The height is twice the font size except at width 800, where size 8 goes with 18. Widths
        // above 1280 stay at the largest size.
        std::int32_t width, font, height;
    } cases[] = {{800, 8, 18}, {1024, 10, 20}, {1152, 12, 24}, {1280, 14, 28}, {1920, 14, 28}};
    for (const auto& c : cases) {
        platform::PlatformScreens::SetFakeMonitors(std::vector<platform::PlatformMonitor>{{0, 0, c.width, 600}});
        platform::PlatformPanel host(nullptr);
        TabProxyContainerContains container(&host, false, 40);
        EXPECT_EQ(container.GetLabelSetup().Font.Size, c.font) << c.width;
        EXPECT_EQ(container.GetRowHeight(), c.height) << c.width;
    }
}

TEST_F(RowContainerTest, StudyRowsAreSilverOnEightBitScreensAndHebrewNamesDecode)
{
    auto list = MakeList(1, 1, 1);
    // "ISRAELI^ISRAEL" in Hebrew letters, ISO 8859-8 bytes.
    list->FPatients[0]->SetField(1, "\xE9\xF9\xF8\xE0\xEC\xE9^\xE9\xF9\xF8\xE0\xEC");
    list->FPatients[0]->SetField(4, "ISO_IR 138");
    for (const auto& [depth, colour] : {std::pair{8, list_colours::kSilver}, std::pair{32, list_colours::kLightOrange}}) {
        platform::PlatformScreens::SetFakeDepth(depth);
        TabProxyContainerContains fresh(host.get(), false, 40);
        fresh.Fill(list.get());
        // Without opening the patient the study row would never come on screen and would have no
        // panel to ask for a colour.
        fresh.OpenPatient(list->FPatients[0].get(), true);
        auto* study = fresh.GetRows()[1].get();
        ASSERT_EQ(study->GetLevel(), 2);
        EXPECT_EQ(study->GetPanel()->GetColor(), colour) << depth;
    }
    // The real depth is restored before the fixture's own container is filled.
    platform::PlatformScreens::SetFakeDepth(std::nullopt);
    container->Fill(list.get());
    auto* patientRow = static_cast<TiaProxyPanelNodePatient*>(container->GetRows()[0].get());
    // Python gets the same bytes with 0x20 in place of the caret, since the label shows the name's
    // separator as a blank.
    const auto python = testsupport::RunCommandOrMarkFailure(
        "/usr/bin/python3 -c \"import sys; sys.stdout.write(bytes([0xE9,0xF9,0xF8,0xE0,0xEC,0xE9,0x20,0xE9,0xF9,0xF8,0xE0,0xEC])"
        ".decode('iso8859_8'))\"");
    EXPECT_EQ(patientRow->GetHoverLabel()->GetCaption(), python);
    EXPECT_EQ(patientRow->GetHoverLabel()->GetFont().Charset, 177);
}

// A Hebrew (ISO_IR 138) file set written by pydicom: the patient row's label
// and the patient panel it opens hold the name as pydicom decodes it (its
// component separators shown as blanks).
TEST_F(RowContainerTest, HebrewFileSetShowsPydicomsDecodedName)
{
    // The process number keeps test runs at the same time from sharing a folder.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("hebrew_set_" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    const auto made = testsupport::RunCommand("/usr/bin/python3 " + std::string(ORVENIX_UI_TESTS_DIR) +
                                              "/hebrew_fileset.py '" + folder.string() + "'");
    ASSERT_EQ(made.status, 0) << made.output;
    // The script's whole output is taken as the expected name, so it must print nothing else when
    // it succeeds.
    std::string name = made.output;
    ASSERT_NE(name.find("\xD7"), std::string::npos) << name;  // Hebrew letters
    for (char& c : name)
        if (c == '^') c = ' ';

    QVN_dicom::TanDicomFileSet service("");
    ASSERT_TRUE(service.OpenDicomDir((folder / "DICOMDIR").string()));
    TabPatientList list;
    ASSERT_TRUE(service.FillPatientList(list));
    ASSERT_EQ(list.FPatients.size(), 1u);
    container->Fill(&list);
    auto* row = static_cast<TiaProxyPanelNodePatient*>(container->GetRows()[0].get());
    ASSERT_EQ(row->GetLevel(), 1);
    EXPECT_EQ(row->GetHoverLabel()->GetCaption(), name);
    EXPECT_EQ(row->GetHoverLabel()->GetFont().Charset, 177);

    // The pointer rested on the label (the panel is filled), then a click.
    row->GetHoverLabel()->OnHover();
    row->GetHoverLabel()->OnClick();
    EXPECT_TRUE(InfoPanelPatient->GetPanel()->IsVisible());
    ASSERT_FALSE(InfoPanelPatient->GetValues().empty());
    EXPECT_EQ(InfoPanelPatient->GetValues()[0]->GetText(), name);
    InfoPanelPatient->Hide();
    std::filesystem::remove_all(folder);
}

}  // namespace
