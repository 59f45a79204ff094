#pragma once
// Builds the bodies of the request messages the workstation sends. Every
// operation takes ownership of its buffer, list and container arguments and
// releases them after encoding. Short strings are cut at 255 bytes, except
// a file path or series folder name: cut, it would name another file or
// folder, so a longer one is refused and nothing is encoded.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "records/patients/TabEditContainer.h"
#include "records/patients/TabFiltersContainer.h"
#include "records/patients/TanBufferObject.h"

// An encoded body, or the reason why there is none.
struct TanEncodedBody {
    std::unique_ptr<TanBufferObject> body;
    std::string error;  // "" when the body is there
};

class TanQVNProtocolCoder {
public:
    using Buffer = std::unique_ptr<TanBufferObject>;
    using Filters = std::unique_ptr<TabFiltersContainer>;
    using Names = std::vector<std::string>;

    static TanEncodedBody EncodeQueryPatients(Buffer block, Filters filters, std::string_view user,
                                              std::string_view password);
    static TanEncodedBody EncodeReadFile(Buffer route, Buffer block, std::string_view path);
    static TanEncodedBody EncodeReadFileRange(Buffer route, Buffer block, std::string_view path, std::uint32_t offset,
                                              std::uint32_t count, std::uint8_t flag1, std::uint8_t flag2);
    static TanEncodedBody EncodeReadHeaderInfo(Buffer route, Buffer block, std::string_view path);
    // Each name is trimmed of surrounding blanks first.
    static TanEncodedBody EncodeSendToBurn(Buffer route, Buffer block, Names names);
    static TanEncodedBody EncodeEditSeries(Buffer route, Buffer block, Names names,
                                           std::unique_ptr<TabEditContainer> edits, Filters filters);
    static TanEncodedBody EncodeDeleteSeries(Buffer route, Buffer block, Names names, Filters filters);
};
