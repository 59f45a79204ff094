#pragma once
// What the benchmarks that write their own DICOM files and watch their own
// memory share: elements appended in explicit VR little endian, and the
// process's resident set read from /proc.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace benchbytes {

inline void Put16(std::vector<std::uint8_t>& out, std::uint16_t v)
{
    out.push_back(std::uint8_t(v));
    out.push_back(std::uint8_t(v >> 8));
}

inline void Put32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    Put16(out, std::uint16_t(v));
    Put16(out, std::uint16_t(v >> 16));
}

// An explicit VR little-endian element with a 2-byte length.
inline void Short(std::vector<std::uint8_t>& out, std::uint16_t group, std::uint16_t element, const char* vr,
                  const std::string& value)
{
    Put16(out, group);
    Put16(out, element);
    out.push_back(std::uint8_t(vr[0]));
    out.push_back(std::uint8_t(vr[1]));
    Put16(out, std::uint16_t(value.size()));
    out.insert(out.end(), value.begin(), value.end());
}

inline void UShort(std::vector<std::uint8_t>& out, std::uint16_t group, std::uint16_t element, std::uint16_t value)
{
    std::string bytes(2, '\0');
    bytes[0] = char(value & 0xFF);
    bytes[1] = char(value >> 8);
    Short(out, group, element, "US", bytes);
}

// An element with a 4-byte length (OB, OW); `length` bytes of value follow
// (written by the caller).
inline void Long(std::vector<std::uint8_t>& out, std::uint16_t group, std::uint16_t element, const char* vr,
                 std::uint32_t length)
{
    Put16(out, group);
    Put16(out, element);
    out.push_back(std::uint8_t(vr[0]));
    out.push_back(std::uint8_t(vr[1]));
    Put16(out, 0);
    Put32(out, length);
}

// A line of /proc/self/status in KiB ("VmRSS", "VmHWM").
inline long StatusKiB(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + std::strlen(key) + 1);
    return -1;
}

// The peak resident set starts again from the resident set now.
inline bool ResetPeak()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    return bool(clear);
}

// The start of a span whose peak resident set is watched, outside the timing:
// what the heap holds free given back first where `trim` asks it, the peak
// reset; the resident set then, the timing resumed. -1 with the run skipped
// where the peak cannot be reset.
inline long StartPeakSpan(benchmark::State& state, bool trim = false)
{
    state.PauseTiming();
    if (trim) ::malloc_trim(0);
    if (!ResetPeak()) {
        state.SkipWithError("the peak resident set cannot be reset (/proc/self/clear_refs)");
        return -1;
    }
    const long base = StatusKiB("VmRSS:");
    state.ResumeTiming();
    return base;
}

// The end of that span, outside the timing: the peak's rise over `base`.
inline long EndPeakSpan(benchmark::State& state, long base)
{
    state.PauseTiming();
    const long rise = StatusKiB("VmHWM:") - base;
    state.ResumeTiming();
    return rise;
}

}  // namespace benchbytes
