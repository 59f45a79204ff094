// Which cells of the three layout pictures (View, M_P_R, Localizer) and
// which of the seven action buttons a series list shows, from the chosen
// series, the viewer's state text and the tab's kind with its rights text.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TabProxyButtonsPanel;
class TdpProxyButtonPress;
class TabSeriesContainerNode;
class TabStudyContainerNode;
class TabPatientContainerNode;

// Classes of a selection: 0 none, 1 one series, 2 one study, 3 one patient
// and one modality, 4 one patient and several modalities, 5 several patients
// and one modality, 6 several of both.
class TabSelectedSeriesAnalyzerButtonManager {
public:
    std::int32_t Classify(const std::vector<TabSeriesContainerNode*>& series);

private:
    std::vector<TabStudyContainerNode*> FStudies;
    std::vector<std::string> FModalities;
    std::vector<TabPatientContainerNode*> FPatients;
};

// The four rights words as salted hashes ("pbkdf2-sha256$..."): section
// "Passwords" of the settings file, "Logon1", "Rights2", "Logon2", "Logon3"
// for words 1 to 4. A missing entry matches nothing.
struct TabRightsWords {
    std::array<std::string, 4> Hashes;
    // What the workstation-client local-database tab hands over as its
    // rights text; it counts as word 2. No typed password can equal it.
    static const std::string kLocalDatabaseMarker;

    static TabRightsWords Load(const std::string& settingsPath);
    // The word (1-4) the rights text (code-page bytes) is, upper-cased, or 0.
    std::int32_t WordOf(const std::string& rightsText) const;
};

enum TabListButton : std::int32_t { kEdit, kDelete, kBurnCD, kStoreLocal, kUpLoadOffLine, kSelectAll, kUnSelectAll };

class TabButtonsManager {
public:
    using Panels = std::array<TabProxyButtonsPanel*, 3>;
    using Buttons = std::array<TdpProxyButtonPress*, 7>;

    TabButtonsManager() = default;
    virtual ~TabButtonsManager() = default;
    TabButtonsManager(const TabButtonsManager&) = delete;
    TabButtonsManager& operator=(const TabButtonsManager&) = delete;

    virtual void ShowKindButtons() = 0;
    virtual void AnalyzeSelection(const std::vector<TabSeriesContainerNode*>& series);

    void Bind(const Panels& panels, const Buttons& buttons, const std::string& userName, const std::string& rightsText,
              TabRightsWords words = {});
    // The viewer's state: the layout digit and four viewport flags ("41100").
    void SetParameters(const std::string& text);
    void UpdatePanels();

    bool IsViewAllowed() const { return FViewAllowed; }
    bool IsMPRAllowed() const { return FMPRAllowed; }
    bool IsLocalizerAllowed() const { return FLocalizerAllowed; }
    // The masks handed to the three pictures by the last UpdatePanels.
    const std::array<std::string, 3>& GetMasks() const { return FMasks; }

    // The three masks of a state, for the class flags and the viewer state.
    static std::array<std::string, 3> MasksOf(bool view, bool mpr, bool localizer, std::int32_t layout,
                                              const std::string& viewportFlags);

protected:
    void ShowButton(TabListButton b, bool visible);

    TabSelectedSeriesAnalyzerButtonManager FAnalyzer;
    std::int32_t FLayout = 0;
    std::string FViewportFlags = "0000";
    std::string FUserName;
    std::string FRightsText;
    std::int32_t FRightsWord = 0;  // the rights text's word (1-4), or 0
    bool FViewAllowed = false;
    bool FMPRAllowed = false;
    bool FLocalizerAllowed = false;
    Panels FPanels{};
    Buttons FButtons{};
    std::array<std::string, 3> FMasks{"0000", "0000", "0000"};
};

class TabControllerButtonsManager : public TabButtonsManager {};

// Shows Select_All and UnSelect_All, then the action buttons the rights
// word allows.
class TabControllerDBButtonsManager : public TabControllerButtonsManager {
public:
    void ShowKindButtons() override;
};

// Workstation-client local database (kind 3).
class TabControllerLocalDBButtonsManager : public TabControllerDBButtonsManager {};

// Workstation-client remote archive (kind 2): the rights, then Store_Local.
class TabControllerRemoteDBButtonsManager : public TabControllerDBButtonsManager {
public:
    void ShowKindButtons() override;
};

// Workstation-client CD (kind 1): Store_Local only, no viewing.
class TabControllerCDButtonsManager : public TabControllerButtonsManager {
public:
    void ShowKindButtons() override;
};

// Every tab of the product (kind 0).
class TabOrveNixButtonsManager : public TabButtonsManager {
public:
    void ShowKindButtons() override;
};

// The manager of a source kind (0-3); null for another value.
std::unique_ptr<TabButtonsManager> MakeButtonsManager(std::int32_t kind);
