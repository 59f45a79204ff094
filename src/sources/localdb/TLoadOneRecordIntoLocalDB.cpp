/*
 * Takes a received folder into the local database. ImportFolder reads the folder into a patient
 * list, moves it under a new name in the database folder, and then has AddSeriesRecord describe it
 * in the series table. The list is filled before the move, so file names taken from it are reduced
 * to their last component and joined to the new folder. Only the first series of the first study
 * of the first patient supplies the record's texts, while the file count covers the whole list.
 * Failures are told through FLastError.
 */
#include "sources/localdb/TLoadOneRecordIntoLocalDB.h"

#include <cstdio>
#include <filesystem>
#include <map>

#include "dicom/files/TanDicomFileObject.h"
#include "platform/AnsiCodePage.h"
#include "records/filesets/TanDicomFileSet.h"
#include "records/patients/TabPatientList.h"
#include "sources/localdb/LocalDBPaths.h"
#include "sources/localdb/TabIniDataSet.h"

namespace {

// Accepts both separators, so a name such as "SUB\IM1" is cut to "IM1" as well; the sub-folder is
// lost.
std::string BaseName(const std::string& id)
{
    const std::size_t at = id.find_last_of("\\/");
    return at == std::string::npos ? id : id.substr(at + 1);
}

// DICOM pads texts to an even length with a blank or a NUL, so both are taken off the end, but
// only blanks off the front.
std::string Trimmed(std::string text)
{
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.pop_back();
    while (!text.empty() && text.front() == ' ') text.erase(0, 1);
    return text;
}

// Older files write a date "yyyy.mm.dd"; it is read as the DICOM form.
std::string WithoutOldDateDots(const std::string& date)
{
    // "2024.03.05" becomes "20240305"; any text of another length or without dots at these two
    // places passes unchanged.
    if (date.size() == 10 && date[4] == '.' && date[7] == '.') return date.substr(0, 4) + date.substr(5, 2) + date.substr(8, 2);
    return date;
}

}  // namespace

TLoadOneRecordIntoLocalDB::TLoadOneRecordIntoLocalDB()
{
    FLog.FLogName = "LocalDB";
    FLog.FFileCount = 10000;
}

void TLoadOneRecordIntoLocalDB::SetErrorFolders(const std::string& archiveErrors, const std::string& errorFiles)
{
    FArchiveErrors = archiveErrors;
    FErrorFiles = errorFiles;
}

// DICOMDIR and the statistics file are written into the folder while it is still at its old place,
// so they move along with it. When only FillPatientList fails, FLastError stays empty and
// ImportFolder supplies the text.
bool TLoadOneRecordIntoLocalDB::ReadFolder(const std::string& folder, TabPatientList& list)
{
    QVN_dicom::TanDicomFileSet set(FArchiveErrors);
    set.BuildFromFolder(localdb::WithSlash(folder));
    if (!set.SaveDicomDir() || !set.SaveStatInfo()) {
        FLastError = "\"" + folder + "\": " + set.LastError();
        return false;
    }
    return set.FillPatientList(list);
}

std::string TLoadOneRecordIntoLocalDB::ImportFolder(const std::string& folder, const std::string& verify)
{
    FLastError.clear();
    TabPatientList list(3);
    if (!ReadFolder(folder, list) || list.FPatients.empty()) {
        if (FLastError.empty()) FLastError = "\"" + folder + "\" holds no series";
        return {};
    }
    TiaFileManager::TStringList files;
    // Measured before the move, because the files are listed under the old path. The index files
    // written by ReadFolder are already there. 1572864 bytes give 1.5.
    const double sizeMiB = double(FFileManager.ListFilesRecursive(files, localdb::WithSlash(folder))) / 1048576.0;
    // The folder is created here, not just named, so a second import within the same millisecond
    // gets another name.
    const std::string target = localdb::CreateFreeFolder(FDatabaseFolder, localdb::NowText("yymmddhhnnsszzz"));
    if (target.empty()) {
        FLastError = "cannot create a series folder in \"" + FDatabaseFolder + "\"";
        return {};
    }
    if (!FFileManager.MoveFolder(folder, target)) {
        // The target was created above only for this import; remove takes it away again while it
        // is empty.
        std::filesystem::remove(target);
        FLastError = "cannot move \"" + folder + "\" to \"" + target + "\"";
        return {};
    }
    if (!AddSeriesRecord(target, list, sizeMiB, verify)) return {};
    return target;
}

