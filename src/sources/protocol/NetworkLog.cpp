#include "sources/protocol/NetworkLog.h"

#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>

namespace netlog {

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kInterval = std::chrono::seconds(1);
// Kinds remembered at once; a full table is written out and forgotten.
constexpr std::size_t kMaxKinds = 256;
// Characters of a report that make its kind.
constexpr std::size_t kKindLength = 160;

struct Kind {
    Clock::time_point written;
    long held = 0;          // reports of the kind not written since then
    std::string last;       // the last of them
};

struct State {
    std::mutex lock;
    Sink sink;
    bool paced = true;
    Now now;
    std::map<std::string, Kind> kinds;
};

State& Current()
{
    static State state;
    return state;
}

Clock::time_point TimeOf(const State& s)
{
    return s.now ? s.now() : Clock::now();
}

void Write(State& s, std::string_view message)
{
    if (s.sink) {
        s.sink(message);
        return;
    }
    std::fprintf(stderr, "network: %.*s\n", static_cast<int>(message.size()), message.data());
}

// One line for `count` reports of a kind.
std::string WithCount(std::string_view message, long count)
{
    if (count <= 1) return std::string(message);
    return std::string(message) + " (written once for " + std::to_string(count) + " reports like it)";
}

// The text without its numbers: reports that differ only in an id, a size
// or a count are of one kind.
std::string KindOf(std::string_view message)
{
    std::string kind;
    for (char c : message.substr(0, kKindLength))
        if (c < '0' || c > '9') kind.push_back(c);
        else if (kind.empty() || kind.back() != '#') kind.push_back('#');
    return kind;
}

// Writes the held-back reports of every kind whose second has passed (all
// of them when `all`), but for the kind `except`.
void WriteHeld(State& s, Clock::time_point now, bool all, const std::string* except = nullptr)
{
    for (auto& [key, kind] : s.kinds)
        if (kind.held > 0 && (all || now - kind.written >= kInterval) && (except == nullptr || key != *except)) {
            Write(s, WithCount(kind.last, kind.held));
            kind.held = 0;
            kind.last.clear();
            kind.written = now;
        }
}

// Writes what is still held back when the program ends (the state is made
// first, so that it outlives this).
struct FlushAtExit {
    FlushAtExit() { Current(); }
    ~FlushAtExit() { Flush(); }
} gFlushAtExit;

}  // namespace

void SetSink(Sink sink, bool paced, Now now)
{
    State& s = Current();
    std::lock_guard<std::mutex> guard(s.lock);
    WriteHeld(s, TimeOf(s), true);
    s.kinds.clear();
    s.paced = paced || !sink;
    s.sink = std::move(sink);
    s.now = std::move(now);
}

void Flush()
{
    State& s = Current();
    std::lock_guard<std::mutex> guard(s.lock);
    WriteHeld(s, TimeOf(s), true);
}

void Report(std::string_view message)
{
    State& s = Current();
    std::lock_guard<std::mutex> guard(s.lock);
    if (!s.paced) {
        Write(s, message);
        return;
    }
    const Clock::time_point now = TimeOf(s);
    std::string key = KindOf(message);
    WriteHeld(s, now, false, &key);
    auto it = s.kinds.find(key);
    if (it != s.kinds.end() && now - it->second.written < kInterval) {
        ++it->second.held;
        it->second.last.assign(message);
        return;
    }
    if (it == s.kinds.end()) {
        if (s.kinds.size() >= kMaxKinds) {
            WriteHeld(s, now, true);
            s.kinds.clear();
        }
        it = s.kinds.emplace(std::move(key), Kind{}).first;
    }
    Kind& kind = it->second;
    Write(s, WithCount(message, kind.held + 1));
    kind.held = 0;
    kind.last.clear();
    kind.written = now;
}

}  // namespace netlog
