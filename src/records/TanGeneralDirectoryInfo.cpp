/*
 * Keeps the two offset elements and the consistency flag of a DICOMDIR beside its record tree, and
 * fills them in for a save. The constructors make the elements or move them out of a file's data
 * set, and from then on this object deletes them. PrepareToWrite lends them to the data set of a
 * new file, lets FRecords prepare itself, and works out the root offsets from the subtree lengths.
 */
#include "records/TanGeneralDirectoryInfo.h"

#include <new>

#include "dicom/elements/TanDDESet.h"
#include "dicom/encoding/iDDEFactory.h"
#include "dicom/files/TanDicomFileObject.h"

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
    const int at = file.FData.IndexOf(0x00040000u | element);
    iDDE* e = nullptr;
    if (at >= 0) file.FData.Extract(at, e);
    return e ? e : NewZero(element);
}

}  // namespace

TanGeneralDirectoryInfo::TanGeneralDirectoryInfo()
{
    try {
        FFirst = NewZero(0x1200);
        FLast = NewZero(0x1202);
        FConsistency = NewZero(0x1212);
    } catch (...) {
        // The destructor does not run for a constructor that throws. FConsistency is made last, so
        // it is still null here.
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
    for (iDDE* e : {FFirst, FLast, FConsistency})
        if (!file.FData.Append(e)) throw std::bad_alloc();
    const std::uint64_t first = FirstRecordOffset(file);
    FRecords.PrepareForWrite(file);
    // A set just written is consistent: the flag is always 0000H.
    FConsistency->SetUShort(0x0000);
    if (FRecords.IsEmpty()) {
        FFirst->SetULong(0);
        FLast->SetULong(0);
        return;
    }
    std::uint64_t end = first;
    std::uint64_t last = 0;
    for (TanIESetBase* set : FRecords.RootSets()) {
        if (set->IsEmpty()) continue;
        end += set->SubtreeLength();
        // `end` runs past each whole subtree, so stepping back over the last record's own subtree
        // gives that record's start. With first = 400, root sets of 300 and 500 bytes and a last
        // subtree of 200, `end` goes 700, 1200 and `last` becomes 1000.
        last = end - set->Last()->SubtreeLength();
    }
    FFirst->SetULong(static_cast<std::uint32_t>(first));
    FLast->SetULong(static_cast<std::uint32_t>(last));
}

}  // namespace QVN_dicom
