/*
 * Hosts the patient-list tabs above a bar with the buttons and the progress display. Each tab
 * pairs a page with a manager, and FTabs has to keep the order of the pages, because the active
 * manager is found by page index. Results coming in are routed to tabs by request id, while
 * queries and viewing requests go out through this frame's events. New tabs take their start
 * values from the shared filter form and from the stored user, password and button parameters, so
 * these must be set first. A closed tab leaves FTabs at once but is destroyed later by a timer.
 */
#include "ui/sourcelist/TPreselectFrame.h"

#include <cmath>

#include "platform/gui/PlatformForm.h"
#include "ui/patientlist/TabButtonsManager.h"
#include "ui/query/QueryDates.h"
#include "ui/query/dialogs/TabQueryListDialogs.h"
#include "ui/sourcelist/FireEvent.h"
#include "widgets/TabWidgetServices.h"

namespace {

using sourcelist::Fire;

constexpr std::uint32_t kSilver = 0xC0C0C0;
constexpr std::int32_t kButtonWidth = 75;
constexpr std::int32_t kButtonHeight = 25;

}  // namespace

TPreselectFrame::TPreselectFrame(platform::PlatformControl* parent) : platform::PlatformPanel(parent)
{
    platform::SetControlName(*this, "PreselectFrame");
    SetBevels(platform::PlatformBevel::None, platform::PlatformBevel::None, 0);
    SetColor(kSilver);
    const std::int32_t width = parent ? parent->Width() : 532;
    const std::int32_t height = parent ? parent->Height() : 627;
    SetBounds(0, 0, width, height);
    FToday = [] { return platform::Today(); };

    FPageControl = std::make_unique<platform::PlatformPageControl>(this);
    platform::SetControlName(*FPageControl, "FPageControl");
    FPageControl->SetBounds(0, 0, width, std::max(height - kButtonPanelHeight, 0));
    FPageControl->SetMultiLine(true);
    FPageControl->SetFont("Arial", 9, false);
    FLife.Bind(FPageControl->OnChanging, [this] { FPageControlChanging(); });
    FLife.Bind(FPageControl->OnChange, [this] { FPageControlChange(); });

    pnlButton = std::make_unique<platform::PlatformPanel>(this);
    platform::SetControlName(*pnlButton, "pnlButton");
    pnlButton->SetBevels(platform::PlatformBevel::None, platform::PlatformBevel::None, 0);
    pnlButton->SetColor(kSilver);
    pnlButton->SetBounds(0, std::max(height - kButtonPanelHeight, 0), width, kButtonPanelHeight);

    // The outlines sit behind the buttons they frame.
    const std::int32_t top = (kButtonPanelHeight - kButtonHeight) / 2;
    const std::int32_t closeLeft = width - kButtonWidth - 10;
    const std::int32_t findLeft = closeLeft - kButtonWidth - 10;
    auto outline = [this, top](std::unique_ptr<platform::PlatformPanel>& shape, const char* name, std::int32_t left) {
        shape = std::make_unique<platform::PlatformPanel>(pnlButton.get());
        platform::SetControlName(*shape, name);
        shape->SetBevels(platform::PlatformBevel::None, platform::PlatformBevel::Lowered, 1);
        shape->SetColor(kSilver);
        shape->SetBounds(left - 1, top - 1, kButtonWidth + 2, kButtonHeight + 2);
    };
    outline(Shape1, "Shape1", findLeft);
    outline(Shape2, "Shape2", closeLeft);
    auto button = [this, top](std::unique_ptr<platform::PlatformToolButton>& b, const char* name, std::int32_t left) {
        b = std::make_unique<platform::PlatformToolButton>(pnlButton.get());
        platform::SetControlName(*b, name);
        b->SetBounds(left, top, kButtonWidth, kButtonHeight);
    };
    button(FButtonRefresh, "FButtonRefresh", 6);
    FButtonRefresh->SetVisible(false);
    button(FButtonFind, "FButtonFind", findLeft);
    button(FButtonClose, "FButtonClose", closeLeft);

    FProgress = std::make_unique<TPreselectFrameProgressBar>(pnlButton.get());
    FProgress->SetBounds(6, 6, TPreselectFrameProgressBar::kWidth, TPreselectFrameProgressBar::kHeight);
    FProgress->SetVisible(false);

    FFiltersForm = std::make_unique<TTelmoraFiltersForm>();
    // Asks FToday at each call instead of copying it, so a clock set later also reaches the filter
    // frame; an emptied one falls back to the platform's date.
    FFiltersForm->GetFilterFrame()->FToday = [this] { return FToday ? FToday() : platform::Today(); };
    FOwnDialogs = std::make_unique<TabQueryListDialogs>();
    // FDialogs does not own what it points to: either this built-in object or one given to
    // SetDialogs, which must live as long as it is in use.
    FDialogs = FOwnDialogs.get();

    FClosedTimer = TabWidgetServices::NewTimer();
    FClosedTimer->SetSingleShot(true);
    FClosedTimer->SetInterval(0);
    // The waiting tabs are moved to a local list first, so a tab closed while others are being
    // destroyed joins a fresh FClosed and does not disturb this loop. The clear() is there because
    // a moved-from vector has no guaranteed content.
    FClosedTimer->SetHandler([this] {
        FClosedTimer->Stop();
        std::vector<Tab> closed = std::move(FClosed);
        FClosed.clear();
        for (Tab& tab : closed) Destroy(tab);
    });

    // Over the page control, where a tab's list would be.
    FNoticeBox = std::make_unique<TNoticePanel>(this, "pnlNotice", "lblNotice");
    FNoticeBox->Panel().SetBounds(0, 0, width, std::max(height - kButtonPanelHeight, 0));

    FCreateButtons();
}