std::int32_t TLoadOneRecordIntoLocalDB::CountFiles(TabPatientList& list)
{
    std::int32_t count = 0;
    for (auto& patient : list.FPatients)
        for (auto& study : patient->FStudies)
            for (auto& series : study->FSeriesList) count += series->GetImageCount() + series->GetOtherCount();
    return count;
}

// Picks index size / 2: of five images the third, of four also the third, of one the only one. The
// other files count only when the series has no images.
std::string TLoadOneRecordIntoLocalDB::ChooseIconFile(TabPatientList& list)
{
    if (list.FPatients.empty() || list.FPatients[0]->FStudies.empty() ||
        list.FPatients[0]->FStudies[0]->FSeriesList.empty())
        return {};
    TabSeriesContainerNode& series = *list.FPatients[0]->FStudies[0]->FSeriesList[0];
    if (!series.FImages.empty())
        return BaseName(std::string(series.FImages[series.FImages.size() / 2]->FFileName.View()));
    if (!series.FFiles.empty()) return BaseName(series.FFiles[series.FFiles.size() / 2]);
    return {};
}

// Passes when every tag's text contains its expected text, compared upper-cased. A header that
// cannot be read fails the check and, when an error folder is set, leaves a copy of the file
// there; the file itself stays in the series folder.
bool TLoadOneRecordIntoLocalDB::CheckSeries(const std::string& file)
{
    QVN_dicom::TanDicomFileObject dfo;
    const std::string error = dfo.ReadHeader(file);
    if (!error.empty()) {
        FLastError = "dfo->Initialization: " + error;
        const std::string errorFolder = FErrorFiles.empty() ? std::string() : localdb::WithSlash(FErrorFiles) + "LocalDB";
        if (!errorFolder.empty()) {
            std::error_code ec;
            std::filesystem::create_directories(errorFolder, ec);
            // The free name is reserved as an empty file first, which is why the copy below has to
            // be allowed to overwrite.
            const std::string copy = localdb::CreateFreeFile(errorFolder, localdb::LastComponentOf(file));
            if (!copy.empty())
                std::filesystem::copy_file(file, copy, std::filesystem::copy_options::overwrite_existing, ec);
        }
        return false;
    }
    // Without tags the loop below would have nothing to refuse and every file would pass.
    if (FTags.empty()) return false;
    for (std::size_t i = 0; i < FTags.size(); ++i) {
        const QVN_dicom::iDDE* element = dfo.FData.Find(FTags[i]);
        const std::string value = element ? platform::AnsiUpperCase(element->GetText()) : std::string();
        const std::string expected = i < FExpected.size() ? platform::AnsiUpperCase(FExpected[i]) : std::string();
        // An element that is absent counts as an empty text. A tag without an expected text
        // passes, since an empty text is found in any other; "CT" is found in "ct chest".
        if (value.find(expected) == std::string::npos) return false;
    }
    return true;
}

