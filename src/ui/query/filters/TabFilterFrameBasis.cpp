/*
 * Lays out the query entries of a patient list and converts them to a TabFiltersContainer and
 * back. The constructor stacks the rows with a running top position and ties the controls to the
 * handlers; the change events it binds end in StatusRule, which reports when the frame becomes
 * cleared or stops being so. GetFilters reads the entries into the one container the frame owns,
 * SetFilters writes a container into the entries, and Clear empties both. Which of pnlMode1 and
 * pnlMode2 is visible is itself the record of the date mode, so the two must be switched together.
 */
#include "ui/query/filters/TabFilterFrameBasis.h"

#include <cmath>

#include "platform/gui/PlatformListControls.h"
#include "ui/query/AnsiText.h"
#include "ui/query/QueryDates.h"

namespace {
constexpr std::int32_t kLabelLeft = 8;
constexpr std::int32_t kEditLeft = 130;
constexpr std::int32_t kEditWidth = 190;
constexpr std::int32_t kRow = 21;
constexpr std::int32_t kMonthsOfClearedBegin = 300;
}  // namespace

// The captions are copied into FCaptions because ShowUnit needs the day and month words again
// after construction.
TabFilterFrameBasis::TabFilterFrameBasis(platform::PlatformControl* parent, const Captions& captions,
                                         std::int32_t width, std::int32_t height)
    : platform::PlatformPanel(parent), FCaptions(captions)
{
    platform::SetControlName(*this, "FilterFrame");
    SetBounds(0, 0, width, height);
    SetColor(0xC0C0C0);
    SetBevels(platform::PlatformBevel::None, platform::PlatformBevel::None, 0);
    FToday = [] { return platform::Today(); };

    auto label = [this](std::unique_ptr<platform::PlatformLabel>& l, const char* name, const std::string& text,
                        std::int32_t left, std::int32_t top, platform::PlatformControl* owner) {
        l = std::make_unique<platform::PlatformLabel>(owner ? owner : this);
        platform::SetControlName(*l, name);
        l->SetText(text);
        l->SetLeft(left);
        // Three pixels down brings the text about level with the entry beside it. A section header
        // passes y - 3 to cancel this.
        l->SetTop(top + 3);
    };
    auto edit = [this](std::unique_ptr<platform::PlatformTextEntry>& e, const char* name, std::int32_t top) {
        e = std::make_unique<platform::PlatformTextEntry>(this);
        platform::SetControlName(*e, name);
        e->SetFont("Arial", 9, false);
        e->SetBounds(kEditLeft, top, kEditWidth, kRow);
        e->OnKeyPress = [this](std::int32_t& c) { edPatientNameKeyPress(c); };
    };
    // A header, then its rows of a label and an edit.
    struct Row {
        // Rows point at the member pointers themselves, since the controls do not exist until
        // section creates them.
        std::unique_ptr<platform::PlatformLabel>* label;
        const char* labelName;
        const std::string* caption;
        std::unique_ptr<platform::PlatformTextEntry>* edit;
        const char* editName;
    };
    // Top of the next element. The patient header stands at 4 with rows at 24, 48 and 72, the
    // study header at 100 with rows from 120 to 216, the date panels at 242, the series header at
    // 274 with its row at 294, and the verification at 318. An added row moves everything below
    // it, but not the frame height, which the derived class passes in.
    std::int32_t y = 4;
    auto section = [&](std::unique_ptr<platform::PlatformLabel>& header, const char* name, const std::string& caption,
                       std::initializer_list<Row> rows) {
        label(header, name, caption, kLabelLeft, y - 3, nullptr);
        header->SetFont("Arial", 9, true);
        y += 20;
        for (const Row& r : rows) {
            label(*r.label, r.labelName, *r.caption, kLabelLeft + 8, y, nullptr);
            edit(*r.edit, r.editName, y);
            y += 24;
        }
        y += 4;
    };
    section(Label1, "Label1", captions.patient,
            {{&lblPatientName, "lblPatientName", &captions.name, &edPatientName, "edPatientName"},
             {&lblPatientID, "lblPatientID", &captions.id, &edPatientID, "edPatientID"},
             {&lblSex, "lblSex", &captions.sex, &edPatientSex, "edPatientSex"}});
    edPatientSex->SetMaxLength(3);
    section(Label2, "Label2", captions.study,
            {{&lblStudyModality, "lblStudyModality", &captions.modality, &edStudyModality, "edStudyModality"},
             {&lblAccNumber, "lblAccNumber", &captions.accNumber, &edAccNumber, "edAccNumber"},
             {&lblStudyRP, "lblStudyRP", &captions.physician, &edStudyRP, "edStudyRP"},
             {&lblStudyUID, "lblStudyUID", &captions.studyUid, &edStudyUID, "edStudyUID"},
             {&lblStudyDescription, "lblStudyDescription", &captions.description, &edStudyDescription,
              "edStudyDescription"}});
    y -= 2;

    // The two study-date modes lie at the same place, one shown at a time.
    for (auto* panel : {&pnlMode1, &pnlMode2}) {
        *panel = std::make_unique<platform::PlatformPanel>(this);
        (*panel)->SetBounds(kLabelLeft, y, width - 2 * kLabelLeft, 26);
        (*panel)->SetColor(0xC0C0C0);
        (*panel)->SetBevels(platform::PlatformBevel::None, platform::PlatformBevel::Lowered, 1);
    }
    platform::SetControlName(*pnlMode1, "pnlMode1");
    platform::SetControlName(*pnlMode2, "pnlMode2");
    btMode1 = std::make_unique<platform::PlatformToolButton>(pnlMode1.get());
    platform::SetControlName(*btMode1, "btMode1");
    btMode1->SetCaption(captions.mode);
    btMode1->SetBounds(3, 3, 44, 20);
    cbDay = std::make_unique<platform::PlatformComboBox>(pnlMode1.get(), platform::PlatformComboBox::Kind::DropDownList);
    platform::SetControlName(*cbDay, "cbDay");
    cbMonth = std::make_unique<platform::PlatformComboBox>(pnlMode1.get(), platform::PlatformComboBox::Kind::DropDownList);
    platform::SetControlName(*cbMonth, "cbMonth");
    // Items start at 0 and rise by one, so an item's index is the number it shows. GetFilters uses
    // the index as the count of days or months and depends on this.
    for (int i = 0; i <= 31; ++i) cbDay->AddItem(std::to_string(i));
    for (int i = 0; i <= 12; ++i) cbMonth->AddItem(std::to_string(i));
    // Both lists take the same place; ShowUnit shows the one that fits the unit.
    cbDay->SetBounds(54, 3, 52, 20);
    cbMonth->SetBounds(54, 3, 52, 20);
    label(lblDayMonth, "lblDayMonth", captions.days, 112, 2, pnlMode1.get());
    lblDayMonth->SetCursor(21);
    label(lblBefore, "lblBefore", captions.before, 180, 2, pnlMode1.get());
    btMode2 = std::make_unique<platform::PlatformToolButton>(pnlMode2.get());
    platform::SetControlName(*btMode2, "btMode2");
    btMode2->SetCaption(captions.mode);
    btMode2->SetBounds(3, 3, 44, 20);
    label(Label4, "Label4", captions.from, 50, 2, pnlMode2.get());
    dtpDateBegin = std::make_unique<platform::PlatformDateEdit>(pnlMode2.get());
    platform::SetControlName(*dtpDateBegin, "dtpDateBegin");
    dtpDateBegin->SetBounds(92, 3, 100, 20);
    label(Label5, "Label5", captions.to, 198, 2, pnlMode2.get());
    dtpDateEnd = std::make_unique<platform::PlatformDateEdit>(pnlMode2.get());
    platform::SetControlName(*dtpDateEnd, "dtpDateEnd");
    dtpDateEnd->SetBounds(216, 3, 100, 20);
    pnlMode2->SetVisible(false);
    y += 32;

    section(Label3, "Label3", captions.series,
            {{&lblSeriesUID, "lblSeriesUID", &captions.seriesUid, &edSeriesUID, "edSeriesUID"}});
    y -= 4;
    label(lblVerify, "lblVerify", captions.verify, kLabelLeft + 8, y, nullptr);
    cbVerify = std::make_unique<platform::PlatformComboBox>(this, platform::PlatformComboBox::Kind::DropDownList);
    platform::SetControlName(*cbVerify, "cbVerify");
    cbVerify->SetBounds(kEditLeft, y, kEditWidth, kRow);
    // The captions must come in the order of kVerifyKeys, because GetFilters and SetFilters match
    // list entry and key by index alone.
    for (const std::string& entry : captions.verifyEntries) cbVerify->AddItem(entry);

    // Series UID is not in this list: its edit is governed by the study UID, whose change runs
    // SeriesUidRule through edEditChange.
    for (platform::PlatformTextEntry* e : {edPatientName.get(), edPatientID.get(), edPatientSex.get(),
                                           edStudyModality.get(), edAccNumber.get(), edStudyRP.get(),
                                           edStudyUID.get(), edStudyDescription.get()})
        e->OnChange = [this] { edEditChange(); };
    btMode1->OnClick = [this] { btMode1Click(); };
    btMode2->OnClick = [this] { btMode2Click(); };
    lblDayMonth->OnClick = [this] { lblDayMonthClick(); };
    cbDay->OnChange = [this] { cbDayChange(); };
    cbMonth->OnChange = [this] { cbDayChange(); };
    cbVerify->OnChange = [this] { cbDayChange(); };
    for (platform::PlatformComboBox* c : {cbDay.get(), cbMonth.get(), cbVerify.get()})
        c->OnKeyPress = [this](std::int32_t& ch) { edPatientNameKeyPress(ch); };
    for (platform::PlatformDateEdit* d : {dtpDateBegin.get(), dtpDateEnd.get()}) {
        d->OnKeyPress = [this](std::int32_t& ch) { edPatientNameKeyPress(ch); };
        d->OnChange = [this] { cbDayChange(); };
    }

    FContainer = std::make_unique<TabFiltersContainer>();
    // Needs lblDayMonth and both lists to exist already. The frame starts with a period of 0 days
    // and the first verification entry.
    ShowUnit(false);
    cbDay->SetItemIndex(0);
    cbMonth->SetItemIndex(0);
    cbVerify->SetItemIndex(0);
}