// The text is kept even while tabs hide it, and appears once the last tab has gone. An empty text
// removes it.
void TPreselectFrame::ShowNotice(const std::string& text)
{
    FNotice = text;
    FNoticeBox->SetText(text);
    UpdateNotice();
}

void TPreselectFrame::ShowListNotice(std::uint32_t requestId, const std::string& text)
{
    for (Tab& tab : FTabs)
        if (tab.Manager->GetRequestId() == requestId) tab.Manager->ShowNotice(text);
}

bool TPreselectFrame::NoticeShown() const { return !FNotice.empty() && FTabs.empty(); }

// Has to run after each change to FNotice or FTabs, since visibility depends on both.
void TPreselectFrame::UpdateNotice() { FNoticeBox->Panel().SetVisible(NoticeShown()); }

TPreselectFrame::~TPreselectFrame()
{
    FLife.End();
    // Stopped before anything is torn down, so the handler cannot run on a half-destroyed frame.
    // Tabs still waiting for it are destroyed below.
    FClosedTimer->Stop();
    FFiltersForm.reset();
    FProgress.reset();
    for (Tab& tab : FClosed) Destroy(tab);
    FClosed.clear();
    // Goes from the back, taking each tab off the page control before its page is destroyed.
    while (!FTabs.empty()) {
        Tab tab = Detach(FTabs.size() - 1);
        Destroy(tab);
    }
}

void TPreselectFrame::FCreateButtons()
{
    FButtonRefresh->SetCaption(TabWidgetServices::Translate("Refresh"));
    FButtonFind->SetCaption(TabWidgetServices::Translate("Find"));
    FButtonFind->SetHint(TabWidgetServices::Translate("Open_Filter_Settings"));
    FButtonClose->SetCaption(TabWidgetServices::Translate("Close"));
    FButtonRefresh->OnClick = [this] { FButtonRefreshClick(); };
    FButtonFind->OnClick = [this] { FButtonFindClick(); };
    FButtonClose->OnClick = [this] { FButtonCloseClick(); };
}

// Returns null for an index outside the list, including a -1, so callers test the pointer instead
// of the range.
TabPatientListManager* TPreselectFrame::Manager(std::int32_t index) const
{
    return index >= 0 && index < TabCount() ? FTabs[std::size_t(index)].Manager.get() : nullptr;
}

TabPatientListManager* TPreselectFrame::ActiveManager() const
{
    return Manager(FPageControl->IndexOf(FPageControl->GetActivePage()));
}

void TPreselectFrame::FButtonRefreshClick()
{
    if (TabPatientListManager* manager = ActiveManager()) manager->QueryLater();
}

