/*
 * Builds the patient, study and series levels of the directory tree from a DICOM file and answers
 * simple questions about them. Each constructor sets its record type and then hands AddKeys a
 * table of the tags to take from the file, with a rule for each. Image counts are summed downwards
 * on each call, from patient through studies to series, so no stored total has to be kept in step.
 */
#include "records/TanPatientIE.h"

#include "dicom/elements/TanDDESet.h"
#include "dicom/elements/TanStr2Int.h"
#include "records/TanTopicIE.h"

namespace QVN_dicom {

namespace {
using Rule = TanDirectoryRecord::KeyRule;
using Spec = TanDirectoryRecord::KeySpec;
}  // namespace

std::string CharacterSetOrDefault(const TanDirectoryRecord& record)
{
    // ISO_IR 6 is DICOM's default repertoire; it answers for a record whose text is empty, so
    // callers get a usable name.
    std::string text = record.KeyText(0x00080005);
    return text.empty() ? std::string("ISO_IR 6") : text;
}

TanPatientIE::TanPatientIE(const TanDicomFileObject& file)
{
    SetRecordType("PATIENT");
    // The character set (0008,0005) has a copy rule of its own; the other keys of the table share
    // one.
    static constexpr Spec kKeys[] = {
        {0x00080005, Rule::CopyIfNotEmpty, nullptr}, {0x00100010, Rule::CopyOrEmpty, nullptr},
        {0x00100020, Rule::CopyOrEmpty, nullptr},    {0x00100030, Rule::CopyOrEmpty, nullptr},
        {0x00100040, Rule::CopyOrEmpty, nullptr},
    };
    AddKeys(file, kKeys);
}
TanPatientIE::~TanPatientIE() = default;

int TanPatientIE::ImageCount() const
{
    int n = 0;
    // Two studies of 3 and 5 images give 8; a patient without studies gives 0.
    for (int i = 0; i < FStudy.Count(); ++i) n += FStudy.At(i)->ImageCount();
    return n;
}

TanStudyIE::TanStudyIE(const TanDicomFileObject& file)
{
    SetRecordType("STUDY");
    static constexpr Spec kKeys[] = {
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
    for (int i = 0; i < FSeries.Count(); ++i) n += FSeries.At(i)->ImageCount();
    return n;
}

TanSeriesIE::TanSeriesIE(const TanDicomFileObject& file)
{
    SetRecordType("SERIES");
    static constexpr Spec kKeys[] = {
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
    // The text is held in a local so that the pointer from c_str() stays valid during the
    // conversion.
    const std::string text = KeyText(0x00200011);
    return QVN_utility::TanStr2Int(text.c_str()).AsInt();
}

std::string TanSeriesIE::GetSpecificCharacterSet() const { return CharacterSetOrDefault(*this); }

TanTopicIE::~TanTopicIE() = default;

}  // namespace QVN_dicom
