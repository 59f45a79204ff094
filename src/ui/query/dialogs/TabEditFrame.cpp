/*
 * Lays out the patient and study entries on one panel and carries their values to and from a
 * TabEditContainer. Initialization fills the two remembered lists and comes first;
 * ReInitialization then shows a given container, adding its texts to those lists where they are
 * not there yet. On the way out UpdateComboBox remembers newly typed texts, and FillEditContainer
 * copies the controls into FContainer. The controls hold UTF-8 and the container ANSI, so texts
 * are converted whenever they cross between the two. The entries report their changes through
 * edPatientNameChange, which passes them on to OnChange.
 */
#include "ui/query/dialogs/TabEditFrame.h"

#include "platform/gui/PlatformListControls.h"
#include "ui/query/AnsiText.h"
#include "ui/query/QueryControls.h"
#include "ui/query/QueryDates.h"

namespace {
constexpr std::int32_t kLabelLeft = 16;
constexpr std::int32_t kEditLeft = 140;
constexpr std::int32_t kEditWidth = 180;
constexpr std::int32_t kRow = 21;

// The date of a stored birth date: "dd/mm/yyyy", or the DICOM form "yyyymmdd".
std::optional<platform::DateTimeValue> BirthDateOf(const std::string& text)
{
    // The short form is tried first; only a text it does not read is looked at as eight digits.
    if (auto date = query::ParseShortDate(text)) return date;
    const std::string t = query::Trimmed(text);
    // The digit check also keeps std::stoi from throwing. "19800517" splits into 1980, 5 and 17;
    // parts that TryEncodeDate turns down, such as month 13, end as no date.
    if (t.size() == 8 && t.find_first_not_of("0123456789") == std::string::npos) {
        platform::DateTimeValue value = 0;
        if (platform::TryEncodeDate(std::stoi(t.substr(0, 4)), std::stoi(t.substr(4, 2)), std::stoi(t.substr(6, 2)),
                                    value))
            return value;
    }
    return std::nullopt;
}
}  // namespace

// The last argument of each list is its key prefix, so descriptions are stored as "SD0", "SD1" and
// physicians as "RF0", "RF1", each in a file of its own.
TabEditFrame::TabEditFrame(platform::PlatformControl* parent, const std::string& folder)
    : platform::PlatformPanel(parent),
      FDescriptions(folder, "StudyDescription.ini", "StudyDescription", "SD"),
      FPhysicians(folder, "RefPhysicianName.ini", "RefPhysicianName", "RF")
{
    platform::SetControlName(*this, "EditFrame");
    SetBounds(0, 0, 338, 191);
    SetColor(0x6A240A);
    SetBevels(platform::PlatformBevel::None, platform::PlatformBevel::None, 0);
    // Takes the top of the row, not of the text: the label itself sits 3 lower than the entry
    // beside it.
    auto label = [this](std::unique_ptr<platform::PlatformLabel>& l, const char* text, std::int32_t left,
                        std::int32_t top) { l = query::MakeLabel(this, text, 0xFFFFFF, left, top + 3); };
    // Creates an entry in the right-hand column and ties its changes to the frame's common change
    // event.
    auto edit = [this](std::unique_ptr<platform::PlatformTextEntry>& e, const char* name, std::int32_t top) {
        e = std::make_unique<platform::PlatformTextEntry>(this);
        platform::SetControlName(*e, name);
        e->SetBounds(kEditLeft, top, kEditWidth, kRow);
        e->OnChange = [this] { edPatientNameChange(); };
    };
    label(Label1, "Patient :", 8, 0);
    Label1->SetFont("Arial", 9, true);
    // Seven rows, 24 apart, start at 20, 44, 68, 92, 116, 140 and 164. The last one ends at 185,
    // inside the panel's height of 191; a further row needs a taller panel.
    std::int32_t y = 20;
    label(lblPatientName, "Name", kLabelLeft, y);
    edit(edPatientName, "edPatientName", y);
    y += 24;
    label(lblPatientID, "ID", kLabelLeft, y);
    edit(edPatientID, "edPatientID", y);
    edPatientID->SetMaxLength(64);
    edPatientID->OnKeyPress = [](std::int32_t& c) { edPatientIDKeyPress(c); };
    y += 24;
    label(lblBirthDay, "Birthday", kLabelLeft, y);
    cbPatientBirthDate = std::make_unique<platform::PlatformDateEdit>(this);
    platform::SetControlName(*cbPatientBirthDate, "cbPatientBirthDate");
    cbPatientBirthDate->SetBounds(kEditLeft, y, 110, kRow);
    cbPatientBirthDate->OnChange = [this] { edPatientNameChange(); };
    y += 24;
    label(lblSex, "Sex", kLabelLeft, y);
    // A fixed choice of "M" and "F", unlike the two boxes below, which also accept typed text.
    cbPatientSex = std::make_unique<platform::PlatformComboBox>(this, platform::PlatformComboBox::Kind::DropDownList);
    platform::SetControlName(*cbPatientSex, "cbPatientSex");
    cbPatientSex->SetBounds(kEditLeft, y, 50, kRow);
    cbPatientSex->AddItem("M");
    cbPatientSex->AddItem("F");
    cbPatientSex->OnChange = [this] { edPatientNameChange(); };
    y += 24;
    label(lblAccNumber, "Acc. Number", kLabelLeft, y);
    edit(edAccessionNumber, "edAccessionNumber", y);
    y += 24;
    label(lblStudyRP, "Reffering physicion", kLabelLeft, y);
    cbRefPhysicianName =
        std::make_unique<platform::PlatformComboBox>(this, platform::PlatformComboBox::Kind::Editable, true);
    platform::SetControlName(*cbRefPhysicianName, "cbRefPhysicianName");
    cbRefPhysicianName->SetBounds(kEditLeft, y, kEditWidth, kRow);
    y += 24;
    label(lblStudyDescription, "Study description", kLabelLeft, y);
    cbStudyDescription =
        std::make_unique<platform::PlatformComboBox>(this, platform::PlatformComboBox::Kind::Editable, true);
    platform::SetControlName(*cbStudyDescription, "cbStudyDescription");
    cbStudyDescription->SetBounds(kEditLeft, y, kEditWidth, kRow);
    cbRefPhysicianName->OnChange = [this] { edPatientNameChange(); };
    cbStudyDescription->OnChange = [this] { edPatientNameChange(); };
}

