// The per-image record of an IMAGE directory record.
#include "platform/FileIdPath.h"
#include "records/TanInstance.h"

#if __has_include("records/TanImageDicomFileInfo.h")
#include "records/TanImageDicomFileInfo.h"
#define ORVENIX_HAS_IMAGE_FILE_INFO 1
#endif

namespace QVN_dicom {

std::string TanImageIE::CreateFileInfo(const std::string& fileSetFolder,
                                       std::unique_ptr<TanImageDicomFileInfo>& info) const
{
#ifdef ORVENIX_HAS_IMAGE_FILE_INFO
    // Cleared first, so that a return with an error text leaves the caller without an older
    // record.
    info.reset();
#else
    (void)info;
#endif
    const std::string id = GetReferencedFileID();
    const auto path = platform::FileIdToPath(fileSetFolder, id);
    if (!path) return "The file \"" + id + "\" is missing.";
#ifdef ORVENIX_HAS_IMAGE_FILE_INFO
    auto made = std::make_unique<TanImageDicomFileInfo>(*path);
    if (!made->FValid) return "The file \"" + id + "\" cannot be read as an image.";
    // The record keeps the file ID, not the path found for it, and reaches the caller only once it
    // proved valid.
    made->FFileName.Set(id);
    info = std::move(made);
    return std::string();
#else
    // Without the image reader's header even a file that was found gets this answer.
    return "The file \"" + id + "\" cannot be read as an image.";
#endif
}

}  // namespace QVN_dicom
