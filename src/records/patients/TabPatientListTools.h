#pragma once
// Operations on whole patient lists: joining query replies into a tab's list,
// sorting, building the patient of the series being viewed, converting dates
// and times to display form, setting the location status of every series and
// testing for a single patient of a single modality.

#include <cstdint>
#include <memory>
#include <vector>

#include "records/patients/TabConvertDateTimeDicomLibrary.h"
#include "records/patients/TabPatientList.h"

class TabPatientListBuilder {
public:
    // A copy of the patient of the first series holding only the studies and
    // series whose series UIDs are among the given series; null for an empty
    // list or a first series without study or patient.
    std::unique_ptr<TabPatientContainerNode> Build(const std::vector<const TabSeriesContainerNode*>& series) const;
};

class TabPatientListSorter {
public:
    // Patients by name (stable; bytes compared unsigned); in every study the
    // series by number (a longer number is greater, equally long numbers
    // compare as signed characters), then grouped by the study's modality
    // list, series of no listed modality after the grouped ones.
    void Sort(TabPatientList& list) const;
    // Series number order: true when number a orders after number b.
    static bool NumberGreater(const std::string& a, const std::string& b);
};

class TabPatientListJoinder {
public:
    // Merges the source into the target (the source is not changed).
    void Join(TabPatientList& target, const TabPatientList& source) const;
};

class TsgPatientListSetLocationStatus {
public:
    void Set(TabPatientList& list, std::int32_t value) const;
};

class TabPatientListDateTimeConverter {
public:
    void Convert(TabPatientList& list) const;

private:
    TabConvertDateTimeDicomLibrary FConverter;
};

class TabPatientListTools {
public:
    // Creating the tools sets the process-wide date and time formats.
    TabPatientListTools() = default;

    std::unique_ptr<TabPatientContainerNode> BuildFromSeries(
        const std::vector<const TabSeriesContainerNode*>& series) const
    {
        return FBuilder.Build(series);
    }
    void Sort(TabPatientList& list) const { FSorter.Sort(list); }
    void Join(TabPatientList& target, const TabPatientList& source) const { FJoinder.Join(target, source); }
    void SetLocationStatus(TabPatientList& list, std::int32_t value) const { FSetLocationStatus.Set(list, value); }
    // True when the list holds exactly one patient and every series of that
    // patient has the modality of the first series of its first study.
    bool HasSingleModality(const TabPatientList& list) const;
    // Dates not yet in display form become "dd/mm/yyyy", times "HH:nn:ss".
    void ConvertDatesTimes(TabPatientList& list) const { FDateTimeConverter.Convert(list); }

private:
    TabPatientListBuilder FBuilder;
    TabPatientListSorter FSorter;
    TabPatientListJoinder FJoinder;
    TsgPatientListSetLocationStatus FSetLocationStatus;
    TabPatientListDateTimeConverter FDateTimeConverter;
};
