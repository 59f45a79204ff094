#include "sources/localdb/TCheckLocalDBForSeries.h"

#include <fcntl.h>

#include <filesystem>

#include "platform/FileDescriptor.h"

#include "records/patients/TabPatientList.h"
#include "sources/localdb/LocalDBPaths.h"
#include "sources/localdb/TabIniDataSet.h"

std::string TCheckLocalDBForSeries::EscapeQuotes(const std::string& text)
{
    std::string out;
    for (char c : text)
        if (c != '\'' && c != '`') out += c;
    return out;
}

std::string TCheckLocalDBForSeries::FindSeries(const std::string& patientId, const std::string& studyUid,
                                               const std::string& seriesUid)
{
    if (!FTable) return {};
    FTable->ClearConditions();
    FTable->AddCondition("PATIENT_ID", "=", EscapeQuotes(patientId));
    FTable->AddCondition("STUDY_UID", "=", EscapeQuotes(studyUid));
    FTable->AddCondition("SERIES_UID", "=", EscapeQuotes(seriesUid));
    FTable->AddCondition("RECORD_STATUS", "!=", "3");
    FTable->ApplyConditions();
    if (FTable->GetRecordCount() == 0) return {};
    FTable->First();
    const std::string folder = localdb::FolderOf(FTable->GetValue("FILE_NAME"));
    return folder.empty() ? std::string() : localdb::WithSlash(folder);
}

void TCheckLocalDBForSeries::CheckSeries(TabSeriesContainerNode& series, const std::string& destination)
{
    FLastError.clear();
    std::string patientId, studyUid;
    if (series.FStudy) {
        studyUid = *series.FStudy->FieldAddress(1);
        if (series.FStudy->FPatient) patientId = *series.FStudy->FPatient->FieldAddress(0);
    }
    const std::string recorded = FindSeries(patientId, studyUid, *series.FieldAddress(1));
    if (recorded.empty()) return;
    const std::string id = FTable->GetValue("ID");
    // Files are moved from, and the folder deleted at, the folder that was checked.
    std::string resolved;
    if (!localdb::IsSeriesFolderOf(recorded, FDatabaseRoot, id, &FLastError, &resolved)) return;
    const std::string older = localdb::WithSlash(resolved);

    TiaFileManager::TStringList files;
    FFileManager.ListFilesRecursive(files, older);
    if (FBeforeMove) FBeforeMove(older);
    // The older folder opened beneath the database root by the path that was
    // checked, its files moved from that descriptor: a folder put in the place
    // of one on the way (a link among them) stops the move instead of leading
    // out of the database.
    std::error_code ec;
    const std::filesystem::path realRoot = std::filesystem::canonical(FDatabaseRoot, ec);
    const platform::FileDescriptor root = platform::OpenFolder(ec ? std::string() : realRoot.string());
    platform::FileDescriptor folder;
    if (root.IsOpen())
        folder = platform::OpenBeneath(root.Get(), std::filesystem::path(resolved).lexically_relative(realRoot).string(),
                                       O_RDONLY | O_DIRECTORY, platform::LinksBeneath::None);
    if (!folder.IsOpen()) {
        FLastError = "\"" + older + "\" changed since it was checked; the older copy stays";
        return;
    }
    bool allMoved = true;
    for (const std::string& file : files) {
        // Sub-folders keep their place under the destination.
        const std::string relative = file.substr(older.size());
        const std::string subfolder = localdb::FolderOf(relative);
        const std::string target = subfolder.empty() ? destination : localdb::WithSlash(destination) + subfolder;
        if (localdb::MoveToFreeNameAt(folder.Get(), relative, target).empty()) allMoved = false;
    }
    if (!allMoved) {
        FLastError = "\"" + older + "\": not every file could be moved; the older copy stays";
        return;
    }
    FFileManager.FDeleteRoots = {FDatabaseRoot};
    FFileManager.DeleteFolder(older);
    FFileManager.FDeleteRoots.clear();
    // The merged files now belong to the new record.
    if (FindSeries(patientId, studyUid, *series.FieldAddress(1)) == recorded) FTable->DeleteCurrent();
}
