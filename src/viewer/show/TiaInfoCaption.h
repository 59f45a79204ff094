#pragma once
// The texts a viewport shows about its series: the three title-bar lines
// (patient, study, series) and the caption line of each image canvas. The
// numbers and times are formatted the same way in every locale ("0.00" with a
// point, "HH:nn:ss"); no process-wide setting is read or changed.

#include <string>

class TabDICOMFileInfo;

class TiaInfoCaption {
public:
    // Which items the title-bar lines carry; the image line has no flags.
    bool ShowPatientName = true;
    bool ShowBirthDate = true;
    bool ShowPatientID = true;
    bool ShowSex = true;
    bool ShowStudyDate = true;
    bool ShowAccessionNumber = false;
    bool ShowInstitution = false;
    bool ShowStudyDescription = false;
    bool ShowSeriesNumber = true;
    bool ShowSliceThickness = true;
    bool ShowSliceSpacing = true;
    bool ShowSeriesTime = true;
    bool ShowContrastAgent = true;
    bool ShowSeriesDescription = true;

    // Empty when the record has no owner series (or no record).
    std::string GetPatientLine(const TabDICOMFileInfo* record) const;
    std::string GetStudyLine(const TabDICOMFileInfo* record) const;
    std::string GetSeriesLine(const TabDICOMFileInfo* record) const;
    // "# " number, " SL " location when not 0, " " and the time "HH:nn:ss".
    std::string GetImageLine(const TabDICOMFileInfo* record) const;
    std::string GetGeneralCaption() const { return std::string(); }

    // "0.00": two decimals, a point as the separator.
    static std::string FormatNumber(double value);
    // A TM text ("HHMMSS.ffffff", parts may be missing, or "HH:nn:ss") as
    // "HH:nn:ss"; empty stays empty.
    static std::string FormatTime(const std::string& tm);
};
