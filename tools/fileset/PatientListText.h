#pragma once
// The patient list as `fileset list --patients` prints it, and its filter
// arguments; shared with the sources harness, which prints a source's reply
// the same way.
//
// One line per patient, study and series, indented by two spaces per level,
// texts tab-separated; a series line ends with first=, images=, others= and
// folder=, followed by its IMAGE and FILE lines.

#include <cstdint>
#include <string>

#include "records/patients/TabFiltersContainer.h"
#include "records/patients/TabPatientList.h"

namespace patientlisttext {

// Sets the filter field of a FIELD=PATTERN argument (keys as the filter's,
// STUDY_DATE_FROM and STUDY_DATE_TO for the two dates); false for an
// argument of no known field.
inline bool SetFilterArgument(TabFiltersContainer& filter, const std::string& arg)
{
    const std::size_t eq = arg.find('=');
    const std::string key = arg.substr(0, eq);
    std::int32_t index = -1;
    if (key == "STUDY_DATE_FROM") index = TabFiltersContainer::kStudyDateFrom;
    else if (key == "STUDY_DATE_TO") index = TabFiltersContainer::kStudyDateTo;
    else
        for (std::int32_t i = 0; i < filter.GetCount(); ++i)
            if (i != TabFiltersContainer::kStudyDateFrom && i != TabFiltersContainer::kStudyDateTo &&
                key == TabFiltersContainer::kKeys[static_cast<std::size_t>(i)])
                index = i;
    if (eq == std::string::npos || index < 0) return false;
    *filter.GetField(index) = TabStringFieldString(arg.substr(eq + 1));
    return true;
}

inline void AppendTexts(std::string& out, const auto& container)
{
    for (std::int32_t i = 0; i < container.GetCount(); ++i) {
        if (i) out += '\t';
        out += container.GetField(i);
    }
}

inline std::string Text(const TabPatientList& list)
{
    std::string out;
    for (const auto& patient : list.FPatients) {
        out += "PATIENT\t";
        AppendTexts(out, *patient);
        out += '\n';
        for (const auto& study : patient->FStudies) {
            out += "  STUDY\t";
            AppendTexts(out, *study);
            out += '\n';
            for (const auto& series : study->FSeriesList) {
                out += "    SERIES\t";
                AppendTexts(out, *series);
                out += "\tfirst=" + std::to_string(series->FFirstIndex) +
                       "\timages=" + std::to_string(series->GetImageCount()) +
                       "\tothers=" + std::to_string(series->GetOtherCount()) + "\tfolder=" + series->FFolder + '\n';
                for (const auto& image : series->FImages)
                    out += "      IMAGE\t" + std::string(image->FFileName.View()) + '\n';
                for (const auto& file : series->FFiles) out += "      FILE\t" + file + '\n';
            }
        }
    }
    return out;
}

}  // namespace patientlisttext
