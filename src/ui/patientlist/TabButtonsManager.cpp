/*
 * Decides which picture cells and action buttons a series list offers. A new selection is
 * classified, its class and modality set three allow flags, ShowKindButtons shows the buttons of
 * the tab's kind and may clear the flags, and UpdatePanels turns flags and viewer state into cell
 * masks. SetParameters joins this path at its last step, so a change in the viewer updates the
 * pictures without classifying again. Bind supplies the panels, the buttons and the rights word.
 */
#include "ui/patientlist/TabButtonsManager.h"

#include <algorithm>

#include "platform/IniFile.h"
#include "platform/PasswordHash.h"
#include "platform/PasswordWord.h"
#include "records/patients/TabPatientList.h"
#include "ui/patientlist/TabProxyButtonsPanel.h"
#include "ui/patientlist/TdpProxyButtonPress.h"
#include "ui/query/AnsiText.h"

namespace {
template <class T>
void AddOnce(std::vector<T>& list, const T& item)
{
    if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
}
}  // namespace

// The narrowest class is tried first: two series of one study give 2 whatever their modalities,
// while a CT and an MR series from two studies of one patient give 4. The member lists are scratch
// space, cleared on each call.
std::int32_t TabSelectedSeriesAnalyzerButtonManager::Classify(const std::vector<TabSeriesContainerNode*>& series)
{
    FStudies.clear();
    FModalities.clear();
    FPatients.clear();
    if (series.empty()) return 0;
    if (series.size() == 1) return 1;
    for (TabSeriesContainerNode* s : series) AddOnce(FStudies, s->FStudy);
    if (FStudies.size() == 1) return 2;
    for (TabSeriesContainerNode* s : series) AddOnce(FModalities, s->GetField(4));
    for (TabStudyContainerNode* st : FStudies) AddOnce(FPatients, st ? st->FPatient : nullptr);
    const bool oneModality = FModalities.size() == 1;
    const bool onePatient = FPatients.size() == 1;
    if (onePatient) return oneModality ? 3 : 4;
    return oneModality ? 5 : 6;
}

const std::string TabRightsWords::kLocalDatabaseMarker = std::string("\x01LOCAL-DATABASE-TAB\x01");

TabRightsWords TabRightsWords::Load(const std::string& settingsPath)
{
    TabRightsWords words;
    const auto ini = platform::IniFile::Load(settingsPath);
    if (!ini) return words;
    const char* keys[] = {"Logon1", "Rights2", "Logon2", "Logon3"};
    // The position in the array is the word less one, so the order of the keys must not change.
    for (std::size_t i = 0; i < 4; ++i) words.Hashes[i] = ini->ReadString("Passwords", keys[i], "");
    return words;
}

std::int32_t TabRightsWords::WordOf(const std::string& rightsText) const
{
    if (rightsText.empty()) return 0;
    if (rightsText == kLocalDatabaseMarker) return 2;
    // The rights text is the logon password as the archive is sent it, in the
    // code page; the word is checked in the typed words' one form.
    const std::string upper = platform::PasswordWordForm(query::FromAnsi(rightsText), platform::PasswordWordCase::Upper);
    // The first match wins: if two entries held the same password, the lower word would be
    // returned.
    for (std::size_t i = 0; i < Hashes.size(); ++i)
        if (platform::PasswordHash::Verify(upper, Hashes[i])) return std::int32_t(i) + 1;
    return 0;
}

void TabButtonsManager::Bind(const Panels& panels, const Buttons& buttons, const std::string& userName,
                             const std::string& rightsText, TabRightsWords words)
{
    FPanels = panels;
    FButtons = buttons;
    FUserName = userName;
    FRightsText = rightsText;
    // Each check of a hashed word costs its iterations: the word is found once
    // here, not at every change of the selection.
    FRightsWord = words.WordOf(rightsText);
}

void TabButtonsManager::SetParameters(const std::string& text)
{
    // "41100" gives layout 4 and flags "1100". Without a leading digit the layout is 0; with fewer
    // than five characters no flag is set.
    FLayout = !text.empty() && text[0] >= '0' && text[0] <= '9' ? text[0] - '0' : 0;
    FViewportFlags = text.size() >= 5 ? text.substr(1, 4) : "0000";
    UpdatePanels();
}