void TPreselectFrame::FButtonFindClick() { FFiltersForm->Show(); }

void TPreselectFrame::FButtonCloseClick() { Fire(OnClose); }

// Makes the page, builds a manager on it, wires its events and only then adds the pair to FTabs
// and activates the page. Called through CreateTab, which has already put the start filter into
// the shared form.
void TPreselectFrame::FCreateTabSheet(const std::string& caption, const std::string& hint, std::uint32_t clientId,
                                      bool closeButton, std::int32_t buttonKind)
{
    Tab tab;
    tab.Sheet = FPageControl->AddPage(caption, hint);
    tab.Manager = std::make_unique<TabPatientListManager>(tab.Sheet.get(), closeButton, clientId);
    TabPatientListManager& m = *tab.Manager;
    m.OnClose = [this](std::uint32_t requestId) { FOnClose(requestId); };
    m.OnQuery = [this](std::uint32_t requestId, const TabFiltersContainer& filters, std::uint32_t client) {
        Fire(OnQuery, requestId, filters, client);
    };
    m.ForwardTo(*this);
    // Viewing goes through the frame's own step first.
    m.OnSendToView = [this](const SeriesList& l, std::int32_t v, bool mpr) { FOnSendToView(l, v, mpr); };
    m.OnActiveUserInterface = [this](bool flag) { FOnActiveUserInterface(flag); };
    m.SetUp(FFiltersForm.get(), buttonKind, FUserName, FPassword, FDialogs);
    // A tab made after the viewer told its slots' state starts with it.
    if (!FParameters.empty()) m.SetParametersForButtons(FParameters);
    // Taken before the move: afterwards the local tab no longer holds the page.
    platform::PlatformPanel* sheet = tab.Sheet.get();
    // The tab must be in FTabs before its page is activated, or a lookup by page index would find
    // no manager for it.
    FTabs.push_back(std::move(tab));
    UpdateNotice();
    FButtonManager(buttonKind);
    FPageControl->SetActivePage(sheet);
}

// The kind makes no difference here: Find and its outline are shown and Refresh is hidden for all
// of them.
void TPreselectFrame::FButtonManager(std::int32_t)
{
    FButtonFind->SetVisible(true);
    Shape1->SetVisible(true);
    FButtonRefresh->SetVisible(false);
}

// Tells the manager of the page being left, which is still the active one at this point.
// FPageControlChange tells the manager of the page entered.
void TPreselectFrame::FPageControlChanging()
{
    if (TabPatientListManager* manager = ActiveManager()) manager->PageChange(false);
}

void TPreselectFrame::FPageControlChange()
{
    if (TabPatientListManager* manager = ActiveManager()) manager->PageChange(true);
}

// Takes a tab out of FTabs and off the page control, so the indexes of both stay in step, and
// stops its timers. Page and manager stay alive in the returned value, which the caller has to
// keep or destroy. Removing the last tab brings a stored notice back.
TPreselectFrame::Tab TPreselectFrame::Detach(std::size_t index)
{
    Tab tab = std::move(FTabs[index]);
    FTabs.erase(FTabs.begin() + std::ptrdiff_t(index));
    FPageControl->RemovePage(tab.Sheet.get());
    tab.Manager->StopTimers();
    UpdateNotice();
    return tab;
}

void TPreselectFrame::DetachLater(std::size_t index)
{
    // Tabs closed before the timer fires collect here and are destroyed in one run.
    FClosed.push_back(Detach(index));
    FClosedTimer->Start();
}

void TPreselectFrame::Destroy(Tab& tab)
{
    // The manager goes first because it was built on the page.
    tab.Manager.reset();
    tab.Sheet.reset();
}

// Closes the first tab with this request id. With tabs A, B and C, closing B leaves A and C and
// makes A active; closing the only tab leaves no page to activate.
void TPreselectFrame::FOnClose(std::uint32_t requestId)
{
    for (std::size_t i = 0; i < FTabs.size(); ++i) {
        if (FTabs[i].Manager->GetRequestId() != requestId) continue;
        // The request comes from the tab's own timer: the tab goes on the next turn.
        DetachLater(i);
        if (!FTabs.empty()) {
            FPageControl->SetActivePageIndex(0);
            FPageControlChange();
        }
        // Must leave the loop here: the list has changed under the index.
        return;
    }
}

