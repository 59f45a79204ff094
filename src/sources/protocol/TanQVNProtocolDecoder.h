#pragma once
// Turns received message bodies into objects and raises one event per
// message type. Each event's handler owns what it is given; with no handler
// bound the decoded objects are released.
//
// Decoding is bounded: every length and count is checked against the bytes
// left, and a body that would be read past its end, or whose return block is
// shorter than the 4-byte request id, is dropped with a report and no event.
// Bytes after the last field are ignored. Types without a decoder (pings and
// any other) are dropped silently.
//
// Decoded objects take many times the bytes of their smallest encoding, so
// what one message may decode into is capped as well (TanDecodeLimits): a
// message that holds more is dropped, with one report naming the cap, as
// soon as a count passes it.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dicom/files/TanDicomFileObjectInfo.h"
#include "records/patients/TabEditContainer.h"
#include "records/patients/TabFiltersContainer.h"
#include "records/patients/TabPatientList.h"
#include "records/patients/TanBufferObject.h"

// What one message may decode into. The defaults lie well above any
// archive's real reply; a patient list of the wire's most patients is
// still taken whole.
struct TanDecodeLimits {
    std::uint64_t maxPatients = 65535;
    std::uint64_t maxStudies = 200000;
    std::uint64_t maxSeries = 200000;
    // The image counts of a list's series added up.
    std::uint64_t maxImages = 100000000;
    // Header rows, and the names of a name list.
    std::uint64_t maxRows = 200000;
};

class TanQVNProtocolDecoder {
public:
    using Buffer = std::unique_ptr<TanBufferObject>;
    using Filters = std::unique_ptr<TabFiltersContainer>;
    using Names = std::vector<std::string>;
    using HeaderRows = std::unique_ptr<QVN_dicom::TanDicomFileObjectInfo>;

    // 211: return block, filters, user name, password.
    using QueryPatientsEvent = std::function<void(Buffer, Filters, std::string, std::string)>;
    // 212: return block, route, patient list.
    using PatientListEvent = std::function<void(Buffer, Buffer, std::unique_ptr<TabPatientList>)>;
    // 213 and 217: route, return block, file path.
    using ReadFileEvent = std::function<void(Buffer, Buffer, std::string)>;
    // 214: return block, file bytes.
    using FileDataEvent = std::function<void(Buffer, Buffer)>;
    // 215: route, return block, file path, offset, byte count, flag 1, flag 2.
    using ReadFileRangeEvent =
        std::function<void(Buffer, Buffer, std::string, std::uint32_t, std::uint32_t, std::uint8_t, std::uint8_t)>;
    // 216: return block, bytes, flag.
    using FileRangeDataEvent = std::function<void(Buffer, Buffer, std::uint8_t)>;
    // 218: return block, header rows.
    using HeaderInfoEvent = std::function<void(Buffer, HeaderRows)>;
    // 221: route, return block, names (trimmed).
    using SendToBurnEvent = std::function<void(Buffer, Buffer, Names)>;
    // 222: return block, result text.
    using TextResultEvent = std::function<void(Buffer, std::string)>;
    // 231: route, return block, names, edit texts, filters.
    using EditSeriesEvent =
        std::function<void(Buffer, Buffer, Names, std::unique_ptr<TabEditContainer>, Filters)>;
    // 233: route, return block, names, filters.
    using DeleteSeriesEvent = std::function<void(Buffer, Buffer, Names, Filters)>;
    // 235: the leading buffer, names.
    using NameListEvent = std::function<void(Buffer, Names)>;

    // Decodes the body of a message of that type and raises its event.
    // True when the message was decoded (whether or not a handler took it),
    // false when it was dropped. The bytes of a file or range reply are
    // handed on in the body's own block, moved to its start, not copied.
    bool Dispatch(std::uint8_t type, std::unique_ptr<TanBufferObject> body);
    bool Dispatch(std::uint8_t type, const unsigned char* body, std::uint32_t length);
    // A file or range reply (214, 216) received in two parts: `lead`, its
    // body up to DataOffset, and `rest`, all that follows (the file bytes,
    // then the flag of a range reply). The bytes are handed on in `rest`'s
    // own block, where they already start. Decoded or dropped as Dispatch
    // decodes or drops the whole body.
    bool DispatchData(std::uint8_t type, std::unique_ptr<TanBufferObject> lead, std::unique_ptr<TanBufferObject> rest);

    // Where the file bytes of a file or range reply begin in its body, read
    // from the body's first `size` bytes, which must hold the return block
    // and the byte count. 0 for other types, or when those fields run past
    // the `size` bytes.
    static std::uint32_t DataOffset(std::uint8_t type, const unsigned char* head, std::uint32_t size);
    // The request id a reply (212, 214, 216, 218, 222) carries: the first 4
    // bytes of the return block that leads its body, least significant
    // first, read from the body's first `size` bytes. False for other types,
    // or when those bytes hold no return block length of at least 4 and the
    // id after it.
    static bool ReplyRequestId(std::uint8_t type, const unsigned char* head, std::uint32_t size, std::uint32_t& id);

    TanDecodeLimits FLimits;

    QueryPatientsEvent OnQueryPatients;
    PatientListEvent OnPatientList;
    ReadFileEvent OnReadFile;
    FileDataEvent OnFileData;
    ReadFileRangeEvent OnReadFileRange;
    FileRangeDataEvent OnFileRangeData;
    ReadFileEvent OnReadHeaderInfo;
    HeaderInfoEvent OnHeaderInfo;
    SendToBurnEvent OnSendToBurn;
    TextResultEvent OnTextResult;
    EditSeriesEvent OnEditSeries;
    DeleteSeriesEvent OnDeleteSeries;
    NameListEvent OnNameList;

private:
    bool DispatchWholeData(std::uint8_t type, std::unique_ptr<TanBufferObject> body);
    // The first `count` bytes of `bytes`, the file bytes, to the owner event.
    void RaiseData(std::uint8_t type, Buffer block, Buffer bytes, std::uint32_t count, std::uint8_t flag);
};
