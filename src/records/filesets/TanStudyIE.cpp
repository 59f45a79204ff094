/*
 * Builds a new STUDY record from the keys of a file and adds up the images of its series.
 */
#include "records/filesets/TanStudyIE.h"

namespace QVN_dicom {

namespace {
using Rule = TanDirectoryRecord::KeyRule;
using Entry = TanDirectoryRecord::KeyEntry;
}  // namespace

TanStudyIE::TanStudyIE(const TanDicomFileObject& file)
{
    SetRecordType("STUDY");
    // Only the character set (0008,0005) goes by CopyIfNotEmpty; the other seven keys go by
    // CopyOrEmpty.
    static constexpr Entry kKeys[] = {
        {0x00080005, Rule::CopyIfNotEmpty, nullptr}, {0x00080020, Rule::CopyOrEmpty, nullptr},
        {0x00080030, Rule::CopyOrEmpty, nullptr},    {0x00080050, Rule::CopyOrEmpty, nullptr},
        {0x00080090, Rule::CopyOrEmpty, nullptr},    {0x00081030, Rule::CopyOrEmpty, nullptr},
        {0x0020000D, Rule::CopyOrEmpty, nullptr},    {0x00200010, Rule::CopyOrEmpty, nullptr},
    };
    AddKeys(file, kKeys);
}
TanStudyIE::~TanStudyIE() = default;

int TanStudyIE::ImageCount() const
{
    int n = 0;
    // Asks each series anew, so no stored total can fall behind.
    for (int i = 0; i < FSeries.Count(); ++i) n += FSeries.At(i)->ImageCount();
    return n;
}

}  // namespace QVN_dicom
