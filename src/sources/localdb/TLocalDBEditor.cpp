#include "sources/localdb/TLocalDBEditor.h"

#include <unistd.h>

#include <cstdint>
#include <filesystem>

#include "dicom/encoding/TanDDEFactory.h"
#include "dicom/files/TanDicomFileObject.h"
#include "platform/AnsiCodePage.h"
#include "records/filesets/TanDicomFileSet.h"
#include "records/patients/TabConvertDateTimeDicomLibrary.h"
#include "records/runtime/TdpLogFile.h"
#include "sources/localdb/LocalDBPaths.h"
#include "sources/localdb/TabIniDataSet.h"

using QVN_dicom::TanDDEFactory;
using QVN_dicom::TanDicomFileObject;

namespace {

// The edited elements in tag order with the index of their edit text.
struct EditedElement {
    std::uint16_t group;
    std::uint16_t element;
    int text;
};
constexpr EditedElement kEdited[] = {
    {0x0008, 0x0050, 5},  // accession number
    {0x0008, 0x0090, 4},  // referring physician
    {0x0008, 0x1030, 6},  // study description
    {0x0010, 0x0010, 0},  // patient name
    {0x0010, 0x0020, 1},  // patient ID
    {0x0010, 0x0030, 2},  // birth date
    {0x0010, 0x0040, 3},  // sex
};

bool AllEmpty(const TLocalDBEditor::TEditTexts& texts)
{
    for (std::int32_t i = 0; i < texts.GetCount(); ++i)
        if (!texts.FieldByIndex(i)->empty()) return false;
    return true;
}

}  // namespace

TLocalDBEditor::TLocalDBEditor() = default;

TLocalDBEditor::~TLocalDBEditor() = default;

std::string TLocalDBEditor::SetDataSet(TabIniDataSet* table)
{
    FTable = table;
    return {};
}

std::string TLocalDBEditor::DatabaseRoot() const
{
    if (!FDatabaseRoot.empty()) return FDatabaseRoot;
    if (!FTable) return {};
    std::error_code ec;
    return localdb::FolderOf(std::filesystem::absolute(FTable->GetFilePath(), ec).lexically_normal().string());
}

void TLocalDBEditor::SetErrorFolders(const std::string& archiveErrors, const std::string& errorFiles)
{
    FArchiveErrors = archiveErrors;
    FErrorFiles = errorFiles;
}

void TLocalDBEditor::Report(const std::string& location, const std::string& message)
{
    FReports.push_back(location + ": " + message);
    if (FLog) FLog->Write(location, 1, message);
}

void TLocalDBEditor::EditSeries(const std::vector<std::string>& ids, const TEditTexts& texts)
{
    for (const std::string& id : ids) {
        const std::string folder = ConfinedSeriesFolder(id);
        if (!folder.empty()) EditSeriesFolder(id, folder, texts);
    }
}

void TLocalDBEditor::DeleteSeries(const std::vector<std::string>& ids)
{
    for (const std::string& id : ids) {
        std::string recorded;
        const std::string folder = ConfinedSeriesFolder(id, &recorded);
        if (folder.empty()) continue;
        FFileManager.FDeleteRoots = {DatabaseRoot()};
        const bool deleted = FFileManager.DeleteFolder(folder);
        FFileManager.FDeleteRoots.clear();
        std::error_code ec;
        if (!deleted && std::filesystem::exists(folder, ec)) {
            Report("DeleteSeries", "cannot delete \"" + folder + "\"; the record stays");
            continue;
        }
        // Queries may have moved the cursor meanwhile: find the record again.
        if (FindSeriesFolder(id) != recorded || !FTable->DeleteCurrent())
            Report("DeleteSeries", "the record \"" + id + "\" could not be erased");
    }
}

std::string TLocalDBEditor::FindSeriesFolder(const std::string& id)
{
    if (!FTable) return {};
    FTable->ClearConditions();
    FTable->AddCondition("ID", "=", id);
    FTable->ApplyConditions();
    if (FTable->GetRecordCount() == 0) return {};
    FTable->First();
    // The condition compares upper-cased; the ID must match exactly.
    if (FTable->GetValue("ID") != id) return {};
    const std::string file = FTable->GetValue("FILE_NAME");
    return localdb::FolderOf(file);
}

std::string TLocalDBEditor::ConfinedSeriesFolder(const std::string& id, std::string* recorded)
{
    const std::string folder = FindSeriesFolder(id);
    if (recorded) *recorded = folder;
    if (folder.empty()) return {};
    std::string reason, resolved;
    if (!localdb::IsSeriesFolderOf(folder, DatabaseRoot(), id, &reason, &resolved)) {
        Report("LocalDB", "series \"" + id + "\" left unchanged: " + reason);
        return {};
    }
    return resolved;
}

void TLocalDBEditor::EditSeriesFolder(const std::string& id, const std::string& folder, const TEditTexts& texts)
{
    if (AllEmpty(texts)) return;
    RewriteFiles(folder, texts);
    RewriteRecord(id, texts);
}