void TabButtonsManager::ShowButton(TabListButton b, bool visible)
{
    if (FButtons[std::size_t(b)]) FButtons[std::size_t(b)]->SetVisible(visible);
}

void TabButtonsManager::AnalyzeSelection(const std::vector<TabSeriesContainerNode*>& series)
{
    const std::int32_t kind = FAnalyzer.Classify(series);
    FViewAllowed = kind >= 1 && kind <= 3;
    const std::string modality = kind == 1 ? series[0]->GetField(4) : std::string();
    const bool volume = modality == "CT" || modality == "MR";
    FMPRAllowed = kind == 1 && volume && series[0]->GetImageCount() > 1;
    FLocalizerAllowed = kind == 1 && volume;
    // The two selection buttons are left out here, so they keep their last state when nothing is
    // chosen and ShowKindButtons is skipped.
    for (TabListButton b : {kEdit, kDelete, kBurnCD, kStoreLocal, kUpLoadOffLine}) ShowButton(b, false);
    // This has to stand between setting the flags and UpdatePanels, because the CD manager clears
    // the flags here; later, its pictures would already have been given cells.
    if (kind > 0) ShowKindButtons();
    UpdatePanels();
}

std::array<std::string, 3> TabButtonsManager::MasksOf(bool view, bool mpr, bool localizer, std::int32_t layout,
                                                      const std::string& viewportFlags)
{
    std::string viewMask = "0000";
    if (view) {
        // Layout 9 falls through to "0000", which keeps the picture hidden even when viewing is
        // allowed.
        viewMask = layout == 0                  ? "1000"
                   : layout <= 2                ? "1100"
                   : layout <= 5                ? "1110"
                   : layout <= 8                ? "1111"
                                                : "0000";
    }
    std::string localizerMask = "0000";
    // A Localizer cell needs a viewport in the layout and that viewport's flag: layout 4 gives the
    // view mask "1110", and with flags "1100" the result is "1100".
    if (localizer)
        for (std::size_t i = 0; i < 4; ++i)
            localizerMask[i] = viewMask[i] == '1' && i < viewportFlags.size() && viewportFlags[i] == '1' ? '1' : '0';
    return {viewMask, mpr ? viewMask : std::string("0000"), localizerMask};
}

void TabButtonsManager::UpdatePanels()
{
    FMasks = MasksOf(FViewAllowed, FMPRAllowed, FLocalizerAllowed, FLayout, FViewportFlags);
    for (std::size_t i = 0; i < 3; ++i)
        if (FPanels[i]) FPanels[i]->SetLayout(FLayout, FMasks[i]);
}

void TabControllerDBButtonsManager::ShowKindButtons()
{
    ShowButton(kSelectAll, true);
    ShowButton(kUnSelectAll, true);
    // Words 0 and 1 add nothing here. Hiding is not needed, since AnalyzeSelection has just hidden
    // the five action buttons.
    switch (FRightsWord) {
    case 2:
    case 3:
        ShowButton(kEdit, true);
        ShowButton(kDelete, true);
        ShowButton(kBurnCD, true);
        break;
    case 4: ShowButton(kBurnCD, true); break;
    default: break;
    }
}

void TabControllerRemoteDBButtonsManager::ShowKindButtons()
{
    TabControllerDBButtonsManager::ShowKindButtons();
    ShowButton(kStoreLocal, true);
}

void TabControllerCDButtonsManager::ShowKindButtons()
{
    ShowButton(kStoreLocal, true);
    FViewAllowed = false;
    FMPRAllowed = false;
    FLocalizerAllowed = false;
}

void TabOrveNixButtonsManager::ShowKindButtons()
{
    ShowButton(kSelectAll, false);
    ShowButton(kUnSelectAll, false);
}

std::unique_ptr<TabButtonsManager> MakeButtonsManager(std::int32_t kind)
{
    switch (kind) {
    case 0: return std::make_unique<TabOrveNixButtonsManager>();
    case 1: return std::make_unique<TabControllerCDButtonsManager>();
    case 2: return std::make_unique<TabControllerRemoteDBButtonsManager>();
    case 3: return std::make_unique<TabControllerLocalDBButtonsManager>();
    default: return nullptr;
    }
}
