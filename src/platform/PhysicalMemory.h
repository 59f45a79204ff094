// How much memory this process may use: the machine's physical memory, or
// the limit of the process's control group (cgroup v2 memory.max) when that
// is smaller, since past it the kernel ends the process.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

// Bytes of physical memory available to the process (0 when nothing can be
// read). A value set by SetPhysicalMemoryOverride is returned instead.
std::uint64_t PhysicalMemoryBytes();

// Tests: makes PhysicalMemoryBytes return `bytes`; nullopt restores the
// system's figure.
void SetPhysicalMemoryOverride(std::optional<std::uint64_t> bytes);

// The limit written in a cgroup v2 "memory.max" file's text: nullopt for
// "max" or text that is not a decimal number.
std::optional<std::uint64_t> ParseCgroupMemoryMax(const std::string& text);

// The cgroup v2 path of the process from the text of /proc/self/cgroup (its
// "0::" line), or nullopt when there is none.
std::optional<std::string> ParseCgroupPath(const std::string& text);

}  // namespace platform
