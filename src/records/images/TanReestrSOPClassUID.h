#pragma once
// The directory record type that a file's Media Storage SOP Class UID calls
// for (IMAGE for the image storage classes, SR DOCUMENT, WAVEFORM, ...).

#include <cstdint>
#include <string>
#include <string_view>

namespace QVN_dicom {
class TanDicomFileObject;
}

class TanReestrSOPClassUID {
public:
    // Classifies (0002,0002) of the file's meta group; a file without it gives
    // type 0 and an empty name.
    explicit TanReestrSOPClassUID(const QVN_dicom::TanDicomFileObject& file);
    TanReestrSOPClassUID() = default;
    ~TanReestrSOPClassUID() = default;

    // Sets FType and FName from the row that lists the UID (trimmed; exact,
    // case-sensitive); no row gives 0 and an empty name.
    void Classify(std::string_view uid);

    std::uint8_t FType = 0;
    std::string FName;
    std::string FUID;
};
