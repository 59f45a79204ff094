/*
 * Works out a memory figure from sysinfo and the control group files, keeping the smaller.
 * CgroupLimit finds the process's group with ParseCgroupPath and reads the limits from there up to
 * the root with ParseCgroupMemoryMax. An override, guarded by gLock, skips all of that.
 */
#include "platform/PhysicalMemory.h"

#include <sys/sysinfo.h>

#include <atomic>
#include <fstream>
#include <mutex>
#include <sstream>

namespace platform {
namespace {

std::mutex gLock;
std::optional<std::uint64_t> gOverride;

std::string ReadSmallFile(const std::string& path)
{
    std::ifstream in(path);
    if (!in) return {};
    std::string text;
    std::getline(in, text, '\0');
    if (text.size() > 4096) text.resize(4096);
    return text;
}

std::optional<std::uint64_t> CgroupLimit()
{
    std::optional<std::string> path = ParseCgroupPath(ReadSmallFile("/proc/self/cgroup"));
    if (!path) return std::nullopt;
    // The nearest limit set on the way up counts; walk to the root.
    std::string dir = *path;
    // Holds the smallest limit of all levels, since a parent's limit also binds its children: for
    // "/a/b" the loop reads /a/b, /a and then the root.
    std::optional<std::uint64_t> best;
    for (;;) {
        std::string file = "/sys/fs/cgroup" + (dir == "/" ? std::string() : dir) + "/memory.max";
        if (std::optional<std::uint64_t> limit = ParseCgroupMemoryMax(ReadSmallFile(file)))
            if (!best || *limit < *best) best = limit;
        if (dir.empty() || dir == "/") break;
        std::size_t slash = dir.find_last_of('/');
        // Cutting "/a" at slash 0 would leave an empty path, so it becomes "/".
        dir = slash == 0 || slash == std::string::npos ? "/" : dir.substr(0, slash);
    }
    return best;
}

}  // namespace

std::optional<std::uint64_t> ParseCgroupMemoryMax(const std::string& text)
{
    std::size_t end = text.find_first_of("\r\n");
    std::string value = text.substr(0, end);
    if (value.empty() || value.size() > 20) return std::nullopt;
    std::uint64_t n = 0;
    for (char c : value) {
        if (c < '0' || c > '9') return std::nullopt;
        std::uint64_t next = n * 10 + std::uint64_t(c - '0');
        // A product that wrapped no longer divides back to n: 1844674407370955161 followed by the
        // digit 6 wraps to 0.
        if (next / 10 != n) return std::nullopt;
        n = next;
    }
    return n;
}

std::optional<std::string> ParseCgroupPath(const std::string& text)
{
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("0::", 0) == 0) {
            std::string path = line.substr(3);
            // The path is joined to /sys/fs/cgroup, so it must be absolute and hold no "..".
            if (path.empty() || path[0] != '/' || path.find("..") != std::string::npos) return std::nullopt;
            return path;
        }
    }
    return std::nullopt;
}

std::uint64_t PhysicalMemoryBytes()
{
    {
        std::lock_guard<std::mutex> guard(gLock);
        if (gOverride) return *gOverride;
    }
    std::uint64_t total = 0;
    struct sysinfo info {};
    if (sysinfo(&info) == 0) total = std::uint64_t(info.totalram) * std::uint64_t(info.mem_unit);
    // When sysinfo fails, total is still 0 and the group limit stands alone.
    if (std::optional<std::uint64_t> limit = CgroupLimit())
        if (total == 0 || *limit < total) total = *limit;
    return total;
}

void SetPhysicalMemoryOverride(std::optional<std::uint64_t> bytes)
{
    std::lock_guard<std::mutex> guard(gLock);
    gOverride = bytes;
}

}  // namespace platform
