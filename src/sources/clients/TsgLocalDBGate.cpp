/*
 * Answers queries from a series table, serves reads from files beneath the table's folder, and has
 * an editor carry out edits and deletes. RunQuery ends all three of Query, EditSeries and
 * DeleteSeries, so a change is answered from the same table the editor works on. Open sets the
 * root for the reads and binds the editor to the table. As long as no open has succeeded, edits
 * and deletes only log a line, yet their query is still replied.
 */
#include "sources/clients/TsgLocalDBGate.h"

#include <filesystem>

#include "dicom/files/TanDicomFileObject.h"
#include "platform/MappedFile.h"
#include "sources/localdb/LocalDBPaths.h"
#include "sources/localdb/LocalDBQuery.h"
#include "sources/localdb/TLocalDBEditor.h"
#include "sources/localdb/TabIniDataSet.h"
#include "sources/protocol/NetworkLog.h"

TsgLocalDBGate::TsgLocalDBGate()
    : FTable(std::make_unique<TabIniDataSet>()), FEditor(std::make_unique<TLocalDBEditor>())
{
}

TsgLocalDBGate::~TsgLocalDBGate() = default;

std::string TsgLocalDBGate::Open(const std::string& path)
{
    FDatabasePath = path;
    // The root as the editor takes it: the table's folder, absolute.
    std::error_code ec;
    // With "/home/u" as working directory, "db/./series.ini" becomes "/home/u/db/series.ini", so a
    // later change of working directory does not move the root. The error-code form gives an empty
    // path on failure instead of throwing.
    const std::string table = std::filesystem::absolute(path, ec).lexically_normal().string();
    SetRoot(localdb::FolderOf(table));
    if (!FTable->Open(path)) return kOpenFailedText + path;
    // The editor borrows the table by plain pointer. FEditor is declared after FTable and so is
    // destroyed first; keep that order.
    FEditor->SetDataSet(FTable.get());
    FEditor->SetDatabaseRoot(localdb::FolderOf(table));
    FEditorBound = true;
    return std::string();
}

void TsgLocalDBGate::SetFolders(const TabLocalDBFolders& folders)
{
    FEditor->SetErrorFolders(folders.archiveErrors, folders.errorFiles);
}

TsgLocalDBGate::PatientList TsgLocalDBGate::RunQuery(Filters filters)
{
    auto list = std::make_unique<TabPatientList>(0);
    // Null filters give an empty list here, whereas TsgLocalGate then lists the whole file set.
    if (!filters) return list;
    // The filters reach the tree only through the table, so this must run before BuildPatientTree.
    localdb::ApplyFilters(*FTable, *filters);
    filters.reset();
    localdb::BuildPatientTree(*FTable, *list);
    return list;
}

void TsgLocalDBGate::Query(std::uint32_t requestId, Filters filters)
{
    ReplyQuery(requestId, RunQuery(std::move(filters)));
}

void TsgLocalDBGate::ReadFile(std::uint32_t requestId, const std::string& path)
{
    ReplyFile(requestId, ReadWholeFile(path));
}

void TsgLocalDBGate::ReadFileRange(std::uint32_t requestId, const std::string& path, std::uint64_t offset,
                                   std::uint64_t size)
{
    // ReadRange takes the size before the offset, the reverse of this method's own order.
    ReplyFileRange(requestId, ReadRange(path, size, offset), 0);
}

void TsgLocalDBGate::ReadHeaderInfo(std::uint32_t requestId, const std::string& path)
{
    auto rows = std::make_unique<QVN_dicom::TanDicomFileObjectInfo>();
    // The file opened as any other read (beneath the root, no link
    // followed), mapped and parsed whole.
    if (WaitForVolume(path)) {
        // Each test guards the next, and ReadBytes reports success with an empty text. Whichever
        // fails, the rows stay empty and are still sent.
        const platform::FileDescriptor fd = OpenChecked(path);
        platform::MappedFile bytes;
        QVN_dicom::TanDicomFileObject file;
        if (fd.IsOpen() && bytes.OpenDescriptor(fd.Get()) && bytes.Size() > 0 &&
            file.ReadBytes(bytes.Data(), bytes.Size(), path, false, false).empty())
            file.Dump(*rows);
    }
    ReplyHeaderInfo(requestId, std::move(rows));
}

void TsgLocalDBGate::EditSeries(std::uint32_t requestId, const Names& names, EditTexts texts, Filters filters)
{
    if (!FEditorBound)
        netlog::Report("local database: \"" + FDatabasePath + "\" is not open; nothing edited");
    else if (texts)
        FEditor->EditSeries(names, *texts);
    texts.reset();
    ForwardReports();
    // Run after the editor, so that the list shows the table as the edit left it.
    ReplyQuery(requestId, RunQuery(std::move(filters)));
}

void TsgLocalDBGate::DeleteSeries(std::uint32_t requestId, const Names& names, Filters filters)
{
    if (!FEditorBound)
        netlog::Report("local database: \"" + FDatabasePath + "\" is not open; nothing deleted");
    else
        FEditor->DeleteSeries(names);
    // The editor's reports are logged before the reply goes out, as for edits.
    ForwardReports();
    ReplyQuery(requestId, RunQuery(std::move(filters)));
}

void TsgLocalDBGate::ForwardReports()
{
    // Taken, not kept: the gate lives as long as the program, and every
    // failed file of every edit adds a text.
    for (const std::string& report : FEditor->TakeReports()) netlog::Report("local database: " + report);
}
