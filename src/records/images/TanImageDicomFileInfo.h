#pragma once
// The per-image record filled from one DICOM Part 10 file: geometry, pixel
// layout, rescale, windows, shutter, timing, the file offsets of a lookup
// table's data and of the icon's pixels, and where every frame's bytes lie in
// the file, so that a frame can later be read without parsing the file again.
//
// The file is read as far as its Pixel Data element; the pixel data itself is
// not loaded: a native value gives its offset and length, encapsulated data the
// headers of its items, and the elements after it are parsed on their own.
// Where that cannot give exactly what reading the whole file would (the header
// beyond the header window, elements after the Pixel Data that do not read, a
// value or item running past the end of the file, anything unusual in the
// Pixel Data element), the whole file is read instead.

#include <cstdint>
#include <string>
#include <vector>

#include "records/images/TabDICOMFileInfo.h"

namespace QVN_dicom {
class TanIOD;
class TanDicomFileObject;
class iDDE;
class TanDDESet;
}  // namespace QVN_dicom

class TanImageDicomFileInfo : public TabDICOMFileInfo {
public:
    enum class ReadMode {
        Header,  // header and item headers, the whole file only where needed
        Whole,   // always the whole file
    };

    // Reads the file at `path`; the record's FFileName becomes `recordName`
    // (the path itself when empty). Test FValid afterwards.
    explicit TanImageDicomFileInfo(const std::string& path, const std::string& recordName = std::string(),
                                   ReadMode mode = ReadMode::Header);
    // Reads a file whose bytes, all of them, are held in memory (`size` of
    // them at `bytes`, not kept); `name` becomes FFileName and names the file
    // in FError.
    TanImageDicomFileInfo(const unsigned char* bytes, std::uint64_t size, const std::string& name);
    // Reads the header of a file from its first `size` bytes (at `bytes`, not
    // kept), which need hold only the header up to the Pixel Data element's
    // own header; for encapsulated pixel data, up to the first fragment
    // item's header, with the offset table before it. The header is read as
    // a whole read reads it, stopped at the Pixel Data element (an Extended
    // Offset Table before it is read), with its checks: every length against
    // the file's size when it is known (Head::fileSize, else the bytes may be
    // only the file's first ones). A native value gives the frame count and
    // GetPixelData (its place and length), no frame tables; encapsulated
    // data gives no frame tables either: only where its items now start
    // (GetPixelData: the offset table and the first fragment). FHeadCut is
    // set when the bytes ended before what is needed and more of them may
    // read; any other failure is final, its cause in FError.
    struct Head {
        // The file's size in bytes; 0 when not known.
        std::uint64_t fileSize = 0;
    };
    TanImageDicomFileInfo(Head head, const unsigned char* bytes, std::uint64_t size, const std::string& name);
    // The longest head a Head read judges (more of the file is not read for
    // it): an element of the header that would end past it is refused.
    static constexpr std::uint64_t kLongestHead = std::uint64_t(64) << 20;
    ~TanImageDicomFileInfo() = default;

    // 1 when the file was read and the frame tables were built, else 0.
    std::uint8_t FValid = 0;
    // The record being filled (this object).
    TabDICOMFileInfo* FInfo = this;
    // Why FValid is 0 (the reader's message, or what was wrong with the pixel data).
    std::string FError;
    // FError of a file that holds no image (no Pixel Data element).
    static constexpr const char* kNoPixelData = "The file has no Pixel Data.";
    // True when the whole file was read.
    bool FReadWhole = false;
    // A head read (Head) that failed may read from more bytes.
    bool FHeadCut = false;
    // The Pixel Representation (0028,0103); -1 when the file has none.
    std::int32_t FPixelRepresentationRead = -1;
    // Who the image is, as a head read (Head) finds it named: Patient ID,
    // Study and Series Instance UID, without padding; "" for one the head
    // does not hold. (Its SOP Instance UID is its source's to check.)
    struct Identity {
        std::string patientId, study, series;
    };
    Identity FIdentity;

    // Where the Pixel Data lies and how it is cut into fragments.
    struct Fragment {
        std::uint64_t offset = 0;  // file offset of the fragment's data
        std::uint32_t length = 0;
        bool jpegStart = false;    // the data begins with FF D8
    };
    struct PixelData {
        bool found = false;
        bool encapsulated = false;
        std::uint64_t valueOffset = 0;  // P: file offset of the value
        std::uint32_t length = 0;       // native value length
        bool words = false;             // the value's VR is OW
        std::vector<std::uint32_t> offsetTable;
        std::vector<Fragment> fragments;
    };

    const PixelData& GetPixelData() const { return FPixels; }

    // Why an image read whole (FValid 1) has no frame to show: its Rows or
    // Columns missing, stored as UN (not read) or 0; "" when it has both.
    std::string WhyNoFrame() const;

private:
    void Read(const std::string& path, const std::string& recordName, ReadMode mode);
    bool ReadHeaderPart(const std::string& path, QVN_dicom::TanDicomFileObject& file);
    bool ReadWholeFile(const std::string& path, QVN_dicom::TanDicomFileObject& file);
    void ReadHead(const unsigned char* bytes, std::uint64_t size, std::uint64_t fileSize, const std::string& name);
    bool ReadPixelDataHead(const unsigned char* bytes, std::uint64_t size, std::uint64_t fileSize, std::uint64_t at,
                           std::uint8_t syntax, const std::string& name);
    // A head read stopped at the element at `at` that the `size` bytes do not
    // hold whole: FHeadCut when more bytes may hold it, else a final FError.
    void HeadEndsInside(const unsigned char* bytes, std::uint64_t size, std::uint64_t fileSize, std::uint64_t at,
                        bool explicitVR, bool bigEndian, const std::string& name);
    static bool ReadPixelDataElement(const unsigned char* p, std::uint64_t at, bool bigEndian, bool explicitVR,
                                     bool unknownVR, PixelData& pixels, std::uint32_t& length);
    // The record's fields from the file's header and where its pixel data lies.
    void Fill(QVN_dicom::TanDicomFileObject& file, const std::string& recordName);
    void Walk(QVN_dicom::TanIOD& data, std::uint64_t dataStart, bool photographic);
    void ReadShutter(QVN_dicom::TanIOD& data, QVN_dicom::iDDE& shape);
    void ReadRectangularShutter(QVN_dicom::TanIOD& data, std::uint32_t s);
    void ReadCircularShutter(QVN_dicom::TanIOD& data, std::uint32_t s);
    void ReadPolygonalShutter(QVN_dicom::TanIOD& data, std::uint32_t s);
    void ReadUltrasoundRegions(QVN_dicom::iDDE& sequence);
    void ReadLUT(QVN_dicom::TanIOD& data, std::uint32_t tag, std::uint64_t elementOffset);
    void ReadIcon(QVN_dicom::iDDE& sequence, std::uint64_t elementOffset);
    bool BuildFrameTables(const PixelData& pixels, std::uint8_t syntax);

    // How the walk found Rows and Columns.
    enum class Dimension : std::uint8_t { Absent, Read, UnknownVR };
    Dimension FRowsFound = Dimension::Absent;
    Dimension FColumnsFound = Dimension::Absent;

    PixelData FPixels;
    // The file's bytes while a record is read from memory (else null).
    const unsigned char* FBytes = nullptr;
    std::uint64_t FByteCount = 0;
};
