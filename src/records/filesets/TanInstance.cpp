/*
 * Builds the instance-level directory records from a file and reads their keys back. A constructor
 * first runs the base part, which stores the caller's file ID, the UIDs of the meta group and the
 * common keys, and then adds the key table of its own kind. The SR document record goes one step
 * further: it reads back the verification flag it has just stored and, for a verified document,
 * picks the latest date among the sequence's items by turning each text into a day number.
 */
#include "records/filesets/TanInstance.h"

#include <algorithm>

#include "dicom/elements/TanDDESet.h"
#include "dicom/elements/TanItems.h"
#include "dicom/elements/TanStr2Int.h"
#include "dicom/encoding/iDDEFactory.h"
#include "dicom/files/TanDicomFileObject.h"
#include "platform/TextFormat.h"

namespace QVN_dicom {

namespace {

constexpr std::uint32_t kFileIdTag = 0x00041500;
constexpr std::uint32_t kSOPClassTag = 0x00041510;
constexpr std::uint32_t kSOPInstanceTag = 0x00041511;
constexpr std::uint32_t kTransferSyntaxTag = 0x00041512;

// An element absent from the meta group gives an empty text, so the constructor still sets the
// key, with an empty value.
std::string MetaText(const TanDicomFileObject& file, std::uint32_t tag)
{
    const iDDE* e = file.FMeta.Find(tag);
    return e ? platform::Trim(e->GetText()) : std::string();
}

using Entry = TanDirectoryRecord::KeyEntry;
using Rule = TanDirectoryRecord::KeyRule;

// Spliced into the table of each kind numbered by (0020,0013); overlay, LUT and curve tables name
// their own number tag instead.
constexpr Entry kNumber{0x00200013, Rule::CopyOrDefault, "1"};

}  // namespace

TanInstance::~TanInstance() = default;

// The class, instance and transfer syntax UIDs come from the file's meta group, while AddKeys is
// given the whole file for the creation date and time.
TanInstance::TanInstance(const TanDicomFileObject& file, std::string_view fileId, const char* type)
{
    SetReferencedFileID(fileId);
    SetReferencedSOPClassUID(MetaText(file, 0x00020002));
    SetReferencedSOPInstanceUID(MetaText(file, 0x00020003));
    SetReferencedTransferSyntaxUID(MetaText(file, 0x00020010));
    static constexpr Entry kCommon[] = {
        {0x00080012, Rule::CopyOrEmpty, nullptr},
        {0x00080013, Rule::CopyOrEmpty, nullptr},
    };
    AddKeys(file, kCommon);
    SetRecordType(type);
}

std::int32_t TanInstance::NumberOf(std::uint32_t tag) const
{
    // The text stays in a local so that the pointer passed on remains valid during the conversion.
    const std::string text = KeyText(tag);
    return QVN_utility::TanStr2Int(text.c_str()).AsInt();
}

std::string TanInstance::GetReferencedFileID() const { return KeyText(kFileIdTag); }
std::string TanInstance::GetReferencedSOPClassUID() const { return KeyText(kSOPClassTag); }
std::string TanInstance::GetReferencedSOPInstanceUID() const { return KeyText(kSOPInstanceTag); }
std::string TanInstance::GetInstanceCreationTime() const { return KeyText(0x00080013); }

// Overwrites the element when the record already has one, so a second call does not add a
// duplicate. Otherwise the tag is split for the factory: 0x00041500 becomes group 0x0004 and
// element 0x1500.
void TanInstance::SetOrMake(std::uint32_t tag, std::string_view text)
{
    if (iDDE* e = Key(tag)) {
        e->SetText(text);
        return;
    }
    InsertKey(DirectoryFactory().NewElement(static_cast<std::uint16_t>(tag >> 16),
                                            static_cast<std::uint16_t>(tag & 0xFFFF), {text}));
}

void TanInstance::SetReferencedFileID(std::string_view text) { SetOrMake(kFileIdTag, text); }
void TanInstance::SetReferencedSOPClassUID(std::string_view text) { SetOrMake(kSOPClassTag, text); }
void TanInstance::SetReferencedSOPInstanceUID(std::string_view text) { SetOrMake(kSOPInstanceTag, text); }
void TanInstance::SetReferencedTransferSyntaxUID(std::string_view text) { SetOrMake(kTransferSyntaxTag, text); }

// ------------------------------------------------------------ record types

namespace {

// Left undefined on purpose: instantiating a record constructor for a kind without a table fails
// to compile.
template <TanRecordKind K>
struct TypeKeys;

// Variadic because the commas inside the braced entries split them into several macro arguments;
// __VA_ARGS__ puts them back together.
#define ORVENIX_TYPE_KEYS(kind, ...)                                            \
    template <>                                                                 \
    struct TypeKeys<TanRecordKind::kind> {                                      \
        static constexpr Entry kKeys[] = {__VA_ARGS__};                          \
    };

// The third field is a default text and is set only in CopyOrDefault entries. The number tag in a
// table must equal the NumberTag of the same kind's class, or InstanceNumber would read a key that
// the table does not supply.
ORVENIX_TYPE_KEYS(Overlay, {0x00200022, Rule::CopyOrDefault, "1"})
ORVENIX_TYPE_KEYS(ModalityLut, {0x00200026, Rule::CopyOrDefault, "1"})
ORVENIX_TYPE_KEYS(VoiLut, {0x00200026, Rule::CopyOrDefault, "1"})
ORVENIX_TYPE_KEYS(Curve, {0x00200024, Rule::CopyOrDefault, "1"})
ORVENIX_TYPE_KEYS(StoredPrint, kNumber)
ORVENIX_TYPE_KEYS(RtDose, kNumber, {0x3004000A, Rule::CopyOrEmpty, nullptr})
ORVENIX_TYPE_KEYS(RtStructureSet, kNumber, {0x30060002, Rule::CopyOrDefault, "Unknown"},
                  {0x30060008, Rule::CopyOrEmpty, nullptr}, {0x30060009, Rule::CopyOrEmpty, nullptr})
ORVENIX_TYPE_KEYS(RtPlan, kNumber, {0x300A0002, Rule::CopyOrDefault, "Unknown"},
                  {0x300A0006, Rule::CopyOrEmpty, nullptr}, {0x300A0007, Rule::CopyOrEmpty, nullptr})
ORVENIX_TYPE_KEYS(RtTreatRecord, kNumber, {0x30080250, Rule::CopyOrEmpty, nullptr},
                  {0x30080251, Rule::CopyOrEmpty, nullptr})
ORVENIX_TYPE_KEYS(Presentation, {0x00080005, Rule::CopyIfNotEmpty, nullptr},
                  {0x00081115, Rule::EmptySequence, nullptr}, kNumber,
                  {0x00700080, Rule::CopyOrDefault, "Unknown"}, {0x00700081, Rule::CopyOrEmpty, nullptr},
                  {0x00700082, Rule::CopyOrEmpty, nullptr}, {0x00700083, Rule::CopyOrEmpty, nullptr},
                  {0x00700084, Rule::CopyOrEmpty, nullptr})
ORVENIX_TYPE_KEYS(Waveform, {0x00080023, Rule::CopyOrEmpty, nullptr}, {0x00080033, Rule::CopyOrEmpty, nullptr},
                  kNumber)
ORVENIX_TYPE_KEYS(KeyObjectDoc, {0x00080023, Rule::CopyOrEmpty, nullptr},
                  {0x00080033, Rule::CopyOrEmpty, nullptr}, kNumber, {0x0040A043, Rule::EmptySequence, nullptr})

#undef ORVENIX_TYPE_KEYS

}  // namespace

template <TanRecordKind K, std::uint32_t NumberTag>
TanInstanceIE<K, NumberTag>::TanInstanceIE(const TanDicomFileObject& file, std::string_view fileId)
    : TanInstance(file, fileId, RecordTypeText(K))
{
    // The base constructor has already set the record type and the common keys; only the keys of
    // this kind remain.
    AddKeys(file, TypeKeys<K>::kKeys);
}

// The constructor template is defined only in this source file, so each kind built elsewhere needs
// its instantiation here. Kind and tag must both match the alias in the header, since a different
// tag names a different class.
template class TanInstanceIE<TanRecordKind::Overlay, 0x00200022>;
template class TanInstanceIE<TanRecordKind::ModalityLut, 0x00200026>;
template class TanInstanceIE<TanRecordKind::VoiLut, 0x00200026>;
template class TanInstanceIE<TanRecordKind::Curve, 0x00200024>;
template class TanInstanceIE<TanRecordKind::StoredPrint, 0x00200013>;
template class TanInstanceIE<TanRecordKind::RtDose, 0x00200013>;
template class TanInstanceIE<TanRecordKind::RtStructureSet, 0x00200013>;
template class TanInstanceIE<TanRecordKind::RtPlan, 0x00200013>;
template class TanInstanceIE<TanRecordKind::RtTreatRecord, 0x00200013>;
template class TanInstanceIE<TanRecordKind::Presentation, 0x00200013>;
template class TanInstanceIE<TanRecordKind::Waveform, 0x00200013>;
template class TanInstanceIE<TanRecordKind::KeyObjectDoc, 0x00200013>;

TanImageIE::TanImageIE(const TanDicomFileObject& file, std::string_view fileId)
    : TanInstance(file, fileId, "IMAGE")
{
    static constexpr Entry kKeys[] = {{0x00080008, Rule::CopyIfPresent, nullptr}, kNumber};
    AddKeys(file, kKeys);
}

// ------------------------------------------------------------ SR DOCUMENT

TanSrDocumentIE::TanSrDocumentIE(const TanDicomFileObject& file, std::string_view fileId)
    : TanInstance(file, fileId, "SR DOCUMENT")
{
    static constexpr Entry kKeys[] = {
        {0x00080023, Rule::CopyOrEmpty, nullptr},   {0x00080033, Rule::CopyOrEmpty, nullptr}, kNumber,
        {0x0040A043, Rule::EmptySequence, nullptr}, {0x0040A491, Rule::CopyOrDefault, "PARTIAL"},
        {0x0040A493, Rule::CopyOrDefault, "UNVERIFIED"},
    };
    AddKeys(file, kKeys);
    // Has to follow AddKeys, because the flag is read from this record and not from the file. A
    // verified document without a usable date still gets the element, without a value.
    if (GetVerificationFlag() == "VERIFIED") InsertKey(LatestVerificationDateTime(file.FData.Find(0x0040A073)));
}

// Compares moments rather than texts, so dates of different precision can be ranked. The winner is
// converted into a new element, leaving the file's own element where it is.
iDDE* TanSrDocumentIE::LatestVerificationDateTime(iDDE* sequence)
{
    iDDE* latest = nullptr;
    double best = 0;
    if (sequence && sequence->Cast<TanDDESequenceValue>()) {
        TanItems items(sequence->Cast<TanDDESequenceValue>());
        for (int i = 0; i < items.Count(); ++i) {
            TanDDEItemValue* item = items.Item(i);
            iDDE* dt = item ? item->Find(0x0040A030) : nullptr;
            if (!dt) continue;
            const double v = DateTimeValue(platform::Trim(dt->GetText()));
            // Strictly greater, so the first of equal moments wins. Starting from 0 also rules out
            // empty texts and those whose year falls back to 0001, which gives a negative day
            // number.
            if (v > best) {
                best = v;
                latest = dt;
            }
        }
    }
    iDDEFactory& f = DirectoryFactory();
    iDDE* copy = latest ? f.ConvertElement(latest) : nullptr;
    return copy ? copy : f.NewElement(0x0040, 0xA030, TanValueArgs());
}

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Days from 30 December 1899 to the given date of the proleptic Gregorian calendar.
std::int64_t DaysFromEpoch(int y, int m, int d)
{
    // January and February count as months of the previous year, which puts the leap day at the
    // end of the counted year.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = static_cast<int>(y - era * 400);
    // Day of the year counted from 1 March as 0; for 6 May it is (153 * 2 + 2) / 5 + 5 = 66.
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // The first constant moves day 0 to 1 January 1970, the second to 30 December 1899; 1 January
    // 1900 therefore gives 2.
    const std::int64_t fromUnix = era * 146097 + doe - 719468;
    return fromUnix + 25569;
}

// The month must be 1 to 12, as it indexes the table. 1900 has 28 days in February, 2000 has 29.
int DaysInMonth(int y, int m)
{
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return m == 2 && leap ? 29 : kDays[m - 1];
}

// A character that is no digit counts as 0 but keeps its place. Callers pass at most four
// characters, so the sum cannot overflow.
int Number(std::string_view digits)
{
    int v = 0;
    for (char c : digits) v = v * 10 + (IsDigit(c) ? c - '0' : 0);
    return v;
}

}  // namespace

