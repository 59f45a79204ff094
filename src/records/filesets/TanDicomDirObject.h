// One DICOMDIR in memory: file meta information, file-set identification and
// the directory information with the record tree. Made empty (to be built and
// saved) or from a DICOMDIR file read whole (to be listed).
#pragma once

#include <memory>
#include <string>

#include "records/filesets/TanFileMetaInfo.h"
#include "records/filesets/TanGeneralDirectoryInfo.h"

namespace QVN_dicom {

class TanDicomDirObject {
public:
    TanDicomDirObject();
    // Takes the directory's elements out of the file's data set. The parts are
    // built whatever the file is; IsValid() tells whether it is a DICOMDIR.
    explicit TanDicomDirObject(TanDicomFileObject& file);
    ~TanDicomDirObject();
    TanDicomDirObject(const TanDicomDirObject&) = delete;
    TanDicomDirObject& operator=(const TanDicomDirObject&) = delete;

    bool IsValid() const { return FValid; }
    // Writes the directory as a DICOMDIR: "" on success, else
    // "Can't save the file "<name>"." The directory is unchanged apart from
    // its offsets.
    std::string Save(const std::string& name);
    // Why the last Save failed, as the file writer gave it ("" after a save
    // that succeeded).
    const std::string& SaveReason() const { return FSaveReason; }

    // Takes one file into the directory (TanGeneralDirectoryInfo::AddFile).
    std::string AddFile(const std::string& folder, const std::string& fileName)
    {
        return FDirectoryInfo->AddFile(folder, fileName);
    }

    const TanFileMetaInfo& FileMetaInfo() const { return *FFileMetaInfo; }
    const TanFileSetIdentification& FileSetIdentification() const { return *FFileSetIdentification; }
    TanGeneralDirectoryInfo& DirectoryInfo() const { return *FDirectoryInfo; }

private:
    bool FValid = true;
    std::string FSaveReason;
    std::unique_ptr<TanFileMetaInfo> FFileMetaInfo;
    std::unique_ptr<TanFileSetIdentification> FFileSetIdentification;
    std::unique_ptr<TanGeneralDirectoryInfo> FDirectoryInfo;
};

}  // namespace QVN_dicom
