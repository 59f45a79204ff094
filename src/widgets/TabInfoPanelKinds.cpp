#include "widgets/TabInfoPanelKinds.h"

#include <initializer_list>

#include "records/patients/TabCleanPatientName.h"
#include "records/patients/TabPatientList.h"
#include "widgets/TabWidgetServices.h"

TabInfoPanelPatient* InfoPanelPatient = nullptr;
TabInfoPanelStudy* InfoPanelStudy = nullptr;
TabInfoPanelSeries* InfoPanelSeries = nullptr;

namespace {

void AddLines(TabInfoPanel& panel, std::initializer_list<const char*> keys)
{
    std::int32_t line = 0;
    for (const char* key : keys) {
        panel.AddCaption(line, TabWidgetServices::Translate(key));
        panel.AddValue(line);
        ++line;
    }
}

// Value line i shows text fields[i] of the record, decoded by its character set.
template <class Container>
void SetValues(TabInfoPanel& panel, const Container& record, std::initializer_list<std::int32_t> fields)
{
    std::size_t line = 0;
    for (std::int32_t field : fields) panel.GetValues()[line++]->SetText(record.GetUnicodeField(field));
}

}  // namespace

TabInfoPanelPatient::TabInfoPanelPatient(platform::PlatformControl* owner) : TabInfoPanel(owner)
{
    AddLines(*this, {"Name", "ID", "Gender", "Birthday"});
}

void TabInfoPanelPatient::FillPatient(const TabPatientContainer* patient)
{
    if (patient == nullptr) return;
    SetCharset(patient->GetField(TabPatientContainer::kCharsetIndex));
    SetValues(*this, *patient, {1, 0, 3, 2});
    FValues[0]->SetText(TabCleanPatientName().Clean(patient->GetUnicodeField(1)));
    Layout();
}

TabInfoPanelStudy::TabInfoPanelStudy(platform::PlatformControl* owner) : TabInfoPanel(owner)
{
    AddLines(*this, {"UID", "Date", "Time", "Modality", "Description", "Acc_Number", "Refering_Physician"});
}

void TabInfoPanelStudy::FillStudy(const TabStudyContainer* study)
{
    if (study == nullptr) return;
    SetCharset(study->GetField(TabStudyContainer::kCharsetIndex));
    SetValues(*this, *study, {1, 2, 3, 4, 5, 6, 7});
    Layout();
}

TabInfoPanelSeries::TabInfoPanelSeries(platform::PlatformControl* owner) : TabInfoPanel(owner)
{
    AddLines(*this, {"Number", "UID", "Date", "Time", "Modality"});
}

void TabInfoPanelSeries::FillSeries(const TabSeriesContainer* series)
{
    if (series == nullptr) return;
    SetCharset(series->GetField(TabSeriesContainer::kCharsetIndex));
    SetValues(*this, *series, {0, 1, 2, 3, 4});
    Layout();
}
