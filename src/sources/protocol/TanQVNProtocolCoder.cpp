/*
 * Encodes each kind of request by handing Encode a lambda that writes the fields in wire order.
 * Paths and folder names are checked before that, because the field writer would cut them without
 * a word. The lambda runs twice, for sizing and for writing, so it must leave what it captures
 * unchanged. Except for the patient query, a request starts with the route and then the return
 * block.
 */
#include "sources/protocol/TanQVNProtocolCoder.h"

#include <functional>

#include "platform/TextFormat.h"
#include "sources/protocol/PduHeader.h"
#include "sources/protocol/TanField.h"

namespace {

// A null body from the writer means a size past 32 bits or a failed allocation; both end in the
// same error text.
TanEncodedBody Encode(const std::function<void(TanFieldWriter&)>& fill)
{
    TanEncodedBody result;
    result.body = TanFieldWriter::Encode(fill);
    if (!result.body) result.error = "The message is too large to be encoded.";
    return result;
}

TanEncodedBody Refused(std::string text) { return TanEncodedBody{nullptr, std::move(text)}; }

const char* const kPathTooLong = "The file path is longer than 255 bytes; the request was not sent.";
const char* const kNameTooLong = "A series folder name is longer than 255 bytes; the request was not sent.";

// A name of exactly 255 bytes fits and one of 256 does not; an empty list fits.
bool NamesFit(const std::vector<std::string>& names)
{
    for (const std::string& name : names)
        if (name.size() > pdu::kShortStringMax) return false;
    return true;
}

// The route, the return block and a file path: the body of a file or a
// header request.
TanEncodedBody EncodeFileRequest(const TanBufferObject* route, const TanBufferObject* block, std::string_view path)
{
    if (path.size() > pdu::kShortStringMax) return Refused(kPathTooLong);
    return Encode([&](TanFieldWriter& w) {
        w.Buffer(route);
        w.Buffer(block);
        w.Short(path);
    });
}

// Writes the filters in index order, the order in which the decoder reads them. With no container
// the same number of empty strings goes out, so the reader still finds each field.
void WriteFilters(TanFieldWriter& w, const TabFiltersContainer* filters)
{
    for (std::int32_t i = 0; i < TabFiltersContainer::kCount; ++i)
        w.Short(filters != nullptr ? filters->GetField(i)->GetText() : std::string_view());
}

}  // namespace

TanEncodedBody TanQVNProtocolCoder::EncodeQueryPatients(Buffer block, Filters filters, std::string_view user,
                                                        std::string_view password)
{
    // User and password go through Short, so longer ones are cut at 255 bytes and no error is
    // given.
    return Encode([&](TanFieldWriter& w) {
        w.Buffer(block.get());
        WriteFilters(w, filters.get());
        w.Short(user);
        w.Short(password);
    });
}

TanEncodedBody TanQVNProtocolCoder::EncodeReadFile(Buffer route, Buffer block, std::string_view path)
{
    return EncodeFileRequest(route.get(), block.get(), path);
}

TanEncodedBody TanQVNProtocolCoder::EncodeReadFileRange(Buffer route, Buffer block, std::string_view path,
                                                        std::uint32_t offset, std::uint32_t count, std::uint8_t flag1,
                                                        std::uint8_t flag2)
{
    if (path.size() > pdu::kShortStringMax) return Refused(kPathTooLong);
    return Encode([&](TanFieldWriter& w) {
        w.Buffer(route.get());
        w.Buffer(block.get());
        w.Short(path);
        w.Long(offset);
        w.Long(count);
        w.Byte(flag1);
        w.Byte(flag2);
    });
}

TanEncodedBody TanQVNProtocolCoder::EncodeReadHeaderInfo(Buffer route, Buffer block, std::string_view path)
{
    return EncodeFileRequest(route.get(), block.get(), path);
}

TanEncodedBody TanQVNProtocolCoder::EncodeSendToBurn(Buffer route, Buffer block, Names names)
{
    // Trimming comes before the length check, so a name of 255 bytes with blanks around it still
    // passes.
    for (std::string& name : names) name = std::string(platform::TrimView(name));
    if (!NamesFit(names)) return Refused(kNameTooLong);
    return Encode([&](TanFieldWriter& w) {
        w.Buffer(route.get());
        w.Buffer(block.get());
        // The count is a 4-byte long here, while the edit and delete requests send a 2-byte word
        // and so need a limit of their own.
        w.Long(static_cast<std::uint32_t>(names.size()));
        for (const std::string& name : names) w.Short(name);
    });
}

TanEncodedBody TanQVNProtocolCoder::EncodeEditSeries(Buffer route, Buffer block, Names names,
                                                     std::unique_ptr<TabEditContainer> edits, Filters filters)
{
    if (!NamesFit(names)) return Refused(kNameTooLong);
    // The count travels as a word: 65536 names would be sent as 0, and the reader would take the
    // names for the fields after them.
    if (names.size() > 0xFFFF) return Refused("Too many series for one request; the request was not sent.");
    return Encode([&](TanFieldWriter& w) {
        w.Buffer(route.get());
        w.Buffer(block.get());
        w.Word(static_cast<std::uint16_t>(names.size()));
        for (const std::string& name : names) w.Short(name);
        for (std::int32_t i = 0; i < TabEditContainer::kCount; ++i)
            w.Short(edits ? std::string_view(*edits->FieldByIndex(i)) : std::string_view());
        // The filters close the body, after the edit fields; the wire has no mark for missing
        // edits or filters, so empty strings stand in for them.
        WriteFilters(w, filters.get());
    });
}

TanEncodedBody TanQVNProtocolCoder::EncodeDeleteSeries(Buffer route, Buffer block, Names names, Filters filters)
{
    if (!NamesFit(names)) return Refused(kNameTooLong);
    if (names.size() > 0xFFFF) return Refused("Too many series for one request; the request was not sent.");
    return Encode([&](TanFieldWriter& w) {
        w.Buffer(route.get());
        w.Buffer(block.get());
        w.Word(static_cast<std::uint16_t>(names.size()));
        for (const std::string& name : names) w.Short(name);
        // The filters follow the names directly, as a delete request has no edit fields.
        WriteFilters(w, filters.get());
    });
}