// The body runs before the member controls are destroyed, so a change event raised while they go
// finds no handler and does not reach the owner.
TabEditFrame::~TabEditFrame() { OnChange = nullptr; }

void TabEditFrame::edPatientNameChange()
{
    if (OnChange) {
        // The call runs on a copy, so a handler that replaces or empties OnChange does not destroy
        // the function being executed.
        auto handler = OnChange;
        handler(this);
    }
}

void TabEditFrame::edPatientIDKeyPress(std::int32_t& character)
{
    // 8 is Backspace. The character is passed by reference, and setting it to 0 is what drops it;
    // Enter (13) is dropped in the same way.
    if (character == 8 || (character >= '0' && character <= '9')) return;
    character = 0;
}

std::string TabEditFrame::Initialization()
{
    // SetItems comes before the choices below, which are positions in the loaded lists. A list
    // file that is missing or cannot be read gives no entries and is not reported here.
    cbStudyDescription->SetItems(FDescriptions.Load());
    cbRefPhysicianName->SetItems(FPhysicians.Load());
    cbPatientSex->SetItemIndex(cbPatientSex->IndexOf("M"));
    cbStudyDescription->SetItemIndex(0);
    cbRefPhysicianName->SetItemIndex(0);
    return std::string();
}

// Chooses the entry for a text, adding it when the box does not have it. The text is looked up as
// it stands and then trimmed, and it is added trimmed: " Chest " finds or creates "Chest". The
// entry goes into the box only; no file is written here.
void TabEditFrame::ChooseOrAdd(platform::PlatformComboBox& box, const std::string& text)
{
    std::int32_t index = box.IndexOf(text);
    if (index < 0) {
        const std::string trimmed = query::Trimmed(text);
        // An empty text shows as an empty choice, not as an entry.
        if (trimmed.empty()) {
            box.SetItemIndex(-1);
            return;
        }
        index = box.IndexOf(trimmed);
        // AddItem returns the new entry's position, which is what gets chosen; do not assume that
        // it is the last one.
        if (index < 0) index = box.AddItem(trimmed);
    }
    box.SetItemIndex(index);
}

