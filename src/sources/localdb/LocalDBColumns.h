// The columns of the local database's series table, in the order of its
// section "0".
#pragma once

#include <array>

namespace localdb {

// Names the columns by position: "ID" is index 0 and "CHARSET" index 30. Inserting or swapping a
// name shifts the positions behind it. The size is fixed at 31, so a name too few leaves a null
// pointer at the end.
inline constexpr std::array<const char*, 31> kSeriesColumns = {
    "ID",                 "PATIENT_ID",       "PATIENT_NAME",     "PATIENT_BIRTHDAY",       "PATIENT_SEX",
    "STUDY_ID",           "STUDY_MODALITYLIST", "STUDY_DATE_TIME", "STUDY_DESCRIPTION",     "STUDY_UID",
    "STUDY_ACCESSNUMBER", "STUDY_REFERRINGPHYSICIAN", "SERIES_NUMBER", "SERIES_UID",         "SERIES_DATE_TIME",
    "SERIES_MODALITY",    "SERIES_COUNTFILES", "SERIES_COUNTLOCALIZER", "FILE_NAME",          "FILE_OFFSETICON",
    "CHECKED",            "SIZE_SERIES",      "RECORD_STATUS",    "MEDIA_ID",               "SET_RECORD_STATUS_TIME",
    "BACKUP_DATE",        "RECORD_DATE_TIME", "SERIES_DESCRIPTION", "VERIFY",              "INSTITUTION_NAME",
    "CHARSET"};

}  // namespace localdb
