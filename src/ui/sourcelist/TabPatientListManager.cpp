/*
 * Runs the query cycle of one tab: a filter goes out through OnQuery under a request id, and the
 * reply is merged into the tab's list, sorted and shown by the list frame. The frame's rows point
 * into that list, so each change to the list is followed by a refill of the frame. Events fired
 * from here may run a message loop in which the tab itself is closed; code that goes on afterwards
 * first checks FLife. Closing and the delayed query go through one-shot timers, so they run after
 * the call that asked for them has returned.
 */
#include "ui/sourcelist/TabPatientListManager.h"

#include "platform/gui/PlatformApplication.h"
#include "platform/gui/PlatformDialogs.h"
#include "platform/gui/PlatformProgram.h"
#include "records/patients/TabPatientListTools.h"
#include "records/runtime/TabRequestIds.h"
#include "ui/query/filters/TTelmoraFiltersForm.h"
#include "ui/sourcelist/FireEvent.h"
#include "widgets/TabWidgetServices.h"

namespace {

// The one shared interval, set up on first use; the setter writes through the returned reference.
std::int32_t& WatchdogInterval()
{
    static std::int32_t interval = TabTimeOutTimer::kIntervalMs;
    return interval;
}

}  // namespace

using sourcelist::Fire;

void TabPatientListManager::SetWatchdogInterval(std::int32_t milliseconds)
{
    // Zero or a negative value brings back the default. Existing tabs keep their interval, since
    // it is read once in the constructor.
    WatchdogInterval() = milliseconds > 0 ? milliseconds : TabTimeOutTimer::kIntervalMs;
}

std::int32_t TabPatientListManager::GetWatchdogInterval() { return WatchdogInterval(); }

// The tab takes a request id at once, so it can be closed by id even if it has never sent a query.
TabPatientListManager::TabPatientListManager(platform::PlatformControl* sheet, bool closeButton,
                                             std::uint32_t clientId)
    : FFilter(std::make_unique<TabFiltersContainer>()),
      FPatientList(std::make_unique<TabPatientList>(0)),
      FClientId(clientId),
      FRequestId(TabRequestIds::Next())
{
    FUIFrame = std::make_unique<TPatientListManagerUIFrame>(sheet, closeButton);
    FUIFrame->OnSendToView = [this](const SeriesList& l, std::int32_t v, bool mpr) { Fire(OnSendToView, l, v, mpr); };
    FUIFrame->OnSendToLocalizer = [this](const SeriesList& l, std::int32_t v) { Fire(OnSendToLocalizer, l, v); };
    // The source may wait for its reply (or ask for its disk) in an event
    // loop of its own, which may close this tab: the list is emptied only
    // while the tab lives.
    FUIFrame->OnEdit = [this](const SeriesList& l, const TabEditContainer& texts) {
        const platform::Lifetime::Watcher alive = FLife.Watch();
        // The tab's current request id goes along, not a new one, so a reply sent under it still
        // finds this tab.
        Fire(OnEdit, l, texts, *FFilter, FRequestId, FClientId);
        if (alive.Alive()) ClearList();
    };
    FUIFrame->OnDelete = [this](const SeriesList& l) {
        const platform::Lifetime::Watcher alive = FLife.Watch();
        Fire(OnDelete, l, *FFilter, FRequestId, FClientId);
        if (alive.Alive()) ClearList();
    };
    FUIFrame->OnSendToBurn = [this](const SeriesList& l) { Fire(OnSendToBurn, l, FButtonKind); };
    FUIFrame->OnSendToLocalDB = [this](const SeriesList& l) { Fire(OnSendToLocalDB, l); };
    FUIFrame->OnBackupUpLoading = [this](const SeriesList& l) { Fire(OnBackupUpLoading, l); };
    // The request comes from inside the list frame, which is destroyed with the tab, so the
    // removal waits for a timer.
    FUIFrame->OnClose = [this] { CloseLater(); };
    FUIFrame->OnActiveUserInterface = [this](bool flag) { Fire(OnActiveUserInterface, flag); };

    FWatchdog = std::make_unique<TabTimeOutTimer>(TabWidgetServices::NewTimer());
    FWatchdog->SetInterval(GetWatchdogInterval());
    FLife.Bind(FWatchdog->OnTimeOut, [this] { WatchdogTimeOut(); });
}

