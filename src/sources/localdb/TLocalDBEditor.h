// Changes the local database on the user's behalf: rewrites the patient and
// study data of series in every file of their folders and in their records,
// and deletes series with their folders and records.
//
// A series is found by its record's ID; its folder is the folder of the
// record's FILE_NAME and is used only when it lies strictly inside the
// database root and is named as the ID. Rewritten files get new names; an
// original goes only after its rewritten copy is saved. The folder is then
// opened beneath the database root's descriptor and its files are read,
// written, moved aside and deleted from there, never through a link, so that
// a folder swapped for a link after the check leads nowhere.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/FileDescriptor.h"
#include "records/patients/TabEditContainer.h"
#include "records/runtime/TiaFileManager.h"

class TabIniDataSet;
class TdpLogFile;

class TLocalDBEditor {
public:
    // The seven edit texts by index (the birth date in DICOM date form or
    // "dd/mm/yyyy"). An empty text leaves that value alone.
    using TEditTexts = TabEditContainer;

    TLocalDBEditor();
    ~TLocalDBEditor();
    TLocalDBEditor(const TLocalDBEditor&) = delete;
    TLocalDBEditor& operator=(const TLocalDBEditor&) = delete;

    // Keeps the table (not owned); "".
    std::string SetDataSet(TabIniDataSet* table);
    // The folder that series folders must lie in; the table's folder when empty.
    void SetDatabaseRoot(const std::string& root) { FDatabaseRoot = root; }
    std::string DatabaseRoot() const;
    // Where the file-set rebuild moves refused files and where files that can't
    // be read or saved go.
    void SetErrorFolders(const std::string& archiveErrors, const std::string& errorFiles);
    // Where failures are reported; not owned, may be null.
    void SetLog(TdpLogFile* log) { FLog = log; }

    void EditSeries(const std::vector<std::string>& ids, const TEditTexts& texts);
    void DeleteSeries(const std::vector<std::string>& ids);

    // Makes the record of the ID current and gives its series folder (the
    // folder of FILE_NAME); "" when there is no such record or folder.
    std::string FindSeriesFolder(const std::string& id);
    // The series folder of the ID when it may be changed, with every link
    // resolved: the folder to act on; "" (with a logged reason) otherwise.
    // `recorded` receives the folder as the record gives it.
    std::string ConfinedSeriesFolder(const std::string& id, std::string* recorded = nullptr);
    void EditSeriesFolder(const std::string& id, const std::string& folder, const TEditTexts& texts);
    void RewriteFiles(const std::string& folder, const TEditTexts& texts);
    // Takes the set's own files ("DICOMDIR", "StatInfo.dat", "Lumeda.dat" ...)
    // and names holding "DICOMDIR" or "STATINFO.DAT" out of the list; they are
    // not rewritten.
    void RemoveIndexFiles(TiaFileManager::TStringList& files);
    bool RebuildFileSet(const std::string& folder);
    // Rewrites the record of the ID (found again first) with the non-empty texts.
    bool RewriteRecord(const std::string& id, const TEditTexts& texts);
    // Rewrites one file; false when it was moved aside (or left) unchanged.
    bool RewriteFile(const std::string& path, const TEditTexts& texts);
    // The same for the file `name` of the folder open as `folderFd` (`path`
    // names it in reports): read, saved under a new name and deleted from
    // that descriptor, never through a link.
    bool RewriteEntry(int folderFd, const std::string& name, const std::string& path, const TEditTexts& texts);

    // Called by RewriteFiles with the folder after its files were listed,
    // just before they are rewritten (tests change the folders there).
    std::function<void(const std::string& folder)> FBeforeRewrite;

    // The file operations of the edits and deletes.
    TiaFileManager& FileManager() { return FFileManager; }

    // Texts of the failures not yet taken, oldest first (also sent to the log).
    const std::vector<std::string>& Reports() const { return FReports; }
    // Hands the texts over and forgets them.
    std::vector<std::string> TakeReports() { return std::exchange(FReports, {}); }

private:
    void Report(const std::string& location, const std::string& message);
    void MoveAside(int folderFd, const std::string& name, const std::string& path);
    // `shown` names the folder in the report.
    bool RebuildFileSet(const std::string& folder, const std::string& shown);
    // The series folder opened beneath the database root, no link on the way.
    platform::FileDescriptor OpenSeriesFolder(const std::string& folder) const;

    TiaFileManager FFileManager;
    TabIniDataSet* FTable = nullptr;
    std::string FDatabaseRoot;
    std::string FArchiveErrors;
    std::string FErrorFiles;
    TdpLogFile* FLog = nullptr;
    std::vector<std::string> FReports;
};
