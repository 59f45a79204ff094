/*
 * Decodes message bodies and hands their fields to the On... handlers. Dispatch picks the field
 * order by type and raises a handler only when the whole chain of reads succeeded; a body that
 * fails is reported and dropped. File data has a second path that reuses the received block
 * instead of copying the bytes: DataOffset finds where they start, DataFields reads what surrounds
 * them and RaiseData calls the handler. List counts are held against the bytes left and a budget
 * for the whole message before the items are read.
 */
#include "sources/protocol/TanQVNProtocolDecoder.h"

#include <cstring>

#include "dicom/elements/DDEInfoTable.h"
#include "dicom/elements/TanDDEHeader.h"
#include "platform/TextFormat.h"
#include "sources/protocol/NetworkLog.h"
#include "sources/protocol/PduHeader.h"
#include "sources/protocol/TanField.h"

namespace {

using Buffer = TanQVNProtocolDecoder::Buffer;
using Names = TanQVNProtocolDecoder::Names;

// The smallest wire size of one item of each counted list.
constexpr std::uint64_t kMinPatient = 5 + 2;      // 5 S, study count
// An empty short string still takes its length byte, so 9 strings and a 2-byte count need at least
// 11 bytes.
constexpr std::uint64_t kMinStudy = 9 + 2;        // 9 S, series count
// The sum is 12: with 100 bytes left, a count of 9 would need 108 and is refused before any series
// is read.
constexpr std::uint64_t kMinSeries = 2 + 8 + 1 + 1;  // image count, 8 S, folder, status
constexpr std::uint64_t kMinName = 1;

// What one message has decoded so far against its caps; the first cap
// passed ends the decoding.
struct Budget {
    // A reference, so the limits must outlive the budget; Dispatch makes a new budget for each
    // message.
    const TanDecodeLimits& limits;
    std::uint64_t patients = 0, studies = 0, series = 0, images = 0, rows = 0;
    const char* over = nullptr;  // what passed its cap
    std::uint64_t cap = 0;

