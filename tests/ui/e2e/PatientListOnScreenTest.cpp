// The series list of the workstation-client tabs on a real X server: the
// action buttons each kind shows for each rights word (hashes made by
// Python), and Delete on a kind-2 tab asking the access dialog, answered by
// xdotool typing into it.
#include <QElapsedTimer>
#include <QTimer>
#include <memory>
#include <string>
#include <vector>

#include "QueryFixture.h"
#include "platform/gui/PlatformForm.h"
#include "records/patients/TabPatientList.h"
#include "support/RunCommand.h"
#include "ui/patientlist/TContainsFrameViewer.h"
#include "ui/query/dialogs/TabQueryListDialogs.h"
#include "support/OnScreen.h"

namespace {

using platform::MapToScreen;
using platform::PlatformScreenPoint;

using testsupport::Pump;

// Runs one xdotool command to its end, then lets the event loop run for 200 ms so that the window
// handles the input before the next step. A failed command is only an EXPECT, so the test goes on
// after it.
void Xdo(const std::string& args)
{
    const testsupport::CommandResult r = testsupport::RunCommand("xdotool " + args);
    EXPECT_EQ(r.status, 0) << args << ": " << r.output;
    Pump(200);
}

void ClickCentre(const platform::PlatformControl& c)
{
    // xdotool clicks wherever the pointer is, so the control's middle is turned into screen
    // coordinates and the pointer is moved there first.
    const PlatformScreenPoint p = MapToScreen(c, c.Width() / 2, c.Height() / 2);
    Xdo("mousemove " + std::to_string(p.X) + " " + std::to_string(p.Y));
    Xdo("click 1");
}

// Rights words 1-4: the three logon words and one word of its own.
const char* const kRightsTwo = "PLOVER";

class PatientListOnScreenTest : public querytest::QueryFixture {
protected:
    void SetUp() override
    {
        QueryFixture::SetUp();
        // With no fakes set, the monitors, colour depth and pointer are those of the X server that
        // xdotool drives.
        platform::PlatformScreens::SetFakeMonitors(std::nullopt);
        platform::PlatformScreens::SetFakeDepth(std::nullopt);
        platform::PlatformCursorPosition::SetFake(std::nullopt);
        FShots = std::filesystem::path(ORVENIX_BINARY_DIR) / "ui_e2e_screenshots";
        std::filesystem::create_directories(FShots);
        std::string text = "[Passwords]\n";
        for (int i = 0; i < 3; ++i)
            text += "Logon" + std::to_string(i + 1) + "=" + querytest::PythonHash(querytest::kLogonWords[i]) + "\n";
        text += std::string("Rights2=") + querytest::PythonHash(kRightsTwo) + "\n";
        // The levels pair with kAccessWords by index, not by number: word 0 goes to Access100,
        // word 1 to Access0 and word 2 to Access1.
        const char* levels[] = {"Access100", "Access0", "Access1"};
        for (int i = 0; i < 3; ++i)
            text += std::string(levels[i]) + "=" + querytest::PythonHash(querytest::kAccessWords[i]) + "\n";
        FIni = (FDir / "QVNQRClient.ini").string();
        querytest::WriteAll(FIni, text);
        FDialogs = std::make_unique<TabQueryListDialogs>(FDir.string());

        // One patient, one study of two CT series.
        auto patient = std::make_unique<TabPatientContainerNode>();
        patient->SetField(0, "ID1");
        patient->SetField(1, "DOE^JANE");
        auto study = std::make_unique<TabStudyContainerNode>();
        study->SetField(5, "CHEST");
        // Series(0) is the one of five images and Series(1) the one of three.
        for (int images : {5, 3}) {
            auto s = std::make_unique<TabSeriesContainerNode>(images);
            s->SetField(4, "CT");
            study->AddSeries(std::move(s));
        }
        patient->AddStudy(std::move(study));
        FPatients.FPatients.push_back(std::move(patient));

        FWindow = std::make_unique<platform::PlatformPanel>(nullptr);
        FWindow->SetBounds(40, 40, 700, 600);
        FWindow->ShowAsWindow("Patients");
        Pump(300);
    }
    void TearDown() override
    {
        // The frame was built on the window, so it goes first.
        FFrame.reset();
        FWindow.reset();
        QueryFixture::TearDown();
    }
    // The list keeps ownership and the index is not checked: only 0 and 1 exist.
    TabSeriesContainerNode* Series(int s) { return FPatients.FPatients[0]->FStudies[0]->FSeriesList[s].get(); }

    // A fresh series list of the kind with the rights text and one ticked series.
    void Start(std::int32_t kind, const std::string& rights)
    {
        // Without this reset, make_unique would build the new frame while the old one still stood
        // in the same window.
        FFrame.reset();
        FFrame = std::make_unique<TContainsFrameViewer>(FWindow.get());
        FFrame->SetDialogs(FDialogs.get());
        FFrame->Initialization(kind, "doctor", rights, FIni);
        FFrame->FillContainer(&FPatients);
        FFrame->AnalizeSelection();
        FFrame->SetParametersForButtons("11100");
        FFrame->GetList().SelectedSeries(Series(0), true);
        Pump(300);
    }
    // Edit, Delete, Burn_CD, Store_Local, UpLoad_Off_Line as "1"/"0" as shown.
    std::string Shown()
    {
        std::string s;
        // Qt's isVisible also needs every parent to be shown, so this relies on SetUp having shown
        // the window. Example: "00110" means that only Burn_CD and Store_Local are on the screen.
        for (TabListButton b : {kEdit, kDelete, kBurnCD, kStoreLocal, kUpLoadOffLine})
            s += FFrame->GetButton(b).GetButtonPanel()->Native()->isVisible() ? '1' : '0';
        return s;
    }
    void Grab(const std::string& name)
    {
        Pump(200);
        const auto r = testsupport::RunCommand("import -window root '" + (FShots / (name + ".png")).string() + "'");
        EXPECT_EQ(r.status, 0) << r.output;
    }

