/*
 * Checks how the kind of tab, the user's rights word and the selected series decide which action
 * buttons show and which viewport cells the three layout pictures offer. The fixture binds a
 * manager to three pictures and seven buttons, then feeds it a viewer state through SetParameters
 * and series from a small patient tree through AnalyzeSelection. Results are read back from the
 * masks and from the widgets' visibility. Bind comes before the other calls, since it hands over
 * the widgets and the rights. The rights words are hashed by Python, so the check does not rest on
 * the program's own hashing agreeing with itself.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <unistd.h>

#include "platform/PasswordHash.h"
#include "records/patients/TabPatientList.h"
#include "support/RunCommand.h"
#include "ui/patientlist/TabButtonsManager.h"
#include "ui/patientlist/TabProxyButtonsPanel.h"
#include "ui/patientlist/TdpProxyButtonPress.h"

namespace {

// Two patients; patient 0 has studies 0 (CT 5 images, MR 5 images, CT 1
// image) and 1 (CT 5 images); patient 1 has one study with a CT series.
struct Tree {
    TabPatientList list;
    // Gives a borrowed pointer that lives as long as the tree. Indexes are not checked, so they
    // must fit the shape built below: Series(0, 0, 2) is the CT with one image, while Series(1, 0,
    // 1) does not exist.
    TabSeriesContainerNode* Series(int p, int s, int r) { return list.FPatients[p]->FStudies[s]->FSeriesList[r].get(); }
    Tree()
    {
        // Builds a series with the given image count and puts the modality in field 4; the study
        // takes over ownership.
        auto add = [](TabStudyContainerNode& study, const char* modality, int images) {
            auto s = std::make_unique<TabSeriesContainerNode>(images);
            s->SetField(4, modality);
            study.AddSeries(std::move(s));
        };
        for (int p = 0; p < 2; ++p) {
            auto patient = std::make_unique<TabPatientContainerNode>();
            auto study = std::make_unique<TabStudyContainerNode>();
            add(*study, "CT", 5);
            // Patient 0 gets the additional series and a second study, so selections can mix
            // modalities and studies within one patient as well as cross patients.
            if (p == 0) {
                add(*study, "MR", 5);
                add(*study, "CT", 1);
                auto second = std::make_unique<TabStudyContainerNode>();
                add(*second, "CT", 5);
                patient->AddStudy(std::move(study));
                patient->AddStudy(std::move(second));
            } else {
                patient->AddStudy(std::move(study));
            }
            list.FPatients.push_back(std::move(patient));
        }
    }
};

class ButtonsManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = std::make_unique<platform::PlatformPanel>(nullptr);
        for (auto& p : pictures) p = std::make_unique<TabProxyButtonsPanel>(window.get());
        // Hidden at the start, so a button found visible later was shown by the manager or by the
        // test itself.
        for (auto& b : buttons) {
            b = std::make_unique<TdpProxyButtonPress>(window.get());
            b->SetVisible(false);
        }
    }
    // The manager receives raw pointers to the fixture's widgets. The order of the seven buttons
    // matters: it is the order of the digits in Shown and of the column heads in the rights table.
    void Bind(TabButtonsManager& manager, const std::string& rights, TabRightsWords words = {})
    {
        manager.Bind({pictures[0].get(), pictures[1].get(), pictures[2].get()},
                     {buttons[0].get(), buttons[1].get(), buttons[2].get(), buttons[3].get(), buttons[4].get(),
                      buttons[5].get(), buttons[6].get()},
                     "user", rights, std::move(words));
    }
    // The five action buttons (and the two selection buttons) as "1"/"0".
    std::string Shown() const
    {
        std::string s;
        for (const auto& b : buttons) s += b->IsVisible() ? '1' : '0';
        return s;
    }
    // Declared before the pictures and buttons, so it is destroyed after them; they were created
    // with this panel as their parent.
    std::unique_ptr<platform::PlatformPanel> window;
    std::array<std::unique_ptr<TabProxyButtonsPanel>, 3> pictures;
    std::array<std::unique_ptr<TdpProxyButtonPress>, 7> buttons;
    Tree tree;
};

TEST_F(ButtonsManagerTest, ClassesLayoutsAndViewportFlagsGiveTheThreeMasks)
{
    // Expected class and permissions per selection. One series is class 1, several in one study 2,
    // two studies of one patient 3 or, with mixed modalities, 4, and two patients 5 or 6. Viewing
    // stops after class 3, and the localizer is offered for a single series.
    const struct {
        std::vector<TabSeriesContainerNode*> selection;
        std::int32_t selectionClass;
        bool view, mpr, localizer;
    } selections[] = {
        {{}, 0, false, false, false},
        {{tree.Series(0, 0, 0)}, 1, true, true, true},
        {{tree.Series(0, 0, 2)}, 1, true, false, true},  // one CT image: no MPR
        {{tree.Series(0, 0, 0), tree.Series(0, 0, 1)}, 2, true, false, false},
        {{tree.Series(0, 0, 0), tree.Series(0, 1, 0)}, 3, true, false, false},
        {{tree.Series(0, 0, 1), tree.Series(0, 1, 0)}, 4, false, false, false},
        {{tree.Series(0, 0, 0), tree.Series(1, 0, 0)}, 5, false, false, false},
        {{tree.Series(0, 0, 1), tree.Series(1, 0, 0)}, 6, false, false, false},
    };
    // Indexed by layout 0 to 8; the number of ones is the number of viewports, from one in layout
    // 0 to four in layouts 6 to 8.
    const char* viewByLayout[] = {"1000", "1100", "1100", "1110", "1110", "1110", "1111", "1111", "1111"};
    for (const auto& sel : selections) {
        TabSelectedSeriesAnalyzerButtonManager analyzer;
        EXPECT_EQ(analyzer.Classify(sel.selection), sel.selectionClass);
        for (std::int32_t layout = 0; layout <= 8; ++layout) {
            for (const std::string flags : {"0000", "1111", "0101", "1010"}) {
                SCOPED_TRACE(std::to_string(sel.selectionClass) + " layout " + std::to_string(layout) + " " + flags);
                // A fresh manager per combination, so no state from the previous layout or flags
                // can hide a missed update.
                TabOrveNixButtonsManager manager;
                Bind(manager, "");
                // The parameter string is the layout digit followed by four viewport flags: layout
                // 3 with flags 0101 is sent as 30101.
                manager.SetParameters(std::to_string(layout) + flags);
                manager.AnalyzeSelection(sel.selection);
                EXPECT_EQ(manager.IsViewAllowed(), sel.view);
                EXPECT_EQ(manager.IsMPRAllowed(), sel.mpr);
                EXPECT_EQ(manager.IsLocalizerAllowed(), sel.localizer);
                const std::string view = sel.view ? viewByLayout[layout] : "0000";
                std::string localizer = "0000";
                // A localizer cell needs both an existing viewport and its flag. Layout 3 gives
                // 1110, which with flags 0101 leaves 0100.
                if (sel.localizer)
                    for (int i = 0; i < 4; ++i) localizer[i] = view[i] == '1' && flags[i] == '1' ? '1' : '0';
                const auto& masks = manager.GetMasks();
                EXPECT_EQ(masks[0], view);
                EXPECT_EQ(masks[1], sel.mpr ? view : "0000");
                EXPECT_EQ(masks[2], localizer);
                EXPECT_EQ(pictures[0]->GetBody()->IsVisible(), view != "0000");
                EXPECT_EQ(pictures[2]->GetSlots(), localizer);
            }
        }
    }
    // Example: one CT image, two viewports, flags "0100": View cells 1-2,
    // no M_P_R, Localizer cell 2.
    TabOrveNixButtonsManager manager;
    Bind(manager, "");
    // Here the selection comes before the parameters, the reverse of the loop above; the masks
    // must come out right in both orders.
    manager.AnalyzeSelection({tree.Series(0, 0, 2)});
    manager.SetParameters("10100");
    EXPECT_EQ(manager.GetMasks(), (std::array<std::string, 3>{"1100", "0000", "0100"}));
    // A new viewer state changes only the pictures.
    buttons[kEdit]->SetVisible(true);
    manager.SetParameters("61111");
    EXPECT_TRUE(buttons[kEdit]->IsVisible());
}

// Words 1-4 ("ALFA", "BRAVO", "CHARL", "DOG") hashed by Python.
TabRightsWords PythonWords()
{
    namespace fs = std::filesystem;
    // The process id keeps test processes that run at the same time out of each other's folder.
    const fs::path folder = fs::temp_directory_path() / ("rights_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const std::string ini = (folder / "QVNQRClient.ini").string();
    // The double quotes let the shell see the dollar signs, but each is followed by a percent
    // sign, which cannot start a variable name, so they reach Python unchanged. The doubled
    // backslashes leave Python a newline escape inside its string literals.
    const auto made = testsupport::RunCommand(
        "/usr/bin/python3 -c \"import hashlib,os\n"
        "out = ['[Passwords]']\n"
        "for key, word in (('Logon1','ALFA'),('Rights2','BRAVO'),('Logon2','CHARL'),('Logon3','DOG')):\n"
        "    salt = os.urandom(16)\n"
        "    out.append('%s=pbkdf2-sha256$%d$%s$%s' % (key, 2000, salt.hex(), hashlib.pbkdf2_hmac('sha256', word.encode(), salt, 2000).hex()))\n"
        "open('" + ini + "', 'w').write('\\n'.join(out) + '\\n')\"");
    // ASSERT_EQ cannot be used here, because it returns without a value and this function has to
    // return the words.
    EXPECT_EQ(made.status, 0) << made.output;
    TabRightsWords words = TabRightsWords::Load(ini);
    // The folder goes before the words are used, so Load must have taken what it needs from the
    // file by now.
    fs::remove_all(folder);
    return words;
}

TEST_F(ButtonsManagerTest, KindsAndRightsWordsChooseTheActionButtons)
{
    const TabRightsWords words = PythonWords();

    //                        Edit Delete Burn Store UpLoad SelectAll UnSelectAll
    const struct {
        // Read the digits by the column heads above: kind 2 with dog gives 0011011, which is Burn,
        // Store and the two selection buttons. Kind 1 shows Store alone, whatever the power of
        // BRAVO elsewhere.
        std::int32_t kind;
        std::string rights;
        const char* shown;
    } cases[] = {
        {2, "dog", "0011011"},  // word 4, typed in lower case
        {2, "ALFA", "0001011"},
        {2, "nobody", "0001011"},
        {2, "", "0001011"},
        {2, "BRAVO", "1111011"},
        {3, "BRAVO", "1110011"},
        {3, "charl", "1110011"},
        {3, TabRightsWords::kLocalDatabaseMarker, "1110011"},
        {3, "DOG", "0010011"},
        {1, "BRAVO", "0001000"},
        {0, "BRAVO", "0000000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + " " + c.rights);
        // The buttons are shared by the cases, so one left visible by the previous kind would
        // spoil this result.
        for (auto& b : buttons) b->SetVisible(false);
        auto manager = MakeButtonsManager(c.kind);
        ASSERT_TRUE(manager);
        Bind(*manager, c.rights, words);
        manager->SetParameters("41111");
        manager->AnalyzeSelection({tree.Series(0, 0, 0)});
        EXPECT_EQ(Shown(), c.shown);
        // A CD tab of the workstation client offers no viewing.
        EXPECT_EQ(pictures[0]->GetBody()->IsVisible(), c.kind != 1);
        // An empty selection hides the five action buttons and every picture.
        manager->AnalyzeSelection({});
        // The last two digits are left out, because the selection buttons do not depend on a
        // selection being present.
        EXPECT_EQ(Shown().substr(0, 5), "00000");
        EXPECT_FALSE(pictures[0]->GetBody()->IsVisible());
    }
    // Kinds 0 to 3 have a manager; an unknown kind gives null, so callers must test the result.
    EXPECT_EQ(MakeButtonsManager(4), nullptr);
}

TEST_F(ButtonsManagerTest, RightsWordHashedOnlyWhenTheTabIsBound)
{
    const TabRightsWords words = PythonWords();
    // Each check of a word runs its iterations: the tab finds its word when it
    // is bound (at most the four hashes) and never again as the selection changes.
    for (const std::string rights : {"nobody", "BRAVO"}) {
        SCOPED_TRACE(rights);
        auto manager = MakeButtonsManager(2);
        // The counter runs on across tests and also counts earlier work, so only differences
        // between readings mean something.
        const std::uint64_t before = platform::PasswordHash::Derivations();
        Bind(*manager, rights, words);
        const std::uint64_t bound = platform::PasswordHash::Derivations();
        EXPECT_LE(bound - before, 4u);
        for (int i = 0; i < 20; ++i) {
            // Alternates between the CT and the MR series with an empty selection after each, so a
            // manager that hashed again on a change would move the counter.
            manager->AnalyzeSelection({tree.Series(0, 0, i % 2)});
            manager->AnalyzeSelection({});
        }
        EXPECT_EQ(platform::PasswordHash::Derivations(), bound);
        // The loop ends on an empty selection: the five action buttons are hidden and the two
        // selection buttons remain.
        EXPECT_EQ(Shown(), "0000011");
        manager->AnalyzeSelection({tree.Series(0, 0, 0)});
        EXPECT_EQ(Shown(), rights == "BRAVO" ? "1111011" : "0001011");
    }
}

}  // namespace