    // Adds first and compares then, so a total equal to the limit passes: with a limit of 500, 300
    // and then 200 are accepted and one more fails. The name and cap kept here go into the report
    // of Dispatch.
    bool Take(std::uint64_t& used, std::uint64_t count, std::uint64_t limit, const char* what)
    {
        used += count;
        if (used <= limit) return true;
        over = what;
        cap = limit;
        return false;
    }
    bool Patients(std::uint64_t n) { return Take(patients, n, limits.maxPatients, "patients"); }
    // Totals run over the whole message and not per parent: two patients with 30 studies each use
    // up 60.
    bool Studies(std::uint64_t n) { return Take(studies, n, limits.maxStudies, "studies"); }
    bool Series(std::uint64_t n) { return Take(series, n, limits.maxSeries, "series"); }
    bool Images(std::uint64_t n) { return Take(images, n, limits.maxImages, "images"); }
    bool Rows(std::uint64_t n) { return Take(rows, n, limits.maxRows, "rows"); }
};

// A returned block carries at least the request id.
bool ReturnBlock(TanFieldReader& r, Buffer& block)
{
    if (!r.Buffer(block)) return false;
    // A block that is too short leaves the reader itself good and the buffer filled, so callers
    // must go by this result.
    return block->FSize >= 4;
}

bool ReadNames(TanFieldReader& r, std::uint64_t count, Names& names, bool trim, Budget& budget)
{
    // Both checks come before the reserve, so the memory asked for is bounded by the bytes left
    // and by the row cap. A count of 1000 with 40 bytes left ends here.
    if (!r.CountFits(count, kMinName) || !budget.Rows(count)) return false;
    names.reserve(static_cast<std::size_t>(count));
    for (std::uint64_t i = 0; i < count; ++i) {
        std::string name;
        if (!r.Short(name)) return false;
        names.push_back(trim ? std::string(platform::TrimView(name)) : std::move(name));
    }
    return true;
}

// Counterpart of WriteFilters in the coder: both walk the same indexes, so a new filter field
// changes the wire format on both sides.
bool ReadFilters(TanFieldReader& r, TabFiltersContainer& filters)
{
    for (std::int32_t i = 0; i < TabFiltersContainer::kCount; ++i)
        if (!r.Short(filters.GetField(i)->FText)) return false;
    return true;
}

// Appends each series modality not yet contained in the study's list.
void CompleteModalities(TabStudyContainerNode& study)
{
    std::string& list = *study.FieldAddress(4);
    for (const auto& series : study.FSeriesList) {
        const std::string& modality = series->GetField(4);
        // An empty modality is found in any list and adds nothing. Starting from an empty list,
        // series with CT, MR and CT give ",CT" and then ",CT,MR"; the comma in front is taken off
        // after the loop.
        if (list.find(modality) == std::string::npos) list += "," + modality;
    }
    if (!list.empty() && list.front() == ',') list.erase(0, 1);
}

bool ReadSeries(TanFieldReader& r, TabStudyContainerNode& study, Budget& budget)
{
    std::uint16_t count = 0;
    // The bytes left are checked before the budget, so a count the body can't hold is reported as
    // an overrun and not as a passed cap.
    if (!r.Word(count) || !r.CountFits(count, kMinSeries) || !budget.Series(count)) return false;
    for (std::uint16_t i = 0; i < count; ++i) {
        std::uint16_t images = 0;
        // No image items follow in the body, so there are no bytes to hold this count against; the
        // budget alone bounds the number given to the new node.
        if (!r.Word(images) || !budget.Images(images)) return false;
        auto series = std::make_unique<TabSeriesContainerNode>(images, 0);
        for (std::int32_t f = 0; f < series->GetCount(); ++f)
            if (!r.Short(*series->FieldAddress(f))) return false;
        std::uint8_t status = 0;
        if (!r.Short(series->FFolder) || !r.Byte(status)) return false;
        series->FLocationStatus = status;
        study.AddSeries(std::move(series));
    }
    // Has to wait until all series are added, since it walks the study's own list.
    CompleteModalities(study);
    return true;
}

bool ReadPatients(TanFieldReader& r, TabPatientList& list, Budget& budget)
{
    std::uint16_t patients = 0;
    if (!r.Word(patients) || !r.CountFits(patients, kMinPatient) || !budget.Patients(patients)) return false;
    for (std::uint16_t p = 0; p < patients; ++p) {
        auto patient = std::make_unique<TabPatientContainerNode>();
        for (std::int32_t f = 0; f < patient->GetCount(); ++f)
            if (!r.Short(*patient->FieldAddress(f))) return false;
        std::uint16_t studies = 0;
        if (!r.Word(studies) || !r.CountFits(studies, kMinStudy) || !budget.Studies(studies)) return false;
        for (std::uint16_t s = 0; s < studies; ++s) {
            auto study = std::make_unique<TabStudyContainerNode>();
            for (std::int32_t f = 0; f < study->GetCount(); ++f)
                if (!r.Short(*study->FieldAddress(f))) return false;
            // The series follow their study's fields directly, so the tree is read depth first in
            // one pass over the body.
            if (!ReadSeries(r, *study, budget)) return false;
            patient->AddStudy(std::move(study));
        }
        // A patient joins the list only when complete; a failure further up frees the half-read
        // node on return.
        list.FPatients.push_back(std::move(patient));
    }
    return true;
}

bool ReadHeaderRows(TanFieldReader& r, QVN_dicom::TanDicomFileObjectInfo& rows, Budget& budget)
{
    const ndl::DDEInfoTable dictionary;
    std::string value;
    // There is no row count: rows run to the body's end, so even one stray byte is taken for a
    // further row and fails the message.
    while (!r.AtEnd()) {
        if (!budget.Rows(1)) return false;
        std::uint32_t tag = 0;
        std::uint32_t length = 0;
        // This length is only shown in the row; how many bytes of value follow is given by the
        // short string itself.
        if (!r.Long(tag) || !r.Long(length) || !r.Short(value)) return false;
        // Group and element share one long, the group in the upper half: 0x00100020 gives 0x0010
        // and 0x0020.
        const auto group = static_cast<std::uint16_t>(tag >> 16);
        const auto element = static_cast<std::uint16_t>(tag & 0xFFFF);
        const ndl::DDE_ENTRY* entry = dictionary.Find(group, element);
        std::string tagText(1, '(');
        tagText.append(QVN_dicom::TagText(group, element)).push_back(')');
        rows.AddRow(tagText, entry->VR, QVN_dicom::LengthText32(length), entry->name, value);
    }
    return true;
}

}  // namespace

