#pragma once
// One who asks the client manager for something: a source tab, the load
// queue's bridge, a preparator. The manager hands each reply to the
// requester of its request id; what a reply hands over belongs to the
// requester. The default handlers release what they are given.

#include <cstdint>
#include <string>

#include "sources/clients/TsgClientBasis.h"

class TsgRequester {
public:
    virtual ~TsgRequester() = default;

    virtual void OnQueryResult(std::uint32_t, TsgClientBasis::PatientList) {}
    virtual void OnFileResult(std::uint32_t, TsgClientBasis::Buffer) {}
    virtual void OnFileRangeResult(std::uint32_t, TsgClientBasis::Buffer, std::uint8_t) {}
    virtual void OnHeaderInfoResult(std::uint32_t, TsgClientBasis::HeaderRows) {}
    virtual void OnTextResult(std::uint32_t, std::string) {}
};
