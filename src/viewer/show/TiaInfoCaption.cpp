/*
 * Builds the viewport texts from a single image record by walking from the record to its series,
 * then to the study and the patient. A title line is put together left to right from the items
 * whose flag is on, and a broken link in the chain it needs gives an empty string, not a partial
 * line. The image line needs only the record. Nothing is kept between calls.
 */
#include "viewer/show/TiaInfoCaption.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "records/images/TabDICOMFileInfo.h"
#include "records/patients/DicomTimeOfDay.h"
#include "records/patients/TabPatientList.h"

namespace {

const TabSeriesContainerNode* SeriesOf(const TabDICOMFileInfo* record)
{
    return record ? record->FSeries : nullptr;
}

}  // namespace

std::string TiaInfoCaption::FormatNumber(double value)
{
    if (!std::isfinite(value)) return "0.00";
    char text[64];
    // The buffer is too short for very large doubles: 1e300 needs about 300 digits in fixed
    // notation, so to_chars reports an error and the text becomes "0.00".
    auto [end, ec] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 2);
    if (ec != std::errc()) return "0.00";
    std::string out(text, end);
    // A small negative such as -0.001 rounds to "-0.00", so the sign is dropped here.
    if (out == "-0.00") out = "0.00";
    return out;
}

std::string TiaInfoCaption::FormatTime(const std::string& tm)
{
    if (tm.empty()) return std::string();
    const std::int64_t ms = DicomTimeOfDay(tm);
    // The division drops the fraction of a second. For example 3661500 ms gives 3661 seconds and
    // then "01:01:01"; the hours wrap at 24.
    const std::int64_t seconds = ms / 1000;
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", int(seconds / 3600 % 24), int(seconds / 60 % 60),
                  int(seconds % 60));
    return text;
}

std::string TiaInfoCaption::GetPatientLine(const TabDICOMFileInfo* record) const
{
    const TabSeriesContainerNode* series = SeriesOf(record);
    if (!series) return std::string();
    const TabStudyContainerNode* study = series->FStudy;
    const TabPatientContainerNode* patient = study ? study->FPatient : nullptr;
    if (!patient) return std::string();
    std::string line;
    if (ShowPatientName) line += patient->GetField(1) + " DoB ";
    if (ShowBirthDate) line += patient->GetField(2) + " ";
    if (ShowPatientID) line += "#: " + patient->GetField(0) + " ";
    if (ShowSex) line += patient->GetField(3) + " ";
    return line;
}

std::string TiaInfoCaption::GetStudyLine(const TabDICOMFileInfo* record) const
{
    const TabSeriesContainerNode* series = SeriesOf(record);
    if (!series) return std::string();
    const TabStudyContainerNode* study = series->FStudy;
    if (!study) return std::string();
    std::string line;
    if (ShowStudyDate) line += study->GetField(2) + " ";
    if (ShowAccessionNumber && !study->GetField(6).empty()) line += "<" + study->GetField(6) + "> ";
    if (ShowInstitution && !series->GetField(6).empty()) line += "[" + series->GetField(6) + "] ";
    if (ShowStudyDescription && !study->GetField(5).empty()) line += study->GetField(5);
    return line;
}

std::string TiaInfoCaption::GetSeriesLine(const TabDICOMFileInfo* record) const
{
    const TabSeriesContainerNode* series = SeriesOf(record);
    if (!series) return std::string();
    std::string line;
    if (ShowSeriesNumber) line += "Ser.#:" + series->GetField(0);
    // A non-null series implies a non-null record, so the record needs no check of its own.
    // Thickness must be positive to appear, while a negative spacing is still shown.
    if (ShowSliceThickness && record->FSliceThickness > 0) line += " SW " + FormatNumber(record->FSliceThickness);
    if (ShowSliceSpacing && record->FSpacingBetweenSlices != 0)
        line += " SI " + FormatNumber(record->FSpacingBetweenSlices);
    if (ShowSeriesTime) line += " " + series->GetField(3);
    if (ShowContrastAgent && !record->FContrastAgent.Empty())
        line += " WA " + std::string(record->FContrastAgent.View());
    if (ShowSeriesDescription) line += " " + series->GetField(5);
    return line;
}

std::string TiaInfoCaption::GetImageLine(const TabDICOMFileInfo* record) const
{
    if (!record) return std::string();
    std::string line = "# " + std::string(record->FInstanceNumber.View());
    // Zero counts as "no location", so a slice lying exactly at 0 also gets no SL item.
    if (record->FSliceLocation != 0) line += " SL " + FormatNumber(record->FSliceLocation);
    line += " " + FormatTime(std::string(record->FTime.View()));
    return line;
}