void TLocalDBEditor::RemoveIndexFiles(TiaFileManager::TStringList& files)
{
    std::erase_if(files, [](const std::string& path) {
        const std::string name = localdb::LastComponentOf(path);
        const std::string upper = platform::AnsiUpperCase(name);
        return QVN_dicom::TanDicomFileSet::IsFileSetFile(name) || upper.find("DICOMDIR") != std::string::npos ||
               upper.find("STATINFO.DAT") != std::string::npos;
    });
}

void TLocalDBEditor::MoveAside(const std::string& path)
{
    if (localdb::MoveToFreeName(path, FErrorFiles).empty())
        Report("LocalDB", "\"" + path + "\" stays where it is: it cannot be moved to \"" + FErrorFiles + "\"");
}

bool TLocalDBEditor::RewriteFile(const std::string& path, const TEditTexts& texts)
{
    TanDicomFileObject dfo;
    const std::string error = dfo.ReadFile(path);
    if (!error.empty()) {
        Report("dfo->Initialization", error);
        MoveAside(path);
        return false;
    }
    TanDDEFactory factory(dfo.GetTransferSyntaxType());
    TabConvertDateTimeDicomLibrary dates;
    for (const EditedElement& e : kEdited) {
        std::string text = *texts.FieldByIndex(e.text);
        if (text.empty()) continue;
        // A date element holds the DICOM form, whichever form the text came in.
        if (e.group == 0x0010 && e.element == 0x0030) text = dates.FormatDate(text, "yyyymmdd");
        const std::uint32_t tag = (std::uint32_t(e.group) << 16) | e.element;
        if (QVN_dicom::iDDE* element = dfo.FData.Find(tag)) {
            element->SetText(text);
            continue;
        }
        QVN_dicom::iDDE* made = factory.Get() ? factory.Get()->NewElement(e.group, e.element, {text}) : nullptr;
        if (!made || !dfo.FData.InsertSorted(made)) {
            delete made;
            Report("dfo->edit", "cannot add an element to \"" + path + "\"");
            MoveAside(path);
            return false;
        }
    }
    const std::string target = localdb::CreateFreeFile(localdb::FolderOf(path), localdb::NowText("yyyymmddhhnnsszzz"));
    if (target.empty() || !dfo.Save(target)) {
        if (!target.empty()) ::unlink(target.c_str());
        Report("dfo->save", "Cannot save file " + path + (target.empty() ? std::string() : ": " + dfo.GetSaveError()));
        MoveAside(path);
        return false;
    }
    TiaFileManager::DeleteFile(path);
    return true;
}

void TLocalDBEditor::RewriteFiles(const std::string& folder, const TEditTexts& texts)
{
    TiaFileManager::TStringList files;
    FFileManager.ListFilesRecursive(files, localdb::WithSlash(folder));
    RemoveIndexFiles(files);
    for (std::string path : files) {
        while (!path.empty() && path.front() == ' ') path.erase(0, 1);
        while (!path.empty() && path.back() == ' ') path.pop_back();
        RewriteFile(path, texts);
    }
    RebuildFileSet(folder);
}

bool TLocalDBEditor::RebuildFileSet(const std::string& folder)
{
    QVN_dicom::TanDicomFileSet set(FArchiveErrors);
    set.BuildFromFolder(localdb::WithSlash(folder));
    const bool saved = set.SaveDicomDir() && set.SaveStatInfo();
    if (!saved) Report("LocalDB", "cannot rebuild the file set of \"" + folder + "\": " + set.LastError());
    return saved;
}

bool TLocalDBEditor::RewriteRecord(const std::string& id, const TEditTexts& texts)
{
    if (FindSeriesFolder(id).empty()) {
        Report("LocalDB", "the record \"" + id + "\" is gone; it is not rewritten");
        return false;
    }
    TabConvertDateTimeDicomLibrary dates;
    TabIniDataSet::TRecord values;
    for (const std::string& column : FTable->GetColumns()) {
        std::string value = FTable->GetValue(column);
        auto take = [&](int index) {
            const std::string& text = *texts.FieldByIndex(index);
            if (!text.empty()) value = text;
        };
        if (column == "PATIENT_ID") take(1);
        else if (column == "PATIENT_NAME") take(0);
        else if (column == "PATIENT_BIRTHDAY") {
            const std::string& birth = *texts.FieldByIndex(TabEditContainer::kBirthDate);
            if (!birth.empty()) value = dates.FormatDate(birth, "dd/mm/yyyy");
        }
        else if (column == "PATIENT_SEX") take(3);
        else if (column == "STUDY_DESCRIPTION") take(6);
        else if (column == "STUDY_ACCESSNUMBER") take(5);
        else if (column == "STUDY_REFERRINGPHYSICIAN") take(4);
        values.push_back(std::move(value));
    }
    if (!FTable->ReplaceCurrent(values)) {
        Report("LocalDB", "the record \"" + id + "\" could not be rewritten: " + FTable->LastError());
        return false;
    }
    return true;
}
