// The two steps of a local-database query: the query filter as conditions of
// the series table, and a patient tree made from the records that meet them
// (one patient, study and series per record, in table order).
#pragma once

class TabFiltersContainer;
class TabIniDataSet;
class TabPatientList;

namespace localdb {

// Clears the table's conditions, adds those of the filter and applies them.
// A text holding "*" matches as "sub" without its stars, any other text with
// "="; the patient ID "*" and the verify text "All" add none; the two dates
// ("dd/mm/yyyy") are compared year first.
void ApplyFilters(TabIniDataSet& table, const TabFiltersContainer& filters);

// Appends one patient, study and series node per record of the table.
void BuildPatientTree(TabIniDataSet& table, TabPatientList& list);

}  // namespace localdb
