#pragma once
// The program's request ids: every request to a patient-list source carries
// one, and its reply comes back with it. Ids come from one counter for the
// whole program, so no two requesters ever share one; 0 is never given.

#include <cstdint>

class TabRequestIds {
public:
    // A new id: unique among the ids given before (until 2^32 - 1 have been
    // given) and never 0. Safe from any thread.
    static std::uint32_t Next();
};