TabPatientListManager::~TabPatientListManager()
{
    // Timers stop first and FLife ends next, so no handler can reach the members while they are
    // taken down.
    StopTimers();
    FLife.End();
    // The list frame holds rows of the patient list: it goes first.
    FUIFrame.reset();
    FWatchdog.reset();
    FPatientList.reset();
    FFilter.reset();
}

void TabPatientListManager::SetUp(TTelmoraFiltersForm* filtersForm, std::int32_t buttonKind,
                                  const std::string& userName, const std::string& password, TabListDialogs* dialogs)
{
    FFiltersForm = filtersForm;
    FButtonKind = buttonKind;
    // Copies the window's filter, so later changes in the window reach this tab only through
    // Query. Without a filter window the tab keeps the filter it was constructed with.
    if (FFiltersForm) FFilter->Assign(FFiltersForm->GetFilterFrame()->GetFilters());
    GetViewer().SetDialogs(dialogs);
    GetViewer().Initialization(buttonKind, userName, password);
}

// The filter window is shared by the tabs: the page that becomes active loads its own filter into
// it and takes over the apply handler from the page before. Leaving a page only clears FActive.
void TabPatientListManager::PageChange(bool active)
{
    FActive = active;
    if (!active || FFiltersForm == nullptr) return;
    FFiltersForm->GetFilterFrame()->SetFilters(*FFilter);
    // The window outlives a closed tab: its apply reaches this tab only while it lives.
    FFiltersForm->OnApplyFilters = FLife.Guard([this](TabFiltersContainer& filters) { Query(filters); });
}

void TabPatientListManager::Query(const TabFiltersContainer& filters) { SendQuery(filters, false); }

void TabPatientListManager::SendQuery(const TabFiltersContainer& filters, bool resend)
{
    // The argument may be FFilter itself (on a resend) or the filter window's own container, so a
    // copy is taken before closing the window and running messages can change it.
    const auto copy = filters.Clone();
    if (FFiltersForm) FFiltersForm->Close();
    const auto life = FLife.Watch();
    platform::PlatformProgram::ProcessMessages();
    // The messages just processed may have closed this tab; from here on members are used again.
    if (!life.Alive()) return;
    FFilter->Assign(*copy);
    ClearList();
    FAnswered = false;
    // A resend keeps the id, so a late reply to the first attempt is still accepted. A new query
    // takes a new id, and replies to the old one no longer match.
    if (!resend) FRequestId = TabRequestIds::Next();
    // The busy cursor stays until OnQueryResult restores it.
    platform::PlatformControl::SetScreenCursor(kBusyCursor);
    FWatchdog->Restart();
    // A local source may ask for its disk inside the call, and the box runs
    // the main loop: the watchdog counts no time until the call returns
    // (the hold outlives a tab closed meanwhile).
    const TabTimeOutTimer::Hold hold(*FWatchdog);
    FireQuery();
}

// The timer is made on the first call and reused. Id and filter are read when it fires, so a
// filter changed within the 20 ms is the one sent.
void TabPatientListManager::QueryLater()
{
    if (!FQueryLaterTimer) {
        FQueryLaterTimer = TabWidgetServices::NewTimer();
        FQueryLaterTimer->SetSingleShot(true);
        FQueryLaterTimer->SetInterval(kQueryLaterMs);
        FQueryLaterTimer->SetHandler([this] {
            FQueryLaterTimer->Stop();
            FRequestId = TabRequestIds::Next();
            // The list stays until the reply joins it; a notice is the last
            // query's own.
            FUIFrame->ShowNotice(std::string());
            platform::PlatformControl::SetScreenCursor(kBusyCursor);
            FireQuery();
        });
    }
    FQueryLaterTimer->Start();
}

void TabPatientListManager::FireQuery() { Fire(OnQuery, FRequestId, *FFilter, FClientId); }

void TabPatientListManager::OnQueryResult(const TabPatientList& list)
{
    FWatchdog->Stop();
    // A reply gives the tab its full number of resends back.
    FResendsLeft = kResends;
    FAnswered = true;
    const TabPatientListTools tools;
    // After Query the list is empty and the reply stands alone; after QueryLater it joins the rows
    // already there. Sorting has to follow the join, and the frame is filled last, from the
    // finished list.
    tools.Join(*FPatientList, list);
    tools.Sort(*FPatientList);
    GetViewer().FillContainer(FPatientList.get());
    GetViewer().AnalizeSelection();
    platform::PlatformControl::RestoreScreenCursor();
}