// The body runs before the member controls are destroyed, so an event raised while they go no
// longer reaches the owner's handlers.
TabFilterFrameBasis::~TabFilterFrameBasis()
{
    OnStatusChanged = nullptr;
    OnKeyPress = nullptr;
}

// Dates count in days, so rounding down drops the time of day: 45000.75 becomes 45000, and 7 days
// earlier is 44993. An empty FToday falls back to the system date.
platform::DateTimeValue TabFilterFrameBasis::TodayDate() const { return std::floor(FToday ? FToday() : platform::Today()); }

// The pointers are borrowed from the frame's members and last no longer than the frame.
std::vector<platform::PlatformControl*> TabFilterFrameBasis::Entries() const
{
    return {edPatientName.get(), edPatientID.get(), edPatientSex.get(),   edStudyModality.get(),
            edAccNumber.get(),   edStudyRP.get(),   edStudyUID.get(),     edStudyDescription.get(),
            btMode1.get(),       cbDay.get(),       cbMonth.get(),        btMode2.get(),
            dtpDateBegin.get(),  dtpDateEnd.get(),  edSeriesUID.get(),    cbVerify.get()};
}

std::vector<platform::PlatformLabel*> TabFilterFrameBasis::Labels() const
{
    return {Label1.get(),         Label2.get(),          Label3.get(),       lblPatientName.get(),
            lblPatientID.get(),   lblSex.get(),          lblStudyModality.get(), lblAccNumber.get(),
            lblStudyRP.get(),     lblStudyUID.get(),     lblStudyDescription.get(), lblDayMonth.get(),
            lblBefore.get(),      Label4.get(),          Label5.get(),       lblSeriesUID.get(),
            lblVerify.get()};
}

