// The series list of one patient-list tab: the tree of rows above, and below
// it the View, M_P_R and Localizer pictures and the action buttons. It keeps
// the user's series selection, lets the buttons manager of the tab's kind
// decide what is shown, and reports every action with the chosen series.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Lifetime.h"
#include "platform/PlatformTimer.h"
#include "platform/gui/PlatformControls.h"
#include "sources/windows/TabSeriesListEvents.h"
#include "ui/patientlist/TabButtonsManager.h"
#include "ui/patientlist/TabContainsFrame.h"
#include "ui/patientlist/TabListDialogs.h"
#include "ui/patientlist/TabProxyButtonsPanel.h"
#include "ui/patientlist/TdpProxyButtonPress.h"

class TContainsFrameViewer : public TabSeriesListFrameEvents {
public:
    using TabSeriesListFrameEvents::SeriesList;
    enum PictureKind : std::int32_t { kViewPicture, kMPRPicture, kLocalizerPicture };

    explicit TContainsFrameViewer(platform::PlatformControl* owner);
    ~TContainsFrameViewer();
    TContainsFrameViewer(const TContainsFrameViewer&) = delete;
    TContainsFrameViewer& operator=(const TContainsFrameViewer&) = delete;

    // Installs the busy cursor, stores the kind (0-3) and binds its buttons
    // manager; the rights words come from the settings file at
    // `settingsPath` ("QVNQRClient.ini" where all settings files are found
    // when empty). Returns "".
    std::string Initialization(std::int32_t kind, const std::string& userName, const std::string& rightsText,
                               const std::string& settingsPath = std::string());
    void SetParametersForButtons(const std::string& text);
    void FillContainer(TabPatientList* list);
    void AnalizeSelection();
    void BeforeClearingPatientList();
    // Selects every row, then 20 ms later views them in viewport 1 (every
    // row selected again then: a send made meanwhile took the selection).
    void SendSinglePatientToView(TabPatientContainerNode* patient);
    // That view is still to be sent.
    bool IsOwnViewPending() const { return FOwnViewPending; }
    // The access dialog and edit window (not owned).
    void SetDialogs(TabListDialogs* dialogs) { FDialogs = dialogs; }

    // A cell of a picture chosen (what the pictures' OnSelect reaches).
    void PictureClicked(PictureKind picture, std::int32_t cell);
    void FSetVisible(bool flag);

    TabContainsFrame& GetList() { return *FList; }
    platform::PlatformPanel* GetButtonPanel() const { return FButtonPanel.get(); }
    TabProxyButtonsPanel& GetPicture(PictureKind picture) { return *FPictures[std::size_t(picture)]; }
    TdpProxyButtonPress& GetButton(TabListButton button) { return *FButtons[std::size_t(button)]; }
    std::int32_t GetKind() const { return FKind; }
    // The screen cursor the frame last set (0 default, 14 busy).
    std::int32_t GetScreenCursor() const { return FScreenCursor; }

    std::function<void(bool)> OnActiveUserInterface;

private:
    void FOnChangeSelected(TabSeriesContainerNode* node);
    void FUnSelectedContainerContains();
    SeriesList Collect() const;
    bool PasswordPasses(TabListButton pressed);
    void ButtonClicked(TabListButton button);

    std::unique_ptr<platform::PlatformPanel> FFrame;
    std::unique_ptr<platform::PlatformPanel> FButtonPanel;
    std::int32_t FKind = -1;
    std::unique_ptr<TabContainsFrame> FList;
    std::unique_ptr<TabButtonsManager> FManager;
    std::array<std::unique_ptr<TabProxyButtonsPanel>, 3> FPictures;
    std::array<std::unique_ptr<TdpProxyButtonPress>, 7> FButtons;
    std::string FPatientName;
    std::string FPatientID;
    std::string FModality;
    TabListDialogs* FDialogs = nullptr;
    std::unique_ptr<platform::PlatformTimer> FSingleTimer;
    bool FOwnViewPending = false;
    std::int32_t FScreenCursor = 0;
    // A click's work that opens a box (a dialog of its own, or one the send
    // or the source asks) goes on after it only while the frame lives: the
    // box's event loop may close the frame's tab.
    platform::Lifetime FLife;
};