// The birth date is checked before a control is touched, so a refused container leaves the frame
// as it was. An empty result means the texts are shown; otherwise the result is the reason.
std::string TabEditFrame::ReInitialization(const TabEditContainer& texts)
{
    auto text = [&texts](std::int32_t index) { return query::FromAnsi(*texts.FieldByIndex(index)); };
    const std::string birth = *texts.FieldByIndex(TabEditContainer::kBirthDate);
    std::optional<platform::DateTimeValue> birthDate;
    // A blank date is accepted and means that none is stored; only a text that is present but
    // unreadable is refused.
    if (!query::Trimmed(birth).empty()) {
        birthDate = BirthDateOf(birth);
        if (!birthDate) return "'" + text(TabEditContainer::kBirthDate) + "' is not a valid date";
    }
    edPatientID->SetText(text(TabEditContainer::kPatientId));
    edPatientName->SetText(text(TabEditContainer::kPatientName));
    // No stored birth date leaves the picker unset.
    cbPatientBirthDate->SetDate(birthDate);
    edAccessionNumber->SetText(text(TabEditContainer::kAccessionNumber));
    const std::int32_t sex = cbPatientSex->IndexOf(text(TabEditContainer::kSex));
    if (sex >= 0) cbPatientSex->SetItemIndex(sex);
    ChooseOrAdd(*cbRefPhysicianName, text(TabEditContainer::kReferringPhysician));
    ChooseOrAdd(*cbStudyDescription, text(TabEditContainer::kStudyDescription));
    return std::string();
}

// Reads the shown texts, not list positions, so typed text counts too. It runs after
// UpdateComboBox, which first settles both editable boxes on their trimmed entries. The birth date
// goes out in DICOM form whichever form it came in.
void TabEditFrame::FillEditContainer()
{
    // FieldByIndex gives a pointer to the field, so the assignment changes FContainer itself.
    auto set = [this](std::int32_t index, const std::string& utf8) { *FContainer.FieldByIndex(index) = query::ToAnsi(utf8); };
    set(TabEditContainer::kPatientName, edPatientName->GetText());
    set(TabEditContainer::kPatientId, edPatientID->GetText());
    set(TabEditContainer::kAccessionNumber, edAccessionNumber->GetText());
    set(TabEditContainer::kReferringPhysician, cbRefPhysicianName->GetText());
    set(TabEditContainer::kStudyDescription, cbStudyDescription->GetText());
    set(TabEditContainer::kSex, cbPatientSex->GetText());
    // An unset picker sends no birth date: the files keep theirs.
    const std::optional<platform::DateTimeValue> birth = cbPatientBirthDate->GetDate();
    *FContainer.FieldByIndex(TabEditContainer::kBirthDate) = birth ? query::DicomDateText(*birth) : std::string();
}

// Settles a box on its trimmed text. A text already in the list is only chosen and the file is
// left alone; a new one is added and the list saved.
void TabEditFrame::Update(platform::PlatformComboBox& box, TabRememberedList& list)
{
    const std::string trimmed = query::Trimmed(box.GetText());
    const std::int32_t index = box.IndexOf(trimmed);
    if (index >= 0) {
        box.SetItemIndex(index);
        return;
    }
    // Nothing typed: nothing to remember.
    if (trimmed.empty()) return;
    box.SetItemIndex(box.AddItem(trimmed));
    // Save rewrites the whole section, so it needs all the items and not just the new one. When it
    // fails, the new entry still stays chosen in the box.
    list.Save(box.GetItems());
}

void TabEditFrame::UpdateComboBox()
{
    Update(*cbStudyDescription, FDescriptions);
    Update(*cbRefPhysicianName, FPhysicians);
}

void TabEditFrame::Clear()
{
    // Empties the fields in place, so a reference obtained from FGetEditContainer stays valid and
    // sees the empty texts.
    for (std::int32_t i = 0; i < FContainer.GetCount(); ++i) FContainer.FieldByIndex(i)->clear();
    edPatientName->SetText("");
    edPatientID->SetText("");
    edAccessionNumber->SetText("");
    cbPatientSex->SetItemIndex(-1);
    cbRefPhysicianName->SetItemIndex(-1);
    platform::DateTimeValue first = 0;
    platform::TryEncodeDate(1900, 1, 1, first);
    cbPatientBirthDate->SetDate(first);
}

void TabEditFrame::FSetUserInterfaceActive(bool active)
{
    // The list's type is spelled out because the pointers are of different control classes, and a
    // bare braced list could not settle on one type.
    for (platform::PlatformControl* c :
         std::initializer_list<platform::PlatformControl*>{edPatientName.get(), edAccessionNumber.get(),
                                                           cbStudyDescription.get(), cbRefPhysicianName.get(),
                                                           cbPatientBirthDate.get(), cbPatientSex.get()})
        platform::PlatformSetEnabled(*c, active);
}
