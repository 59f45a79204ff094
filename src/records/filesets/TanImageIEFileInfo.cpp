// The per-image record of an IMAGE directory record.
#include "platform/FileIdPath.h"
#include "records/filesets/TanInstance.h"

namespace QVN_dicom {

// Resolves the ID to a path, reads that file into a local record and checks FValid; each step can
// end the call with a reason. The caller receives the record only after the last check, so it
// never gets an invalid one.
std::string TanImageIE::CreateFileInfo(const std::string& fileSetFolder,
                                       std::unique_ptr<TanImageRecordFileInfo>& info) const
{
    // Drops the caller's earlier record first, so every failure return leaves `info` null.
    info.reset();
    const std::string id = GetReferencedFileID();
    const auto path = platform::FileIdToPath(fileSetFolder, id);
    if (!path) return "The file \"" + id + "\" is missing.";
    auto made = std::make_unique<TanImageRecordFileInfo>(*path, id);
    if (!made->FValid) return made->FError.empty() ? "The file \"" + id + "\" cannot be read as an image." : made->FError;
    info = std::move(made);
    return std::string();
}

}  // namespace QVN_dicom