bool TanQVNProtocolDecoder::Dispatch(std::uint8_t type, std::unique_ptr<TanBufferObject> body)
{
    if (!body) return Dispatch(type, nullptr, 0);
    // Only a buffer that owns its memory may go this way, because the bytes are moved inside it
    // and the block is then passed on to the handler. Other bodies are decoded by copying.
    if ((type == pdu::kFileData || type == pdu::kFileRangeData) && body->FOwnsBuffer)
        return DispatchWholeData(type, std::move(body));
    return Dispatch(type, body->FBuffer, body->FSize);
}

// Gives the length of the lead, which is where the file bytes start: for a return block of 16
// bytes, 4 + 16 + 4 = 24. A result of 0 can't be a real offset, as the two lengths alone take 8
// bytes; it means another type or a head that ends inside the lead.
std::uint32_t TanQVNProtocolDecoder::DataOffset(std::uint8_t type, const unsigned char* head, std::uint32_t size)
{
    if (type != pdu::kFileData && type != pdu::kFileRangeData) return 0;
    TanFieldReader r(head, head != nullptr ? size : 0);
    std::uint32_t offset = 0, count = 0;
    if (!r.SkipBuffer(offset, count) || !r.Long(count)) return 0;
    return size - r.Left();
}

bool TanQVNProtocolDecoder::ReplyRequestId(std::uint8_t type, const unsigned char* head, std::uint32_t size,
                                           std::uint32_t& id)
{
    // The types let through start with the return block. A file request starts with its route,
    // whose first bytes would be mistaken for an id.
    switch (type) {
    case pdu::kPatientList:
    case pdu::kFileData:
    case pdu::kFileRangeData:
    case pdu::kHeaderInfo:
    case pdu::kSendToBurnResult: break;
    default: return false;
    }
    TanFieldReader r(head, head != nullptr ? size : 0);
    // The return block's length, then its first 4 bytes: the request id.
    std::uint32_t blockSize = 0;
    // The block is not read as a buffer, so the first 8 bytes of a body are enough, even when the
    // block is longer than the head given.
    return r.Long(blockSize) && blockSize >= 4 && r.Long(id);
}

namespace {

// The fields of a file or range reply around its bytes: the return block
// and the byte count from the lead, the flag of a range reply right after
// the bytes in the rest. False when a field runs past the body's end.
struct DataFields {
    Buffer block;
    std::uint32_t count = 0;
    std::uint8_t flag = 0;

    // The lead must hold everything before the file bytes, and rest must start with the first of
    // them.
    bool Read(std::uint8_t type, const unsigned char* lead, std::uint32_t leadSize, const unsigned char* rest,
              std::uint32_t restSize)
    {
        TanFieldReader r(lead, leadSize);
        if (!ReturnBlock(r, block) || !r.Long(count) || count > restSize) return false;
        if (type == pdu::kFileData) return true;
        // The flag needs one byte behind the data: with a count of 100 and just 100 bytes in rest
        // there is none to read.
        if (count == restSize) return false;
        flag = rest[count];
        return true;
    }
};

// Returns false so that a caller can report and refuse in one statement.
bool DataDropped(std::uint8_t type)
{
    netlog::Report("message of type " + std::to_string(type) +
                   " dropped: a field runs past the body's end or the return block is too short");
    return false;
}

}  // namespace

bool TanQVNProtocolDecoder::DispatchWholeData(std::uint8_t type, std::unique_ptr<TanBufferObject> body)
{
    const std::uint32_t offset = DataOffset(type, body->FBuffer, body->FSize);
    DataFields f;
    // Read copies the return block out of the body, which has to happen before the move below
    // writes over it. Source and target of that move overlap when count is larger than offset,
    // hence memmove.
    if (offset == 0 || !f.Read(type, body->FBuffer, offset, body->FBuffer + offset, body->FSize - offset))
        return DataDropped(type);
    // The body becomes the bytes: moved to the start of its own block.
    if (f.count > 0) std::memmove(body->FBuffer, body->FBuffer + offset, f.count);
    RaiseData(type, std::move(f.block), std::move(body), f.count, f.flag);
    return true;
}

