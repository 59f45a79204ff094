/*
 * Grows a DICOMDIR's record tree file by file and fills in its offsets on saving. AddFile reads a
 * header and hands it to AddFileObject, which checks it, finds or adds patient, study and series,
 * and places the instance record. Both return an error text, empty on success, and the checks come
 * before the tree is changed. FIndex serves the lookups and must be told of every record inserted
 * or replaced here. Files that lose to another of the same SOP instance are noted in FDisplaced.
 */
#include "records/filesets/TanGeneralDirectoryInfo.h"

#include <new>
#include <string>

#include "dicom/elements/TanDDESet.h"
#include "dicom/elements/TanFileDateTime.h"
#include "dicom/elements/TanStr2Int.h"
#include "dicom/elements/UIDGreater.h"
#include "dicom/encoding/iDDEFactory.h"
#include "dicom/files/TanDicomFileObject.h"
#include "platform/FileIdPath.h"
#include "records/patients/DicomTimeOfDay.h"
#include "records/patients/TabPatientList.h"
#include "records/patients/TabTextTrim.h"
#include "records/images/TanReestrSOPClassUID.h"

namespace QVN_dicom {

namespace {

iDDE* NewZero(std::uint16_t element)
{
    iDDE* e = DirectoryFactory().NewElement(0x0004, element, {0u});
    if (!e) throw std::bad_alloc();
    return e;
}

// Takes the element with `tag` out of the data set, or makes it with 0.
iDDE* TakeOrMake(TanDicomFileObject& file, std::uint16_t element)
{
    // 0x1200 becomes tag 0x00041200. Extracting removes the element from the data set, and the
    // caller then owns it.
    const int at = file.FData.IndexOf(0x00040000u | element);
    iDDE* e = nullptr;
    if (at >= 0) file.FData.Extract(at, e);
    return e ? e : NewZero(element);
}

// The trimmed text of the data-set element with `tag`, "" without one.
std::string DataText(const TanDicomFileObject& file, std::uint32_t tag)
{
    const iDDE* e = file.FData.Find(tag);
    return e ? std::string(TrimSpaces(e->GetText())) : std::string();
}

// A count with a "," between groups of three digits: 102400 as "102,400".
std::string GroupedThousands(std::uint64_t n)
{
    std::string digits = std::to_string(n);
    // Works from the right, so an insertion does not shift the places still to come: 1234567
    // becomes 1234,567 and then 1,234,567.
    for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
    return digits;
}

// The file ID of a name relative to the file-set folder: its components
// joined by "\".
std::string FileIdOf(const std::string& fileName)
{
    std::string id = fileName;
    for (char& c : id)
        if (c == '/') c = '\\';
    return id;
}

// Must combine the same three fields as FindOrAddPatient does from a file, or a patient already in
// the tree would not be found.
std::string PatientKey(const TanDirectoryRecord& r)
{
    const auto& patient = static_cast<const TanPatientIE&>(r);
    return TabPatientContainer::Identity(patient.GetPatientID(), patient.GetPatientName(),
                                         patient.GetPatientBirthDate());
}
std::string StudyKey(const TanDirectoryRecord& r) { return static_cast<const TanStudyIE&>(r).GetStudyInstanceUID(); }
std::string SeriesKey(const TanDirectoryRecord& r) { return static_cast<const TanSeriesIE&>(r).GetSeriesInstanceUID(); }

// Last-write time of the file a file ID names under `folder`; the zero time
// when it cannot be found or read.
QVN_utility::TanFileDateTime FileTimeOf(const std::string& folder, const std::string& fileId)
{
    const auto path = platform::FileIdToPath(folder, std::string(TrimSpaces(fileId)));
    return QVN_utility::TanFileDateTime(path ? path->c_str() : nullptr);
}

}  // namespace

TanGeneralDirectoryInfo::TanGeneralDirectoryInfo()
{
    // The destructor does not run when a constructor throws, so the elements made so far are freed
    // here; FConsistency comes last and cannot be among them.
    try {
        FFirst = NewZero(0x1200);
        FLast = NewZero(0x1202);
        FConsistency = NewZero(0x1212);
    } catch (...) {
        delete FFirst;
        delete FLast;
        throw;
    }
}

TanGeneralDirectoryInfo::TanGeneralDirectoryInfo(TanDicomFileObject& file) : FRecords(file)
{
    try {
        FFirst = TakeOrMake(file, 0x1200);
        FLast = TakeOrMake(file, 0x1202);
        FConsistency = TakeOrMake(file, 0x1212);
    } catch (...) {
        delete FFirst;
        delete FLast;
        throw;
    }
}

TanGeneralDirectoryInfo::~TanGeneralDirectoryInfo()
{
    delete FFirst;
    delete FLast;
    delete FConsistency;
}

std::uint64_t TanGeneralDirectoryInfo::FirstRecordOffset(const TanDicomFileObject& file)
{
    return TanDirRecSequence::FirstRecordOffset(file);
}

void TanGeneralDirectoryInfo::PrepareToWrite(TanDicomFileObject& file)
{
    // The three elements go in with their old values; these are set below through the kept
    // pointers, once the offsets are known.
    for (iDDE* e : {FFirst, FLast, FConsistency})
        if (!file.FData.Append(e)) throw std::bad_alloc();
    // Taken after the three elements are in the data set and before the records are prepared;
    // `first` is where the first root record's item starts.
    const std::uint64_t first = FirstRecordOffset(file);
    FRecords.PrepareForWrite(file);
    // A set just written is consistent: the flag is always 0000H.
    FConsistency->SetUShort(0x0000);
    if (FRecords.IsEmpty()) {
        FFirst->SetULong(0);
        FLast->SetULong(0);
        return;
    }
    // Root sets lie behind one another. With first 400 and one set holding subtrees of 300 and 200
    // bytes, end is 900 and last 700; a further set with one of 150 gives 1050 and 900. The last
    // set that is not empty decides.
    std::uint64_t end = first;
    std::uint64_t last = 0;
    for (TanIESetBase* set : FRecords.RootSets()) {
        if (set->IsEmpty()) continue;
        end += set->SubtreeLength();
        last = end - set->Last()->SubtreeLength();
    }
    FFirst->SetULong(static_cast<std::uint32_t>(first));
    FLast->SetULong(static_cast<std::uint32_t>(last));
}

std::int64_t TanGeneralDirectoryInfo::TMToTime(std::string_view tm)
{
    return DicomTimeOfDay(tm);
}

bool TanGeneralDirectoryInfo::HasContent(const TanDicomFileObject& file)
{
    return file.FData.ByteLength() > 0;
}

std::string TanGeneralDirectoryInfo::AddFile(const std::string& folder, const std::string& fileName)
{
    const std::string fileId = FileIdOf(fileName);
    std::string path = fileName;
    // Without a folder the name is opened as given; an unresolved file ID falls back to a plain
    // join, so ReadHeader still gets a path to try.
    if (!folder.empty()) {
        const auto resolved = platform::FileIdToPath(folder, fileId);
        path = resolved ? *resolved : folder + "/" + fileName;
    }
    // InsertInstance needs the folder later to compare the write times of two files.
    FFolder = folder;
    TanDicomFileObject file;
    const std::string error = file.ReadHeader(path, false);
    if (!error.empty()) return error;
    return AddFileObject(file, fileId);
}

std::string TanGeneralDirectoryInfo::AddFileObject(TanDicomFileObject& file, const std::string& fileId)
{
    const iDDE* classUid = file.FMeta.Find(0x00020002);
    const std::string sopClass = classUid ? std::string(TrimSpaces(classUid->GetText())) : std::string();
    if (sopClass == "1.2.840.10008.1.3.10") return "The file \"" + fileId + "\" is Dicom Directory File.";
    // A header read cut at its window before its first element ended holds
    // no element, yet the file does: it is judged by its keys below, as any
    // header read cut short.
    if (!HasContent(file) && !file.IsHeaderCut()) return "A content of the file \"" + fileId + "\" is empty.";
    TanReestrSOPClassUID registry;
    registry.Classify(sopClass);
    const auto kind = static_cast<TanRecordKind>(registry.FType);
    // The registry's numbers are read as TanRecordKind values: 9 is Image and 22 is KeyObjectDoc.
    // The kinds below 9, such as Patient or Private, are not placed by the switch below.
    if (registry.FType < 9 || registry.FType > 22)
        return "Unsupported Information Entity for the file\"" + fileId + "\".";
    // The keys that tell patients' studies, series and instances apart: a
    // file without one would join, or displace, a file it has nothing to do
    // with.
    const iDDE* instanceUid = file.FMeta.Find(0x00020003);
    // `inDataSet` is false for the file meta key, whose message then never mentions the header
    // window.
    struct Key {
        const char* name;
        std::string value;
        bool inDataSet;
    };
    // The data set's keys in the order they lie in a file: the first one
    // missing is said.
    const Key keys[] = {
        {"SOP Instance UID (0008,0018)", DataText(file, 0x00080018), true},
        {"Study Instance UID (0020,000D)", DataText(file, 0x0020000D), true},
        {"Series Instance UID (0020,000E)", DataText(file, 0x0020000E), true},
        {"Media Storage SOP Instance UID (0002,0003)",
         instanceUid ? std::string(TrimSpaces(instanceUid->GetText())) : std::string(), false},
    };
    // Returning here, before the first FindOrAdd call, keeps a refused file from leaving a
    // patient, study or series without instances.
    for (const Key& key : keys) {
        if (!key.value.empty()) continue;
        // A header read that stopped at its window before the header ended
        // did not see what lies past it: the key may be there.
        const std::string within = key.inDataSet && file.IsHeaderCut()
                                       ? " within the first " + GroupedThousands(TanDicomFileObject::kHeaderWindow) +
                                             " bytes of its header read"
                                       : std::string();
        return "The file \"" + fileId + "\" has no " + key.name + within + ".";
    }

    // Each level searches the set of the parent just found, so a UID is matched within its parent
    // and not across the whole tree.
    TanPatientIE* patient = FindOrAddPatient(FRecords.FPatient, file);
    TanStudyIE* study = FindOrAddStudy(patient->FStudy, file);
    TanSeriesIE* series = FindOrAddSeries(study->FSeries, file);
    switch (kind) {
    case TanRecordKind::Image: InsertInstance(series->FImage, file, fileId); break;
    case TanRecordKind::Overlay: InsertInstance(series->FOverlay, file, fileId); break;
    case TanRecordKind::ModalityLut: InsertInstance(series->FModalityLut, file, fileId); break;
    case TanRecordKind::VoiLut: InsertInstance(series->FVoiLut, file, fileId); break;
    case TanRecordKind::Curve: InsertInstance(series->FCurve, file, fileId); break;
    case TanRecordKind::StoredPrint: InsertInstance(series->FStoredPrint, file, fileId); break;
    case TanRecordKind::RtDose: InsertInstance(series->FRtDose, file, fileId); break;
    case TanRecordKind::RtStructureSet: InsertInstance(series->FRtStructureSet, file, fileId); break;
    case TanRecordKind::RtPlan: InsertInstance(series->FRtPlan, file, fileId); break;
    case TanRecordKind::RtTreatRecord: InsertInstance(series->FRtTreatmentRecord, file, fileId); break;
    case TanRecordKind::Presentation: InsertInstance(series->FPresentation, file, fileId); break;
    case TanRecordKind::Waveform: InsertInstance(series->FWaveform, file, fileId); break;
    case TanRecordKind::SrDocument: InsertInstance(series->FSrDocument, file, fileId); break;
    case TanRecordKind::KeyObjectDoc: InsertInstance(series->FKeyObjectDoc, file, fileId); break;
    default: break;
    }
    return std::string();
}

TanPatientIE* TanGeneralDirectoryInfo::FindOrAddPatient(TanIESet<TanPatientIE>& set, TanDicomFileObject& file)
{
    const std::string name = DataText(file, 0x00100010);
    const std::string key =
        TabPatientContainer::Identity(DataText(file, 0x00100020), name, DataText(file, 0x00100030));
    if (TanDirectoryRecord* found = FIndex.Find(set, key, PatientKey)) return static_cast<TanPatientIE*>(found);
    const int count = set.Count();
    TanPatientIE* added = nullptr;
    // Sorted by name, bytewise: BAKER goes between ADAMS and CLARK. An equal name does not stop
    // the loop, so patients of one name stay in order of arrival.
    for (int i = 0; i < count && !added; ++i)
        if (set.At(i)->GetPatientName() > name) added = set.Insert(i, std::make_unique<TanPatientIE>(file));
    if (!added) added = set.Append(std::make_unique<TanPatientIE>(file));
    FIndex.Added(set, added, PatientKey);
    return added;
}

TanStudyIE* TanGeneralDirectoryInfo::FindOrAddStudy(TanIESet<TanStudyIE>& set, TanDicomFileObject& file)
{
    const std::string date = DataText(file, 0x00080020);
    const std::int64_t time = TMToTime(DataText(file, 0x00080030));
    const std::string uid = DataText(file, 0x0020000D);
    if (TanDirectoryRecord* found = FIndex.Find(set, uid, StudyKey)) return static_cast<TanStudyIE*>(found);
    const int count = set.Count();
    TanStudyIE* added = nullptr;
    for (int i = 0; i < count && !added; ++i) {
        const TanStudyIE* study = set.At(i);
        const std::string recordDate = study->GetStudyDate();
        // Order is date, then time, then UID. Dates compare as text, which works for the YYYYMMDD
        // form, and a study without a date goes ahead of dated ones.
        bool before = recordDate > date;
        if (!before && recordDate == date) {
            const std::int64_t recordTime = TMToTime(study->GetStudyTime());
            before = recordTime > time ||
                     (recordTime == time && QVN_utility::UIDGreater(study->GetStudyInstanceUID(), uid));
        }
        if (before) added = set.Insert(i, std::make_unique<TanStudyIE>(file));
    }
    if (!added) added = set.Append(std::make_unique<TanStudyIE>(file));
    FIndex.Added(set, added, StudyKey);
    return added;
}

TanSeriesIE* TanGeneralDirectoryInfo::FindOrAddSeries(TanIESet<TanSeriesIE>& set, TanDicomFileObject& file)
{
    const std::string date = DataText(file, 0x00080021);
    const std::int64_t time = TMToTime(DataText(file, 0x00080031));
    const std::string modality = DataText(file, 0x00080060);
    const std::string uid = DataText(file, 0x0020000E);
    const std::int32_t number = QVN_utility::TanStr2Int(DataText(file, 0x00200011).c_str()).AsInt();
    if (TanDirectoryRecord* found = FIndex.Find(set, uid, SeriesKey)) return static_cast<TanSeriesIE*>(found);
    const int count = set.Count();
    int at = count;
    // `at == count` means no place found yet. Given CT 1, CT 3, MR 1, a new CT 2 goes to index 1,
    // CT 5 to index 2 at the end of the CT run, and a US series, matching no modality, to the end.
    for (int i = 0; i < count && at == count; ++i) {
        const TanSeriesIE* series = set.At(i);
        if (series->GetModality() != modality) continue;
        const std::int32_t recordNumber = series->GetSeriesNumber();
        bool before = recordNumber > number;
        // Equal numbers are settled by date and then time; a full tie goes behind the stored
        // series.
        if (!before && recordNumber == number) {
            const std::string recordDate = series->GetSeriesDate();
            before = recordDate > date || (recordDate == date && TMToTime(series->GetSeriesTime()) > time);
        }
        // The last record of the modality's run is recognised by its neighbour; the i + 1 test
        // keeps At inside the set, and for a run at the very end `at` stays count, which Insert
        // accepts.
        if (before) at = i;
        else if (i + 1 < count && set.At(i + 1)->GetModality() != modality) at = i + 1;
    }
    TanSeriesIE* added = set.Insert(at, std::make_unique<TanSeriesIE>(file));
    FIndex.Added(set, added, SeriesKey);
    return added;
}

template <class T>
void TanGeneralDirectoryInfo::InsertInstance(TanIESet<T>& set, TanDicomFileObject& file, const std::string& fileId)
{
    auto record = std::make_unique<T>(file, fileId);
    // Read now because the record is moved away below; if it loses, leaving the function deletes
    // it.
    const TanSetKeyIndex::InstanceKey key = TanSetKeyIndex::KeyOfInstance(*record);

    // A stored record of the same SOP instance: the newer file keeps the
    // place; the other file is reported, never removed.
    const int same = FIndex.FindInstance(set, key.sopInstance);
    if (same >= 0) {
        const std::string storedId = set.At(same)->GetReferencedFileID();
        const QVN_utility::TanFileDateTime storedTime = FileTimeOf(FFolder, storedId);
        const QVN_utility::TanFileDateTime newTime = FileTimeOf(FFolder, fileId);
        // The stored record stays unless its file is the earlier one, so equal times change
        // nothing. Each pair names the file left out first and the one kept second.
        if (storedTime.IsEarlierThan(newTime)) {
            FDisplaced.push_back({storedId, std::string(TrimSpaces(fileId))});
            // Erase and Insert use the same position, so the order of the neighbours is kept and
            // the index is given just the new key. storedId is a copy and outlives the erased
            // record.
            set.Erase(same);
            set.Insert(same, std::move(record));
            FIndex.InstanceReplaced(set, same, key);
        } else {
            FDisplaced.push_back({std::string(TrimSpaces(fileId)), storedId});
        }
        return;
    }
    // The position comes from the index before the set changes, and the index is told afterwards
    // with the same number, so both keep counting alike.
    const int at = FIndex.InsertPosition(set, key);
    set.Insert(at, std::move(record));
    FIndex.InstanceInserted(set, at, key);
}

}  // namespace QVN_dicom