    std::filesystem::path FShots;
    std::string FIni;
    TabPatientList FPatients;
    std::unique_ptr<TabQueryListDialogs> FDialogs;
    std::unique_ptr<platform::PlatformPanel> FWindow;
    // Holds plain pointers to FDialogs, FWindow and FPatients, so it is declared after them and
    // destroyed before them.
    std::unique_ptr<TContainsFrameViewer> FFrame;
};

TEST_F(PatientListOnScreenTest, ButtonsFollowTheRightsWord)
{
    const char* word1 = querytest::kLogonWords[0];
    // The word with a Rights2 entry of its own takes the second place, so rights word 3 is
    // kLogonWords[1] and word 4 is kLogonWords[2].
    const char* word3 = querytest::kLogonWords[1];
    const char* word4 = querytest::kLogonWords[2];
    const struct {
        std::int32_t kind;
        std::string rights;
        const char* shown;
    } cases[] = {
        {1, kRightsTwo, "00010"}, {2, word4, "00110"},      {2, word1, "00010"},
        {2, "", "00010"},         {2, kRightsTwo, "11110"}, {3, kRightsTwo, "11100"},
        {3, word3, "11100"},      {3, word4, "00100"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + " " + c.rights);
        Start(c.kind, c.rights);
        EXPECT_EQ(Shown(), c.shown);
        // The running number keeps cases of one kind from overwriting each other's grab: the
        // kind-2 cases end in _1 to _4.
        Grab("patient_list_kind" + std::to_string(c.kind) + "_" + std::to_string(n++));
    }
}

TEST_F(PatientListOnScreenTest, KindTwoDeleteAsksTheAccessDialog)
{
    Start(2, kRightsTwo);
    // The second digit is Delete, which must be on the screen for the clicks below to reach it.
    ASSERT_EQ(Shown(), "11110");
    int deletes = 0;
    FFrame->OnDelete = [&](const TContainsFrameViewer::SeriesList& list) {
        EXPECT_EQ(list, TContainsFrameViewer::SeriesList{Series(0)});
        ++deletes;
    };
    // The level-0 word, Escape, then the level-1 word in other letters.
    const struct {
        std::vector<std::string> keys;
        // A running total over all answers, since the counter is not reset between them: 0, 0,
        // then 1.
        int deletes;
    } answers[] = {{{"type --delay 30 'wren'", "key Return"}, 0},
                   {{"key Escape"}, 0},
                   {{"type --delay 30 'NightJars'", "key Return"}, 1}};
    int n = 0;
    for (const auto& a : answers) {
        SCOPED_TRACE(a.keys.front());
        // The dialog is looked for until it shows (a loaded machine may take
        // seconds) and answered once; the test waits until it has closed.
        const auto shownDialog = [] {
            QWidget* dialog = nullptr;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->isVisible() && w->objectName() == "PasswordDlg") dialog = w;
            return dialog;
        };
        bool asked = false;
        int looks = 0;
        // A timer answers the dialog because it fires in whichever event loop is running, even if
        // the click on Delete has not returned yet. It is therefore started before that click.
        QTimer look;
        look.setInterval(100);
        QObject::connect(&look, &QTimer::timeout, [&, shot = "patient_list_access_" + std::to_string(n++)] {
            // At 100 ms a look, the search gives up after about 30 seconds.
            if (asked || ++looks > 300) {
                look.stop();
                return;
            }
            QWidget* dialog = shownDialog();
            if (!dialog) return;
            // Set before any typing: Xdo runs the event loop, and a further tick would otherwise
            // enter this handler again and answer twice.
            asked = true;
            look.stop();
            QWidget* edit = dialog->findChild<QWidget*>("Password");
            // A failure here leaves only this handler; the test body goes on.
            ASSERT_NE(edit, nullptr);
            const QPoint centre = edit->mapToGlobal(edit->rect().center());
            Xdo("mousemove " + std::to_string(centre.x()) + " " + std::to_string(centre.y()));
            Xdo("click 1");
            for (const std::string& k : a.keys) {
                // The grab comes just before the Return or Escape that ends the dialog, so it
                // shows the typed text, or the untouched dialog for Escape.
                if (k.rfind("key", 0) == 0) Grab(shot);
                Xdo(k);
            }
        });
        look.start();
        ClickCentre(*FFrame->GetButton(kDelete).GetGlyphImage());
        // Waits up to about 30 seconds for the dialog to be both answered and gone; if the click
        // returned only after that, the loop ends at once.
        for (int i = 0; i < 300 && (!asked || shownDialog() != nullptr); ++i) Pump(100);
        Pump(300);
        look.stop();
        EXPECT_TRUE(asked);
        EXPECT_EQ(deletes, a.deletes);
    }
}

}  // namespace