// Returns the frame's own container, so the next call or Clear changes what an earlier caller
// still refers to. A verification index outside 0 to 2, such as -1 for no selection, is stored as
// empty text.
TabFiltersContainer& TabFilterFrameBasis::GetFilters()
{
    // Controls hold UTF-8 and the container holds ANSI text, so each value is converted, then
    // trimmed. The patient ID is trimmed once before its asterisk is added, as blanks behind the
    // asterisk would survive: " 123" becomes "*123". An empty ID entry gives "*" alone.
    auto set = [this](std::int32_t index, const std::string& utf8) {
        FContainer->GetField(index)->SetText(query::Trimmed(query::ToAnsi(utf8)));
    };
    set(TabFiltersContainer::kPatientName, edPatientName->GetText());
    set(TabFiltersContainer::kPatientId, "*" + query::Trimmed(edPatientID->GetText()));
    set(TabFiltersContainer::kPatientSex, edPatientSex->GetText());
    set(TabFiltersContainer::kModality, edStudyModality->GetText());
    set(TabFiltersContainer::kAccessionNumber, edAccNumber->GetText());
    set(TabFiltersContainer::kReferringPhysician, edStudyRP->GetText());
    set(TabFiltersContainer::kStudyUid, edStudyUID->GetText());
    set(TabFiltersContainer::kStudyDescription, edStudyDescription->GetText());
    set(TabFiltersContainer::kSeriesUid, edSeriesUID->GetText());
    // The verification travels as its key, whatever language shows it.
    const std::int32_t verify = cbVerify->GetItemIndex();
    set(TabFiltersContainer::kVerify, verify >= 0 && verify < 3 ? kVerifyKeys[std::size_t(verify)] : "");

    const platform::DateTimeValue today = TodayDate();
    // A period always ends today; in range mode this value is overwritten below.
    FContainer->GetField(TabFiltersContainer::kStudyDateTo)->SetText(query::ShortDateText(today));
    if (IsPeriodMode()) {
        platform::DateTimeValue from = today;
        // No selection is index -1, which max turns into 0, so the period is then today alone. Day
        // 7 starts the period seven days before today; the month list goes through MonthsBefore
        // because months differ in length.
        if (!FMonthUnit) from = today - std::max(cbDay->GetItemIndex(), 0);
        else from = query::MonthsBefore(today, std::max(cbMonth->GetItemIndex(), 0));
        FContainer->GetField(TabFiltersContainer::kStudyDateFrom)->SetText(query::ShortDateText(from));
    } else {
        // A picker without a date counts as today.
        const platform::DateTimeValue begin = dtpDateBegin->GetDate().value_or(today);
        const platform::DateTimeValue end = dtpDateEnd->GetDate().value_or(today);
        FContainer->GetField(TabFiltersContainer::kStudyDateFrom)->SetText(query::ShortDateText(begin));
        FContainer->GetField(TabFiltersContainer::kStudyDateTo)->SetText(query::ShortDateText(end));
    }
    return *FContainer;
}

