// One tab of the patient-list window: the tab's query filter and its merged
// patient list, shown in the tab's series list frame. It sends the tab's
// queries (a query through the filter window is watched: two resends, then
// the program ends with an error box; the watchdog counts no time while the
// query call runs or the user is asked for a disk) and passes every action
// of its list frame on with the tab's own request id and client id.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Lifetime.h"
#include "platform/PlatformTimer.h"
#include "platform/gui/PlatformControls.h"
#include "records/patients/TabEditContainer.h"
#include "records/patients/TabFiltersContainer.h"
#include "records/patients/TabPatientList.h"
#include "records/runtime/TabTimeOutTimer.h"
#include "sources/windows/TabSeriesListEvents.h"
#include "ui/sourcelist/TPatientListManagerUIFrame.h"

class TTelmoraFiltersForm;
class TabListDialogs;

class TabPatientListManager : public TabSeriesListEvents {
public:
    using TabSeriesListEvents::SeriesList;
    static constexpr std::int32_t kResends = 2;
    static constexpr std::int32_t kQueryLaterMs = 20;
    static constexpr std::int32_t kCloseLaterMs = 30;
    static constexpr std::int32_t kBusyCursor = 14;

    // The program-wide watchdog interval of the tabs made after the call
    // (TabTimeOutTimer::kIntervalMs unless set; tests shorten it).
    static void SetWatchdogInterval(std::int32_t milliseconds);
    static std::int32_t GetWatchdogInterval();

    TabPatientListManager(platform::PlatformControl* sheet, bool closeButton, std::uint32_t clientId);
    virtual ~TabPatientListManager();
    TabPatientListManager(const TabPatientListManager&) = delete;
    TabPatientListManager& operator=(const TabPatientListManager&) = delete;

    // The filter window (not owned), the button kind (0-3) and the rights of
    // the tab's list frame; the tab's filter becomes the window frame's.
    void SetUp(TTelmoraFiltersForm* filtersForm, std::int32_t buttonKind, const std::string& userName,
               const std::string& password, TabListDialogs* dialogs = nullptr);
    // The tab became (true) or stops being (false) the active page.
    void PageChange(bool active);
    // A watched query under a new request id (a resend keeps the id):
    // clears the list, restarts the watchdog, fires OnQuery.
    void Query(const TabFiltersContainer& filters);
    // An unwatched query of the tab's filter, under a new request id, from a
    // one-shot 20 ms timer.
    void QueryLater();
    // A reply for the tab: stops the watchdog and merges it into the list.
    virtual void OnQueryResult(const TabPatientList& list);
    // A text shown in the list's place until the tab's next query.
    void ShowNotice(const std::string& text);
    // 30 ms later: OnClose with the tab's request id (its owner removes it).
    void CloseLater();
    // Stops the watchdog and every pending timer (a tab taken off its page
    // sends nothing more).
    void StopTimers();

    std::uint32_t GetClientId() const { return FClientId; }
    std::uint32_t GetRequestId() const { return FRequestId; }
    std::int32_t GetButtonKind() const { return FButtonKind; }
    bool IsActive() const { return FActive; }
    std::int32_t GetResendsLeft() const { return FResendsLeft; }
    bool IsWatchdogArmed() const { return FWatchdog->IsArmed(); }
    const TabFiltersContainer& GetFilter() const { return *FFilter; }
    const TabPatientList& GetPatientList() const { return *FPatientList; }
    TPatientListManagerUIFrame& GetUIFrame() { return *FUIFrame; }
    TContainsFrameViewer& GetViewer() { return FUIFrame->GetViewer(); }

    void SetParametersForButtons(const std::string& text);
    // The list frame selects every series it shows and views them.
    void FirstPatientToView(const TabPatientList& list);
    // The list frame selects the first series row (a series with images)
    // and views it in viewport 1; true without a send of its own while the
    // frame's view of the list's single patient is still to be sent (that is
    // the view); false when the tab's list has no series row.
    bool FirstSeriesToView();
    // Why the tab's list offers nothing to view, once a reply to its query
    // has come: it holds no series, or only series without images (their
    // files named, with their series' modality); "" before the reply, and
    // when it offers a series.
    std::string WhyNothingToView() const;

    std::function<void(std::uint32_t requestId)> OnClose;
    std::function<void(std::uint32_t requestId, const TabFiltersContainer& filters, std::uint32_t clientId)> OnQuery;
    std::function<void(bool)> OnActiveUserInterface;

private:
    void SendQuery(const TabFiltersContainer& filters, bool resend);
    void ClearList();
    void FireQuery();
    void WatchdogTimeOut();

    std::unique_ptr<TabFiltersContainer> FFilter;
    std::unique_ptr<TabPatientList> FPatientList;
    std::unique_ptr<TPatientListManagerUIFrame> FUIFrame;
    std::int32_t FResendsLeft = kResends;
    std::unique_ptr<TabTimeOutTimer> FWatchdog;
    std::uint32_t FClientId;
    TTelmoraFiltersForm* FFiltersForm = nullptr;
    std::int32_t FButtonKind = 0;
    std::uint32_t FRequestId;
    bool FActive = false;
    // A reply to the tab's query has come since it was sent.
    bool FAnswered = false;
    // Ends with the manager: handlers left in other objects test it.
    platform::Lifetime FLife;
    std::unique_ptr<platform::PlatformTimer> FQueryLaterTimer;
    std::unique_ptr<platform::PlatformTimer> FCloseLaterTimer;
};
