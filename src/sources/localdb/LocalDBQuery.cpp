/*
 * Turns the query filter into conditions of the series table and copies the records that meet them
 * into patient, study and series nodes. The two steps share nothing but the table: ApplyFilters
 * leaves its conditions applied there, and BuildPatientTree walks whatever records the table then
 * counts, so the filter has to be applied first. Records are not grouped, so two series of one
 * study come out as two patients.
 */
#include "sources/localdb/LocalDBQuery.h"

#include <charconv>
#include <cstdint>
#include <memory>
#include <string>

#include "records/patients/TabFiltersContainer.h"
#include "records/patients/TabPatientList.h"
#include "sources/localdb/TabIniDataSet.h"

namespace localdb {

namespace {

// The stars only switch the comparison to "sub"; their position is lost. "SMI*TH" and "*SMITH*"
// both search for "SMITH".
void AddTextRule(TabIniDataSet& table, const char* column, const std::string& text)
{
    if (text.find('*') == std::string::npos) {
        table.AddCondition(column, "=", text);
        return;
    }
    std::string value;
    for (char c : text)
        if (c != '*') value += c;
    table.AddCondition(column, "sub", value);
}

// "dd/mm/yyyy HH:nn:ss" split at its first blank into date and time.
void SplitDateTime(const std::string& text, std::string& date, std::string& time)
{
    // Without a blank neither part can be told from the other, so both come out empty.
    const std::size_t blank = text.find(' ');
    if (blank == std::string::npos) {
        date.clear();
        time.clear();
        return;
    }
    date = text.substr(0, blank);
    // Eight characters are exactly "HH:nn:ss", so anything after the seconds is cut: "05/03/2024
    // 14:30:00.123" gives "05/03/2024" and "14:30:00".
    time = text.substr(blank + 1, 8);
}

}  // namespace

void ApplyFilters(TabIniDataSet& table, const TabFiltersContainer& filters)
{
    auto text = [&](int i) { return filters.GetField(i)->GetText(); };
    // The table keeps its conditions between calls, so those of an earlier search would narrow
    // this one.
    table.ClearConditions();
    using F = TabFiltersContainer;
    if (!text(F::kPatientName).empty()) AddTextRule(table, "PATIENT_NAME", text(F::kPatientName));
    if (!text(F::kPatientId).empty() && text(F::kPatientId) != "*") AddTextRule(table, "PATIENT_ID", text(F::kPatientId));
    if (!text(F::kPatientSex).empty()) AddTextRule(table, "PATIENT_SEX", text(F::kPatientSex));
    table.AddCondition("STUDY_DATE_TIME", ">=", TabIniDataSet::YearFirst(text(F::kStudyDateFrom)));
    table.AddCondition("STUDY_DATE_TIME", "<=", TabIniDataSet::YearFirst(text(F::kStudyDateTo)));
    const struct {
        int field;
        const char* column;
    } rest[] = {{F::kModality, "STUDY_MODALITYLIST"},         {F::kAccessionNumber, "STUDY_ACCESSNUMBER"},
                {F::kReferringPhysician, "STUDY_REFERRINGPHYSICIAN"}, {F::kStudyUid, "STUDY_UID"},
                {F::kStudyDescription, "STUDY_DESCRIPTION"},   {F::kSeriesUid, "SERIES_UID"}};
    for (const auto& r : rest)
        if (!text(r.field).empty()) AddTextRule(table, r.column, text(r.field));
    if (!text(F::kVerify).empty() && text(F::kVerify) != "All") AddTextRule(table, "VERIFY", text(F::kVerify));
    table.ApplyConditions();
}

void BuildPatientTree(TabIniDataSet& table, TabPatientList& list)
{
    table.First();
    for (int i = 0; i < table.GetRecordCount(); ++i) {
        // GetValue reads the record under the cursor, so the cursor moves before any column is
        // read; afterwards it stays on the last record.
        table.SetCursor(i);
        auto patient = std::make_unique<TabPatientContainerNode>();
        const char* patientColumns[] = {"PATIENT_ID", "PATIENT_NAME", "PATIENT_BIRTHDAY", "PATIENT_SEX", "CHARSET"};
        // The position of a column in the array is the field index in the node, so the order must
        // not change.
        for (int k = 0; k < 5; ++k) *patient->FieldAddress(k) = table.GetValue(patientColumns[k]);

        auto study = std::make_unique<TabStudyContainerNode>();
        *study->FieldAddress(0) = table.GetValue("STUDY_ID");
        *study->FieldAddress(1) = table.GetValue("STUDY_UID");
        SplitDateTime(table.GetValue("STUDY_DATE_TIME"), *study->FieldAddress(2), *study->FieldAddress(3));
        *study->FieldAddress(4) = table.GetValue("STUDY_MODALITYLIST");
        *study->FieldAddress(5) = table.GetValue("STUDY_DESCRIPTION");
        *study->FieldAddress(6) = table.GetValue("STUDY_ACCESSNUMBER");
        *study->FieldAddress(7) = table.GetValue("STUDY_REFERRINGPHYSICIAN");
        *study->FieldAddress(8) = table.GetValue("CHARSET");

        const std::string countText = table.GetValue("SERIES_COUNTFILES");
        std::int32_t count = 0;
        const auto parsed = std::from_chars(countText.data(), countText.data() + countText.size(), count);
        // The whole text must be a number that fits: "120" gives 120, while "", "12a" and an
        // overflowing value give 0.
        if (parsed.ec != std::errc() || parsed.ptr != countText.data() + countText.size()) count = 0;
        auto series = std::make_unique<TabSeriesContainerNode>(count, 0);
        *series->FieldAddress(0) = table.GetValue("SERIES_NUMBER");
        *series->FieldAddress(1) = table.GetValue("SERIES_UID");
        SplitDateTime(table.GetValue("SERIES_DATE_TIME"), *series->FieldAddress(2), *series->FieldAddress(3));
        *series->FieldAddress(4) = table.GetValue("SERIES_MODALITY");
        *series->FieldAddress(5) = table.GetValue("SERIES_DESCRIPTION");
        *series->FieldAddress(6) = table.GetValue("INSTITUTION_NAME");
        *series->FieldAddress(7) = table.GetValue("CHARSET");
        const std::string file = table.GetValue("FILE_NAME");
        const std::size_t slash = file.find_last_of('/');
        // The folder keeps its trailing "/": "/db/A1/x.dcm" gives "/db/A1/", a bare file name
        // gives "".
        series->FFolder = slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
        series->FLocationStatus = 0;

        // Ownership passes upwards from here, series to study to patient to list. Each local
        // pointer is null after its move, so the fields must be filled before.
        study->AddSeries(std::move(series));
        patient->AddStudy(std::move(study));
        list.FPatients.push_back(std::move(patient));
    }
}

}  // namespace localdb