void TabPatientListManager::ShowNotice(const std::string& text) { FUIFrame->ShowNotice(text); }

void TabPatientListManager::ClearList()
{
    FUIFrame->ShowNotice(std::string());
    // Must come before Clear, while the rows the viewer refers to still exist.
    GetViewer().BeforeClearingPatientList();
    FPatientList->Clear();
    // The rows shown point into the list: they go with it.
    GetViewer().FillContainer(FPatientList.get());
}

void TabPatientListManager::WatchdogTimeOut()
{
    // Tests the value before the decrement: with two resends the first time-out sees 2 and the
    // second sees 1, and both send again; the third sees 0 and ends the program. That makes three
    // attempts in total.
    const std::int32_t before = FResendsLeft--;
    if (before != 0) {
        SendQuery(*FFilter, true);
        return;
    }
    const std::string text = TabWidgetServices::Translate("Server_is_unreachable") + ".\n" +
                              TabWidgetServices::Translate("Application will be terminated") + ".";
    platform::PlatformDialogs::ShowMessage(FUIFrame.get(), TabWidgetServices::Translate("Error"), text,
                                           platform::PlatformMessageIcon::Error);
    platform::PlatformApplication::Terminate(1);
}

void TabPatientListManager::CloseLater()
{
    if (!FCloseLaterTimer) {
        FCloseLaterTimer = TabWidgetServices::NewTimer();
        FCloseLaterTimer->SetSingleShot(true);
        FCloseLaterTimer->SetInterval(kCloseLaterMs);
        FCloseLaterTimer->SetHandler([this] {
            FCloseLaterTimer->Stop();
            // Must stay the last step, as the owner removes the tab in answer. The id is read now
            // rather than in CloseLater, so it matches even if a query changed it in between.
            Fire(OnClose, FRequestId);
        });
    }
    FCloseLaterTimer->Start();
}

void TabPatientListManager::StopTimers()
{
    FWatchdog->Stop();
    // These two timers exist only once they have been used.
    if (FQueryLaterTimer) FQueryLaterTimer->Stop();
    if (FCloseLaterTimer) FCloseLaterTimer->Stop();
}

void TabPatientListManager::SetParametersForButtons(const std::string& text)
{
    GetViewer().SetParametersForButtons(text);
}

void TabPatientListManager::FirstPatientToView(const TabPatientList& list)
{
    // Only the first patient of the list is passed on, and null for an empty list.
    GetViewer().SendSinglePatientToView(list.FPatients.empty() ? nullptr : list.FPatients.front().get());
}

bool TabPatientListManager::FirstSeriesToView()
{
    if (GetViewer().IsOwnViewPending()) return true;
    // The list was sorted when the reply came, so the first match is the first in sorted order.
    for (const auto& patient : FPatientList->FPatients)
        for (const auto& study : patient->FStudies)
            for (const auto& series : study->FSeriesList) {
                // A series without images has no row to select.
                if (series->GetImageCount() == 0) continue;
                GetViewer().GetList().SelectedSeries(series.get(), true);
                // Acts like a click on the view picture for viewport 1; the series has to be
                // selected before it.
                GetViewer().PictureClicked(TContainsFrameViewer::kViewPicture, 1);
                return true;
            }
    return false;
}

std::string TabPatientListManager::WhyNothingToView() const
{
    if (!FAnswered) return std::string();
    // The first few files are named; the others counted.
    constexpr int kNamed = 3;
    std::string files;
    int count = 0;
    bool anySeries = false;
    for (const auto& patient : FPatientList->FPatients)
        for (const auto& study : patient->FStudies)
            for (const auto& series : study->FSeriesList) {
                // One series with images is enough: the names gathered so far are dropped.
                if (series->GetImageCount() > 0) return std::string();
                anySeries = true;
                for (const std::string& name : series->FFiles)
                    if (++count <= kNamed)
                        files += std::string(files.empty() ? "" : "; ") + "\"" + series->FilePathOf(name) +
                                 "\" is no image to show (a file of a series of modality " + series->GetField(4) + ")";
            }
    // Also the answer when there are patients or studies but no series below them.
    if (!anySeries) return "its list holds no series";
    if (count > kNamed) files += "; and " + std::to_string(count - kNamed) + " other files of no image";
    return "its list holds no series with images" + (files.empty() ? std::string() : ": " + files);
}
