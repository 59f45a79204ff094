#include "sources/protocol/NetworkLog.h"

#include <cstdio>
#include <mutex>
#include <string>

namespace netlog {

namespace {

std::mutex& Lock()
{
    static std::mutex lock;
    return lock;
}

Sink& CurrentSink()
{
    static Sink sink;
    return sink;
}

}  // namespace

void SetSink(Sink sink)
{
    std::lock_guard<std::mutex> guard(Lock());
    CurrentSink() = std::move(sink);
}

void Report(std::string_view message)
{
    std::lock_guard<std::mutex> guard(Lock());
    if (CurrentSink()) {
        CurrentSink()(message);
        return;
    }
    std::fprintf(stderr, "network: %.*s\n", static_cast<int>(message.size()), message.data());
}

}  // namespace netlog
