#pragma once
// The gate of the local database: queries answer from its series table (one
// patient, study and series per matching record), reads come from the
// series folders under the database's folder, and edits and deletes go
// through the local-database editor, each answered with a new query reply
// for the same request id.
//
// The database root is the table's folder: reads are served only from files
// under it, and the editor changes or deletes only series folders strictly
// inside it that are named as their record's ID. Whatever the editor refuses
// or fails at is logged; such a series and its record stay as they were.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "records/patients/TabEditContainer.h"
#include "sources/localdb/TabLocalDBFolders.h"
#include "sources/clients/TsgBasisLocalGate.h"

class TabIniDataSet;
class TLocalDBEditor;

class TsgLocalDBGate : public TsgBasisLocalGate {
public:
    using EditTexts = std::unique_ptr<TabEditContainer>;
    using Names = std::vector<std::string>;

    static constexpr const char* kOpenFailedText = "Can't open local database: ";

    TsgLocalDBGate();
    ~TsgLocalDBGate() override;

    // Keeps the table's path, opens the table on it and binds the editor to
    // it; "" when the table names its columns, else kOpenFailedText followed
    // by the path. The table's folder becomes the root either way.
    std::string Open(const std::string& path);
    const std::string& DatabasePath() const { return FDatabasePath; }
    // The folders the editor moves failing files to (none until set: such
    // files then stay, logged).
    void SetFolders(const TabLocalDBFolders& folders);

    // The records that meet the filters as a patient tree (dates in the
    // filters as "dd/mm/yyyy"); an empty list without filters or records.
    void Query(std::uint32_t requestId, Filters filters) override;
    void ReadFile(std::uint32_t requestId, const std::string& path) override;
    // Flag byte 0 with every range.
    void ReadFileRange(std::uint32_t requestId, const std::string& path, std::uint64_t offset,
                       std::uint64_t size) override;
    // The rows of the whole file read; empty rows when it cannot be read.
    void ReadHeaderInfo(std::uint32_t requestId, const std::string& path) override;

    // The series named by their folder names (their records' IDs) rewritten
    // with the non-empty texts, then the query of the filters replied.
    void EditSeries(std::uint32_t requestId, const Names& names, EditTexts texts, Filters filters);
    // The series deleted with their folders and records, then the query of
    // the filters replied.
    void DeleteSeries(std::uint32_t requestId, const Names& names, Filters filters);

    TabIniDataSet& Table() { return *FTable; }
    TLocalDBEditor& Editor() { return *FEditor; }

private:
    PatientList RunQuery(Filters filters);
    // Sends the editor's reports not yet sent to the sources' log.
    void ForwardReports();

    std::string FDatabasePath;
    std::unique_ptr<TabIniDataSet> FTable;
    std::unique_ptr<TLocalDBEditor> FEditor;
    bool FEditorBound = false;
};
