// The read side of the source manager as the viewer core sees it: byte
// ranges of files and header rows, each asked with a request id and answered
// later, on the main thread, with the same id. The source manager of the
// patient-list sources implements it; the load queue is its one reader.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "dicom/files/TanDicomFileObjectInfo.h"

class TanBufferObject;

class TabSourceDicomFileManagerBasis {
public:
    using TFileRangeResult = std::function<void(std::uint32_t requestId, std::unique_ptr<TanBufferObject> buffer,
                                                std::uint8_t flag)>;
    using THeaderInfoResult =
        std::function<void(std::uint32_t requestId, std::unique_ptr<QVN_dicom::TanDicomFileObjectInfo> rows)>;

    virtual ~TabSourceDicomFileManagerBasis() = default;

    // Reads `size` bytes at `offset` of the file `path` of the series whose
    // source address is `route` (may be null for local files); the answer
    // comes through OnFileRangeResult with `requestId`. The source may answer
    // with fewer bytes (a short file) or none.
    virtual void ReadFileRange(std::uint32_t requestId, const std::string& path, const TanBufferObject* route,
                               std::int64_t offset, std::int64_t size, std::uint8_t flag1, std::uint8_t flag2) = 0;
    // Reads the header rows of the file `path`; the answer comes through
    // OnHeaderInfoResult with `requestId`.
    virtual void ReadHeaderInfo(std::uint32_t requestId, const std::string& path, const TanBufferObject* route) = 0;
    // The reader gives up waiting for the read `requestId` (it may send it
    // again under the same id): what is kept for its reply may go, and a
    // late reply to it may be dropped.
    virtual void ForgetRead(std::uint32_t /*requestId*/) {}

    // The flag of a range reply from a local source whose file was found
    // rewritten in the other byte order (the same instance) since it was
    // read before: what was learnt of its byte order no longer holds.
    static constexpr std::uint8_t kByteOrderChanged = 0xB0;
    // The flag of a range reply from a local source whose file was found
    // written again (the same instance) in any other way since it was read
    // before: its pixel data may lie elsewhere now.
    static constexpr std::uint8_t kFileChanged = 0xB1;
    // The first flag of a range read, for a file that a local source said
    // changed and whose header, as it now is, names another image than its
    // record's (another patient, study or series): the source asks as for
    // another disc in the drive and replies nothing from that file while it
    // stays as it is. Other sources are never sent it.
    static constexpr std::uint8_t kAnotherImage = 0xB2;

    TFileRangeResult OnFileRangeResult;
    THeaderInfoResult OnHeaderInfoResult;
};