bool TLoadOneRecordIntoLocalDB::AddSeriesRecord(const std::string& folder, TabPatientList& list, double sizeMiB,
                                                const std::string& verify)
{
    // ImportFolder checks only that there is a patient; the study and series levels are checked
    // here, before the references below are taken.
    if (!FTable || list.FPatients.empty() || list.FPatients[0]->FStudies.empty() ||
        list.FPatients[0]->FStudies[0]->FSeriesList.empty()) {
        FLastError = "no table or no series for \"" + folder + "\"";
        return false;
    }
    TabPatientContainerNode& patient = *list.FPatients[0];
    TabStudyContainerNode& study = *patient.FStudies[0];
    TabSeriesContainerNode& series = *study.FSeriesList[0];
    auto text = [](auto& container, int i) { return Trimmed(*container.FieldAddress(i)); };
    auto dateTime = [&](const std::string& date, const std::string& time) {
        // The outer trim removes the joining blank when the date or the time comes out empty.
        return Trimmed(FDates.FormatDate(WithoutOldDateDots(date), "dd/mm/yyyy") + " " + FDates.FormatTime(time));
    };
    const std::string now = localdb::NowText("dd/mm/yyyy hh:nn:ss");
    char size[64];
    std::snprintf(size, sizeof size, "%.3f", sizeMiB);
    const std::string icon = ChooseIconFile(list);

    std::map<std::string, std::string> v;
    // The ID must equal the folder's last component: IsSeriesFolderOf compares the two before a
    // series is edited, merged or deleted.
    v["ID"] = localdb::LastComponentOf(folder);
    v["PATIENT_ID"] = text(patient, 0);
    v["PATIENT_NAME"] = text(patient, 1);
    v["PATIENT_BIRTHDAY"] = FDates.FormatDate(WithoutOldDateDots(text(patient, 2)), "dd/mm/yyyy");
    v["PATIENT_SEX"] = text(patient, 3);
    v["STUDY_ID"] = text(study, 0);
    v["STUDY_MODALITYLIST"] = text(study, 4);
    v["STUDY_DATE_TIME"] = dateTime(text(study, 2), text(study, 3));
    v["STUDY_DESCRIPTION"] = text(study, 5);
    v["STUDY_UID"] = text(study, 1);
    v["STUDY_ACCESSNUMBER"] = text(study, 6);
    v["STUDY_REFERRINGPHYSICIAN"] = text(study, 7);
    v["SERIES_NUMBER"] = text(series, 0);
    v["SERIES_UID"] = text(series, 1);
    v["SERIES_DATE_TIME"] = dateTime(text(series, 2), text(series, 3));
    v["SERIES_MODALITY"] = text(series, 4);
    v["SERIES_COUNTFILES"] = std::to_string(CountFiles(list));
    v["SERIES_COUNTLOCALIZER"] = "0";
    // Later searches derive the series folder from this path, so it holds the full path of the
    // icon file. With no file to choose it stays empty, and the record then leads to no folder.
    v["FILE_NAME"] = icon.empty() ? std::string() : localdb::WithSlash(folder) + icon;
    v["FILE_OFFSETICON"] = "-1";
    v["CHECKED"] = "0";
    v["SIZE_SERIES"] = size;
    if (platform::AnsiUpperCase(verify) == "OLD") {
        v["RECORD_STATUS"] = "2";
        v["MEDIA_ID"] = "Backup_old";
        v["SET_RECORD_STATUS_TIME"] = now;
        v["BACKUP_DATE"] = now;
        v["VERIFY"] = "NotVerified";
    } else {
        const std::string first = series.FImages.empty()
                                      ? std::string()
                                      : localdb::WithSlash(folder) + BaseName(std::string(series.FImages[0]->FFileName.View()));
        // The check runs only when there is a first image. Failing it does not stop the import;
        // the record is written with status "0" instead of "10".
        v["RECORD_STATUS"] = !first.empty() && CheckSeries(first) ? "10" : "0";
        v["MEDIA_ID"] = "";
        v["SET_RECORD_STATUS_TIME"] = now;
        v["BACKUP_DATE"] = "";
        v["VERIFY"] = verify;
    }
    v["RECORD_DATE_TIME"] = now;
    v["SERIES_DESCRIPTION"] = text(series, 5);
    v["INSTITUTION_NAME"] = text(series, 6);
    // Cut to 20 characters, then trimmed again because the cut may leave a blank at the end.
    v["CHARSET"] = Trimmed(text(series, 7).substr(0, 20));

    TabIniDataSet::TRecord values;
    for (const std::string& column : FTable->GetColumns()) {
        auto found = v.find(column);
        // The values must follow the table's own column order. A column not filled above is
        // written empty, and an entry for which the table has no column is dropped.
        values.push_back(found == v.end() ? std::string() : found->second);
    }
    if (!FTable->WriteRecord(values)) {
        FLastError = FTable->LastError();
        return false;
    }
    if (FLogOn)
        FLog.Write("Add into LocalDB:", 1,
                   "Patient ID = " + v["PATIENT_ID"] + "   Patient = " + v["PATIENT_NAME"] + "   Count Files = " +
                       v["SERIES_COUNTFILES"] + "   Modality = " + v["SERIES_MODALITY"] + "   Path = " + folder);
    return true;
}