void TPreselectFrame::FEnabled(bool flag)
{
    FPageControl->SetEnabled(flag);
    platform::SetControlEnabled(*pnlButton, flag);
}

// Tabs and buttons stay disabled while the handler runs, so the user cannot switch or close lists
// in the middle of a viewing request.
void TPreselectFrame::FOnSendToView(const SeriesList& series, std::int32_t viewport, bool mpr)
{
    FEnabled(false);
    Fire(OnSendToView, series, viewport, mpr);
    FEnabled(true);
}

// Switches the button bar alone; unlike FEnabled it leaves the page control as it is.
void TPreselectFrame::FOnActiveUserInterface(bool flag) { platform::SetControlEnabled(*pnlButton, flag); }

// Kept for tabs made later as well as passed to the open ones. An empty text reaches the open tabs
// but is not passed to new ones.
void TPreselectFrame::SetParametersForButtons(const std::string& text)
{
    FParameters = text;
    for (Tab& tab : FTabs) tab.Manager->SetParametersForButtons(text);
}

// Every tab with this request id gets the list. The return value is the number of open tabs, not
// of tabs that matched, so it can be above 0 when none took the result.
std::int32_t TPreselectFrame::AddPatientList(std::uint32_t requestId, const TabPatientList& list)
{
    for (Tab& tab : FTabs)
        if (tab.Manager->GetRequestId() == requestId) tab.Manager->OnQueryResult(list);
    return TabCount();
}

// Unlike AddPatientList, stops at the first tab with this request id.
void TPreselectFrame::SendFirstPatientToView(std::uint32_t requestId, const TabPatientList& list)
{
    for (Tab& tab : FTabs)
        if (tab.Manager->GetRequestId() == requestId) {
            tab.Manager->FirstPatientToView(list);
            return;
        }
}

bool TPreselectFrame::SendFirstSeriesToView()
{
    return !FTabs.empty() && FTabs.front().Manager->FirstSeriesToView();
}

// An empty result means that the first list gives no reason against viewing. Otherwise the reason
// is prefixed with the tab's hint, as in: the patient list of "X": reason.
std::string TPreselectFrame::WhyFirstListViewsNothing() const
{
    if (FTabs.empty()) return "there is no patient list";
    const std::string why = FTabs.front().Manager->WhyNothingToView();
    return why.empty() ? why : "the patient list of \"" + FTabs.front().Sheet->GetHint() + "\": " + why;
}

// The page's hint serves as the key and must match exactly. The 64-bit result keeps -1 apart from
// every client id, even 4294967295, which would equal -1 in 32 bits.
std::int64_t TPreselectFrame::SearchByPath(const std::string& path) const
{
    for (const Tab& tab : FTabs)
        if (tab.Sheet->GetHint() == path) return tab.Manager->GetClientId();
    return -1;
}

// Takes a client id, not a position, and removes the first tab that has it. An unknown id changes
// nothing.
void TPreselectFrame::DeleteByIndex(std::uint32_t clientId)
{
    for (std::size_t i = 0; i < FTabs.size(); ++i)
        if (FTabs[i].Manager->GetClientId() == clientId) {
            // Gone from the frame at once; destroyed on the next turn, in
            // case the call comes from within one of the tab's own events.
            DetachLater(i);
            return;
        }
}

void TPreselectFrame::Refresh()
{
    FPageControlChange();
    FButtonRefreshClick();
}

// Makes the first tab active and asks every tab for a query. Returns the number of tabs, 0 when
// there are none.
std::int32_t TPreselectFrame::DefaultLoading()
{
    if (FTabs.empty()) return 0;
    FPageControl->SetActivePageIndex(0);
    for (Tab& tab : FTabs) {
        FPageControlChange();
        tab.Manager->QueryLater();
    }
    return TabCount();
}

