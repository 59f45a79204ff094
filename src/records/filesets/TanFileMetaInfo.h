// The fixed header parts of a DICOMDIR: the file meta information (built anew
// for every save) and the file-set identification (0004,1130).
#pragma once

#include <string>

namespace QVN_dicom {

class iDDE;
class TanDicomFileObject;

class TanFileMetaInfo {
public:
    // A new directory: valid.
    TanFileMetaInfo() = default;
    // Valid exactly when the file's (0002,0002) is the Media Storage Directory class.
    explicit TanFileMetaInfo(const TanDicomFileObject& file);

    bool IsDicomDir() const { return FIsDicomDir; }
    // Builds the file meta group into the file's meta set and labels its
    // data set explicit VR little endian.
    void PrepareToWrite(TanDicomFileObject& file) const;
    // The Media Storage SOP Instance UID of a save at the current local time.
    static std::string NewInstanceUID();

private:
    bool FIsDicomDir = true;
};

class TanFileSetIdentification {
public:
    // A new (0004,1130) "DFS_FSU_QVN".
    TanFileSetIdentification();
    // Takes (0004,1130) out of the file's data set; none when it has none.
    explicit TanFileSetIdentification(TanDicomFileObject& file);
    ~TanFileSetIdentification();
    TanFileSetIdentification(const TanFileSetIdentification&) = delete;
    TanFileSetIdentification& operator=(const TanFileSetIdentification&) = delete;

    iDDE* Element() const { return FElement; }
    // Appends the element (still owned here) to the file's data set.
    void PrepareToWrite(TanDicomFileObject& file) const;

private:
    iDDE* FElement = nullptr;
};

}  // namespace QVN_dicom