bool TanQVNProtocolDecoder::DispatchData(std::uint8_t type, std::unique_ptr<TanBufferObject> lead,
                                         std::unique_ptr<TanBufferObject> rest)
{
    // A type that carries no file bytes is turned away without a report, unlike a missing or
    // damaged piece.
    if (type != pdu::kFileData && type != pdu::kFileRangeData) return false;
    if (!lead || !rest) return DataDropped(type);
    DataFields f;
    if (!f.Read(type, lead->FBuffer, lead->FSize, rest->FBuffer, rest->FSize)) return DataDropped(type);
    // The bytes already start at the front of rest, so it is handed on as it is, with nothing
    // moved.
    RaiseData(type, std::move(f.block), std::move(rest), f.count, f.flag);
    return true;
}

void TanQVNProtocolDecoder::RaiseData(std::uint8_t type, Buffer block, Buffer bytes, std::uint32_t count,
                                      std::uint8_t flag)
{
    // Shrinking the size takes the flag and anything behind it out of the handler's view: 100
    // bytes of data and a flag come in as 101 and go on as 100.
    bytes->FSize = count;
    bytes->Seek(0);
    if (type == pdu::kFileData) {
        if (OnFileData) OnFileData(std::move(block), std::move(bytes));
    } else if (OnFileRangeData) {
        OnFileRangeData(std::move(block), std::move(bytes), flag);
    }
}

