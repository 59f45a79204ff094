// The directory information of a DICOMDIR: (0004,1200), (0004,1202),
// (0004,1212) and the Directory Record Sequence with its record tree.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "records/filesets/TanDirRecSequence.h"
#include "records/filesets/TanSetKeyIndex.h"

namespace QVN_dicom {

class TanGeneralDirectoryInfo {
public:
    // A new, empty directory: the three elements with the value 0.
    TanGeneralDirectoryInfo();
    // Takes the sequence and the three elements out of the data set of a
    // DICOMDIR read whole; an element the file lacks is made with the value 0.
    explicit TanGeneralDirectoryInfo(TanDicomFileObject& file);
    ~TanGeneralDirectoryInfo();
    TanGeneralDirectoryInfo(const TanGeneralDirectoryInfo&) = delete;
    TanGeneralDirectoryInfo& operator=(const TanGeneralDirectoryInfo&) = delete;

    // Appends the three elements and the sequence to the data set of the
    // file about to be written (its meta group and (0004,1130) in place) and
    // sets their values; the elements stay owned here.
    void PrepareToWrite(TanDicomFileObject& file);
    // File offset of the first item of (0004,1220) in that file.
    static std::uint64_t FirstRecordOffset(const TanDicomFileObject& file);

    // Takes one file into the directory. `fileName` is the file's name
    // relative to `folder`, with "\" or "/" between components; it becomes
    // the Referenced File ID (components joined by "\"). Returns "" when the
    // file was taken (also when it lost to a stored file of the same SOP
    // instance, see FDisplaced), else why it was refused; a refused file
    // leaves the directory as it was.
    std::string AddFile(const std::string& folder, const std::string& fileName);
    // The same for a file already read (its header at least); `fileId` is
    // its Referenced File ID.
    std::string AddFileObject(TanDicomFileObject& file, const std::string& fileId);

    // True when the file's data set holds at least one byte.
    static bool HasContent(const TanDicomFileObject& file);
    // The record of the file's patient, study or series in the set: the one
    // with its Patient ID, Study or Series Instance UID anywhere in the set,
    // else a new one built from the file at its place in the set's order.
    TanPatientIE* FindOrAddPatient(TanIESet<TanPatientIE>& set, TanDicomFileObject& file);
    TanStudyIE* FindOrAddStudy(TanIESet<TanStudyIE>& set, TanDicomFileObject& file);
    TanSeriesIE* FindOrAddSeries(TanIESet<TanSeriesIE>& set, TanDicomFileObject& file);
    // Places the file's instance record of type T in the set.
    template <class T>
    void InsertInstance(TanIESet<T>& set, TanDicomFileObject& file, const std::string& fileId);
    // Time of day of a TM text in milliseconds; only ever compared.
    static std::int64_t TMToTime(std::string_view tm);

    // A file that lost to another file of the same SOP instance in the same
    // series: it stays on disk and out of the directory.
    struct TanDisplacedFile {
        std::string FLoser;   // file ID of the file left out
        std::string FWinner;  // file ID of the file whose record is kept
    };
    // Files displaced since the list was last emptied by its reader.
    std::vector<TanDisplacedFile> FDisplaced;

    iDDE* FirstRecordElement() const { return FFirst; }
    iDDE* LastRecordElement() const { return FLast; }
    iDDE* ConsistencyElement() const { return FConsistency; }

    TanDirRecSequence FRecords;

private:
    // The folder file IDs are resolved in while files are added.
    std::string FFolder;
    // The keys of the sets the builder has touched.
    TanSetKeyIndex FIndex;
    iDDE* FFirst = nullptr;
    iDDE* FLast = nullptr;
    iDDE* FConsistency = nullptr;
};

}  // namespace QVN_dicom
