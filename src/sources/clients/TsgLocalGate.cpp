/*
 * Answers queries from a folder's DICOMDIR and serves reads of files under that folder. While a
 * query fills its list, it collects the file ID and instance of each image listed; KeepInstances
 * stores them and returns the token put into the list. Reads pass such a token to the base class's
 * read methods. RecordsAtRoot and RecordsStamp let the base class ask for the records and the
 * file's status as they are at that moment. Open must come first, as it sets the root used
 * throughout.
 */
#include "sources/clients/TsgLocalGate.h"

#include "dicom/files/TanDicomFileObject.h"
#include "platform/FileIdPath.h"
#include "platform/FileStamp.h"
#include "records/filesets/TanDicomFileSet.h"
#include "records/patients/TabConvertDateTimeDicomLibrary.h"
#include "records/patients/TabPatientListTools.h"
#include "sources/protocol/NetworkLog.h"
#include "viewer/TabSourceDicomFileManagerBasis.h"

namespace {

const char* const kDicomDir = "DICOMDIR";

}  // namespace

std::string TsgLocalGate::Open(const std::string& folder)
{
    SetRoot(folder);
    FDicomDirPath = Root() + kDicomDir;
    return std::string();
}

std::string TsgLocalGate::FindDicomDir() const
{
    // Looked up again for every query: the folder may have changed, or be
    // another disc in the same drive, since the last one.
    const auto found = platform::FileIdToPath(Root(), kDicomDir);
    // When nothing is found the plain path is returned all the same, so that the open that follows
    // fails with a path to log and to show in FUnopenedDicomDir.
    return found ? *found : FDicomDirPath;
}

std::string TsgLocalGate::FilterDate(const std::string& text)
{
    if (text.empty()) return text;
    const TabConvertDateTimeDicomLibrary converter;
    // A zero from DateOfDisplayText marks a text that is no date. Dropping the bound widens the
    // query instead of leaving it without matches.
    if (converter.DateOfDisplayText(text) == 0) {
        netlog::Report("local source: filter date \"" + text + "\" is no date; no bound");
        return std::string();
    }
    // For example, "05/03/2021" becomes "20210305".
    return converter.FormatDate(text, "yyyymmdd");
}

void TsgLocalGate::Query(std::uint32_t requestId, Filters filters)
{
    auto list = std::make_unique<TabPatientList>(3);
    if (filters) {
        // The two bounds are rewritten one by one, so a bad date in one leaves the other in force.
        // This has to precede the fill, which reads the fields.
        for (const std::int32_t index : {TabFiltersContainer::kStudyDateFrom, TabFiltersContainer::kStudyDateTo}) {
            TabStringFieldString* field = filters->GetField(index);
            field->SetText(FilterDate(field->GetText()));
        }
    }
    if (WaitForVolume()) {
        const std::string dicomDir = FindDicomDir();
        QVN_dicom::TanDicomFileSet set;
        if (set.OpenDicomDir(dicomDir)) {
            // Each image file listed must hold the instance its record
            // names: the list's reads are refused rather than served from
            // files that are not its own.
            Instances instances;
            // Set before the fill, during which the pairs are gathered; KeepInstances may only run
            // once the fill is over and the vector complete.
            set.OnImageListed = [&instances](const std::string& fileId, const std::string& instance) {
                instances.emplace_back(fileId, instance);
            };
            if (filters) set.FillPatientListFiltered(*list, *filters);
            else set.FillPatientList(*list);
            list->FInstancesToken = KeepInstances(instances);
        } else {
            netlog::Report("local source: \"" + dicomDir + "\" does not open: " + set.LastError());
            list->FUnopenedDicomDir = dicomDir;
        }
    } else {
        // The volume did not become readable, so no lookup is tried and the fixed path is named.
        list->FUnopenedDicomDir = FDicomDirPath;
    }
    filters.reset();
    // Display form comes last: the filters used in the fill hold their dates as "yyyymmdd".
    TabPatientListTools().ConvertDatesTimes(*list);
    ReplyQuery(requestId, std::move(list));
}

bool TsgLocalGate::RecordsAtRoot(Instances& records) const
{
    QVN_dicom::TanDicomFileSet set;
    // False tells a DICOMDIR that does not open from one that opens and lists no images, which
    // gives true with nothing added.
    if (!set.OpenDicomDir(FindDicomDir())) return false;
    set.ForEachImage([&records](const std::string& fileId, const std::string& instance) {
        records.emplace_back(fileId, instance);
    });
    return true;
}

platform::FileStamp TsgLocalGate::RecordsStamp() const
{
    // Without a regular file there, the result is a default stamp instead of a failure.
    return platform::StampOfRegularFile(FindDicomDir()).value_or(platform::FileStamp());
}

void TsgLocalGate::ReadFile(std::uint32_t requestId, const std::string& path, const std::string& list)
{
    ReplyFile(requestId, ReadWholeFile(path, list));
}

void TsgLocalGate::ReadFileRange(std::uint32_t requestId, const std::string& path, std::uint64_t offset,
                                 std::uint64_t size, const std::string& list, bool another)
{
    bool orderChanged = false, changed = false;
    // ReadRangeOfAnother reports no change of byte order, so orderChanged stays false on that
    // branch.
    Buffer bytes = another ? ReadRangeOfAnother(path, size, offset, list, &changed)
                           : ReadRange(path, size, offset, list, &orderChanged, &changed);
    // If both marks are set, the byte order wins, since it is tested first.
    ReplyFileRange(requestId, std::move(bytes),
                   orderChanged ? TabSourceDicomFileManagerBasis::kByteOrderChanged
                   : changed    ? TabSourceDicomFileManagerBasis::kFileChanged
                                : 0);
}

void TsgLocalGate::ReadHeaderInfo(std::uint32_t requestId, const std::string& path, const std::string& list)
{
    auto rows = std::make_unique<QVN_dicom::TanDicomFileObjectInfo>();
    // The header window of the file read as any other read, then parsed.
    const Buffer bytes = ReadRange(path, QVN_dicom::TanDicomFileObject::kHeaderWindow, 0, list);
    QVN_dicom::TanDicomFileObject file;
    if (bytes->FSize > 0 && file.ReadBytes(bytes->FBuffer, bytes->FSize, path, true, false).empty()) file.Dump(*rows);
    ReplyHeaderInfo(requestId, std::move(rows));
}