// Each case reads into local owners that the handler takes over; if a read fails or no handler is
// set, they are freed at the end of the case. A null body is read as an empty one. The result
// tells whether the body could be decoded, not whether a handler was there.
bool TanQVNProtocolDecoder::Dispatch(std::uint8_t type, const unsigned char* body, std::uint32_t length)
{
    TanFieldReader r(body, body != nullptr ? length : 0);
    Budget budget{FLimits};
    bool ok = false;
    switch (type) {
    case pdu::kQueryPatients: {
        Buffer block;
        auto filters = std::make_unique<TabFiltersContainer>();
        std::string user, password;
        ok = ReturnBlock(r, block) && ReadFilters(r, *filters) && r.Short(user) && r.Short(password);
        if (ok && OnQueryPatients)
            OnQueryPatients(std::move(block), std::move(filters), std::move(user), std::move(password));
        break;
    }
    case pdu::kPatientList: {
        Buffer block, route;
        auto list = std::make_unique<TabPatientList>(0);
        // The return block comes before the route here, the other way round than in the requests
        // that carry both.
        ok = ReturnBlock(r, block) && r.Buffer(route) && ReadPatients(r, *list, budget);
        if (ok && OnPatientList) OnPatientList(std::move(block), std::move(route), std::move(list));
        break;
    }
    case pdu::kReadFile:
    case pdu::kReadHeaderInfo: {
        Buffer route, block;
        std::string path;
        ok = r.Buffer(route) && ReturnBlock(r, block) && r.Short(path);
        // Both requests have the same body, so the type decides nothing but which handler is
        // raised.
        ReadFileEvent& event = type == pdu::kReadFile ? OnReadFile : OnReadHeaderInfo;
        if (ok && event) event(std::move(route), std::move(block), std::move(path));
        break;
    }
    case pdu::kFileData: {
        Buffer block, bytes;
        // Copies the bytes, since a bare pointer gives no block that could be passed on to the
        // handler.
        ok = ReturnBlock(r, block) && r.Buffer(bytes);
        if (ok && OnFileData) OnFileData(std::move(block), std::move(bytes));
        break;
    }
    case pdu::kReadFileRange: {
        Buffer route, block;
        std::string path;
        std::uint32_t offset = 0, count = 0;
        std::uint8_t flag1 = 0, flag2 = 0;
        ok = r.Buffer(route) && ReturnBlock(r, block) && r.Short(path) && r.Long(offset) && r.Long(count) &&
             r.Byte(flag1) && r.Byte(flag2);
        if (ok && OnReadFileRange)
            OnReadFileRange(std::move(route), std::move(block), std::move(path), offset, count, flag1, flag2);
        break;
    }
    case pdu::kFileRangeData: {
        Buffer block, bytes;
        std::uint8_t flag = 0;
        ok = ReturnBlock(r, block) && r.Buffer(bytes) && r.Byte(flag);
        if (ok && OnFileRangeData) OnFileRangeData(std::move(block), std::move(bytes), flag);
        break;
    }
    case pdu::kHeaderInfo: {
        Buffer block;
        auto rows = std::make_unique<QVN_dicom::TanDicomFileObjectInfo>();
        ok = ReturnBlock(r, block) && ReadHeaderRows(r, *rows, budget);
        if (ok && OnHeaderInfo) OnHeaderInfo(std::move(block), std::move(rows));
        break;
    }
    case pdu::kSendToBurn: {
        Buffer route, block;
        std::uint32_t count = 0;
        Names names;
        // The count is a long here and a word in the other name lists, as the coder writes them;
        // this is also the one list whose names are trimmed.
        ok = r.Buffer(route) && ReturnBlock(r, block) && r.Long(count) && ReadNames(r, count, names, true, budget);
        if (ok && OnSendToBurn) OnSendToBurn(std::move(route), std::move(block), std::move(names));
        break;
    }
    case pdu::kSendToBurnResult: {
        Buffer block;
        std::string text;
        ok = ReturnBlock(r, block) && r.Short(text);
        if (ok && OnTextResult) OnTextResult(std::move(block), std::move(text));
        break;
    }
    case pdu::kEditSeries: {
        Buffer route, block;
        std::uint16_t count = 0;
        Names names;
        auto edits = std::make_unique<TabEditContainer>();
        auto filters = std::make_unique<TabFiltersContainer>();
        ok = r.Buffer(route) && ReturnBlock(r, block) && r.Word(count) && ReadNames(r, count, names, false, budget);
        // The edit fields stand between names and filters, in the index order EncodeEditSeries
        // uses; the loop stops at the first that can't be read.
        for (std::int32_t i = 0; ok && i < TabEditContainer::kCount; ++i) ok = r.Short(*edits->FieldByIndex(i));
        ok = ok && ReadFilters(r, *filters);
        if (ok && OnEditSeries)
            OnEditSeries(std::move(route), std::move(block), std::move(names), std::move(edits), std::move(filters));
        break;
    }
    case pdu::kDeleteSeries: {
        Buffer route, block;
        std::uint16_t count = 0;
        Names names;
        auto filters = std::make_unique<TabFiltersContainer>();
        ok = r.Buffer(route) && ReturnBlock(r, block) && r.Word(count) && ReadNames(r, count, names, false, budget) &&
             ReadFilters(r, *filters);
        if (ok && OnDeleteSeries) OnDeleteSeries(std::move(route), std::move(block), std::move(names), std::move(filters));
        break;
    }
    case pdu::kNameList: {
        Buffer leading;
        std::uint16_t count = 0;
        Names names;
        // The leading buffer is read without the 4-byte minimum of a return block, so it may be
        // empty.
        ok = r.Buffer(leading) && r.Word(count) && ReadNames(r, count, names, false, budget);
        if (ok && OnNameList) OnNameList(std::move(leading), std::move(names));
        break;
    }
    default:
        return false;  // no decoder: dropped silently
    }
    // A passed cap is asked for first, since the reader has not failed then and the other text
    // would be wrong. The log leaves numbers out when it groups reports, so overruns that differ
    // only in type or bytes left count as one kind.
    if (!ok && budget.over != nullptr)
        netlog::Report("message of type " + std::to_string(type) + " dropped: it holds more than " +
                       std::to_string(budget.cap) + " " + budget.over + ", the most one message may hold");
    else if (!ok)
        netlog::Report("message of type " + std::to_string(type) + " with " + std::to_string(r.Left()) +
                       " bytes left dropped: a field runs past the body's end or the return block is too short");
    // Bytes left over after the last field do not make a message fail.
    return ok;
}
