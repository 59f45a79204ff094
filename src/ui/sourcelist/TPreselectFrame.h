// The tab frame of the patient-list window: one page per patient-list source,
// each carrying its TabPatientListManager; below them Find (the floating
// filter window) and Close, and a loading indicator. Its events tell the
// source manager what the user wants; query replies come back through
// AddPatientList by request id.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/DateTime.h"
#include "platform/Lifetime.h"
#include "platform/PlatformTimer.h"
#include "platform/gui/PlatformControls.h"
#include "platform/gui/PlatformPageControl.h"
#include "platform/gui/PlatformToolButton.h"
#include "sources/windows/TabSeriesListEvents.h"
#include "ui/query/filters/TTelmoraFiltersForm.h"
#include "ui/sourcelist/TNoticePanel.h"
#include "ui/sourcelist/TPreselectFrameProgressBar.h"
#include "ui/sourcelist/TabPatientListManager.h"

class TabListDialogs;

class TPreselectFrame : public platform::PlatformPanel, public TabSeriesListEvents {
public:
    using TabSeriesListEvents::SeriesList;
    static constexpr std::int32_t kButtonPanelHeight = 41;
    // Days before today of the date-from of every tab but the remote ones.
    static constexpr std::int32_t kLocalDays = 14600;

    explicit TPreselectFrame(platform::PlatformControl* parent);
    ~TPreselectFrame() override;

    void FCreateButtons();
    void FButtonRefreshClick();
    void FButtonFindClick();
    void FButtonCloseClick();
    void FCreateTabSheet(const std::string& caption, const std::string& hint, std::uint32_t clientId,
                         bool closeButton, std::int32_t buttonKind);
    void FButtonManager(std::int32_t buttonKind);
    void FPageControlChanging();
    void FPageControlChange();
    // Removes the first tab of the request id; the first remaining tab
    // becomes the active one.
    void FOnClose(std::uint32_t requestId);
    void FEnabled(bool flag);
    void FOnSendToView(const SeriesList& series, std::int32_t viewport, bool mpr);
    void FOnActiveUserInterface(bool flag);

    void SetParametersForButtons(const std::string& text);
    // Hands the reply to every tab of the request id; the number of tabs.
    std::int32_t AddPatientList(std::uint32_t requestId, const TabPatientList& list);
    void SendFirstPatientToView(std::uint32_t requestId, const TabPatientList& list);
    // The first tab's list frame views its first series in viewport 1.
    bool SendFirstSeriesToView();
    // Why the first tab's list offers nothing to view (see the tab's
    // manager); "there is no patient list" without a tab.
    std::string WhyFirstListViewsNothing() const;
    std::int64_t SearchByPath(const std::string& path) const;
    void DeleteByIndex(std::uint32_t clientId);
    void Refresh();
    std::int32_t DefaultLoading();

    void CreateOrveNixCurrentLocalTab(const std::string& caption, const std::string& hint, std::uint32_t clientId);
    void CreateOrveNixCDTab(const std::string& caption, const std::string& hint, std::uint32_t clientId);
    void CreateOrveNixLocalDBTab(const std::string& caption, const std::string& hint, std::uint32_t clientId);
    void CreateOrveNixRemoteDBTab(const std::string& caption, const std::string& hint, std::uint32_t clientId);
    void CreateWCOrveNixCDTab(const std::string& caption, const std::string& hint, std::uint32_t clientId);
    void CreateWCRemoteDBTab(const std::string& caption, const std::string& hint, std::uint32_t clientId,
                             const std::string& userName, const std::string& password);
    void CreateWCLocalDBTab(const std::string& caption, const std::string& hint, std::uint32_t clientId);

    // A text (lines joined by "\n") shown in the list's place, in black on
    // white from its top left, while there is no tab; empty: none.
    void ShowNotice(const std::string& text);
    const std::string& Notice() const { return FNotice; }
    bool NoticeShown() const;
    // A text shown in the place of the list of every tab of the request id,
    // until that tab queries again.
    void ShowListNotice(std::uint32_t requestId, const std::string& text);

    void SetFirstActive();
    void RefreshPatientListLocalDB();
    void ProgressForLocalDBInit(std::int32_t maximum);
    void ProgressForLocalDB(const std::string& text, std::int32_t position);
    void Initialization(const std::string& text);

    // The dialogs of the tabs' list frames (not owned; the access dialog and
    // edit window of the current folder's settings unless set). For tabs
    // made after the call.
    void SetDialogs(TabListDialogs* dialogs);

    std::int32_t TabCount() const { return std::int32_t(FTabs.size()); }
    TabPatientListManager* Manager(std::int32_t index) const;
    TabPatientListManager* ActiveManager() const;
    const std::string& GetParameters() const { return FParameters; }
    TTelmoraFiltersForm& GetFiltersForm() { return *FFiltersForm; }
    TPreselectFrameProgressBar& GetProgress() { return *FProgress; }

    // Today's date for the tabs' first filters (the system clock unless a
    // test sets another).
    std::function<platform::DateTimeValue()> FToday;

    std::unique_ptr<platform::PlatformPageControl> FPageControl;
    std::unique_ptr<platform::PlatformPanel> pnlButton;
    std::unique_ptr<platform::PlatformPanel> Shape1, Shape2;
    std::unique_ptr<platform::PlatformToolButton> FButtonRefresh, FButtonFind, FButtonClose;

    std::function<void(std::uint32_t requestId, const TabFiltersContainer& filters, std::uint32_t clientId)> OnQuery;
    std::function<void()> OnClose;

private:
    struct Tab {
        std::unique_ptr<platform::PlatformPanel> Sheet;
        std::unique_ptr<TabPatientListManager> Manager;
    };
    void CreateTab(const std::string& caption, const std::string& hint, std::uint32_t clientId, bool remote,
                   std::int32_t buttonKind);
    // Takes the tab off its page control and out of the list; it sends
    // nothing more.
    Tab Detach(std::size_t index);
    // Detaches the tab and destroys it on the next turn.
    void DetachLater(std::size_t index);
    static void Destroy(Tab& tab);
    // The notice shows while there is a notice and no tab.
    void UpdateNotice();

    std::string FUserName;
    std::string FPassword;
    std::string FParameters;
    std::unique_ptr<TPreselectFrameProgressBar> FProgress;
    std::unique_ptr<TTelmoraFiltersForm> FFiltersForm;
    std::unique_ptr<TabListDialogs> FOwnDialogs;
    TabListDialogs* FDialogs = nullptr;
    std::vector<Tab> FTabs;
    std::string FNotice;
    std::unique_ptr<TNoticePanel> FNoticeBox;
    // Tabs taken off, destroyed on the next turn.
    std::vector<Tab> FClosed;
    std::unique_ptr<platform::PlatformTimer> FClosedTimer;
    // Ends first in the destructor: the events it filled are emptied.
    platform::Lifetime FLife;
};
