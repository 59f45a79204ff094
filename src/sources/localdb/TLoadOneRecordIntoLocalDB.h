// Moves one imported series folder into the local database and writes its
// record: the folder is read as a file set (DICOMDIR and "StatInfo.dat"
// written), moved under a new name made from the clock (created exclusively)
// and described by one record of the series table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "records/patients/TabConvertDateTimeDicomLibrary.h"
#include "records/runtime/TdpLogFile.h"
#include "records/runtime/TiaFileManager.h"

class TabIniDataSet;
class TabPatientList;

class TLoadOneRecordIntoLocalDB {
public:
    TLoadOneRecordIntoLocalDB();

    void SetDataSet(TabIniDataSet* table) { FTable = table; }
    void SetDatabaseFolder(const std::string& folder) { FDatabaseFolder = folder; }
    // Where the file-set build moves refused files, and where first files that
    // fail the header check are copied (its "LocalDB" sub-folder).
    void SetErrorFolders(const std::string& archiveErrors, const std::string& errorFiles);

    // Reads, moves and records the folder; the new folder, or "" on failure.
    std::string ImportFolder(const std::string& folder, const std::string& verify);
    bool ReadFolder(const std::string& folder, TabPatientList& list);
    // Writes the record of a folder now in the database; false when it could not.
    bool AddSeriesRecord(const std::string& folder, TabPatientList& list, double sizeMiB, const std::string& verify);
    // Image and other files of every series of the list.
    static std::int32_t CountFiles(TabPatientList& list);
    // The middle image file of the first series (its other files when it has
    // no images), as a name inside the series folder; "" when none.
    static std::string ChooseIconFile(TabPatientList& list);
    // The header check of a series' first file (see FTags).
    bool CheckSeries(const std::string& file);

    // Tags and expected texts of the header check; empty in this build, so
    // no series passes it.
    std::vector<std::uint32_t> FTags;
    std::vector<std::string> FExpected;
    // The module's own log and its switch (off).
    TdpLogFile FLog;
    bool FLogOn = false;

    const std::string& LastError() const { return FLastError; }

private:
    std::string FDatabaseFolder;
    std::string FArchiveErrors;
    std::string FErrorFiles;
    TiaFileManager FFileManager;
    TabConvertDateTimeDicomLibrary FDates;
    TabIniDataSet* FTable = nullptr;
    std::string FLastError;
};
