/*
 * Holds the three parts of a DICOMDIR together and writes them out through a temporary file
 * object. Both constructors build the parts first and then take FValid from the file meta
 * information. Save lends the parts' elements to the file object and detaches them again on
 * success and on lack of memory alike.
 */
#include "records/filesets/TanDicomDirObject.h"

#include <new>

#include "dicom/files/TanDicomFileObject.h"

namespace QVN_dicom {

TanDicomDirObject::TanDicomDirObject()
    : FFileMetaInfo(std::make_unique<TanFileMetaInfo>()),
      FFileSetIdentification(std::make_unique<TanFileSetIdentification>()),
      FDirectoryInfo(std::make_unique<TanGeneralDirectoryInfo>())
{
    FValid = FFileMetaInfo->IsDicomDir();
}

TanDicomDirObject::TanDicomDirObject(TanDicomFileObject& file)
    : FFileMetaInfo(std::make_unique<TanFileMetaInfo>(file)),
      FFileSetIdentification(std::make_unique<TanFileSetIdentification>(file)),
      FDirectoryInfo(std::make_unique<TanGeneralDirectoryInfo>(file))
{
    FValid = FFileMetaInfo->IsDicomDir();
}

TanDicomDirObject::~TanDicomDirObject() = default;

std::string TanDicomDirObject::Save(const std::string& name)
{
    TanDicomFileObject file;
    bool saved = false;
    FSaveReason.clear();
    try {
        // The order matters: the directory part works out file offsets, so what stands before it
        // must already be in the data set.
        FFileMetaInfo->PrepareToWrite(file);
        FFileSetIdentification->PrepareToWrite(file);
        FDirectoryInfo->PrepareToWrite(file);
        saved = file.Save(name);
        if (!saved) FSaveReason = file.GetSaveError();
    } catch (const std::bad_alloc&) {
        saved = false;
        FSaveReason = "Not enough memory.";
    }
    // The data set lists elements that belong to the directory.
    file.FData.DetachAll();
    return saved ? std::string() : "Can't save the file \"" + name + "\".";
}

}  // namespace QVN_dicom