void TPreselectFrame::CreateTab(const std::string& caption, const std::string& hint, std::uint32_t clientId,
                                bool remote, std::int32_t buttonKind)
{
    // Rounding down drops the time of day, as dates count in days: 45000.75 becomes 45000.
    const platform::DateTimeValue today = std::floor(FToday ? FToday() : platform::Today());
    TabFiltersContainer filter;
    // A remote tab starts with today as both ends of the range; the others reach back kLocalDays
    // days.
    const platform::DateTimeValue from = remote ? today : today - kLocalDays;
    filter.GetField(TabFiltersContainer::kStudyDateFrom)->SetText(query::ShortDateText(from));
    filter.GetField(TabFiltersContainer::kStudyDateTo)->SetText(query::ShortDateText(today));
    // Set before the tab is made, because its manager is handed this form in SetUp. The form is
    // shared, so this replaces the filters it held.
    FFiltersForm->GetFilterFrame()->SetFilters(filter);
    FCreateTabSheet(caption, hint, clientId, false, buttonKind);
}

void TPreselectFrame::CreateOrveNixCurrentLocalTab(const std::string& caption, const std::string& hint,
                                                   std::uint32_t clientId)
{
    CreateTab(caption, hint, clientId, false, 0);
}

void TPreselectFrame::CreateOrveNixCDTab(const std::string& caption, const std::string& hint, std::uint32_t clientId)
{
    CreateTab(caption, hint, clientId, false, 0);
}

void TPreselectFrame::CreateOrveNixLocalDBTab(const std::string& caption, const std::string& hint,
                                              std::uint32_t clientId)
{
    CreateTab(caption, hint, clientId, false, 0);
}

// The remote flag limits the first filter to today; the button kind is the same as for the local
// tabs above.
void TPreselectFrame::CreateOrveNixRemoteDBTab(const std::string& caption, const std::string& hint,
                                               std::uint32_t clientId)
{
    CreateTab(caption, hint, clientId, true, 0);
}

void TPreselectFrame::CreateWCOrveNixCDTab(const std::string& caption, const std::string& hint,
                                           std::uint32_t clientId)
{
    CreateTab(caption, hint, clientId, false, 1);
}

void TPreselectFrame::CreateWCRemoteDBTab(const std::string& caption, const std::string& hint, std::uint32_t clientId,
                                          const std::string& userName, const std::string& password)
{
    // Stored before CreateTab, which passes both on to the new manager. They stay set for tabs
    // made afterwards.
    FUserName = userName;
    FPassword = password;
    CreateTab(caption, hint, clientId, true, 2);
}

void TPreselectFrame::CreateWCLocalDBTab(const std::string& caption, const std::string& hint, std::uint32_t clientId)
{
    // The marker takes the password's place and the user name is emptied, so values left by an
    // earlier remote tab do not reach this one.
    FUserName.clear();
    FPassword = TabRightsWords::kLocalDatabaseMarker;
    CreateTab(caption, hint, clientId, false, 3);
}

void TPreselectFrame::SetFirstActive() { FButtonManager(0); }

// Ends the progress display begun by ProgressForLocalDBInit. The first tab is the one queried,
// whichever tab is active.
void TPreselectFrame::RefreshPatientListLocalDB()
{
    if (!FTabs.empty()) FTabs.front().Manager->QueryLater();
    FProgress->SetVisible(false);
}

// Call before ProgressForLocalDB: this sets the range and shows the bar, while the other only
// updates text and position.
void TPreselectFrame::ProgressForLocalDBInit(std::int32_t maximum)
{
    FProgress->lblPatientName->SetText("");
    FProgress->ProgressBar->SetRange(0, maximum);
    FProgress->ProgressBar->SetPosition(0);
    FProgress->SetVisible(true);
}

void TPreselectFrame::ProgressForLocalDB(const std::string& text, std::int32_t position)
{
    FProgress->lblPatientName->SetText(text);
    FProgress->ProgressBar->SetPosition(position);
}

// Only stores the text for tabs made later; SetParametersForButtons also passes it to the open
// ones.
void TPreselectFrame::Initialization(const std::string& text) { FParameters = text; }

// Null goes back to the built-in dialogs. A new tab gets the pointer current at its creation, so
// call this before making the tabs that are to use it.
void TPreselectFrame::SetDialogs(TabListDialogs* dialogs) { FDialogs = dialogs ? dialogs : FOwnDialogs.get(); }
