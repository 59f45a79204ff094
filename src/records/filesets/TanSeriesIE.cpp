/*
 * Fills a new SERIES record from a file, reads its number, and supplies the character set fallback
 * that patient records use too.
 */
#include "records/filesets/TanSeriesIE.h"

#include "dicom/elements/TanStr2Int.h"

namespace QVN_dicom {

namespace {
using Rule = TanDirectoryRecord::KeyRule;
using Entry = TanDirectoryRecord::KeyEntry;
}  // namespace

// A missing and an empty (0008,0005) are treated alike: both give the default repertoire, so
// callers always get a usable name. The record itself is not changed.
std::string CharacterSetOrDefault(const TanDirectoryRecord& record)
{
    std::string text = record.KeyText(0x00080005);
    return text.empty() ? std::string("ISO_IR 6") : text;
}

TanSeriesIE::TanSeriesIE(const TanDicomFileObject& file)
{
    SetRecordType("SERIES");
    static constexpr Entry kKeys[] = {
        {0x00080005, Rule::CopyIfNotEmpty, nullptr}, {0x00080021, Rule::CopyOrEmpty, nullptr},
        {0x00080031, Rule::CopyOrEmpty, nullptr},    {0x00080060, Rule::CopyOrEmpty, nullptr},
        {0x00080080, Rule::CopyOrEmpty, nullptr},    {0x0008103E, Rule::CopyOrEmpty, nullptr},
        {0x0020000E, Rule::CopyOrEmpty, nullptr},    {0x00200011, Rule::CopyOrEmpty, nullptr},
    };
    AddKeys(file, kKeys);
}
TanSeriesIE::~TanSeriesIE() = default;

std::int32_t TanSeriesIE::GetSeriesNumber() const
{
    // Holds the text in a local while its pointer is converted.
    const std::string text = KeyText(0x00200011);
    return QVN_utility::TanStr2Int(text.c_str()).AsInt();
}

std::string TanSeriesIE::GetSpecificCharacterSet() const { return CharacterSetOrDefault(*this); }

}  // namespace QVN_dicom