// Texts go the opposite way to GetFilters, from ANSI to UTF-8.
void TabFilterFrameBasis::SetFilters(const TabFiltersContainer& filters)
{
    auto text = [&filters](std::int32_t index) { return query::FromAnsi(filters.GetField(index)->GetText()); };
    edPatientName->SetText(text(TabFiltersContainer::kPatientName));
    std::string id = text(TabFiltersContainer::kPatientId);
    // Takes off the one asterisk GetFilters put in front, so "*123" shows as "123" and "*" as an
    // empty entry. Left in place, it would gain another with each round trip.
    if (!id.empty() && id[0] == '*') id.erase(0, 1);
    edPatientID->SetText(id);
    edPatientSex->SetText(text(TabFiltersContainer::kPatientSex));
    edStudyModality->SetText(text(TabFiltersContainer::kModality));
    edAccNumber->SetText(text(TabFiltersContainer::kAccessionNumber));
    edStudyRP->SetText(text(TabFiltersContainer::kReferringPhysician));
    edStudyUID->SetText(text(TabFiltersContainer::kStudyUid));
    edStudyDescription->SetText(text(TabFiltersContainer::kStudyDescription));
    edSeriesUID->SetText(text(TabFiltersContainer::kSeriesUid));
    // A text that matches no key leaves the present selection as it is.
    const std::string verify = filters.GetField(TabFiltersContainer::kVerify)->GetText();
    for (std::size_t i = 0; i < kVerifyKeys.size(); ++i)
        if (verify == kVerifyKeys[i]) cbVerify->SetItemIndex(std::int32_t(i));
    // A date that does not read keeps the picker's date.
    if (auto begin = query::ParseShortDate(filters.GetField(TabFiltersContainer::kStudyDateFrom)->GetText()))
        dtpDateBegin->SetDate(*begin);
    if (auto end = query::ParseShortDate(filters.GetField(TabFiltersContainer::kStudyDateTo)->GetText()))
        dtpDateEnd->SetDate(*end);
    // The container carries two dates and not the period they came from, so a filter made with "7
    // days" comes back as a date range.
    btMode1Click();
}

