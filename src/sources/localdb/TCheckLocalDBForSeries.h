// Merges an older copy of a series into a new import: finds the record of the
// same patient, study and series, moves the older folder's files into the new
// folder (a taken name gets a free variant, nothing is overwritten), then
// deletes the older folder and erases its record.
#pragma once

#include <functional>
#include <string>

#include "records/runtime/TiaFileManager.h"

class TabIniDataSet;
class TabSeriesContainerNode;

class TCheckLocalDBForSeries {
public:
    TCheckLocalDBForSeries() = default;

    void SetDataSet(TabIniDataSet* table) { FTable = table; }
    // Older folders are used and deleted only inside this folder.
    void SetDatabaseRoot(const std::string& root) { FDatabaseRoot = root; }

    // Merges the older copy of the series, when there is one, into `destination`.
    void CheckSeries(TabSeriesContainerNode& series, const std::string& destination);
    // The series folder of the record with these keys (that record current;
    // records of status "3" do not count), or "".
    std::string FindSeries(const std::string& patientId, const std::string& studyUid, const std::string& seriesUid);
    // The text without apostrophes and grave accents.
    static std::string EscapeQuotes(const std::string& text);

    // Called with the older folder after its files were listed, just before
    // they are moved (tests change the folders there).
    std::function<void(const std::string& folder)> FBeforeMove;

    // Why the last merge did not happen ("" when it did or was not needed).
    const std::string& LastError() const { return FLastError; }

private:
    TiaFileManager FFileManager;
    TabIniDataSet* FTable = nullptr;
    std::string FDatabaseRoot;
    std::string FLastError;
};