// Reads the fields from left to right, replaces each invalid one by its fallback and keeps the
// defaults for those not reached. "20240506120000" gives 45418.5, and "202405" counts as midnight
// on 1 May 2024.
double TanSrDocumentIE::DateTimeValue(std::string_view text)
{
    if (text.empty()) return 0;
    std::string year = "0001", month = "01", day = "01", hour = "00", minute = "00", second = "00";
    std::string fraction = "000000";
    year = std::string(text.substr(0, 4));
    const bool yearDigits = year.size() == 4 && std::all_of(year.begin(), year.end(), IsDigit);
    // Comparing as text is correct here because both sides have exactly four digits.
    if (!yearDigits || year < "0001" || year > "2200") year = "0001";
    std::size_t p = std::min<std::size_t>(4, text.size());
    struct Field {
        std::string* value;
        const char* low;
        const char* high;
        const char* fallback;
    };
    Field fields[] = {{&month, "01", "12", "01"}, {&day, "01", "31", "01"}, {&hour, "00", "23", "00"},
                      {&minute, "00", "59", "00"}, {&second, "00", "60", "00"}};
    for (Field& f : fields) {
        // Stops at the first field without two characters left. Since `p` never passes the end of
        // the text, the unsigned subtraction cannot wrap.
        if (f.value == &month ? text.size() < 6 : text.size() - p < 2) break;
        // Skips a single separator, so "2024-05-06" reads like "20240506".
        if (!IsDigit(text[p])) ++p;
        if (text.size() - p < 2) break;
        std::string v(text.substr(p, 2));
        p += 2;
        // An out-of-range field does not end the parse: month "13" becomes "01" and the day after
        // it is still read.
        const bool digits = IsDigit(v[0]) && IsDigit(v[1]);
        *f.value = digits && v >= f.low && v <= f.high ? v : f.fallback;
    }
    // Needs a separator and at least one more character. Digits fill the zeros from the left, so
    // ".5" becomes "500000", half a second.
    if (text.size() >= p + 2) {
        ++p;
        std::size_t n = 0;
        while (n < 6 && p + n < text.size() && IsDigit(text[p + n])) {
            fraction[n] = text[p + n];
            ++n;
        }
    }
    const int y = Number(year), m = Number(month);
    // A day or second that names no moment (31 February, a leap second) counts
    // as the nearest valid one.
    const int d = std::min(Number(day), DaysInMonth(y, m));
    const int s = std::min(Number(second), 59);
    // Only the first three digits count; ".123456" adds 123 ms.
    const double ms = Number(std::string_view(fraction).substr(0, 3));
    const double time = ((Number(hour) * 60.0 + Number(minute)) * 60.0 + s + ms / 1000.0) / 86400.0;
    return static_cast<double>(DaysFromEpoch(y, m, d)) + time;
}

}  // namespace QVN_dicom