void TabFilterFrameBasis::Clear()
{
    FContainer->Reset();
    for (platform::PlatformTextEntry* e : {edPatientName.get(), edPatientID.get(), edPatientSex.get(),
                                           edStudyModality.get(), edAccNumber.get(), edStudyRP.get(),
                                           edStudyUID.get(), edStudyDescription.get(), edSeriesUID.get()})
        e->SetText("");
    pnlMode1->SetVisible(true);
    pnlMode2->SetVisible(false);
    const platform::DateTimeValue today = TodayDate();
    dtpDateEnd->SetDate(today);
    // 300 months put the start of the range 25 years before today. The pickers are hidden at this
    // point and show these dates once the user changes to range mode.
    dtpDateBegin->SetDate(query::MonthsBefore(today, kMonthsOfClearedBegin));
    ShowUnit(false);
    cbDay->SetItemIndex(0);
    cbMonth->SetItemIndex(0);
    cbVerify->SetItemIndex(0);
    // Has to come last: with texts, mode, unit, day and verification back at their start values,
    // StatusRule finds nothing set and the frame ends as cleared.
    edEditChange();
}

// Keeps the flag, the unit word and the visible list in step. The hidden list keeps its selection,
// so changing the unit twice brings the old number back.
void TabFilterFrameBasis::ShowUnit(bool month)
{
    FMonthUnit = month;
    lblDayMonth->SetText(month ? FCaptions.month : FCaptions.days);
    cbMonth->SetVisible(month);
    cbDay->SetVisible(!month);
}

void TabFilterFrameBasis::edEditChange()
{
    SeriesUidRule();
    StatusRule();
}

void TabFilterFrameBasis::SeriesUidRule()
{
    // Without the requirement the edit is enabled whatever the study UID holds; with it, an empty
    // study UID disables the edit.
    const bool enabled = !(FStudyUIDRequired && edStudyUID->GetText().empty());
    platform::PlatformSetEnabled(*edSeriesUID, enabled);
    SeriesUidStateChanged(enabled);
}

void TabFilterFrameBasis::StatusRule()
{
    bool set = false;
    for (platform::PlatformTextEntry* e : {edPatientName.get(), edPatientID.get(), edPatientSex.get(),
                                           edStudyModality.get(), edAccNumber.get(), edStudyRP.get(),
                                           edStudyUID.get(), edStudyDescription.get()})
        set = set || !e->GetText().empty();
    // "All" is the verification of a cleared frame.
    set = set || cbVerify->GetItemIndex() > 0;
    // Range mode and the month unit count as set whatever their values, a period in days only when
    // it is not 0. An otherwise empty frame at "0 days" is cleared, and a click to "0 months" ends
    // that.
    set = set || pnlMode2->IsVisible() || FMonthUnit || cbDay->GetText() != "0";
    const bool cleared = !set;
    // Reports changes only: typing a second letter into a name finds FCleared already false and
    // stops here.
    if (cleared == FCleared) return;
    // Stored before the handler runs, so the handler reads the new state from GetCleared, and a
    // nested call with the same result ends at the check above.
    FCleared = cleared;
    if (OnStatusChanged) {
        // Calling a copy keeps the running function alive even if the handler replaces or empties
        // OnStatusChanged.
        auto handler = OnStatusChanged;
        handler(cleared);
    }
}

// The unit word doubles as the switch between days and months.
void TabFilterFrameBasis::lblDayMonthClick()
{
    ShowUnit(!FMonthUnit);
    StatusRule();
}

// btMode1 lies on pnlMode1, the period panel, so its click leaves the period and shows the date
// range.
void TabFilterFrameBasis::btMode1Click()
{
    pnlMode1->SetVisible(false);
    pnlMode2->SetVisible(true);
}

// The way back from the date range to the period, whose unit and numbers were kept meanwhile.
void TabFilterFrameBasis::btMode2Click()
{
    pnlMode2->SetVisible(false);
    pnlMode1->SetVisible(true);
}

// The character arrives by value, so the bound handler can react to a key but cannot change or
// swallow it for the control.
void TabFilterFrameBasis::edPatientNameKeyPress(std::int32_t character)
{
    if (OnKeyPress) {
        auto handler = OnKeyPress;
        handler(character);
    }
}
