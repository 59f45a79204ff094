/*
 * Fills a new PATIENT record with its type and keys from a file, and totals the images below a
 * patient.
 */
#include "records/filesets/TanPatientIE.h"

namespace QVN_dicom {

namespace {
using Rule = TanDirectoryRecord::KeyRule;
using Entry = TanDirectoryRecord::KeyEntry;
}  // namespace

TanPatientIE::TanPatientIE(const TanDicomFileObject& file)
{
    SetRecordType("PATIENT");
    static constexpr Entry kKeys[] = {
        {0x00080005, Rule::CopyIfNotEmpty, nullptr}, {0x00100010, Rule::CopyOrEmpty, nullptr},
        {0x00100020, Rule::CopyOrEmpty, nullptr},    {0x00100030, Rule::CopyOrEmpty, nullptr},
        {0x00100040, Rule::CopyOrEmpty, nullptr},
    };
    AddKeys(file, kKeys);
}
TanPatientIE::~TanPatientIE() = default;

// Walks the studies on each call and keeps no stored total; PRIVATE children are not counted, and
// a patient without studies gives 0.
int TanPatientIE::ImageCount() const
{
    int n = 0;
    for (int i = 0; i < FStudy.Count(); ++i) n += FStudy.At(i)->ImageCount();
    return n;
}

}  // namespace QVN_dicom
